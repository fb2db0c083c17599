#include "core/export/report_text.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(ReportTextTest, BrandingLinesDropEmptyPartsAndJoinTheContactLine) {
  struct Case {
    CompanyBranding branding;
    QStringList lines;
  };
  const Case cases[] = {
      {{}, {}},
      {{"Acme Surveys", " 1 Quay Road \n\n  Harbour Town\n", "+44 1", "ops@acme.test", "acme.test"},
       {"Acme Surveys", "1 Quay Road", "Harbour Town", "+44 1 | ops@acme.test | acme.test"}},
      {{"", "", "", "", "acme.test"}, {"acme.test"}},
      {{"Acme", "Line", "", "ops@acme.test", ""}, {"Acme", "Line", "ops@acme.test"}},
  };
  for (const Case& c : cases) EXPECT_EQ(reportBrandingLines(c.branding), c.lines) << c.branding.address.toStdString();
}

TEST(ReportTextTest, FileStemKeepsPlainCharactersOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"M/V Ocean Star ", "M_V_Ocean_Star"}, {"Blue  Star", "Blue_Star"}, {"__Ship__", "Ship"}, {"", "Unknown_Vessel"},
      {"/// ---", "Unknown_Vessel"},         {"Ærø Pilot", "r_Pilot"},    {"MSC 7", "MSC_7"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reportFileStem(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// File-name parts made from a job's texts are cut at a character boundary,
// so that every file name stays one the file system takes.
TEST(ReportTextTest, FileNameTextIsCutBetweenCharacters) {
  const QString x79(79, QLatin1Char('x'));
  struct Case {
    QString text;
    qsizetype limit;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("Ocean Star"), 80, QStringLiteral("Ocean Star")},
      {QString(100, QLatin1Char('a')), 80, QString(80, QLatin1Char('a'))},
      // A combining accent and a surrogate pair across the limit go whole.
      {x79 + QStringLiteral("e\u0301yz"), 80, x79},
      {x79 + QString::fromUtf8("\xF0\x9F\x9A\xA2z"), 80, x79},
      {x79 + QStringLiteral("abc"), 81, x79 + QStringLiteral("ab")},
      // What the cut leaves at the end of a part is no part of a name.
      {QStringLiteral("ab_-cdef"), 4, QStringLiteral("ab")},
      {QStringLiteral("___x"), 2, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(capFileNameText(c.text, c.limit), c.expected) << c.text.toStdString();

  // A 300-character vessel name gives a capped stem; the name stays whole in
  // the documents, which take it from the job, not from the file name.
  const QString stem = reportFileStem(QStringLiteral("M/V ") + QStringLiteral("Ocean Star ").repeated(27));
  EXPECT_EQ(stem, QStringLiteral("M_V_") + QStringLiteral("Ocean_Star_").repeated(6) + QStringLiteral("Ocean_Star"));
  EXPECT_EQ(reportFileStem(QStringLiteral("Blue Star ").repeated(30)),
            QStringLiteral("Blue_Star_").repeated(7) + QStringLiteral("Blue_Star"));
}

QByteArray jpeg(int width, int height, bool progressive) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

TEST(ReportTextTest, JpegDimensionsReadTheFrameHeaderAndRefuseAnythingElse) {
  EXPECT_EQ(jpegDimensions(jpeg(640, 480, false)), QSize(640, 480));
  EXPECT_EQ(jpegDimensions(jpeg(33, 1200, true)), QSize(33, 1200));

  const QByteArray good = jpeg(64, 48, false);
  // Cut inside the segments before the frame header, and right after SOI.
  EXPECT_EQ(jpegDimensions(good.left(30)), std::nullopt);
  EXPECT_EQ(jpegDimensions(good.left(2)), std::nullopt);
  EXPECT_EQ(jpegDimensions(QByteArray("\x89PNG\r\n\x1a\n", 8)), std::nullopt);
  EXPECT_EQ(jpegDimensions({}), std::nullopt);
  // A segment whose length runs past the end.
  EXPECT_EQ(jpegDimensions(QByteArray("\xFF\xD8\xFF\xE0\x7F\xFF\x00", 7)), std::nullopt);
  // A frame header with a zero width, and one with no header before the scan.
  EXPECT_EQ(jpegDimensions(QByteArray("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x10\x00\x00\x01\x01\x11\x00", 15)),
            std::nullopt);
  EXPECT_EQ(jpegDimensions(QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6)), std::nullopt);
  // Fill bytes before a marker are allowed.
  EXPECT_EQ(jpegDimensions(QByteArray("\xFF\xD8\xFF\xFF\xC2\x00\x0B\x08\x00\x10\x00\x20\x01\x01\x11\x00", 16)),
            QSize(32, 16));
}

}  // namespace
}  // namespace tw
