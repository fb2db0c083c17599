#include "docx_checks.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tw::test {

namespace {

zip_t* openZip(const QByteArray& bytes, int flags) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
  zip_t* za = src ? zip_open_from_source(src, flags, &error) : nullptr;
  if (!za) {
    ADD_FAILURE() << "not a readable zip: " << zip_error_strerror(&error);
    if (src) zip_source_free(src);
  }
  zip_error_fini(&error);
  return za;
}

}  // namespace

std::vector<PackagePart> readPackage(const QByteArray& zipBytes) {
  std::vector<PackagePart> parts;
  zip_t* za = openZip(zipBytes, ZIP_RDONLY | ZIP_CHECKCONS);
  if (!za) return parts;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    PackagePart part;
    part.name = st.name;
    part.compressionMethod = st.comp_method;
    part.compressedSize = static_cast<long long>(st.comp_size);
    zip_file_t* file = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!file) {
      ADD_FAILURE() << "cannot open entry " << part.name;
      continue;
    }
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
      if (n < 0) {
        ADD_FAILURE() << "cannot read entry " << part.name << ": " << zip_file_strerror(file);
        break;
      }
      if (n == 0) break;
      part.data.append(buffer, static_cast<qsizetype>(n));
    }
    zip_fclose(file);
    parts.push_back(std::move(part));
  }
  zip_discard(za);
  return parts;
}

std::vector<std::string> partNames(const std::vector<PackagePart>& parts) {
  std::vector<std::string> names;
  for (const auto& part : parts) names.push_back(part.name);
  return names;
}

QByteArray partData(const std::vector<PackagePart>& parts, const std::string& name) {
  for (const auto& part : parts) {
    if (part.name == name) return part.data;
  }
  ADD_FAILURE() << "no part " << name;
  return {};
}

bool hasPart(const std::vector<PackagePart>& parts, const std::string& name) {
  for (const auto& part : parts) {
    if (part.name == name) return true;
  }
  return false;
}

long long deflatedSize(const QByteArray& data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const long long size = static_cast<long long>(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? size : -1;
}

QByteArray makeZip(const std::vector<std::pair<std::string, QByteArray>>& files, bool store) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  zip_source_keep(out);
  for (const auto& [name, data] : files) {
    zip_source_t* src = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    const zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << name;
    if (store) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  EXPECT_EQ(zip_close(za), 0);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_source_stat(out, &st);
  QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
  zip_source_open(out);
  zip_source_read(out, bytes.data(), st.size);
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

std::unique_ptr<pugi::xml_document> parseXml(const QByteArray& bytes) {
  auto doc = std::make_unique<pugi::xml_document>();
  const auto result = doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                       pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single,
                                       pugi::encoding_utf8);
  EXPECT_TRUE(result) << result.description() << " in: " << bytes.left(300).toStdString();
  return doc;
}

::testing::AssertionResult savedUnderACappedName(const QString& savedPath, const QString& stemStart,
                                                 const QString& ending, const QString& fullVessel) {
  const QFileInfo info(savedPath);
  if (!info.isFile()) return ::testing::AssertionFailure() << "no saved file at " << savedPath.toStdString();
  const QString name = info.fileName();
  if (name.toUtf8().size() > 160 || !name.startsWith(stemStart) || !name.endsWith(ending)) {
    return ::testing::AssertionFailure() << "saved as " << name.toStdString() << " (" << name.toUtf8().size()
                                         << " bytes)";
  }
  QFile file(savedPath);
  if (!file.open(QIODevice::ReadOnly)) return ::testing::AssertionFailure() << "cannot read " << name.toStdString();
  const std::vector<PackagePart> parts = readPackage(file.readAll());
  if (!QString::fromUtf8(partData(parts, "word/footer1.xml")).contains(fullVessel)) {
    return ::testing::AssertionFailure() << "the footer lacks the full vessel name";
  }
  return ::testing::AssertionSuccess();
}

QStringList boldCellWordsThatBreak(const QByteArray& documentXml, double basePt) {
  const std::unique_ptr<pugi::xml_document> doc = parseXml(documentXml);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setHintingPreference(QFont::PreferNoHinting);
  constexpr int kEm = 1000;  // measured at a large size, scaled to the run's
  font.setPixelSize(kEm);
  const QFontMetricsF metrics(font);
  constexpr double kCellMarginsPt = 2 * 108 / 20.0;  // a cell's left and right margins
  QStringList breaking;
  for (const pugi::xpath_node& cell : doc->select_nodes("//w:tc")) {
    const double widthPt = cell.node().child("w:tcPr").child("w:tcW").attribute("w:w").as_double() / 20.0;
    const double room = widthPt - kCellMarginsPt;
    for (const pugi::xpath_node& run : cell.node().select_nodes(".//w:r[w:rPr/w:b]")) {
      const pugi::xml_node size = run.node().child("w:rPr").child("w:sz");
      const double pt = size ? size.attribute("w:val").as_double() / 2.0 : basePt;
      QString text;
      for (const pugi::xml_node& t : run.node().children("w:t")) text += QString::fromUtf8(t.text().get());
      for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const double needed = metrics.horizontalAdvance(word) * pt / kEm;
        if (needed > room) {
          breaking
              << QStringLiteral("%1: needs %2 pt, has %3 pt").arg(word).arg(needed, 0, 'f', 1).arg(room, 0, 'f', 1);
        }
      }
    }
  }
  return breaking;
}

namespace {

QString textOf(const pugi::xml_node& node) {
  QString text;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) text += QString::fromUtf8(t.node().text().get());
  return text;
}

// A row every run of which is bold, with some text: a table's heading row.
bool isHeadingRow(const pugi::xml_node& row) {
  const pugi::xpath_node_set runs = row.select_nodes(".//w:r[w:t]");
  if (runs.empty() || textOf(row).trimmed().isEmpty()) return false;
  for (const pugi::xpath_node& run : runs) {
    if (!run.node().child("w:rPr").child("w:b")) return false;
  }
  return true;
}

bool keepsWithNext(const pugi::xml_node& paragraph) {
  return static_cast<bool>(paragraph.child("w:pPr").child("w:keepNext"));
}

// A table holding picture content controls: a grid of photos.
bool isPhotoGrid(const pugi::xml_node& table) {
  return !table.select_nodes(".//w:sdt/w:sdtPr/w:tag[@w:val='img']").empty();
}

// The photos' captions, for naming a grid.
QString photoCaptions(const pugi::xml_node& grid) {
  QStringList captions;
  for (const pugi::xpath_node& p : grid.select_nodes(".//w:tc/w:p[not(.//w:sdt)]")) {
    const QString text = textOf(p.node()).trimmed();
    if (!text.isEmpty()) captions << text;
  }
  return captions.join(QLatin1Char(' '));
}

}  // namespace

namespace {

// A rough count of the lines a row's text takes: one per paragraph and one
// more for every 60 characters (wider than any cell holds).
int roughLines(const pugi::xml_node& row) {
  int lines = 0;
  for (const pugi::xpath_node& p : row.select_nodes(".//w:p"))
    lines += 1 + static_cast<int>(textOf(p.node()).size() / 60);
  return lines;
}

}  // namespace

bool rowNeverSplits(const pugi::xml_node& row) {
  const pugi::xml_node mark = row.child("w:trPr").child("w:cantSplit");
  const std::string value = mark.attribute("w:val").as_string("1");
  return mark && value != "0" && value != "false";
}

QStringList pageLayoutFaults(const std::vector<PackagePart>& parts, const QStringList& headings, int minGapTwips) {
  QStringList faults;
  const std::unique_ptr<pugi::xml_document> doc = parseXml(partData(parts, "word/document.xml"));
  int table = 0;
  for (const pugi::xpath_node& t : doc->select_nodes("//w:tbl")) {
    ++table;
    int index = 0;
    for (const pugi::xml_node& row : t.node().children("w:tr")) {
      const bool repeated = static_cast<bool>(row.child("w:trPr").child("w:tblHeader"));
      const QString where = QStringLiteral("table %1 (%2) row %3").arg(table).arg(textOf(row).left(40)).arg(index + 1);
      if (index == 0 && isHeadingRow(row) && !repeated) faults << where + QStringLiteral(": heading row not repeated");
      if (!rowNeverSplits(row)) {
        // Only a row of much text may split, and such a row is never held
        // with the next: held, it would move whole and leave the page
        // before it part empty.
        if (roughLines(row) < 8) faults << where + QStringLiteral(": a short row may split");
        for (const pugi::xpath_node& p : row.select_nodes(".//w:p")) {
          if (keepsWithNext(p.node())) {
            faults << where + QStringLiteral(": a row that may split is kept with the next");
            break;
          }
        }
      }
      if (index > 0 && repeated) faults << where + QStringLiteral(": a body row repeated as a heading");
      ++index;
    }
  }
  // What leads into a grid of photos (the paragraphs above it back to the
  // first with text, or back to a table and its last row) keeps with the
  // next, so it stays on the page of the first photo row.
  int grid = 0;
  for (const pugi::xpath_node& t : doc->select_nodes("/w:document/w:body/w:tbl")) {
    if (!isPhotoGrid(t.node())) continue;
    ++grid;
    const QString where = QStringLiteral("photos %1 (%2)").arg(grid).arg(photoCaptions(t.node()).left(40));
    for (pugi::xml_node lead = t.node().previous_sibling(); lead; lead = lead.previous_sibling()) {
      if (std::string(lead.name()) == "w:tbl") {
        if (isPhotoGrid(lead)) break;
        // The table's last row goes along with the photos, unless it may
        // split (then the photos follow where it ends).
        const pugi::xml_node last = lead.last_child();
        if (!rowNeverSplits(last)) break;
        for (const pugi::xpath_node& p : last.select_nodes(".//w:p")) {
          if (!keepsWithNext(p.node())) {
            faults << where + QStringLiteral(": the table above (%1) is not kept with the first photo row")
                                  .arg(textOf(lead).left(40));
            break;
          }
        }
        break;
      }
      if (std::string(lead.name()) != "w:p") break;
      if (!keepsWithNext(lead)) {
        faults << where + QStringLiteral(": the paragraph above (\"%1\") is not kept with the first photo row")
                              .arg(textOf(lead).left(40));
        break;
      }
      if (!textOf(lead).trimmed().isEmpty()) break;
    }
  }
  QStringList found;
  for (const pugi::xpath_node& p : doc->select_nodes("//w:body/w:p")) {
    const QString text = textOf(p.node());
    if (!headings.contains(text)) continue;
    found << text;
    if (!p.node().child("w:pPr").child("w:keepNext"))
      faults << QStringLiteral("heading \"%1\" not kept with next").arg(text);
  }
  for (const QString& heading : headings) {
    if (!found.contains(heading)) faults << QStringLiteral("heading \"%1\" not in the document").arg(heading);
  }
  bool header = false;
  for (const PackagePart& part : parts) {
    if (part.name.rfind("word/header", 0) != 0) continue;
    header = true;
    const std::unique_ptr<pugi::xml_document> head = parseXml(part.data);
    const pugi::xml_node root = head->document_element();
    pugi::xml_node last = root.last_child();
    const pugi::xml_node spacing = last.child("w:pPr").child("w:spacing");
    const bool gap = std::string(last.name()) == "w:p" && textOf(last).isEmpty() &&
                     std::string(spacing.attribute("w:lineRule").as_string()) == "exact" &&
                     spacing.attribute("w:line").as_int() >= minGapTwips;
    if (!gap) faults << QString::fromStdString(part.name) + QStringLiteral(": no gap below the page head");
  }
  if (!header) faults << QStringLiteral("no page head");
  return faults;
}

namespace {

// A paragraph that shows nothing: no text, picture, field or control.
bool showsNothing(const pugi::xml_node& paragraph) {
  return textOf(paragraph).isEmpty() && paragraph.select_nodes(".//w:drawing | .//w:sdt | .//w:fldChar").empty();
}

// A paragraph of a line at most a point high, with no space around it.
bool takesNoRoom(const pugi::xml_node& paragraph) {
  const pugi::xml_node spacing = paragraph.child("w:pPr").child("w:spacing");
  return std::string(spacing.attribute("w:lineRule").as_string()) == "exact" &&
         spacing.attribute("w:line").as_int(1000) <= 20 && spacing.attribute("w:before").as_int(0) == 0 &&
         spacing.attribute("w:after").as_int(1000) == 0;
}

}  // namespace

QStringList documentEndFaults(const std::vector<PackagePart>& parts) {
  QStringList faults;
  const std::unique_ptr<pugi::xml_document> doc = parseXml(partData(parts, "word/document.xml"));
  const pugi::xml_node body = doc->document_element().child("w:body");
  const pugi::xml_node section = body.last_child();
  if (std::string(section.name()) != "w:sectPr") return {QStringLiteral("the body does not end with its section")};
  const pugi::xml_node size = section.child("w:pgSz");
  const int width = size.attribute("w:w").as_int();
  const int height = size.attribute("w:h").as_int();
  const bool landscape = std::string(size.attribute("w:orient").as_string()) == "landscape";
  const bool a4 = landscape ? width == 16838 && height == 11906 : width == 11906 && height == 16838;
  if (!a4) faults << QStringLiteral("the page is not A4: %1 x %2").arg(width).arg(height);
  if (!section.child("w:pgMar")) faults << QStringLiteral("the section states no margins");

  const pugi::xml_node last = section.previous_sibling();
  if (std::string(last.name()) != "w:p") {
    faults << QStringLiteral("the body ends with %1, not a paragraph").arg(QString::fromUtf8(last.name()));
    return faults;
  }
  if (!showsNothing(last)) return faults;
  if (!takesNoRoom(last)) {
    faults << QStringLiteral("the body ends with an empty paragraph that can stand alone on a page");
    return faults;
  }
  const pugi::xml_node before = last.previous_sibling();
  if (std::string(before.name()) == "w:p" && showsNothing(before)) {
    faults << QStringLiteral("an empty paragraph stands before the closing one");
  }
  if (std::string(before.name()) != "w:tbl") return faults;
  const pugi::xml_node lastRow = before.last_child();
  if (!rowNeverSplits(lastRow)) return faults;
  for (const pugi::xpath_node& p : lastRow.select_nodes(".//w:p")) {
    if (!keepsWithNext(p.node())) {
      faults << QStringLiteral(
                    "the last row of the table that ends the body (%1) is not kept with the closing paragraph")
                    .arg(textOf(lastRow).left(40));
      break;
    }
  }
  return faults;
}

bool wordProcessorAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

namespace {

// Converts the packages to PDF in one soffice run and hands each PDF that
// came out (its path) to `onPdf`; false for each package that did not convert.
std::vector<bool> convertPackages(const std::vector<std::pair<QString, QByteArray>>& packages,
                                  const std::function<void(std::size_t, const QString&)>& onPdf) {
  std::vector<bool> converted(packages.size(), false);
  if (packages.empty()) return converted;
  // One profile per test program: the first start creates it, later ones reuse it.
  static QTemporaryDir profile;
  QTemporaryDir work;
  if (!profile.isValid() || !work.isValid()) {
    ADD_FAILURE() << "cannot make a temporary folder for soffice";
    return converted;
  }
  QStringList arguments{QStringLiteral("--headless"),
                        QStringLiteral("--norestore"),
                        QStringLiteral("--nolockcheck"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                        QStringLiteral("--convert-to"),
                        QStringLiteral("pdf"),
                        QStringLiteral("--outdir"),
                        work.path()};
  std::vector<QString> stems;
  for (std::size_t i = 0; i < packages.size(); ++i) {
    QString stem = QStringLiteral("%1_").arg(i) + packages[i].first;
    for (QChar& c : stem) {
      if (!c.isLetterOrNumber() && c != u'_' && c != u'-') c = u'_';
    }
    QFile file(work.filePath(stem + QStringLiteral(".docx")));
    if (!file.open(QIODevice::WriteOnly) || file.write(packages[i].second) != packages[i].second.size()) {
      ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
    }
    arguments << file.fileName();
    stems.push_back(stem);
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("soffice"), arguments);
  const int timeoutMs = 120000 + 15000 * static_cast<int>(packages.size());
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    ADD_FAILURE() << "soffice did not finish in " << timeoutMs / 1000 << " s";
    return converted;
  }
  const QString output = QString::fromLocal8Bit(process.readAll());
  for (std::size_t i = 0; i < packages.size(); ++i) {
    const QString path = work.filePath(stems[i] + QStringLiteral(".pdf"));
    QFile pdf(path);
    converted[i] = pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-";
    if (converted[i] && onPdf) onPdf(i, path);
  }
  if (std::find(converted.begin(), converted.end(), false) != converted.end()) {
    std::fprintf(stderr, "[docx_checks] soffice said:\n%s\n", output.toLocal8Bit().constData());
  }
  return converted;
}

}  // namespace

std::vector<bool> convertWithWordProcessor(const std::vector<std::pair<QString, QByteArray>>& packages) {
  return convertPackages(packages, {});
}

bool pdfTextAvailable() {
  return wordProcessorAvailable() && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

namespace {

// The PDF's text as pdftotext -layout lays it out; a test failure and none
// when pdftotext fails.
std::optional<QString> layoutText(const QString& pdfPath) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext failed on " << pdfPath.toStdString();
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

std::vector<std::optional<QStringList>> pdfTextLines(const std::vector<std::pair<QString, QByteArray>>& packages) {
  std::vector<std::optional<QStringList>> texts(packages.size());
  convertPackages(packages, [&texts](std::size_t i, const QString& pdfPath) {
    const std::optional<QString> text = layoutText(pdfPath);
    if (!text) return;
    QStringList lines = text->split(u'\n');
    for (QString& line : lines) {
      line.remove(u'\f');
      while (line.endsWith(u' ')) line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    texts[i] = lines;
  });
  return texts;
}

namespace {

// One line of words that pdftotext -bbox placed on a page.
struct BoxLine {
  double top = 0;
  double bottom = 0;
  QString text;
};

// The PDF's pages as lines of words (words whose tops lie within 2 points of
// each other form a line), from pdftotext -bbox; none when it fails.
std::optional<std::vector<std::vector<BoxLine>>> boxLines(const QString& pdfPath) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext -bbox failed on " << pdfPath.toStdString();
    return std::nullopt;
  }
  const QString html = QString::fromUtf8(process.readAllStandardOutput());
  static const QRegularExpression pagePattern(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                              QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression wordPattern(
      QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  std::vector<std::vector<BoxLine>> pages;
  for (auto page = pagePattern.globalMatch(html); page.hasNext();) {
    struct Word {
      double x, top, bottom;
      QString text;
    };
    std::vector<Word> words;
    const QString body = page.next().captured(1);
    for (auto w = wordPattern.globalMatch(body); w.hasNext();) {
      const auto m = w.next();
      QString text = m.captured(4);
      text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
      text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
      words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), text});
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
      return a.top < b.top - 2 || (std::abs(a.top - b.top) <= 2 && a.x < b.x);
    });
    std::vector<BoxLine> lines;
    for (const Word& w : words) {
      if (!lines.empty() && std::abs(w.top - lines.back().top) <= 2) {
        lines.back().bottom = std::max(lines.back().bottom, w.bottom);
        lines.back().text += QLatin1Char(' ') + w.text;
      } else {
        lines.push_back({w.top, w.bottom, w.text});
      }
    }
    pages.push_back(std::move(lines));
  }
  return pages;
}

}  // namespace

std::vector<std::optional<std::vector<PdfPageFill>>> pdfPageFills(
    const std::vector<std::pair<QString, QByteArray>>& packages, const QString& pdfFolder) {
  std::vector<std::optional<std::vector<PdfPageFill>>> out(packages.size());
  convertPackages(packages, [&](std::size_t i, const QString& pdfPath) {
    if (!pdfFolder.isEmpty()) {
      QDir().mkpath(pdfFolder);
      const QString copy = QDir(pdfFolder).filePath(packages[i].first + QStringLiteral(".pdf"));
      QFile::remove(copy);
      QFile::copy(pdfPath, copy);
      QFile docx(QDir(pdfFolder).filePath(packages[i].first + QStringLiteral(".docx")));
      if (docx.open(QIODevice::WriteOnly)) docx.write(packages[i].second);
    }
    std::optional<std::vector<std::vector<BoxLine>>> pages = boxLines(pdfPath);
    if (!pages) return;
    // The footer is each page's last line; the page head, the lines at the
    // top that every page repeats.
    for (std::vector<BoxLine>& lines : *pages) {
      if (!lines.empty()) lines.pop_back();
    }
    std::size_t head = 0;
    if (pages->size() > 1) {
      const std::vector<BoxLine>& first = pages->front();
      while (head < first.size() && std::all_of(pages->begin(), pages->end(), [&](const std::vector<BoxLine>& p) {
               return head < p.size() && p[head].text == first[head].text &&
                      std::abs(p[head].top - first[head].top) < 1;
             })) {
        ++head;
      }
    }
    double top = 1e9;
    double bottom = 0;
    for (const std::vector<BoxLine>& lines : *pages) {
      if (lines.size() <= head) continue;
      top = std::min(top, lines[head].top);
      bottom = std::max(bottom, lines.back().bottom);
    }
    std::vector<PdfPageFill> fills;
    for (const std::vector<BoxLine>& lines : *pages) {
      PdfPageFill page;
      for (std::size_t l = head; l < lines.size(); ++l) page.lines << lines[l].text;
      if (lines.size() > head && bottom > top) page.fill = (lines.back().bottom - top) / (bottom - top);
      fills.push_back(page);
    }
    out[i] = std::move(fills);
  });
  return out;
}

QStringList underfilledPages(const std::vector<PdfPageFill>& pages, const QStringList& sectionStarts) {
  QStringList faults;
  for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
    const QStringList& next = pages[p + 1].lines;
    if (!next.isEmpty() && sectionStarts.contains(next.first())) continue;
    if (pages[p].fill < 0.5) {
      faults << QStringLiteral("page %1 filled %2 %, ends with \"%3\"; page %4 starts with \"%5\"")
                    .arg(p + 1)
                    .arg(qRound(pages[p].fill * 100))
                    .arg(pages[p].lines.isEmpty() ? QString() : pages[p].lines.last())
                    .arg(p + 2)
                    .arg(next.isEmpty() ? QString() : next.first());
    }
  }
  return faults;
}

std::vector<std::optional<PdfPages>> pdfPageTexts(const std::vector<std::pair<QString, QByteArray>>& packages,
                                                  const QString& pdfFolder) {
  std::vector<std::optional<PdfPages>> out(packages.size());
  convertPackages(packages, [&](std::size_t i, const QString& pdfPath) {
    if (!pdfFolder.isEmpty()) {
      QDir().mkpath(pdfFolder);
      const QString copy = QDir(pdfFolder).filePath(packages[i].first + QStringLiteral(".pdf"));
      QFile::remove(copy);
      QFile::copy(pdfPath, copy);
    }
    const std::optional<QString> text = layoutText(pdfPath);
    if (!text) return;
    // pdftotext ends every page with a form feed.
    QStringList pages = text->split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    PdfPages result;
    for (const QString& page : pages) {
      QStringList lines = page.split(u'\n');
      for (QString& line : lines) {
        while (line.endsWith(u' ')) line.chop(1);
      }
      while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
      result.push_back(lines);
    }
    out[i] = std::move(result);
  });
  return out;
}

std::vector<PdfLine> pdfLines(const PdfPages& pages) {
  std::vector<PdfLine> lines;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const QString& line : pages[p]) {
      const QString text = line.trimmed();
      if (!text.isEmpty()) lines.push_back(PdfLine{static_cast<int>(p), text});
    }
  }
  return lines;
}

qsizetype findPdfLine(const std::vector<PdfLine>& lines, const QString& pattern, qsizetype from) {
  const QRegularExpression expression(pattern);
  EXPECT_TRUE(expression.isValid()) << pattern.toStdString();
  for (auto i = static_cast<std::size_t>(std::max<qsizetype>(from, 0)); i < lines.size(); ++i) {
    if (expression.match(lines[i].text).hasMatch()) return static_cast<qsizetype>(i);
  }
  return -1;
}

namespace {

std::vector<std::pair<QString, QByteArray>>& queuedPackages() {
  static std::vector<std::pair<QString, QByteArray>> queue;
  return queue;
}

// Converts the queued packages once every test has run.
class WordProcessorCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    auto& queue = queuedPackages();
    if (queue.empty()) return;
    std::fprintf(stderr, "[docx_checks] opening %zu packages with soffice\n", queue.size());
    const std::vector<bool> converted = convertWithWordProcessor(queue);
    for (std::size_t i = 0; i < queue.size(); ++i) {
      EXPECT_TRUE(converted[i]) << "package \"" << queue[i].first.toStdString()
                                << "\" does not open in a word processor (soffice could not "
                                   "convert it to PDF)";
    }
    queue.clear();
  }
};

// Registered before the tests start; gtest owns it.
const auto* const kWordProcessorCheck = ::testing::AddGlobalTestEnvironment(new WordProcessorCheck);

}  // namespace

void expectOpensInWordProcessor(const QByteArray& docx, const QString& label) {
  if (!wordProcessorAvailable()) {
    static bool told = false;
    if (!told) {
      std::fprintf(stderr,
                   "[docx_checks] SKIPPED: soffice is not installed, so produced packages are not "
                   "opened in a word processor (install LibreOffice Writer to run this check)\n");
      told = true;
    }
    return;
  }
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString prefix =
      info ? QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name() + ":") : QString();
  queuedPackages().emplace_back(prefix + label, docx);
}

}  // namespace tw::test
