// zipAsDocx: the package read back with libzip and pugixml.

#include "core/export/xml/ooxml_helpers.h"
#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace tw;
using namespace tw::ooxml;
using tw::test::partData;
using tw::test::partNames;
using tw::test::readPackage;

namespace {

QByteArray pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray jpegOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

QString body() { return para(run(QStringLiteral("Hello"))) + para(textControl(QStringLiteral("vessel"), 1)); }

TEST(ZipAsDocxTest, NothingOptionalGivesFiveEntries) {
  const QByteArray docx = zipAsDocx(documentXml(body()), QString(), QByteArray(), {}, {}, MediaEntries(), QString(),
                                    QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"));
  const auto parts = readPackage(docx);
  EXPECT_EQ(partNames(parts),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                      "word/document.xml", "word/footer1.xml"}));
  for (const auto& part : parts) {
    EXPECT_EQ(part.compressionMethod, 8) << part.name;
    EXPECT_EQ(part.compressedSize, test::deflatedSize(part.data, 1)) << part.name << ": fastest deflate";
  }

  const QByteArray types = partData(parts, "[Content_Types].xml");
  EXPECT_EQ(types,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
            "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>");

  EXPECT_EQ(partData(parts, "_rels/.rels"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");

  auto rels = test::parseXml(partData(parts, "word/_rels/document.xml.rels"));
  const pugi::xml_node only = rels->document_element().first_child();
  EXPECT_STREQ(only.attribute("Id").value(), "rIdFooter1");
  EXPECT_STREQ(only.attribute("Target").value(), "footer1.xml");
  EXPECT_FALSE(only.next_sibling());

  const QByteArray document = partData(parts, "word/document.xml");
  EXPECT_TRUE(
      document.contains("<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>"
                        "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>"));
  EXPECT_FALSE(document.contains("<w:sectPr/>"));
  test::expectOpensInWordProcessor(docx, QStringLiteral("minimal"));
}

TEST(ZipAsDocxTest, EverythingGivenPacksPartsInOrder) {
  MediaEntries media;
  media.set(QStringLiteral("word/media/hold_placeholder_1.jpg"), jpegOf(4, 4));
  media.set(QStringLiteral("word/media/hold_placeholder_2.jpg"), jpegOf(4, 4));
  const QList<ImageRel> rels{{QStringLiteral("rIdImg1"), QStringLiteral("media/hold_placeholder_1.jpg")},
                             {QStringLiteral("rIdImg2"), QStringLiteral("media/hold_placeholder_2.jpg")}};
  const QByteArray logo = pngOf(600, 300);
  const QString bodyXml =
      body() + para(QStringLiteral("<w:r>") +
                    inlinePicture(914400, 914400, 1, QStringLiteral("Picture 1"), QStringLiteral("rIdImg1")) +
                    QStringLiteral("</w:r>"));
  const QByteArray docx =
      zipAsDocx(documentXml(bodyXml), QStringLiteral("Report 7"), logo,
                {QStringLiteral("Acme Surveys"), QStringLiteral("1 Quay Road")}, rels, media, standardStylesXml(),
                QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
                               "w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/>"));
  const auto parts = readPackage(docx);
  EXPECT_EQ(partNames(parts),
            (std::vector<std::string>{
                "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
                "word/styles.xml", "word/header1.xml", "word/_rels/header1.xml.rels", "word/footer1.xml",
                "word/media/hold_placeholder_1.jpg", "word/media/hold_placeholder_2.jpg", "word/media/pageLogo.png"}));
  EXPECT_EQ(partData(parts, "word/media/pageLogo.png"), logo);
  EXPECT_EQ(partData(parts, "word/media/hold_placeholder_2.jpg"), jpegOf(4, 4));

  const QByteArray types = partData(parts, "[Content_Types].xml");
  EXPECT_TRUE(
      types.contains("<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
                     "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Override PartName=\"/word/document.xml\""));
  EXPECT_TRUE(types.contains("main+xml\"/><Override PartName=\"/word/styles.xml\""));
  EXPECT_TRUE(types.contains("styles+xml\"/><Override PartName=\"/word/header1.xml\""));
  EXPECT_TRUE(types.contains("header+xml\"/><Override PartName=\"/word/footer1.xml\""));

  auto docRels = test::parseXml(partData(parts, "word/_rels/document.xml.rels"));
  std::vector<std::string> ids;
  for (pugi::xml_node rel : docRels->document_element().children()) {
    ids.emplace_back(rel.attribute("Id").value());
    // Id, Type, Target in that order.
    EXPECT_STREQ(rel.first_attribute().name(), "Id");
    EXPECT_STREQ(rel.first_attribute().next_attribute().name(), "Type");
    EXPECT_STREQ(rel.last_attribute().name(), "Target");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"rIdImg1", "rIdImg2", "rIdHeader1", "rIdFooter1", "rIdStyles1"}));
  EXPECT_TRUE(partData(parts, "word/_rels/header1.xml.rels")
                  .contains("<Relationship Id=\"rIdHeaderLogo1\" Type=\"http://schemas."
                            "openxmlformats.org/officeDocument/2006/relationships/image\" "
                            "Target=\"media/pageLogo.png\"/>"));
  EXPECT_TRUE(partData(parts, "word/document.xml")
                  .contains("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>"
                            "<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/><w:pgSz"));

  auto header = test::parseXml(partData(parts, "word/header1.xml"));
  const pugi::xml_node cells = header->document_element().child("w:tbl").child("w:tr");
  const pugi::xml_node right = cells.first_child().next_sibling();
  const pugi::xml_node firstLine = right.child("w:p");
  EXPECT_TRUE(firstLine.child("w:r").child("w:rPr").child("w:b"));
  EXPECT_STREQ(firstLine.child("w:r").child("w:t").text().get(), "Acme Surveys");
  EXPECT_FALSE(firstLine.next_sibling("w:p").child("w:r").child("w:rPr").child("w:b"));
  EXPECT_STREQ(firstLine.next_sibling("w:p").child("w:r").child("w:rPr").child("w:sz").attribute("w:val").value(),
               "18");

  auto footer = test::parseXml(partData(parts, "word/footer1.xml"));
  EXPECT_TRUE(partData(parts, "word/footer1.xml").contains("<w:t>Report 7</w:t>"));
  test::expectOpensInWordProcessor(docx, QStringLiteral("everything"));
}

struct LogoCase {
  const char* name;
  int width;
  int height;
  bool lines;
  long long cx;
  long long cy;
};

class HeaderLogoTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(HeaderLogoTest, LogoIsSizedInEmu) {
  const LogoCase& c = GetParam();
  const QStringList lines = c.lines ? QStringList{QStringLiteral("Acme")} : QStringList{};
  const QByteArray docx =
      zipAsDocx(documentXml(body()), QString(), pngOf(c.width, c.height), lines, {}, MediaEntries(), QString());
  const auto parts = readPackage(docx);
  auto header = test::parseXml(partData(parts, "word/header1.xml"));
  pugi::xml_node extent = header->select_node("//wp:extent").node();
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent.attribute("cx").as_llong(), c.cx);
  EXPECT_EQ(extent.attribute("cy").as_llong(), c.cy);
  pugi::xml_node ext = header->select_node("//a:ext").node();
  EXPECT_EQ(ext.attribute("cx").as_llong(), c.cx);
  EXPECT_EQ(ext.attribute("cy").as_llong(), c.cy);
  EXPECT_STREQ(header->select_node("//wp:docPr").node().attribute("id").value(), "8888");
  EXPECT_STREQ(header->select_node("//wp:docPr").node().attribute("name").value(), "Header Logo");
  EXPECT_STREQ(header->select_node("//a:blip").node().attribute("r:embed").value(), "rIdHeaderLogo1");
  if (!c.lines) {
    // The logo alone, centred.
    EXPECT_STREQ(header->document_element().first_child().name(), "w:p");
    EXPECT_STREQ(header->select_node("/w:hdr/w:p/w:pPr/w:jc").node().attribute("w:val").value(), "center");
  }
  EXPECT_TRUE(partData(parts, "[Content_Types].xml").contains("Extension=\"png\""));
  test::expectOpensInWordProcessor(docx, QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeaderLogoTest,
                         ::testing::Values(LogoCase{"wide_with_lines", 600, 300, true, 1645920, 822960},
                                           LogoCase{"tall_with_lines", 100, 200, true, 411480, 822960},
                                           LogoCase{"tall_alone", 100, 200, false, 952500, 1905000},
                                           LogoCase{"wide_alone", 600, 300, false, 1645920, 822960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipAsDocxTest, UnreadableLogoCountsAsNone) {
  QByteArray zeroWidth = pngOf(10, 10);
  zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = '\0';
  for (const QByteArray& logo : {zeroWidth, jpegOf(10, 10)}) {
    const auto parts = readPackage(zipAsDocx(documentXml(body()), QString(), logo, {}, {}, MediaEntries(), QString()));
    EXPECT_EQ(parts.size(), 5u);
    EXPECT_FALSE(partData(parts, "[Content_Types].xml").contains("image/png"));
  }
  // Lines alone still give a header, without a drawing or its relationship.
  const auto parts = readPackage(
      zipAsDocx(documentXml(body()), QString(), zeroWidth, {QStringLiteral("Acme")}, {}, MediaEntries(), QString()));
  EXPECT_TRUE(test::hasPart(parts, "word/header1.xml"));
  EXPECT_FALSE(test::hasPart(parts, "word/_rels/header1.xml.rels"));
  EXPECT_FALSE(partData(parts, "word/header1.xml").contains("w:drawing"));
  EXPECT_TRUE(partData(parts, "word/header1.xml")
                  .contains("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"pct\"/></w:tcPr><w:p><w:pPr>"
                            "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:p>"));
}

TEST(ZipAsDocxTest, OnlyTheFirstSectionMarkIsCompleted) {
  const QString doc =
      documentXml(para(run(QStringLiteral("a"))) + QStringLiteral("<w:sectPr/>") + para(run(QStringLiteral("b"))));
  const auto parts = readPackage(zipAsDocx(doc, QString(), QByteArray(), {}, {}, MediaEntries(), QString()));
  const QByteArray document = partData(parts, "word/document.xml");
  EXPECT_EQ(document.count("footerReference"), 1);
  EXPECT_EQ(document.indexOf("footerReference") < document.indexOf("<w:t>b</w:t>"), true);
  EXPECT_TRUE(document.contains("<w:sectPr/></w:body>"));
}

TEST(ZipAsDocxTest, TextThatXmlForbidsNeverReachesThePackage) {
  const QString hostile =
      QStringLiteral("MV Ves") + QChar(0x0001) + QStringLiteral("sel ") + QChar(0xD800) + QStringLiteral("& <Co>");
  const QByteArray docx = zipAsDocx(documentXml(para(run(hostile))), hostile, QByteArray(), {hostile}, {},
                                    MediaEntries(), standardStylesXml());
  const auto parts = readPackage(docx);
  for (const char* name : {"word/document.xml", "word/header1.xml", "word/footer1.xml"}) {
    auto doc = test::parseXml(partData(parts, name));
    EXPECT_TRUE(partData(parts, name).contains("MV Vessel &amp; &lt;Co&gt;")) << name;
  }
  test::expectOpensInWordProcessor(docx, QStringLiteral("hostile_text"));
}

}  // namespace
