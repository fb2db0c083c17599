// The template engine: fills content controls of small templates written
// here, and reads the produced package back with libzip and pugixml.

#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_manager.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/ooxml_helpers.h"
#include "docx_template_fixture.h"
#include "qt_printers.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace tw;
using namespace tw::test;

namespace {

using Files = std::vector<std::pair<std::string, QByteArray>>;

QByteArray fill(const Files& files, const Json& values, const DocxImageValues& images = {}) {
  return renderDocx(makeZip(files), values, images);
}

std::unique_ptr<pugi::xml_document> documentOf(const QByteArray& docx, const std::string& part = "word/document.xml") {
  return parseXml(partData(readPackage(docx), part));
}

std::vector<pugi::xml_node> nodes(const pugi::xml_document& doc, const char* xpath) {
  std::vector<pugi::xml_node> out;
  for (const auto& hit : doc.select_nodes(xpath)) out.push_back(hit.node());
  return out;
}

std::string alias(pugi::xml_node sdt) { return sdt.child("w:sdtPr").child("w:alias").attribute("w:val").value(); }
std::string sdtId(pugi::xml_node sdt) { return sdt.child("w:sdtPr").child("w:id").attribute("w:val").value(); }

// The element names of a run's children, with the text of each w:t ("w:t~"
// when it keeps its white space).
std::vector<std::string> runShape(pugi::xml_node run) {
  std::vector<std::string> out;
  for (pugi::xml_node child : run.children()) {
    std::string item = child.name();
    if (item == "w:t") {
      if (std::string_view(child.attribute("xml:space").value()) == "preserve") item += "~";
      item += ":" + std::string(child.text().get());
    }
    out.push_back(item);
  }
  return out;
}

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(DocxTemplateTest, TextControlKeepsWrapperFirstRunAndGetsNewIds) {
  const std::string vessel =
      textSdt("vessel", 3,
              "<w:bookmarkStart w:id=\"0\" w:name=\"v\"/><w:r><w:rPr><w:b/></w:rPr><w:t>___</w:t></w:r>"
              "<w:r><w:t>tail</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>");
  const QByteArray docx = fill(templateFiles(para(vessel) + para(textSdt("port", 4))), Json{{"vessel", "Ship A"}});
  auto doc = documentOf(docx);
  const auto sdts = nodes(*doc, "//w:sdt");
  ASSERT_EQ(sdts.size(), 2u);

  EXPECT_EQ(alias(sdts[0]), "vessel");
  EXPECT_EQ(sdtId(sdts[0]), "5120000");
  EXPECT_TRUE(sdts[0].child("w:sdtPr").child("w:text"));
  EXPECT_STREQ(sdts[0].child("w:sdtPr").child("w:tag").attribute("w:val").value(), "text");
  const pugi::xml_node content = sdts[0].child("w:sdtContent");
  std::vector<std::string> names;
  for (pugi::xml_node child : content.children()) names.emplace_back(child.name());
  EXPECT_EQ(names, (std::vector<std::string>{"w:bookmarkStart", "w:r", "w:bookmarkEnd"}));
  EXPECT_TRUE(content.child("w:r").child("w:rPr").child("w:b")) << "first run keeps its formatting";
  EXPECT_STREQ(content.child("w:r").child("w:t").text().get(), "Ship A");

  // A key without a value keeps its placeholder and its wrapper, renumbered.
  EXPECT_EQ(alias(sdts[1]), "port");
  EXPECT_EQ(sdtId(sdts[1]), "5120001");
  EXPECT_STREQ(sdts[1].select_node(".//w:t").node().text().get(), "___");
  // The parent paragraph holds the control directly, no view element remains.
  EXPECT_STREQ(sdts[0].parent().name(), "w:p");
  EXPECT_TRUE(nodes(*doc, "//text | //img | //plain").empty());
  expectOpensInWordProcessor(docx, QStringLiteral("text_controls"));
}

TEST(DocxTemplateTest, ControlsAreNumberedByKeyInFirstSeenOrder) {
  const QByteArray docx = fill(templateFiles(para(textSdt("a", 1)) + para(textSdt("b", 2)) + para(textSdt("a", 3))),
                               Json{{"b", "B"}, {"a", "A"}});
  auto doc = documentOf(docx);
  const auto sdts = nodes(*doc, "//w:sdt");
  ASSERT_EQ(sdts.size(), 3u);
  EXPECT_EQ(sdtId(sdts[0]), "5120000");
  EXPECT_EQ(sdtId(sdts[2]), "5120001");  // the second "a" comes before "b"
  EXPECT_EQ(sdtId(sdts[1]), "5120002");
  EXPECT_STREQ(sdts[0].select_node(".//w:t").node().text().get(), "A");
  EXPECT_STREQ(sdts[2].select_node(".//w:t").node().text().get(), "A");
  EXPECT_STREQ(sdts[1].select_node(".//w:t").node().text().get(), "B");
}

struct TextCase {
  const char* name;
  Json value;
  std::vector<std::string> shape;  // children of the filled run
};

class TextValueTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextValueTest, WritesTheTextForm) {
  const QByteArray docx = fill(templateFiles(para(textSdt("k", 1, "<w:r><w:rPr><w:i/></w:rPr><w:t>___</w:t></w:r>"))),
                               Json{{"k", GetParam().value}});
  auto doc = documentOf(docx);
  EXPECT_EQ(runShape(doc->select_node("//w:sdtContent/w:r").node()), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TextValueTest,
    ::testing::Values(
        TextCase{"plain", "Ship A", {"w:rPr", "w:t:Ship A"}}, TextCase{"missing", nullptr, {"w:rPr", "w:t:"}},
        TextCase{"integer", 42, {"w:rPr", "w:t:42"}}, TextCase{"real", 12.5, {"w:rPr", "w:t:12.5"}},
        TextCase{"whole_real", 65.0, {"w:rPr", "w:t:65.0"}}, TextCase{"boolean", true, {"w:rPr", "w:t:true"}},
        TextCase{"two_lines", "A\nB", {"w:rPr", "w:t:A", "w:br", "w:t:B"}},
        TextCase{"repeated_line", "A\nA", {"w:rPr", "w:t:A", "w:br", "w:t:A"}},
        TextCase{"trailing_line_feed", "A\n", {"w:rPr", "w:t:A", "w:br", "w:t:"}},
        // CR LF and a lone CR are one break each; LF CR are two.
        TextCase{"crlf", "A\r\nB", {"w:rPr", "w:t:A", "w:br", "w:t:B"}},
        TextCase{"lone_cr", "A\rB\r\n\r\nC", {"w:rPr", "w:t:A", "w:br", "w:t:B", "w:br", "w:t:", "w:br", "w:t:C"}},
        TextCase{"lf_cr", "A\n\rB", {"w:rPr", "w:t:A", "w:br", "w:t:", "w:br", "w:t:B"}},
        // Blanks a word processor would drop are kept.
        TextCase{"spaced", "  spaced  ", {"w:rPr", "w:t~:  spaced  "}},
        TextCase{"inner_blanks", "a  b", {"w:rPr", "w:t~:a  b"}},
        TextCase{"one_inner_blank", "a b", {"w:rPr", "w:t:a b"}}, TextCase{"tab_at_end", "a\t", {"w:rPr", "w:t~:a\t"}},
        TextCase{"spaced_lines", "a \nb\n c", {"w:rPr", "w:t~:a ", "w:br", "w:t:b", "w:br", "w:t~: c"}},
        TextCase{"escaped_on_write", "a<b>&\"c'", {"w:rPr", "w:t:a<b>&\"c'"}},
        // Characters XML forbids are dropped; tab stays.
        TextCase{"forbidden_dropped", "Sh\x01ip\x0b A\xef\xbf\xbf\tx", {"w:rPr", "w:t:Ship A\tx"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the word processor shows: each case fills a control between two
// brackets, and the page must read as the lines the value holds.
struct ShownCase {
  const char* name;
  const char* value;
  bool richText;                   // the control lost its w:text
  std::vector<std::string> shape;  // children of the filled run
  QStringList page;                // the page's text
};

const ShownCase kShownCases[] = {
    {"two_lines", "Dry\nClean", true, {"w:rPr", "w:t:Dry", "w:br", "w:t:Clean"}, {"[Dry", "Clean]"}},
    {"crlf", "Dry\r\nClean", true, {"w:rPr", "w:t:Dry", "w:br", "w:t:Clean"}, {"[Dry", "Clean]"}},
    // pdftotext shows any gap as one blank; lost blanks would give "[spaced]".
    {"spaced", "  spaced  ", false, {"w:rPr", "w:t~:  spaced  "}, {"[ spaced ]"}},
    {"single_line", "Ship A", false, {"w:rPr", "w:t:Ship A"}, {"[Ship A]"}},
};

QByteArray bracketedFill(const ShownCase& c) {
  const std::string body =
      para("<w:r><w:t>[</w:t></w:r>" + textSdt("k", 7, "<w:r><w:rPr><w:b/></w:rPr><w:t>___</w:t></w:r>") +
           "<w:r><w:t>]</w:t></w:r>");
  return fill(templateFiles(body), Json{{"k", c.value}});
}

TEST(DocxLineBreakTest, ValuesKeepTheirLinesAndBlanks) {
  for (const ShownCase& c : kShownCases) {
    SCOPED_TRACE(c.name);
    auto doc = documentOf(bracketedFill(c));
    const pugi::xml_node sdt = doc->select_node("//w:sdt").node();
    const pugi::xml_node properties = sdt.child("w:sdtPr");
    EXPECT_EQ(!properties.child("w:text"), c.richText);
    // Everything else of the wrapper stays as it was.
    std::vector<std::string> kept;
    for (pugi::xml_node child : properties.children()) kept.emplace_back(child.name());
    std::vector<std::string> expected{"w:rPr", "w:alias", "w:tag", "w:id"};
    if (!c.richText) expected.emplace_back("w:text");
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(sdtId(sdt), "5120000");
    EXPECT_EQ(runShape(sdt.select_node("w:sdtContent/w:r").node()), c.shape);
  }
}

TEST(DocxLineBreakTest, WordProcessorShowsTheLines) {
  if (!pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  std::vector<std::pair<QString, QByteArray>> packages;
  for (const ShownCase& c : kShownCases) packages.emplace_back(QString::fromLatin1(c.name), bracketedFill(c));
  const auto pages = pdfTextLines(packages);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(kShownCases[i].name);
    ASSERT_TRUE(pages[i]) << "did not convert";
    QStringList lines = *pages[i];
    // The page's text is laid out from the left margin; only its lines count.
    qsizetype indent = 0;
    while (!lines.isEmpty() && indent < lines.first().size() && lines.first()[indent] == u' ') ++indent;
    for (QString& line : lines) line = line.mid(indent);
    EXPECT_EQ(lines, kShownCases[i].page);
  }
}

TEST(DocxTemplateTest, FilledPartsStayWellFormedAndKeepWhitespaceText) {
  const std::string blank = para("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>");
  const std::string spaced = textSdt("k", 1, "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>");
  const QByteArray docx =
      fill(templateFiles(blank + para(spaced)), Json{{"k", std::string("x\x01<y>&\xef\xbf\xbe\t\x1f.")}});
  const QByteArray document = partData(readPackage(docx), "word/document.xml");
  EXPECT_TRUE(document.contains("<w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p>"));
  EXPECT_TRUE(document.contains("<w:t xml:space=\"preserve\">x&lt;y&gt;&amp;\t.</w:t>")) << document.toStdString();
  EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
  expectOpensInWordProcessor(docx, QStringLiteral("escaped_values"));
}

TEST(DocxTemplateTest, TwoImageControlsGetTheirOwnMediaAndRelationships) {
  const QByteArray jpegA = smallJpeg(8, 8);
  const QByteArray jpegB = smallJpeg(16, 8);
  Files files = templateFiles(para(imgSdt("photo1", 1, "rIdPh1")) + para(imgSdt("photo2", 2, "rIdPh2")),
                              {{"rIdPh1", "media/ph.jpg"}, {"rIdPh2", "media/ph.jpg"}});
  files.push_back({"word/styles.xml", QByteArray(kDecl) + "<w:styles " + kNs + "/>"});
  const QByteArray docx =
      fill(files, Json::object(), {{QStringLiteral("photo1"), jpegA}, {QStringLiteral("photo2"), jpegB}});
  const auto parts = readPackage(docx);
  EXPECT_EQ(partNames(parts),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                      "word/document.xml", "word/media/ph.jpg", "word/styles.xml",
                                      "word/media/image1000.jpg", "word/media/image1001.jpg"}));
  for (const auto& part : parts) {
    EXPECT_EQ(part.compressionMethod, 8) << part.name;
    EXPECT_EQ(part.compressedSize, deflatedSize(part.data, 6)) << part.name << ": deflate level 6";
  }
  EXPECT_EQ(partData(parts, "word/media/image1000.jpg"), jpegA);
  EXPECT_EQ(partData(parts, "word/media/image1001.jpg"), jpegB);
  EXPECT_EQ(partData(parts, "word/media/ph.jpg"), smallJpeg()) << "placeholder stays";
  EXPECT_EQ(partData(parts, "[Content_Types].xml"), contentTypes()) << "unopened part unchanged";

  auto doc = parseXml(partData(parts, "word/document.xml"));
  EXPECT_TRUE(nodes(*doc, "//w:sdt").empty()) << "picture wrappers are removed";
  const auto blips = nodes(*doc, "//a:blip");
  ASSERT_EQ(blips.size(), 2u);
  EXPECT_STREQ(blips[0].attribute("r:embed").value(), "rId1001");
  EXPECT_STREQ(blips[1].attribute("r:embed").value(), "rId1002");
  EXPECT_STREQ(blips[0].parent().parent().name(), "pic:pic");
  EXPECT_STREQ(nodes(*doc, "//w:drawing")[0].parent().parent().name(), "w:p");

  auto rels = parseXml(partData(parts, "word/_rels/document.xml.rels"));
  std::vector<std::string> relations;
  for (pugi::xml_node rel : rels->document_element().children()) {
    relations.push_back(std::string(rel.attribute("Id").value()) + " " + rel.attribute("Target").value());
    EXPECT_STREQ(rel.attribute("Type").value(), kImageType);
  }
  EXPECT_EQ(relations, (std::vector<std::string>{"rIdPh1 media/ph.jpg", "rIdPh2 media/ph.jpg",
                                                 "rId1001 media/image1000.jpg", "rId1002 media/image1001.jpg"}));
  expectOpensInWordProcessor(docx, QStringLiteral("two_images"));
}

TEST(DocxTemplateTest, ImageControlsWithoutBytesOrSharingAKey) {
  const Files files = templateFiles(
      para(imgSdt("empty", 1, "rIdPh1")) + para(imgSdt("both", 2, "rIdPh1")) + para(imgSdt("both", 3, "rIdPh1")),
      {{"rIdPh1", "media/ph.jpg"}});
  const QByteArray jpeg = smallJpeg(8, 8);
  // An image replaces a text value of the same key; an entry without bytes is skipped.
  const QByteArray docx = fill(files, Json{{"both", "text loses"}},
                               {{QStringLiteral("empty"), std::nullopt}, {QStringLiteral("both"), jpeg}});
  const auto parts = readPackage(docx);
  auto doc = parseXml(partData(parts, "word/document.xml"));
  EXPECT_TRUE(nodes(*doc, "//w:sdt").empty());
  const auto blips = nodes(*doc, "//a:blip");
  ASSERT_EQ(blips.size(), 3u);
  EXPECT_STREQ(blips[0].attribute("r:embed").value(), "rIdPh1") << "placeholder picture stays";
  EXPECT_STREQ(blips[1].attribute("r:embed").value(), "rId1001");
  EXPECT_STREQ(blips[2].attribute("r:embed").value(), "rId1002");
  EXPECT_EQ(partData(parts, "word/media/image1000.jpg"), jpeg);
  EXPECT_EQ(partData(parts, "word/media/image1001.jpg"), jpeg);
}

TEST(DocxTemplateTest, MediaAreNumberedAcrossThePackage) {
  // The header's relationships part and the body's both start their own
  // counters; the media names must still differ, and a name the template
  // already uses is skipped.
  Files files =
      templateFiles(para(imgSdt("body", 1, "rIdPh1")) + para(textSdt("vessel", 2)), {{"rIdPh1", "media/ph.jpg"}});
  files.push_back({"word/media/image1001.jpg", smallJpeg(2, 2)});
  files.push_back(
      {"word/header1.xml", partRoot("w:hdr", para(imgSdt("logo", 3, "rIdH1")) + para(textSdt("vessel", 4)))});
  files.push_back({"word/_rels/header1.xml.rels", relsPart({{"rIdH1", "media/ph.jpg"}})});
  const QByteArray a = smallJpeg(8, 8);
  const QByteArray b = smallJpeg(12, 8);
  const QByteArray docx =
      fill(files, Json{{"vessel", "Ship A"}}, {{QStringLiteral("body"), a}, {QStringLiteral("logo"), b}});
  const auto parts = readPackage(docx);
  const auto names = partNames(parts);
  EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
            (std::vector<std::string>{"word/media/image1000.jpg", "word/media/image1002.jpg"}));
  EXPECT_EQ(partData(parts, "word/media/image1000.jpg"), a);
  EXPECT_EQ(partData(parts, "word/media/image1001.jpg"), smallJpeg(2, 2)) << "existing media untouched";
  EXPECT_EQ(partData(parts, "word/media/image1002.jpg"), b);
  EXPECT_TRUE(partData(parts, "word/_rels/header1.xml.rels")
                  .contains("Id=\"rId1001\" Type=\"" + QByteArray(kImageType) + "\" Target=\"media/image1002.jpg\""));
  auto header = documentOf(docx, "word/header1.xml");
  EXPECT_STREQ(header->select_node("//a:blip").node().attribute("r:embed").value(), "rId1001");
  // Text controls of one key: the body's first, then the header's.
  EXPECT_EQ(sdtId(documentOf(docx)->select_node("//w:sdt").node()), "5120000");
  EXPECT_EQ(sdtId(header->select_node("//w:sdt").node()), "5120001");
  EXPECT_STREQ(header->select_node("//w:sdt//w:t").node().text().get(), "Ship A");
}

TEST(DocxTemplateTest, OtherControlKinds) {
  const std::string unknown =
      "<w:sdt>" + sdtPr("u", "custom", 77) + "<w:sdtContent>" + textSdt("k", 78) + "</w:sdtContent></w:sdt>";
  const std::string plain = "<w:sdt>" + sdtPr("p", "plain", 5) + "<w:sdtContent>" + para(textSdt("k", 6)) +
                            para("<w:r><w:t>kept</w:t></w:r>") + "</w:sdtContent></w:sdt>";
  const std::string list = "<w:sdt>" + sdtPr("l", "list", 7) + "<w:sdtContent>" + para("<w:r><w:t>gone</w:t></w:r>") +
                           "</w:sdtContent></w:sdt>";
  const std::string tableCtl = "<w:sdt>" + sdtPr("t", "table", 8) + "<w:sdtContent>" +
                               para("<w:r><w:t>row</w:t></w:r>") + "</w:sdtContent></w:sdt>";
  const std::string notControl = "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" +
                                 para("<w:r><w:t>as is</w:t></w:r>") + "</w:sdtContent></w:sdt>";
  const QByteArray docx = fill(templateFiles(para(unknown) + plain + list + tableCtl + notControl), Json{{"k", "V"}});
  auto doc = documentOf(docx);
  const pugi::xml_node body = doc->document_element().child("w:body");
  std::vector<std::string> shape;
  for (pugi::xml_node child : body.children()) shape.emplace_back(child.name());
  // unknown (in its paragraph), plain's two paragraphs, the table's paragraph,
  // the unrecognised sdt, the section.
  EXPECT_EQ(shape, (std::vector<std::string>{"w:p", "w:p", "w:p", "w:p", "w:sdt", "w:sectPr"}));

  const auto sdts = nodes(*doc, "//w:sdt");
  ASSERT_EQ(sdts.size(), 4u);
  EXPECT_EQ(sdtId(sdts[0]), "77") << "unknown tag left as it stood";
  EXPECT_EQ(sdtId(sdts[1]), "78") << "controls nested in it are not searched";
  EXPECT_STREQ(sdts[1].select_node(".//w:t").node().text().get(), "___");
  // The control nested in the plain control is produced without a value.
  EXPECT_EQ(alias(sdts[2]), "k");
  EXPECT_EQ(sdtId(sdts[2]), "5120000");
  EXPECT_STREQ(sdts[2].select_node(".//w:t").node().text().get(), "___");
  EXPECT_STREQ(body.child("w:p").next_sibling().next_sibling().select_node(".//w:t").node().text().get(), "kept");
  EXPECT_FALSE(doc->select_node("//w:t[text()='gone']")) << "a list control disappears";
  EXPECT_TRUE(doc->select_node("/w:document/w:body/w:p/w:r/w:t[text()='row']"));
  EXPECT_STREQ(sdts[3].select_node(".//w:t").node().text().get(), "as is");
  expectOpensInWordProcessor(docx, QStringLiteral("control_kinds"));
}

TEST(DocxTemplateTest, NumberingPartIsCheckedAndWrittenBack) {
  const QByteArray numbering =
      partRoot("w:numbering",
               "<w:abstractNum w:abstractNumId=\"3\"/><w:num w:numId=\"1\"><w:abstractNumId "
               "w:val=\"3\"/></w:num><w:num w:numId=\" 2 \"><w:abstractNumId w:val=\"3\"/></w:num>");
  Files files = templateFiles(para(textSdt("k", 1)));
  files.insert(files.begin() + 3, {"word/numbering.xml", numbering});
  const auto parts = readPackage(fill(files, Json{{"k", "v"}}));
  EXPECT_EQ(partNames(parts)[3], "word/numbering.xml");
  auto parsed = parseXml(partData(parts, "word/numbering.xml"));
  EXPECT_EQ(nodes(*parsed, "//w:num").size(), 2u);

  // Without a numbering part none is made.
  EXPECT_FALSE(hasPart(readPackage(fill(templateFiles(para(textSdt("k", 1))), Json::object())), "word/numbering.xml"));

  for (const char* broken :
       {"<w:num w:numId=\"1\"/>", "<w:num w:numId=\"x\"><w:abstractNumId w:val=\"3\"/></w:num>",
        "<w:num><w:abstractNumId w:val=\"3\"/></w:num>", "<w:num w:numId=\"1\"><w:abstractNumId/></w:num>"}) {
    Files bad = templateFiles(para(textSdt("k", 1)));
    bad.push_back({"word/numbering.xml", partRoot("w:numbering", broken)});
    EXPECT_THROW(fill(bad, Json::object()), DocxTemplateError) << broken;
  }
}

TEST(DocxTemplateTest, DocumentFirstInTheArchiveFillsLikeAnyOther) {
  Files files = templateFiles(para(textSdt("k", 1)));
  std::rotate(files.begin(), files.begin() + 3, files.begin() + 4);
  const auto parts = readPackage(fill(files, Json{{"k", "v"}}));
  EXPECT_EQ(partNames(parts), (std::vector<std::string>{"word/document.xml", "[Content_Types].xml", "_rels/.rels",
                                                        "word/_rels/document.xml.rels", "word/media/ph.jpg"}));
  EXPECT_TRUE(partData(parts, "word/document.xml").contains("<w:t>v</w:t>"));
}

TEST(DocxTemplateTest, ListValueFailsNamingTheKey) {
  const QByteArray bytes = makeZip(templateFiles(para(textSdt("k", 1))));
  EXPECT_EQ(messageOf([&] {
              renderDocx(bytes, Json{{"k", "v"}, {"holds", Json::array({1, 2})}}, {});
            }),
            "List/repeatable rendering lands in Phase 6D. Tag \"holds\" was given a List value.");
  EXPECT_THROW(renderDocx(bytes, Json{{"holds", Json::array()}}, {}), DocxUnimplementedError);
}

QByteArray damagedCrc() {
  QByteArray bytes = makeZip(templateFiles(para(textSdt("k", 1))), /*store=*/true);
  const qsizetype at = bytes.indexOf("<w:t>___</w:t>");
  bytes[at + 5] = 'X';  // content changes, the stored CRC does not
  return bytes;
}

QByteArray withDocument(const QByteArray& document, Files extra = {}) {
  Files files = templateFiles("");
  files[3].second = document;
  for (auto& file : extra) files.push_back(std::move(file));
  return makeZip(files);
}

struct FailureCase {
  const char* name;
  std::function<QByteArray()> templateBytes;
  Json values;
  const char* message;  // a part of the error text
};

class DocxFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DocxFailureTest, FailsCleanly) {
  const FailureCase& c = GetParam();
  const QByteArray bytes = c.templateBytes();
  const QByteArray before = bytes;
  try {
    renderDocx(bytes, c.values, {{QStringLiteral("img"), smallJpeg()}});
    FAIL() << "no error";
  } catch (const DocxTemplateError& error) {
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
  }
  EXPECT_EQ(bytes, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocxFailureTest,
    ::testing::Values(
        FailureCase{"not_a_zip", [] { return QByteArray("PK but not really a zip archive"); }, Json::object(),
                    "not a readable DOCX package"},
        FailureCase{"bad_crc", damagedCrc, Json::object(), "CRC"},
        FailureCase{"malformed_utf8", [] { return withDocument(documentPart(para("<w:r><w:t>caf\xc3(</w:t></w:r>"))); },
                    Json::object(), "word/document.xml is not valid UTF-8"},
        FailureCase{"encoded_surrogate",
                    [] { return withDocument(documentPart(para("<w:r><w:t>\xed\xa0\x80</w:t></w:r>"))); },
                    Json::object(), "not valid UTF-8"},
        FailureCase{"malformed_xml", [] { return withDocument(documentPart("<w:p><w:r></w:p>")); }, Json::object(),
                    "word/document.xml is not well-formed XML"},
        FailureCase{"no_document",
                    [] {
                      Files files = templateFiles("");
                      files.erase(files.begin() + 3);
                      return makeZip(files);
                    },
                    Json::object(), "no part word/document.xml"},
        FailureCase{"empty_header",
                    [] {
                      return withDocument(documentPart(""), {{"word/header1.xml", kDecl}});
                    },
                    Json::object(), "Empty XML document"},
        FailureCase{"header_elsewhere",
                    [] {
                      return withDocument(documentPart(""), {{"custom/header9.xml", partRoot("w:hdr", "")}});
                    },
                    Json::object(), "no part word/header9.xml"},
        FailureCase{"image_without_relationships",
                    [] {
                      Files files = templateFiles(para(imgSdt("img", 1, "rIdPh1")));
                      files.erase(files.begin() + 2);
                      return makeZip(files);
                    },
                    Json::object(), "no relationships part word/_rels/document.xml.rels"},
        FailureCase{"image_for_text_control", [] { return makeZip(templateFiles(para(textSdt("img", 1)))); },
                    Json::object(), "cannot take an image value"},
        FailureCase{"text_for_image_control",
                    [] {
                      return makeZip(templateFiles(para(imgSdt("t", 1, "rIdPh1")), {{"rIdPh1", "media/ph.jpg"}}));
                    },
                    Json{{"t", "x"}}, "cannot take a text value"},
        FailureCase{
            "value_for_list_control",
            [] { return makeZip(templateFiles("<w:sdt>" + sdtPr("l", "list", 1) + "<w:sdtContent/></w:sdt>")); },
            Json{{"l", "x"}}, "cannot take a text value"},
        FailureCase{"empty_alias_gets_the_root", [] { return makeZip(templateFiles(para(textSdt("", 1)))); },
                    Json::object(), "cannot take a value of this kind"},
        FailureCase{"text_directly_in_control",
                    [] { return makeZip(templateFiles(para(textSdt("k", 1, "loose<w:r><w:t>_</w:t></w:r>")))); },
                    Json::object(), "holds text directly"},
        FailureCase{"comment_in_control",
                    [] { return makeZip(templateFiles(para(textSdt("k", 1, "<w:r><!--c--><w:t>_</w:t></w:r>")))); },
                    Json::object(), "other than elements and text"},
        FailureCase{"empty_text_element",
                    [] { return makeZip(templateFiles(para(textSdt("k", 1, "<w:r><w:t/></w:r>")))); }, Json{{"k", "v"}},
                    "its text element is empty"},
        FailureCase{"hyperlink_with_value",
                    [] {
                      Files files = templateFiles(para(
                          textSdt("k", 1, "<w:hyperlink r:id=\"rIdL\"><w:r><w:t>_</w:t></w:r></w:hyperlink>", "link")));
                      files[2].second =
                          relsPart({},
                                   "<Relationship Id=\"rIdL\" Type=\"http://schemas.openxmlformats.org/"
                                   "officeDocument/2006/relationships/hyperlink\" Target=\"https://x.test\" "
                                   "TargetMode=\"External\"/>");
                      return makeZip(files);
                    },
                    Json{{"k", "v"}}, "link values cannot be written"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocxTemplateTest, HyperlinkWithoutValueStays) {
  Files files = templateFiles(
      para(textSdt("k", 1, "<w:hyperlink r:id=\"rIdL\"><w:r><w:t>site</w:t></w:r></w:hyperlink>", "link")));
  files[2].second = relsPart({},
                             "<Relationship Id=\"rIdL\" Type=\"http://schemas.openxmlformats.org/"
                             "officeDocument/2006/relationships/hyperlink\" Target=\"https://x.test\" "
                             "TargetMode=\"External\"/>");
  auto doc = documentOf(fill(files, Json::object()));
  EXPECT_STREQ(doc->select_node("//w:sdt/w:sdtContent/w:hyperlink/w:r/w:t").node().text().get(), "site");
  EXPECT_EQ(sdtId(doc->select_node("//w:sdt").node()), "5120000");
}

TEST(DocxManagerTest, AnAbsentPartIsLookedUpOnceAndNeverWritten) {
  DocxManager manager(DocxArchive({{"word/document.xml", documentPart(""), std::nullopt}}));
  auto& first = manager.getEntry<DocxXmlEntry>("word/numbering.xml");
  auto& second = manager.getEntry<DocxXmlEntry>("word/numbering.xml");
  EXPECT_EQ(&first, &second);
  EXPECT_FALSE(first.doc);
  EXPECT_EQ(first.index, -1);
  EXPECT_EQ(first.name, "");
  auto& document = manager.getEntry<DocxXmlEntry>("word/document.xml");
  EXPECT_EQ(document.index, 0);
  manager.updateArch();
  ASSERT_EQ(manager.archive.files().size(), 1u);
  EXPECT_THROW(manager.getEntry<DocxRelsEntry>("word/document.xml"), DocxTemplateError);
}

TEST(DocxRenderAsyncTest, RunsOnAWorkerAndRethrows) {
  TestEnvironment env;
  const QByteArray bytes = makeZip(templateFiles(para(textSdt("k", 1))));
  const QByteArray out = awaitTask(render(bytes, Json{{"k", "Ship A"}}, {}));
  EXPECT_EQ(readPackage(out).size(), 5u);
  EXPECT_TRUE(partData(readPackage(out), "word/document.xml").contains("<w:t>Ship A</w:t>"));
  EXPECT_THROW(awaitTask(render(QByteArray("nope"), Json::object(), {})), DocxTemplateError);
}

// A document written with the building blocks, then filled: the way every
// report is made.
TEST(DocxRoundTripTest, BuiltDocumentIsFilledByTheEngine) {
  namespace ox = tw::ooxml;
  auto pictureControl = [](const QString& key, int n) {
    return QStringLiteral("<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"") + ox::xmlEscape(key) +
           QStringLiteral("\"/><w:tag w:val=\"img\"/><w:id w:val=\"%1\"/></w:sdtPr><w:sdtContent><w:r>").arg(10 + n) +
           ox::inlinePicture(1828800, 1371600, n, QStringLiteral("Picture %1").arg(n),
                             QStringLiteral("rIdImg%1").arg(n)) +
           QStringLiteral("</w:r></w:sdtContent></w:sdt>");
  };
  MediaEntries media;
  QList<ImageRel> rels;
  for (int n = 1; n <= 2; ++n) {
    rels.append({QStringLiteral("rIdImg%1").arg(n), QStringLiteral("media/hold_placeholder_%1.jpg").arg(n)});
    media.set(QStringLiteral("word/media/hold_placeholder_%1.jpg").arg(n), smallJpeg());
  }
  const QString body =
      ox::heading(QStringLiteral("Hold Condition Report")) +
      ox::labelValuePara(QStringLiteral("Vessel:"), ox::textControl(QStringLiteral("vessel"), 1)) +
      ox::table({3000, 6000},
                {ox::row({ox::headerCell(QStringLiteral("Remarks"), 3000),
                          ox::cellOfParas({ox::para(ox::textControl(QStringLiteral("remarks"), 2))}, 6000)}),
                 ox::row({ox::fillCell(3000), ox::cell(ox::placeholderRun(), 6000, QStringLiteral("right"))})}) +
      ox::para(pictureControl(QStringLiteral("photo & 1"), 1), QStringLiteral("center")) +
      ox::para(pictureControl(QStringLiteral("photo2"), 2), QStringLiteral("center")) + ox::emptyPara();
  QImage logoImage(300, 120, QImage::Format_RGB32);
  logoImage.fill(Qt::darkGreen);
  QByteArray logo;
  {
    QBuffer buffer(&logo);
    buffer.open(QIODevice::WriteOnly);
    logoImage.save(&buffer, "PNG");
  }
  const QByteArray templateBytes = ox::zipAsDocx(
      ox::documentXml(body), QStringLiteral("Tidewick report"), logo,
      {QStringLiteral("Acme Surveys"), QStringLiteral("1 Quay Road")}, rels, media, ox::standardStylesXml(),
      QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                     "w:right=\"1134\" w:bottom=\"1440\" w:left=\"1134\" w:header=\"567\" "
                     "w:footer=\"567\" w:gutter=\"0\"/>"));
  expectOpensInWordProcessor(templateBytes, QStringLiteral("unfilled"));

  const QByteArray photo = smallJpeg(64, 48);
  const QByteArray docx =
      renderDocx(templateBytes, Json{{"vessel", "MV Ærø \xF0\x9F\x9A\xA2"}, {"remarks", "Dry\nClean"}},
                 {{QStringLiteral("photo & 1"), photo}, {QStringLiteral("photo2"), photo}});
  const auto parts = readPackage(docx);
  const auto names = partNames(parts);
  EXPECT_EQ(
      std::vector<std::string>(names.end() - 3, names.end()),
      (std::vector<std::string>{"word/media/pageLogo.png", "word/media/image1000.jpg", "word/media/image1001.jpg"}));
  auto doc = parseXml(partData(parts, "word/document.xml"));
  const auto sdts = nodes(*doc, "//w:sdt");
  ASSERT_EQ(sdts.size(), 2u);
  EXPECT_STREQ(sdts[0].select_node(".//w:t").node().text().get(), "MV Ærø \xF0\x9F\x9A\xA2");
  EXPECT_EQ(runShape(sdts[1].select_node(".//w:r").node()), (std::vector<std::string>{"w:t:Dry", "w:br", "w:t:Clean"}));
  EXPECT_TRUE(sdts[0].child("w:sdtPr").child("w:text")) << "a single line keeps the plain-text control";
  EXPECT_FALSE(sdts[1].child("w:sdtPr").child("w:text")) << "several lines need a rich-text control";
  EXPECT_EQ(nodes(*doc, "//a:blip[@r:embed='rId1001' or @r:embed='rId1002']").size(), 2u);
  EXPECT_TRUE(doc->select_node("//w:sectPr/w:headerReference[@r:id='rIdHeader1']"));
  auto header = parseXml(partData(parts, "word/header1.xml"));
  EXPECT_STREQ(header->select_node("//a:blip").node().attribute("r:embed").value(), "rIdHeaderLogo1");
  EXPECT_STREQ(header->select_node("//w:tc[2]/w:p[1]//w:t").node().text().get(), "Acme Surveys");
  expectOpensInWordProcessor(docx, QStringLiteral("filled"));
}

TEST(DocxWordProcessorCheckTest, RejectsABrokenPackage) {
  if (!wordProcessorAvailable()) GTEST_SKIP() << "soffice is not installed";
  const QByteArray good = makeZip(templateFiles(para("<w:r><w:t>fine</w:t></w:r>")));
  const QByteArray bad = makeZip(templateFiles(para("<w:r><w:t>\x01</w:t></w:r>")));
  EXPECT_EQ(convertWithWordProcessor({{QStringLiteral("good"), good}, {QStringLiteral("bad"), bad}}),
            (std::vector<bool>{true, false}));
}

}  // namespace
