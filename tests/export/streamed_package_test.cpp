// Packages written straight into a file: the zip writer that reads some
// entries from files as it goes and the template engine's fill with images
// given as files give exactly the archive and the package made in memory, and
// a file that cannot be read fails the write without leaving half a file.

#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/zip_archive.h"
#include "docx_template_fixture.h"
#include "report_fixture.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace tw;
using namespace tw::test;

namespace {

class StreamedPackageTest : public TidewickTest {
 protected:
  // Bytes that do not compress, of the given size.
  static QByteArray noise(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : bytes) c = static_cast<char>(random.bounded(256));
    return bytes;
  }

  QString writeScratch(const QString& name, const QByteArray& bytes) {
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QString out(const QString& name) const { return env.scratchDir() + QStringLiteral("/out/") + name; }

  void SetUp() override { QDir().mkpath(env.scratchDir() + QStringLiteral("/out")); }
};

// Far more file entries than the writer reads ahead, of every size, between
// entries in memory, folders and empty files: the file holds the very bytes of
// the archive written in memory.
TEST_F(StreamedPackageTest, ArchiveWrittenToAFileIsTheArchiveWrittenInMemory) {
  std::vector<tw::ZipEntry> entries;
  const std::time_t stamp = 1714579500;
  entries.push_back({"word/", {}, stamp});
  entries.push_back({"word/document.xml", QByteArray(200000, 'x'), stamp});
  entries.push_back({"word/empty.xml", {}, stamp});
  for (int i = 0; i < 60; ++i) {
    const qsizetype size = i == 7 ? 300000 : (i * 977) % 20000;  // a large one and an empty one (i = 0)
    tw::ZipEntry entry{"word/media/image" + std::to_string(1000 + i) + ".jpg", {}, stamp};
    entry.file = writeScratch(QStringLiteral("media_%1.bin").arg(i), noise(size, static_cast<quint32>(i)));
    entries.push_back(entry);
    if (i % 10 == 0)
      entries.push_back(
          {"word/part" + std::to_string(i) + ".xml", "<a>" + noise(50, static_cast<quint32>(i)) + "</a>", stamp});
  }

  const std::optional<QByteArray> inMemory = writeZipArchive(entries, 6);
  ASSERT_TRUE(inMemory);
  const qint64 size = writeZipArchiveFile(entries, 6, out(QStringLiteral("a.zip")));
  const QByteArray written = readAll(out(QStringLiteral("a.zip")));
  EXPECT_EQ(size, written.size());
  EXPECT_TRUE(written == *inMemory) << written.size() << " bytes, in memory " << inMemory->size();

  const auto parts = readPackage(written);
  ASSERT_EQ(parts.size(), entries.size());
  EXPECT_EQ(partData(parts, "word/media/image1007.jpg").size(), 300000);
  for (const auto& part : parts) {
    if (part.name.ends_with("/")) continue;
    if (part.data.isEmpty()) continue;
    EXPECT_EQ(part.compressedSize, deflatedSize(part.data, 6)) << part.name;
  }
}

TEST_F(StreamedPackageTest, AFileThatCannotBeReadFailsTheWriteAndLeavesNoFile) {
  tw::ZipEntry present{"word/media/a.jpg", {}, std::nullopt};
  present.file = writeScratch(QStringLiteral("a.jpg"), noise(5000, 1));
  tw::ZipEntry missing{"word/media/b.jpg", {}, std::nullopt};
  missing.file = env.scratchDir() + QStringLiteral("/gone.jpg");
  const std::vector<tw::ZipEntry> entries{{"word/document.xml", "<w:document/>", std::nullopt}, present, missing};

  try {
    writeZipArchiveFile(entries, 6, out(QStringLiteral("b.zip")));
    ADD_FAILURE() << "no error for a missing file";
  } catch (const ZipError& error) {
    EXPECT_NE(std::string(error.what()).find("gone.jpg"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("word/media/b.jpg"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("b.zip"))));
  EXPECT_FALSE(writeZipArchive(entries, 6).has_value());

  // Nothing is written through a link standing at the path: the archive
  // takes the link's place.
  ASSERT_TRUE(QFile::link(env.scratchDir() + QStringLiteral("/target.zip"), out(QStringLiteral("link.zip"))));
  writeZipArchiveFile({entries[0]}, 6, out(QStringLiteral("link.zip")));
  EXPECT_FALSE(QFileInfo::exists(env.scratchDir() + QStringLiteral("/target.zip")));
  EXPECT_FALSE(QFileInfo(out(QStringLiteral("link.zip"))).isSymLink());
  EXPECT_EQ(partNames(readPackage(test::readAll(out(QStringLiteral("link.zip"))))),
            std::vector<std::string>{"word/document.xml"});
}

// An archive of nothing: both writers refuse it alike, and the file writer
// makes no file (libzip would have left an empty one that says it was saved).
TEST_F(StreamedPackageTest, BothWritersRefuseAnEmptyListOfEntries) {
  EXPECT_FALSE(writeZipArchive({}, 6).has_value());
  EXPECT_THROW(writeZipArchiveFile({}, 6, out(QStringLiteral("empty.zip"))), ZipError);
  EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("empty.zip"))));
}

// Images given as files fill their controls as their bytes would: the package
// written from the file fill is the package rendered in memory, part for
// part; a key given both ways takes the file.
TEST_F(StreamedPackageTest, ImagesFromFilesFillThePackageAsTheirBytesWould) {
  std::string body;
  std::vector<std::pair<std::string, std::string>> rels;
  DocxImageValues asBytes;
  DocxImageValues mixedBytes;
  DocxImageFiles mixedFiles;
  for (int i = 0; i < 30; ++i) {
    const std::string key = "photo_" + std::to_string(i);
    const std::string rel = "rIdPh" + std::to_string(i);
    body += para(imgSdt(key, i + 1, rel));
    rels.push_back({rel, "media/ph.jpg"});
    const QByteArray jpeg = smallJpeg(8 + i, 8);
    asBytes.emplace_back(QString::fromStdString(key), jpeg);
    if (i % 3 == 0) {
      mixedBytes.emplace_back(QString::fromStdString(key), jpeg);
    } else {
      mixedFiles.emplace_back(QString::fromStdString(key), writeScratch(QStringLiteral("p%1.jpg").arg(i), jpeg));
    }
  }
  // Given both ways: the file wins over the stale bytes.
  mixedBytes.emplace_back(QStringLiteral("photo_1"), smallJpeg(2, 2));
  body += para(textSdt("vessel", 99));
  const QByteArray templateBytes = makeZip(templateFiles(body, rels));
  const Json values{{"vessel", "MV Example"}};

  const auto reference = readPackage(renderDocx(templateBytes, values, asBytes));
  const FilledDocx filled = fillDocx(templateBytes, values, mixedBytes, mixedFiles);
  const qint64 size = writeDocx(filled, out(QStringLiteral("c.docx")));
  const QByteArray written = readAll(out(QStringLiteral("c.docx")));
  EXPECT_EQ(size, written.size());
  const auto parts = readPackage(written);
  ASSERT_EQ(partNames(parts), partNames(reference));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_TRUE(parts[i].data == reference[i].data) << parts[i].name;
    EXPECT_EQ(parts[i].compressedSize, deflatedSize(parts[i].data, 6)) << parts[i].name;
  }
  EXPECT_TRUE(partData(parts, "word/document.xml").contains("MV Example"));
}

}  // namespace
