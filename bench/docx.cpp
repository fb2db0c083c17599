// Report export: filling a DOCX template and packing a document body.

#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/ooxml_helpers.h"

#include <benchmark/benchmark.h>

#include <random>

namespace ox = tw::ooxml;

namespace {

// Incompressible bytes under a JPEG start marker: deflate gains nothing on
// photo data, so this is the worst case for packing.
QByteArray photoBytes(int size, unsigned seed) {
  std::mt19937 random(seed);
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(random() & 0xFF);
  bytes[0] = '\xFF';
  bytes[1] = '\xD8';
  return bytes;
}

QString pictureControl(const QString& key, int n) {
  return QStringLiteral("<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"") + ox::xmlEscape(key) +
         QStringLiteral("\"/><w:tag w:val=\"img\"/><w:id w:val=\"%1\"/></w:sdtPr><w:sdtContent><w:r>").arg(1000 + n) +
         ox::inlinePicture(3086100, 2286000, n, QStringLiteral("Picture %1").arg(n),
                           QStringLiteral("rIdImg%1").arg(n)) +
         QStringLiteral("</w:r></w:sdtContent></w:sdt>");
}

struct Fixture {
  QByteArray templateBytes;
  tw::Json textValues = tw::Json::object();
  tw::DocxImageValues images;
};

// 200 text controls and 12 picture controls; 12 photos of 200 KB.
const Fixture& fillFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    QString body = ox::heading(QStringLiteral("Inspection Report"));
    QList<tw::ImageRel> rels;
    tw::MediaEntries media;
    for (int i = 1; i <= 200; ++i) {
      const QString key = QStringLiteral("field_%1").arg(i);
      body += ox::labelValuePara(QStringLiteral("Field %1:").arg(i), ox::textControl(key, i));
      f.textValues[key.toStdString()] = "Value of field " + std::to_string(i) + "\nsecond line";
    }
    for (int n = 1; n <= 12; ++n) {
      const QString key = QStringLiteral("photo_%1").arg(n);
      body += ox::para(pictureControl(key, n), QStringLiteral("center"));
      const QString target = QStringLiteral("media/hold_placeholder_%1.jpg").arg(n);
      rels.append({QStringLiteral("rIdImg%1").arg(n), target});
      media.set(QStringLiteral("word/") + target, photoBytes(700, 99));
      f.images.emplace_back(key, photoBytes(200 * 1024, static_cast<unsigned>(n)));
    }
    f.templateBytes = ox::zipAsDocx(ox::documentXml(body), QStringLiteral("Report"), QByteArray(),
                                    {QStringLiteral("Acme Surveys")}, rels, media, ox::standardStylesXml());
    return f;
  }();
  return fixture;
}

// 200 text controls under a header, values of one and of two lines, no
// pictures: the fill every report pays for its text.
const Fixture& textFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    QString body = ox::heading(QStringLiteral("Inspection Report"));
    for (int i = 1; i <= 200; ++i) {
      const QString key = QStringLiteral("field_%1").arg(i);
      body += ox::labelValuePara(QStringLiteral("Field %1:").arg(i), ox::textControl(key, i));
      f.textValues[key.toStdString()] =
          i % 4 == 0 ? "Value of field " + std::to_string(i) + "\nsecond line" : "Value of field " + std::to_string(i);
    }
    f.templateBytes = ox::zipAsDocx(ox::documentXml(body), QStringLiteral("Report"), QByteArray(),
                                    {QStringLiteral("Acme Surveys")}, {}, {}, ox::standardStylesXml());
    return f;
  }();
  return fixture;
}

void BM_FillText(benchmark::State& state) {
  const Fixture& f = textFixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::renderDocx(f.templateBytes, f.textValues, f.images));
  }
  state.SetLabel("200 text controls");
}
BENCHMARK(BM_FillText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillTemplate(benchmark::State& state) {
  const Fixture& f = fillFixture();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::renderDocx(f.templateBytes, f.textValues, f.images));
  }
  state.SetLabel("200 text + 12 x 200 KB images");
}
BENCHMARK(BM_FillTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipAsDocx(benchmark::State& state) {
  // A body of about 2 MB: table rows of text runs.
  QString body;
  int row = 0;
  while (body.size() < 2 * 1024 * 1024) {
    body += ox::table({3000, 6000}, {ox::row({ox::headerCell(QStringLiteral("Row %1").arg(row), 3000),
                                              ox::cell(ox::run(QStringLiteral("Cargo hold %1 inspected, no damage "
                                                                              "found; hatch covers tight.")
                                                                   .arg(row)),
                                                       6000)})});
    ++row;
  }
  const QString document = ox::documentXml(body);
  QList<tw::ImageRel> rels;
  tw::MediaEntries media;
  for (int n = 1; n <= 12; ++n) {
    const QString target = QStringLiteral("media/hold_placeholder_%1.jpg").arg(n);
    rels.append({QStringLiteral("rIdImg%1").arg(n), target});
    media.set(QStringLiteral("word/") + target, photoBytes(200 * 1024, static_cast<unsigned>(n)));
  }
  const QString styles = ox::standardStylesXml();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ox::zipAsDocx(document, QStringLiteral("Report"), QByteArray(),
                                           {QStringLiteral("Acme Surveys")}, rels, media, styles));
  }
  state.SetLabel("2 MB body + 12 x 200 KB images");
}
BENCHMARK(BM_ZipAsDocx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
