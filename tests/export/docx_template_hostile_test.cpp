// The template engine reading packages from outside: each hostile package is
// built here, filled in a child process, and must end in a clear error or a
// correct package, within bounded memory and without crashing.

#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_render.h"
#include "docx_template_fixture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

using Files = std::vector<std::pair<std::string, QByteArray>>;

// One zip entry written by hand, so a test can say what it likes about it.
struct RawEntry {
  std::string name;
  QByteArray stored;  // the bytes as the archive holds them
  int method = 8;     // 0 stored, 8 deflated
  quint32 crc = 0;
  quint64 declaredSize = 0;  // the size the headers give
};

void putLe(QByteArray& out, quint64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A plain zip (no zip64, no data descriptors) of the entries in order.
QByteArray rawZip(const std::vector<RawEntry>& entries) {
  QByteArray out;
  QByteArray directory;
  for (const RawEntry& e : entries) {
    const quint64 offset = static_cast<quint64>(out.size());
    auto common = [&e](QByteArray& header) {
      putLe(header, 20, 2);      // version needed
      putLe(header, 0x0800, 2);  // UTF-8 names
      putLe(header, static_cast<quint64>(e.method), 2);
      putLe(header, 0, 2);     // time
      putLe(header, 0x21, 2);  // 1980-01-01
      putLe(header, e.crc, 4);
      putLe(header, static_cast<quint64>(e.stored.size()), 4);
      putLe(header, e.declaredSize, 4);
      putLe(header, e.name.size(), 2);
      putLe(header, 0, 2);  // extra field
    };
    putLe(out, 0x04034b50, 4);
    common(out);
    out.append(e.name.data(), static_cast<qsizetype>(e.name.size()));
    out.append(e.stored);

    putLe(directory, 0x02014b50, 4);
    putLe(directory, 20, 2);  // made by
    common(directory);
    putLe(directory, 0, 2);  // comment
    putLe(directory, 0, 2);  // disk
    putLe(directory, 0, 2);  // internal attributes
    putLe(directory, 0, 4);  // external attributes
    putLe(directory, offset, 4);
    directory.append(e.name.data(), static_cast<qsizetype>(e.name.size()));
  }
  const quint64 directoryOffset = static_cast<quint64>(out.size());
  out.append(directory);
  putLe(out, 0x06054b50, 4);
  putLe(out, 0, 4);  // disk numbers
  putLe(out, entries.size(), 2);
  putLe(out, entries.size(), 2);
  putLe(out, static_cast<quint64>(directory.size()), 4);
  putLe(out, directoryOffset, 4);
  putLe(out, 0, 2);
  return out;
}

// `size` bytes of zeros, deflated a chunk at a time: the entry stays about a
// thousandth of what it inflates to and the test never holds the zeros.
RawEntry zerosEntry(const std::string& name, quint64 size) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_RLE);
  const QByteArray zeros(1 << 20, '\0');
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  RawEntry entry{name, {}, 8, static_cast<quint32>(crc32(0, nullptr, 0)), size};
  quint64 left = size;
  for (;;) {
    const auto chunk = static_cast<uInt>(std::min<quint64>(left, static_cast<quint64>(zeros.size())));
    left -= chunk;
    entry.crc = static_cast<quint32>(crc32(entry.crc, reinterpret_cast<const Bytef*>(zeros.constData()), chunk));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = chunk;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&stream, flush);
      entry.stored.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(stream.avail_out));
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&stream);
  return entry;
}

RawEntry deflatedEntry(const std::string& name, const QByteArray& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), Qt::Uninitialized);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  const auto crc = static_cast<quint32>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
  return {name, out, 8, crc, static_cast<quint64>(data.size())};
}

// A template (one text control, one picture control) whose files the case
// may change, add to or replace, written as a raw zip.
QByteArray hostile(const std::function<void(std::vector<RawEntry>&)>& change) {
  std::vector<RawEntry> entries;
  const Files files =
      templateFiles(para(textSdt("k", 1)) + para(imgSdt("photo", 2, "rIdPh")), {{"rIdPh", "media/ph.jpg"}});
  for (const auto& [name, data] : files) entries.push_back(deflatedEntry(name, data));
  change(entries);
  return rawZip(entries);
}

void replaceEntry(std::vector<RawEntry>& entries, const std::string& name, RawEntry entry) {
  for (RawEntry& e : entries) {
    if (e.name == name) e = std::move(entry);
  }
}

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string out;
  out.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) out += open;
  out += inner;
  for (int i = 0; i < depth; ++i) out += close;
  return out;
}

std::string plainOpen() {
  return "<w:sdt><w:sdtPr><w:alias w:val=\"p\"/><w:tag w:val=\"plain\"/><w:id w:val=\"9\"/></w:sdtPr><w:sdtContent>";
}

const quint64 kGiB = 1024ull * 1024 * 1024;

// What a fill in a child process came to.
struct ChildOutcome {
  bool exited = false;  // false: killed by a signal (a crash)
  int signal = 0;
  std::string result;  // "ok: ...", "DocxTemplateError: ..." or another error
  long peakGrowthKiB = -1;
};

// Runs the fill in a forked child, so a crash ends only the child, and
// reports how far the child's peak resident memory grew while it ran.
ChildOutcome fillInChild(const QByteArray& templateBytes,
                         const std::function<std::string(const QByteArray&)>& checkOutput) {
  int fds[2];
  if (pipe(fds) != 0) return {false, 0, std::string("pipe: ") + std::strerror(errno), -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string result;
    try {
      const QByteArray out =
          renderDocx(templateBytes, Json{{"k", "Ship A"}}, {{QStringLiteral("photo"), smallJpeg(8, 8)}});
      result = "ok: " + checkOutput(out);
    } catch (const DocxTemplateError& error) {
      result = std::string("DocxTemplateError: ") + error.what();
    } catch (const std::exception& error) {
      result = std::string("other error: ") + error.what();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    result = std::to_string(after.ru_maxrss - before.ru_maxrss) + "\n" + result;
    const char* data = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t n = write(fds[1], data, left);
      if (n <= 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildOutcome outcome;
  outcome.exited = WIFEXITED(status);
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const auto newline = text.find('\n');
  if (newline != std::string::npos) {
    outcome.peakGrowthKiB = std::stol(text.substr(0, newline));
    outcome.result = text.substr(newline + 1);
  }
  return outcome;
}

std::string noCheck(const QByteArray&) { return {}; }

struct HostileCase {
  const char* name;
  std::function<QByteArray()> build;
  const char* expected;  // a part of the result: the error, or "ok: " and the check's remarks
  std::function<std::string(const QByteArray&)> check = noCheck;
};

// A filled package that must still be a correct report: the text written,
// the picture placed with a content type, nothing else carried in.
std::string correctReport(const QByteArray& out) {
  const auto parts = readPackage(out);
  std::string problems;
  if (!partData(parts, "word/document.xml").contains("<w:t>Ship A</w:t>")) problems += "text not written; ";
  if (!hasPart(parts, "word/media/image1000.jpg")) problems += "picture not placed; ";
  const QByteArray types = partData(parts, "[Content_Types].xml");
  if (types.count("<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>") != 1) {
    problems += "jpg declared " + std::to_string(types.count("Extension=\"jpg\"")) + " times: " + types.toStdString();
  }
  return problems;
}

const QByteArray kContentTypesWithOverride =
    QByteArray(kDecl) +
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/media/ph.jpg\" ContentType=\"image/jpeg\"/></Types>";

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostilePackageTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePackageTest, EndsInAClearErrorOrACorrectPackage) {
  const HostileCase& c = GetParam();
  const QByteArray bytes = c.build();
  ASSERT_LT(bytes.size(), 16 * 1024 * 1024) << "the hostile package itself stays small";
  const ChildOutcome outcome = fillInChild(bytes, c.check);
  ASSERT_TRUE(outcome.exited) << "the fill crashed with signal " << outcome.signal << " (" << strsignal(outcome.signal)
                              << ")";
  EXPECT_NE(outcome.result.find(c.expected), std::string::npos) << outcome.result;
  if (std::string_view(c.expected) == "ok: ") {
    EXPECT_EQ(outcome.result, "ok: ");
  }
  // A report template's fill needs a few megabytes; refusing a hostile one
  // must not cost more than a small multiple of that.
  EXPECT_GE(outcome.peakGrowthKiB, 0);
  EXPECT_LT(outcome.peakGrowthKiB, 96 * 1024) << "peak memory grew by " << outcome.peakGrowthKiB / 1024 << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    Packages, HostilePackageTest,
    ::testing::Values(
        HostileCase{"sound_template", [] { return hostile([](auto&) {}); }, "ok: ", correctReport},
        HostileCase{"elements_100000_deep",
                    [] {
                      return hostile([](auto& entries) {
                        replaceEntry(entries, "word/document.xml",
                                     deflatedEntry("word/document.xml",
                                                   documentPart(para(nested(100000, "<w:r>", "", "</w:r>")))));
                      });
                    },
                    "word/document.xml nests elements more than 512 levels deep"},
        HostileCase{"plain_controls_100000_deep",
                    [] {
                      return hostile([](auto& entries) {
                        const std::string body =
                            nested(100000, plainOpen(), para(textSdt("k", 1)), "</w:sdtContent></w:sdt>");
                        replaceEntry(entries, "word/document.xml",
                                     deflatedEntry("word/document.xml", documentPart(body)));
                      });
                    },
                    "nests elements more than 512 levels deep"},
        HostileCase{
            "plain_controls_150_deep",
            [] {
              return hostile([](auto& entries) {
                const std::string body =
                    nested(150, plainOpen(), para(textSdt("k", 1)), "</w:sdtContent></w:sdt>") + para(textSdt("k", 2));
                replaceEntry(entries, "word/document.xml", deflatedEntry("word/document.xml", documentPart(body)));
              });
            },
            "ok: ",
            [](const QByteArray& out) -> std::string {
              // Plain controls vanish; the nested text control is
              // produced without a value, the outer one gets it.
              auto doc = parseXml(partData(readPackage(out), "word/document.xml"));
              const auto sdts = doc->select_nodes("//w:sdt");
              std::string texts;
              for (const auto& sdt : sdts)
                texts += std::string(sdt.node().select_node(".//w:t").node().text().get()) + ";";
              return texts == "___;Ship A;" ? "" : "controls hold " + texts;
            }},
        HostileCase{
            "zeros_1gib_in_a_media_part",
            [] { return hostile([](auto& entries) { entries.push_back(zerosEntry("word/media/zeros.bin", kGiB)); }); },
            "DocxTemplateError: The template is too large to be a report template. Entry word/media/zeros.bin "
            "inflates to more than 256 MiB."},
        HostileCase{"zeros_5_times_60_mib",
                    [] {
                      return hostile([](auto& entries) {
                        for (int i = 1; i <= 5; ++i) {
                          entries.push_back(zerosEntry("word/media/zeros" + std::to_string(i) + ".bin", 60ull << 20));
                        }
                      });
                    },
                    "The archive inflates to more than 256 MiB."},
        HostileCase{"zeros_1gib_as_the_document",
                    [] {
                      return hostile([](auto& entries) {
                        replaceEntry(entries, "word/document.xml", zerosEntry("word/document.xml", kGiB));
                      });
                    },
                    "Entry word/document.xml inflates to more than 64 MiB."},
        HostileCase{"zeros_1gib_declared_as_4_kib",
                    [] {
                      return hostile([](auto& entries) {
                        RawEntry zeros = zerosEntry("word/media/zeros.bin", kGiB);
                        zeros.declaredSize = 4096;
                        entries.push_back(std::move(zeros));
                      });
                    },
                    "Damaged zip entry word/media/zeros.bin: more data than its declared size"},
        HostileCase{"tiny_elements_40_mib",
                    [] {
                      return hostile([](auto& entries) {
                        QByteArray body = QByteArray(40 << 20, Qt::Uninitialized);
                        for (qsizetype i = 0; i + 4 <= body.size(); i += 4) std::memcpy(body.data() + i, "<a/>", 4);
                        replaceEntry(entries, "word/document.xml",
                                     deflatedEntry("word/document.xml", documentPart(body.toStdString())));
                      });
                    },
                    "Part word/document.xml holds more elements and attributes than a report template can."},
        HostileCase{"doctype_with_entities",
                    [] {
                      return hostile([](auto& entries) {
                        std::string dtd = "<!DOCTYPE w:document [<!ENTITY l0 \"lol\">";
                        for (int i = 1; i <= 9; ++i) {
                          dtd += "<!ENTITY l" + std::to_string(i) + " \"";
                          for (int k = 0; k < 10; ++k) dtd += "&l" + std::to_string(i - 1) + ";";
                          dtd += "\">";
                        }
                        dtd += "]>";
                        QByteArray document = documentPart(para(textSdt("k", 1)) + para("<w:r><w:t>&l9;</w:t></w:r>"));
                        document.insert(document.indexOf('\n') + 1, dtd.c_str());
                        replaceEntry(entries, "word/document.xml", deflatedEntry("word/document.xml", document));
                      });
                    },
                    "Part word/document.xml holds a document type declaration (DOCTYPE)"},
        HostileCase{"external_entity_in_an_unopened_part",
                    [] {
                      return hostile([](auto& entries) {
                        entries.push_back(deflatedEntry("word/settings.xml",
                                                        QByteArray(kDecl) +
                                                            "<!-- settings --><!DOCTYPE w:settings [<!ENTITY x SYSTEM "
                                                            "\"file:///etc/passwd\">]><w:settings " +
                                                            kNs + ">&x;</w:settings>"));
                      });
                    },
                    "Part word/settings.xml holds a document type declaration (DOCTYPE)"},
        HostileCase{"doctype_in_a_utf16_part",
                    [] {
                      return hostile([](auto& entries) {
                        const QString xml = QStringLiteral(
                            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE x [<!ENTITY e \"e\">]><x>&e;</x>");
                        QByteArray utf16("\xFF\xFE", 2);
                        utf16.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
                        entries.push_back(deflatedEntry("customXml/item1.xml", utf16));
                      });
                    },
                    "Part customXml/item1.xml holds a document type declaration (DOCTYPE)"},
        HostileCase{"parent_folder_name",
                    [] { return hostile([](auto& entries) { entries.push_back(deflatedEntry("../evil.txt", "x")); }); },
                    "\"../evil.txt\", which leads out of the package"},
        HostileCase{
            "parent_folder_inside_name",
            [] { return hostile([](auto& entries) { entries.push_back(deflatedEntry("word/../../evil.txt", "x")); }); },
            "which leads out of the package"},
        HostileCase{"absolute_name",
                    [] { return hostile([](auto& entries) { entries.push_back(deflatedEntry("/abs.txt", "x")); }); },
                    "\"/abs.txt\", which is an absolute path"},
        HostileCase{
            "backslash_name",
            [] { return hostile([](auto& entries) { entries.push_back(deflatedEntry("word\\evil.xml", "x")); }); },
            "which holds a backslash"},
        HostileCase{"drive_letter_name",
                    [] { return hostile([](auto& entries) { entries.push_back(deflatedEntry("C:/evil.txt", "x")); }); },
                    "which starts with a drive letter"},
        HostileCase{"case_variant_duplicate",
                    [] {
                      return hostile([](auto& entries) {
                        entries.push_back(
                            deflatedEntry("WORD/DOCUMENT.XML", documentPart(para("<w:r><w:t>evil</w:t></w:r>"))));
                      });
                    },
                    "the entries \"word/document.xml\" and \"WORD/DOCUMENT.XML\", which name the same part"},
        HostileCase{"override_typed_placeholder",
                    [] {
                      return hostile([](auto& entries) {
                        replaceEntry(entries, "[Content_Types].xml",
                                     deflatedEntry("[Content_Types].xml", kContentTypesWithOverride));
                      });
                    },
                    "ok: ", correctReport}),
    [](const auto& info) { return std::string(info.param.name); });

// New media take the content type of the placeholder they stand in for; a
// package that declares their extension already keeps its content types as
// they were.
TEST(DocxContentTypesTest, NewMediaAlwaysHaveAContentType) {
  struct Case {
    const char* name;
    QByteArray contentTypes;
    const char* placeholder;
    QByteArray expectedDeclaration;  // empty: the part stays unchanged
  };
  const QByteArray withoutImages =
      QByteArray(kContentTypesWithOverride)
          .replace("<Override PartName=\"/word/media/ph.jpg\" ContentType=\"image/jpeg\"/>", "");
  const Case cases[] = {
      {"override", kContentTypesWithOverride, "media/ph.jpg",
       "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"},
      {"undeclared_png", withoutImages, "media/ph.png", "<Default Extension=\"png\" ContentType=\"image/png\"/>"},
      {"default_present", contentTypes(), "media/ph.jpg", {}},
      {"default_in_capitals",
       QByteArray(contentTypes()).replace("Extension=\"jpg\"", "Extension=\"JPG\""),
       "media/ph.jpg",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = templateFiles(para(imgSdt("photo", 1, "rIdPh")), {{"rIdPh", c.placeholder}});
    files[0].second = c.contentTypes;
    files[4].first = std::string("word/") + c.placeholder;
    const QByteArray out = renderDocx(makeZip(files), Json::object(), {{QStringLiteral("photo"), smallJpeg(8, 8)}});
    const auto parts = readPackage(out);
    const QByteArray types = partData(parts, "[Content_Types].xml");
    if (c.expectedDeclaration.isEmpty()) {
      EXPECT_EQ(types, c.contentTypes);
    } else {
      EXPECT_EQ(types.count(c.expectedDeclaration), 1) << types.toStdString();
      // The declaration stands with the other Defaults, before the Overrides.
      EXPECT_LT(types.indexOf(c.expectedDeclaration), types.indexOf("<Override")) << types.toStdString();
      auto parsed = parseXml(types);
      EXPECT_TRUE(parsed->document_element());
    }
    expectOpensInWordProcessor(out, QString::fromLatin1(c.name));
  }
}

}  // namespace
