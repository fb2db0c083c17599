// The building blocks: exact markup, escaping, and what a word processor
// would otherwise refuse.

#include "core/export/xml/ooxml_helpers.h"
#include "docx_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace tw;
using namespace tw::ooxml;

namespace {

struct EscapeCase {
  const char* name;
  QString text;
  QString escaped;
};

class XmlEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapeTest, EscapesInOrderAndDropsCharactersXmlForbids) {
  EXPECT_EQ(xmlEscape(GetParam().text), GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEscapeTest,
    ::testing::Values(
        EscapeCase{"all_five", QStringLiteral("a&b<c>d\"e'f"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e&apos;f")},
        // An entity already in the text is escaped again: ampersand first.
        EscapeCase{"entity_again", QStringLiteral("&amp; &lt;"), QStringLiteral("&amp;amp; &amp;lt;")},
        EscapeCase{"controls_dropped",
                   QStringLiteral("A") + QChar(0x0000) + QChar(0x0001) + QChar(0x0008) + QChar(0x000B) + QChar(0x000C) +
                       QChar(0x000E) + QChar(0x001F) + QStringLiteral("B"),
                   QStringLiteral("AB")},
        EscapeCase{"tab_lf_cr_stay", QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd")},
        EscapeCase{"non_characters_dropped", QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("y"),
                   QStringLiteral("xy")},
        EscapeCase{"lone_surrogates_dropped",
                   QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QStringLiteral("c") +
                       QChar(0xD83D),
                   QStringLiteral("abc")},
        EscapeCase{"pairs_kept", QStringLiteral("MV \U0001F6A2 Ærø"), QStringLiteral("MV \U0001F6A2 Ærø")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OoxmlRunTest, WritesPropertiesInOrderAndAlwaysTheirElement) {
  EXPECT_EQ(run(QStringLiteral("a&<>\"'")),
            QStringLiteral("<w:r><w:rPr></w:rPr><w:t>a&amp;&lt;&gt;&quot;&apos;</w:t></w:r>"));
  EXPECT_EQ(
      run(QStringLiteral("T"), RunOptions().withSize(18).withColor(QStringLiteral("8B0000")).withItalic().withBold()),
      QStringLiteral("<w:r><w:rPr><w:b/><w:i/><w:color w:val=\"8B0000\"/>"
                     "<w:sz w:val=\"18\"/></w:rPr><w:t>T</w:t></w:r>"));
  EXPECT_EQ(run(QStringLiteral(" x "), RunOptions().withPreserveSpace()),
            QStringLiteral("<w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\"> x </w:t></w:r>"));
  // A line feed stays inside w:t; lines are separate paragraphs elsewhere.
  EXPECT_EQ(run(QStringLiteral("a\nb")), QStringLiteral("<w:r><w:rPr></w:rPr><w:t>a\nb</w:t></w:r>"));
}

TEST(OoxmlBlocksTest, ParagraphsAndComposedBlocks) {
  EXPECT_EQ(para(QStringLiteral("<x/>")), QStringLiteral("<w:p><x/></w:p>"));
  EXPECT_EQ(para(QStringLiteral("<x/>"), QStringLiteral("center")),
            QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><x/></w:p>"));
  EXPECT_EQ(emptyPara(), QStringLiteral("<w:p/>"));
  EXPECT_EQ(heading(QStringLiteral("Title")),
            QStringLiteral("<w:p><w:pPr><w:keepNext/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr>"
                           "<w:t>Title</w:t></w:r></w:p>"));
  EXPECT_EQ(placeholderRun(), QStringLiteral("<w:r><w:rPr><w:i/><w:color w:val=\"8B0000\"/></w:rPr>"
                                             "<w:t>[Surveyor to complete]</w:t></w:r>"));
  EXPECT_EQ(labelValuePara(QStringLiteral("IMO:"), QStringLiteral("<v/>")),
            QStringLiteral("<w:p><w:r><w:rPr></w:rPr><w:t xml:space=\"preserve\">IMO: </w:t>"
                           "</w:r><v/></w:p>"));
  EXPECT_EQ(textControl(QStringLiteral("a&b"), 7),
            QStringLiteral("<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"a&amp;b\"/>"
                           "<w:tag w:val=\"text\"/><w:id w:val=\"7\"/><w:text/></w:sdtPr>"
                           "<w:sdtContent><w:r><w:t>___</w:t></w:r></w:sdtContent></w:sdt>"));
}

TEST(OoxmlBlocksTest, TablesRowsAndCells) {
  EXPECT_EQ(table({3000, 6000}, {QStringLiteral("<R/>")}),
            QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders>"
                           "<w:top w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "<w:left w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "<w:right w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "<w:insideH w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "<w:insideV w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>"
                           "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
                           "<w:gridCol w:w=\"6000\"/></w:tblGrid><R/></w:tbl>"));
  // A row never splits across pages.
  EXPECT_EQ(row({QStringLiteral("<a/>"), QStringLiteral("<b/>")}),
            QStringLiteral("<w:tr><w:trPr><w:cantSplit/></w:trPr><a/><b/></w:tr>"));
  EXPECT_EQ(cell(QStringLiteral("<r/>"), 1200, QStringLiteral("right")),
            QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1200\" w:type=\"dxa\"/></w:tcPr>"
                           "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><r/></w:p></w:tc>"));
  EXPECT_EQ(headerCell(QStringLiteral("H"), 100),
            cell(QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t>H</w:t></w:r>"), 100));
  EXPECT_EQ(fillCell(100), cell(placeholderRun(QStringLiteral("[fill]")), 100));
  EXPECT_EQ(cellOfParas({}, 500),
            QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"500\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>"));
  EXPECT_EQ(cellOfParas({QStringLiteral("<w:p>1</w:p>"), QStringLiteral("<w:p>2</w:p>")}, 500),
            QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"500\" w:type=\"dxa\"/></w:tcPr>"
                           "<w:p>1</w:p><w:p>2</w:p></w:tc>"));
}

TEST(OoxmlBlocksTest, DocumentAndStylesParts) {
  const QString doc = documentXml(QStringLiteral("<w:p/>"));
  EXPECT_TRUE(doc.startsWith(
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
                     "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                     "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                     "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                     "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>")));
  EXPECT_TRUE(doc.endsWith(QStringLiteral("<w:p/><w:sectPr/></w:body></w:document>")));
  EXPECT_EQ(doc.count(QLatin1Char('\n')), 1);

  const QString styles = standardStylesXml(20);
  EXPECT_TRUE(styles.contains(QStringLiteral("<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/>")));
  EXPECT_TRUE(
      styles.contains(QStringLiteral("<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
                                     "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>")));
  auto parsed = test::parseXml(styles.toUtf8());
  EXPECT_STREQ(parsed->document_element().name(), "w:styles");
}

// How a body ends its document: nothing after its last words that a word
// processor could lay out alone on a page of its own. Each body is packed
// and read back; the end is checked as a report's is (documentEndFaults),
// and so is what the body keeps.
struct BodyEndCase {
  const char* name;
  QString body;
  QString expected;  // the body as documentXml writes it
};

class BodyEndTest : public ::testing::TestWithParam<BodyEndCase> {};

void PrintTo(const BodyEndCase& c, std::ostream* out) { *out << c.name; }

const QString kClosing = QStringLiteral(
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"2\" w:lineRule=\"exact\"/>"
    "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>");

QString oneCellRow(const QString& text) { return row({cell(run(text), 100)}); }
QString keptCellRow(const QString& text) {
  return QStringLiteral("<w:tr><w:trPr><w:cantSplit/></w:trPr>") +
         cell(QStringLiteral("<w:pPr><w:keepNext/></w:pPr>") + run(text), 100) + QStringLiteral("</w:tr>");
}

TEST_P(BodyEndTest, NothingAfterTheLastWordsCanTakeAPageAlone) {
  const QString document = documentXml(GetParam().body);
  const QString bodyStart = QStringLiteral("<w:body>");
  const qsizetype from = document.indexOf(bodyStart) + bodyStart.size();
  EXPECT_EQ(document.mid(from, document.indexOf(QStringLiteral("<w:sectPr/>")) - from), GetParam().expected);
  const auto parts = test::readPackage(zipAsDocx(document, QStringLiteral("Footer"), {}, {}, {}, MediaEntries(),
                                                 standardStylesXml(), a4PortraitSectionXml()));
  EXPECT_EQ(test::documentEndFaults(parts), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyEndTest,
    ::testing::Values(
        BodyEndCase{"last_words_then_empty_paragraphs",
                    para(run(QStringLiteral("Enclosures"))) + emptyPara() + emptyPara(),
                    para(run(QStringLiteral("Enclosures")))},
        BodyEndCase{
            "a_table_then_an_empty_paragraph",
            table({100}, {oneCellRow(QStringLiteral("first")), oneCellRow(QStringLiteral("last"))}) + emptyPara(),
            table({100}, {oneCellRow(QStringLiteral("first")), keptCellRow(QStringLiteral("last"))}) + kClosing},
        BodyEndCase{"a_table_whose_last_row_may_split",
                    table({100}, {oneCellRow(QStringLiteral("first")),
                                  splittableRow({cell(run(QStringLiteral("long notes")), 100)})}),
                    table({100}, {oneCellRow(QStringLiteral("first")),
                                  splittableRow({cell(run(QStringLiteral("long notes")), 100)})}) +
                        kClosing},
        // The outer table's last row goes with the closing paragraph, the
        // table in its cell as well; the outer rows before it stay free.
        BodyEndCase{"a_table_in_the_last_row",
                    table({100}, {oneCellRow(QStringLiteral("first")),
                                  row({cellOfParas({table({100}, {oneCellRow(QStringLiteral("inner"))}) +
                                                    para(run(QStringLiteral("under")))},
                                                   100)})}),
                    table({100}, {oneCellRow(QStringLiteral("first")),
                                  row({cellOfParas({table({100}, {keptCellRow(QStringLiteral("inner"))}) +
                                                    QStringLiteral("<w:p><w:pPr><w:keepNext/></w:pPr>") +
                                                    run(QStringLiteral("under")) + QStringLiteral("</w:p>")},
                                                   100)})}) +
                        kClosing},
        BodyEndCase{"words_under_a_table",
                    table({100}, {oneCellRow(QStringLiteral("row"))}) + para(run(QStringLiteral("[none]"))),
                    table({100}, {oneCellRow(QStringLiteral("row"))}) + para(run(QStringLiteral("[none]")))}));

TEST(OoxmlBlocksTest, InlinePictureRepeatsIdNameAndExtent) {
  const QString xml = inlinePicture(100, 200, 5, QStringLiteral("Picture 5"), QStringLiteral("rIdImg5"));
  auto doc = test::parseXml(xml.toUtf8());
  const pugi::xml_node inl = doc->child("w:drawing").child("wp:inline");
  EXPECT_STREQ(inl.child("wp:extent").attribute("cx").value(), "100");
  EXPECT_STREQ(inl.child("wp:extent").attribute("cy").value(), "200");
  EXPECT_STREQ(inl.child("wp:docPr").attribute("id").value(), "5");
  EXPECT_STREQ(inl.child("wp:docPr").attribute("name").value(), "Picture 5");
  const pugi::xml_node pic = inl.child("a:graphic").child("a:graphicData").child("pic:pic");
  EXPECT_STREQ(pic.child("pic:nvPicPr").child("pic:cNvPr").attribute("id").value(), "5");
  EXPECT_STREQ(pic.child("pic:blipFill").child("a:blip").attribute("r:embed").value(), "rIdImg5");
  const pugi::xml_node ext = pic.child("pic:spPr").child("a:xfrm").child("a:ext");
  EXPECT_STREQ(ext.attribute("cx").value(), "100");
  EXPECT_STREQ(ext.attribute("cy").value(), "200");
}

QByteArray pngHeader(quint32 width, quint32 height, int size = 24) {
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (quint32 v : {width, height}) {
    bytes.append(static_cast<char>(v >> 24));
    bytes.append(static_cast<char>(v >> 16));
    bytes.append(static_cast<char>(v >> 8));
    bytes.append(static_cast<char>(v));
  }
  return bytes.left(size);
}

TEST(OoxmlBlocksTest, PngPixelSizeReadsOnlyAUsableHeader) {
  EXPECT_EQ(_pngPixelSize(pngHeader(600, 300)), std::make_pair(600LL, 300LL));
  EXPECT_EQ(_pngPixelSize(pngHeader(0xFFFFFFFFu, 1)), std::make_pair(4294967295LL, 1LL));
  EXPECT_FALSE(_pngPixelSize(pngHeader(600, 300, 23)));
  EXPECT_FALSE(_pngPixelSize(pngHeader(0, 300)));
  EXPECT_FALSE(_pngPixelSize(pngHeader(600, 0)));
  QByteArray jpeg = pngHeader(600, 300);
  jpeg[0] = '\xFF';
  EXPECT_FALSE(_pngPixelSize(jpeg));
}

// Keeping a block together marks every paragraph but the last, whatever its
// form, and every row; starting a page marks the first paragraph only, with
// the properties in the order the schema gives them.
TEST(OoxmlBlocksTest, KeptTogetherAndOnNewPageMarkParagraphsInSchemaOrder) {
  const QString block =
      heading(QStringLiteral("CONDITION")) + emptyPara() +
      table({100, 200}, {row({cell(run(QStringLiteral("a")), 100), cell(run(QStringLiteral("b")), 200)}),
                         row({cell(run(QStringLiteral("c")), 100, QStringLiteral("right")), cellOfParas({}, 200)})}) +
      para(run(QStringLiteral("last")), QStringLiteral("center"));
  const QString kept = keptTogether(block);
  const auto doc = test::parseXml(("<w:body xmlns:w=\"w\">" + kept + "</w:body>").toUtf8());
  const auto paragraphs = doc->select_nodes("//w:p");
  ASSERT_EQ(paragraphs.size(), 7u);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const pugi::xml_node props = paragraphs[i].node().child("w:pPr");
    EXPECT_EQ(static_cast<bool>(props.child("w:keepNext")), i + 1 < paragraphs.size()) << i;
    if (i + 1 < paragraphs.size()) {
      EXPECT_STREQ(props.first_child().name(), "w:keepNext") << i;
    }
  }
  EXPECT_STREQ(paragraphs[4].node().child("w:pPr").last_child().name(), "w:jc");  // the right-aligned cell
  for (const pugi::xpath_node& tr : doc->select_nodes("//w:tr")) {
    EXPECT_STREQ(tr.node().first_child().first_child().name(), "w:cantSplit");
  }
  EXPECT_EQ(keptTogether(QString()), QString());
  EXPECT_EQ(keptTogether(emptyPara()), emptyPara());

  EXPECT_EQ(onNewPage(emptyPara()), QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr></w:p>"));
  EXPECT_EQ(onNewPage(para(run(QStringLiteral("x")))), QStringLiteral("<w:p><w:pPr><w:pageBreakBefore/></w:pPr>") +
                                                           run(QStringLiteral("x")) + QStringLiteral("</w:p>"));
  // After "keep with next", before the justification; later paragraphs untouched.
  const QString both = onNewPage(keptTogether(para(run(QStringLiteral("T")), QStringLiteral("center")) + emptyPara()));
  EXPECT_TRUE(both.startsWith(QStringLiteral("<w:p><w:pPr><w:keepNext/><w:pageBreakBefore/><w:jc w:val=\"center\"/>")))
      << both.toStdString();
  EXPECT_TRUE(both.endsWith(emptyPara()));
}

// A row with properties of its own (a photo grid row's height, say) gets
// "can't split" among them, ahead of the height, not a second set; a block
// kept together twice marks its rows once.
TEST(OoxmlBlocksTest, KeptTogetherMarksRowsThatHavePropertiesOnce) {
  const QString cells = cell(run(QStringLiteral("a")), 100);
  const QString block = table(
      {100}, {QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"3000\"/></w:trPr>") + cells + QStringLiteral("</w:tr>"),
              QStringLiteral("<w:tr><w:trPr/>") + cells + QStringLiteral("</w:tr>"), row({cells})});
  for (const QString& kept : {keptTogether(block), keptTogether(keptTogether(block))}) {
    const auto doc = test::parseXml(("<w:body xmlns:w=\"w\">" + kept + "</w:body>").toUtf8());
    const auto rows = doc->select_nodes("//w:tr");
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const pugi::xml_node tr = rows[i].node();
      EXPECT_EQ(tr.select_nodes("w:trPr").size(), 1u) << i;
      EXPECT_EQ(tr.select_nodes("w:trPr/w:cantSplit").size(), 1u) << i;
      EXPECT_STREQ(tr.child("w:trPr").first_child().name(), "w:cantSplit") << i;
    }
    EXPECT_STREQ(rows[0].node().child("w:trPr").last_child().name(), "w:trHeight");
    EXPECT_STREQ(rows[0].node().child("w:trPr").child("w:trHeight").attribute("w:val").value(), "3000");
  }
}

// Headings stay on the page of what they head: a heading paragraph, the
// lines kept with what follows them (the last one too), and a table's
// heading row, which is also repeated on every page the table runs onto and
// never split. Marking a marked block again adds no second mark.
TEST(OoxmlBlocksTest, HeadingsAndHeadingRowsStayWithWhatTheyHead) {
  const QString cells = headerCell(QStringLiteral("ID"), 100) + headerCell(QStringLiteral("Issues"), 200);
  const QString body =
      table({100, 200}, {headingRow({headerCell(QStringLiteral("ID"), 100), headerCell(QStringLiteral("Issues"), 200)}),
                         row({cell(run(QStringLiteral("BC-1")), 100), cell(run(QStringLiteral("Rust")), 200)})});
  struct Case {
    const char* what;
    QString xml;
    int keptParagraphs;  // of the paragraphs, in order, those first ones kept with the next
  };
  const QString lines = heading(QStringLiteral("Hold 1")) + para(run(QStringLiteral("Overall Condition: Fair"))) +
                        para(run(QStringLiteral("Scale")));
  for (const Case& c :
       {Case{"a heading", heading(QStringLiteral("Damage Summary")) + body, 3},
        Case{"a heading kept together twice", keptTogether(keptTogether(heading(QStringLiteral("H")) + body)), 4},
        Case{"a heading and its lines", keptWithNext(lines) + body, 5},
        Case{"a heading and its lines, twice", keptWithNext(keptWithNext(lines)) + body, 5}}) {
    const auto doc = test::parseXml(("<w:body xmlns:w=\"w\">" + c.xml + "</w:body>").toUtf8());
    const auto paragraphs = doc->select_nodes("//w:p");
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const pugi::xml_node props = paragraphs[i].node().child("w:pPr");
      EXPECT_EQ(props.select_nodes("w:keepNext").size(), i < static_cast<std::size_t>(c.keptParagraphs) ? 1u : 0u)
          << c.what << ", paragraph " << i;
    }
    const auto rows = doc->select_nodes("//w:tr");
    ASSERT_EQ(rows.size(), 2u) << c.what;
    const pugi::xml_node heading = rows[0].node().child("w:trPr");
    EXPECT_EQ(heading.select_nodes("w:tblHeader").size(), 1u) << c.what;
    EXPECT_EQ(heading.select_nodes("w:cantSplit").size(), 1u) << c.what;
    EXPECT_FALSE(rows[1].node().child("w:trPr").child("w:tblHeader")) << c.what;
  }
  EXPECT_TRUE(headingRow({cells}).contains(QStringLiteral("<w:tblHeader/>")));
  EXPECT_EQ(keptWithNext(emptyPara()), QStringLiteral("<w:p><w:pPr><w:keepNext/></w:pPr></w:p>"));
}

// A lead kept above the block under it (a coil's or a finding's table over
// its photos, a heading and its line over a hold's photos): every paragraph
// of the lead, the last one of a table's last row and the paragraph that
// parts two tables included, keeps with the next, so the lead moves to the
// page of the block's first row; the block itself is left as it is.
TEST(OoxmlBlocksTest, KeptAboveHoldsTheLeadOnThePageOfTheBlocksFirstRow) {
  const QString grid = QStringLiteral(
      "<w:tbl><w:tblPr/><w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:p><w:r><w:t>photo</w:t></w:r></w:p></w:tc>"
      "</w:tr><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>");
  const QString coilTable = table(
      {100, 200}, {headingRow({headerCell(QStringLiteral("ID"), 100), headerCell(QStringLiteral("Issues"), 200)}),
                   row({cell(run(QStringLiteral("BC-1")), 100),
                        cellOfParas({para(run(QStringLiteral("Rust"))), para(run(QStringLiteral("Dent")))}, 200)})});
  const QString headed = heading(QStringLiteral("Hold 1 Inspection:")) + para(placeholderRun());
  struct Case {
    const char* what;
    QString lead;
    int leadParagraphs;  // in the result, before the block
  };
  for (const Case& c : {Case{"a table", coilTable, 6}, Case{"a heading and its line", headed, 2}}) {
    SCOPED_TRACE(c.what);
    const QString xml = keptAbove(c.lead, grid);
    ASSERT_TRUE(xml.endsWith(grid)) << "the block is left as it is";
    const auto doc = test::parseXml(("<w:body xmlns:w=\"w\">" + xml.chopped(grid.size()) + "</w:body>").toUtf8());
    const auto paragraphs = doc->select_nodes("//w:p");
    ASSERT_EQ(paragraphs.size(), static_cast<std::size_t>(c.leadParagraphs));
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      EXPECT_EQ(paragraphs[i].node().child("w:pPr").select_nodes("w:keepNext").size(), 1u) << i;
    }
    for (const pugi::xpath_node& tr : doc->select_nodes("//w:tr")) {
      EXPECT_EQ(tr.node().child("w:trPr").select_nodes("w:cantSplit").size(), 1u);
    }
    // Two tables never touch: a word processor would join them.
    EXPECT_STREQ(doc->document_element().last_child().name(), "w:p");
  }
  // Nothing under the lead: the lead as it is.
  EXPECT_EQ(keptAbove(coilTable, QString()), coilTable);
  EXPECT_EQ(keptAbove(headed, QString()), headed);
}

// A table that may run taller than a page is held by its start only: the
// heading and lines above it and its first rows keep with the next, up to
// a row that may split; the rest of the table, and a row that may split
// wherever it stands, carry no keep, and no row has its splitting changed.
// Keeping a block together or with the next does the same with a block that
// holds a row that may split. Above a block (photos), a table's last row and
// the paragraph after it are held too, unless that row may split.
TEST(OoxmlBlocksTest, ATableThatMayRunPastAPageIsHeldByItsStartOnly) {
  const auto body = [](const QString& notes) {
    return cell(run(QStringLiteral("Notes")), 100) +
           cellOfParas({para(run(notes)), para(run(notes + QStringLiteral(" again")))}, 200);
  };
  const QString tall = splittableRow({body(QStringLiteral("long"))});
  EXPECT_EQ(tall, QStringLiteral("<w:tr><w:trPr><w:cantSplit w:val=\"0\"/></w:trPr>") + body(QStringLiteral("long")) +
                      QStringLiteral("</w:tr>"));
  const QString headingCells =
      headingRow({headerCell(QStringLiteral("Tank"), 100), headerCell(QStringLiteral("t"), 200)});
  QStringList shortRows;
  for (int i = 1; i <= 4; ++i) {
    shortRows << row({cell(run(QStringLiteral("T%1").arg(i)), 100), cell(run(QStringLiteral("1.0")), 200)});
  }
  const QString lines = heading(QStringLiteral("Tanks")) + para(run(QStringLiteral("Initial")));
  const QString grid = QStringLiteral(
      "<w:tbl><w:tblPr/><w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:p><w:r><w:t>photo</w:t></w:r></w:p></w:tc>"
      "</w:tr></w:tbl><w:p/>");
  struct Case {
    const char* what;
    QString xml;
    std::vector<int> keptRows;  // the rows, in order, whose paragraphs keep with the next
    int keptLeading;            // the paragraphs before the first table that keep with the next
    bool tailHeld = false;      // the paragraph after the table keeps with the next
  };
  const QString longTable = table({100, 200}, QStringList{headingCells} + shortRows);
  const QString tallSecond = table({100, 200}, QStringList{headingCells, tall} + shortRows);
  const QString tallLast = table({100, 200}, QStringList{headingCells, shortRows[0], tall});
  const QString finding = table({100, 200}, QStringList{shortRows[0], shortRows[1], shortRows[2], tall});
  for (const Case& c : {
           Case{"a long table of short rows", keptWithFirstRows(lines + longTable), {0, 1}, 2},
           Case{"a tall second row", keptWithFirstRows(lines + tallSecond), {0}, 2},
           Case{"a tall last row", keptWithFirstRows(lines + tallLast), {0, 1}, 2},
           Case{"marked twice", keptWithFirstRows(keptWithFirstRows(lines + longTable)), {0, 1}, 2},
           Case{"kept together with a tall row", keptTogether(lines + tallLast), {0, 1}, 2},
           Case{"kept with the next with a tall row", keptWithNext(lines + tallLast), {0, 1}, 2},
           Case{"a finding with tall notes above its photos", keptAbove(finding, grid), {0, 1}, 0},
           Case{"a long table above photos", keptAbove(lines + longTable, grid), {0, 1, 4}, 2, true},
           Case{"a tall second row above photos", keptAbove(lines + tallSecond, grid), {0, 5}, 2, true},
       }) {
    SCOPED_TRACE(c.what);
    const auto doc = test::parseXml(("<w:body xmlns:w=\"w\">" + c.xml + "</w:body>").toUtf8());
    const pugi::xml_node tbl = doc->document_element().child("w:tbl");
    int leading = 0;
    for (pugi::xml_node n = doc->document_element().first_child(); n != tbl; n = n.next_sibling()) {
      leading += static_cast<int>(n.select_nodes("w:pPr/w:keepNext").size());
    }
    EXPECT_EQ(leading, c.keptLeading);
    int index = 0;
    for (const pugi::xml_node& tr : tbl.children("w:tr")) {
      const bool kept = std::find(c.keptRows.begin(), c.keptRows.end(), index) != c.keptRows.end();
      for (const pugi::xpath_node& p : tr.select_nodes(".//w:p")) {
        EXPECT_EQ(static_cast<bool>(p.node().child("w:pPr").child("w:keepNext")), kept) << "row " << index;
      }
      std::string text;
      for (const pugi::xpath_node& t : tr.select_nodes(".//w:t")) text += t.node().text().get();
      const bool short_ = text.find("long") == std::string::npos;
      EXPECT_EQ(test::rowNeverSplits(tr), short_) << "row " << index;
      EXPECT_EQ(tr.child("w:trPr").select_nodes("w:cantSplit").size(), 1u) << "row " << index;
      ++index;
    }
    // What follows the table is held only above photos, the table's last row
    // with it: the paragraph that parts it from the photos.
    for (pugi::xml_node n = tbl.next_sibling(); n; n = n.next_sibling()) {
      const bool parting = n == tbl.next_sibling() && std::string(n.name()) == "w:p";
      EXPECT_EQ(!n.select_nodes(".//w:keepNext").empty(), c.tailHeld && parting) << n.name();
    }
  }
  // No table: every paragraph is held.
  EXPECT_EQ(keptWithFirstRows(lines), keptWithNext(lines));
}

// The estimates of a cell's lines: a paragraph takes at least one line, and
// long text wraps by the cell's width less its margins, sooner when bold.
TEST(OoxmlBlocksTest, EstimatedCellLinesWrapByWidthAndSize) {
  struct Case {
    const char* what;
    QStringList texts;
    int widthDxa;
    int halfPoints;
    bool bold;
    int lines;
  };
  // 3000 dxa is 150 pt, 139.2 pt inside the margins: 21 characters of 11 pt, 20 bold.
  for (const Case& c :
       {Case{"nothing", {}, 3000, 22, false, 1}, Case{"an empty line", {QString()}, 3000, 22, false, 1},
        Case{"one short line", {QStringLiteral("Rust")}, 3000, 22, false, 1},
        Case{"a line of 21", {QString(21, u'x')}, 3000, 22, false, 1},
        Case{"a line of 22", {QString(22, u'x')}, 3000, 22, false, 2},
        Case{"a line of 21 in bold", {QString(21, u'x')}, 3000, 22, true, 2},
        Case{"three lines", {QStringLiteral("a"), QString(43, u'x'), QStringLiteral("b")}, 3000, 22, false, 5},
        Case{"a wide cell", {QString(40, u'x')}, 6500, 22, false, 1}}) {
    EXPECT_EQ(estimatedCellLines(c.texts, c.widthDxa, c.halfPoints, c.bold), c.lines) << c.what;
  }
  EXPECT_DOUBLE_EQ(estimatedLineHeightPt(22), 13.42);
}

// The page head ends with an empty line of a fixed height, with or without
// branding lines beside the logo: the body never touches the head's last
// line, on any page, however tall the head.
TEST(OoxmlBlocksTest, ThePageHeadKeepsAGapAboveTheBody) {
  const std::pair<long long, long long> logo{240, 80};
  for (const QStringList& lines :
       {QStringList{QStringLiteral("Harbour"), QStringLiteral("1 Quay Road")}, QStringList()}) {
    const auto doc = test::parseXml(_headerPartXml(logo, QStringLiteral("rIdLogo"), lines).toUtf8());
    const pugi::xml_node last = doc->document_element().last_child();
    EXPECT_STREQ(last.name(), "w:p") << lines.size();
    EXPECT_FALSE(last.child("w:r")) << lines.size();
    const pugi::xml_node spacing = last.child("w:pPr").child("w:spacing");
    EXPECT_STREQ(spacing.attribute("w:lineRule").value(), "exact") << lines.size();
    EXPECT_EQ(spacing.attribute("w:line").as_int(), kHeaderGapTwips) << lines.size();
    EXPECT_GE(kHeaderGapTwips, 200);
  }
}

TEST(OoxmlBlocksTest, FooterFormsDependOnTrimmedText) {
  const QString pageField = QStringLiteral(
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
      "PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1"
      "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
  const QString blank = _footerPartXml(QStringLiteral("  \t "));
  EXPECT_TRUE(blank.endsWith(QStringLiteral("><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") + pageField +
                             QStringLiteral("</w:p></w:ftr>")));
  const QString text = _footerPartXml(QStringLiteral("  Acme & Co  "));
  EXPECT_TRUE(text.contains(QStringLiteral("<w:p><w:r><w:rPr></w:rPr><w:t>Acme &amp; Co</w:t></w:r></w:p>")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>") + pageField +
                            QStringLiteral("</w:p></w:tc></w:tr></w:tbl><w:p/></w:ftr>")));
  test::parseXml(text.toUtf8());
  test::parseXml(blank.toUtf8());
}

}  // namespace
