// The hold condition report document written by HcTemplateBuilder, read back
// from the package with libzip and pugixml: the whole body in order, the
// area, finding and recommendation rules, the header and footer, the content
// control ids, the placeholder pictures and the alias caps.

#include "modules/hold_condition/report/hc_template_builder.h"
#include "core/export/xml/ooxml_helpers.h"
#include "docx_checks.h"
#include "hc_report_readback.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

using namespace tw;
using tw::test::ReadBackReport;

namespace {

// Stands in the outline where an area's findings would be. It is also the text used to look up
// that paragraph when its run formatting is checked.
const QString kNoFindings = QStringLiteral("[No findings recorded in this area]");

// Location, severity, extent and action are the same for each finding built here, so the expected
// table rows can be written out literally and findings are told apart by their damage text. Notes
// left as nullopt mean the table has no Notes row.
HcFindingBlock finding(const QString& damage, std::optional<QString> notes = std::nullopt, QStringList aliases = {}) {
  // The fields are filled by position, and the first five are all plain strings. A change to the
  // field order of HcFindingBlock would therefore still compile but put values in the wrong rows;
  // the row checks in WholeDocumentInOrder would show it.
  return HcFindingBlock{damage,
                        QStringLiteral("Port - Tank Top - Fr 12-15"),
                        QStringLiteral("Significant"),
                        QStringLiteral("Local"),
                        QStringLiteral("Monitor"),
                        std::move(notes),
                        std::move(aliases)};
}

// The block starts without findings or photos; tests add those before the block is appended to the
// inputs. A grade of nullopt is expected to print as "Overall Condition: [fill]".
HcAreaBlock area(const QString& label, std::optional<QString> grade = std::nullopt,
                 std::optional<QString> notes = std::nullopt) {
  HcAreaBlock block;
  block.areaLabel = label;
  block.gradeLabel = std::move(grade);
  block.notes = std::move(notes);
  return block;
}

// The smallest report the tests build: no photos, areas, recommendations, branding or logo. The
// purpose keeps its default, which WholeDocumentInOrder expects to print as "Condition".
HcDocumentInputs baseInputs() {
  HcDocumentInputs in;
  in.vesselName = QStringLiteral("Ocean Star");
  in.holdCount = 5;
  // With nullopt the rows carry labels but no values, so each one is expected to read "| label |
  // [fill] |".
  in.particularRows = particularRowsFor(std::nullopt);
  return in;
}

// Numbering starts at 1: aliases("vessel_photo", 2) gives vessel_photo_1 and vessel_photo_2. A
// count of 0 gives an empty list.
QStringList aliases(const QString& prefix, int count) {
  QStringList list;
  for (int n = 1; n <= count; ++n) list << prefix + QLatin1Char('_') + QString::number(n);
  return list;
}

// Encodes a real 40 by 20 pixel picture in memory, so the builder gets valid PNG data and the test
// needs no image file.
QByteArray pngLogo() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer writes straight into `bytes`, and has to be open for writing before the image can
  // be saved to it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The text of every paragraph of a part that has any, in order.
QStringList paragraphTexts(const QByteArray& xml) {
  // The nodes selected below point into this parsed document, so it must stay alive until the loop
  // is done.
  auto doc = test::parseXml(xml);
  QStringList texts;
  // The leading // finds paragraphs at any depth, those inside table cells included.
  for (const pugi::xpath_node& p : doc->select_nodes("//w:p")) {
    const QString text = test::outlineText(p.node());
    // Spacer paragraphs are dropped, so header and footer checks compare printed lines and not the
    // layout around them.
    if (!text.isEmpty()) texts << text;
  }
  return texts;
}

// The runs of the body paragraph whose text is exactly `text`.
std::vector<pugi::xml_node> runsOfParagraph(const ReadBackReport& report, const QString& text) {
  // Looks at direct children of the body, so a paragraph inside a table is not found. When several
  // paragraphs share the text, the first one is used.
  for (const pugi::xml_node& p : report.body().children("w:p")) {
    if (test::outlineText(p) != text) continue;
    std::vector<pugi::xml_node> runs;
    // Takes runs that sit directly in the paragraph; a run nested in another element, such as a
    // content control, is not counted.
    for (const pugi::xml_node& r : p.children("w:r")) runs.push_back(r);
    return runs;
  }
  // This failure does not stop the test. The callers follow with an ASSERT on the number of runs,
  // which ends the test before the empty vector is indexed.
  ADD_FAILURE() << "no paragraph " << text.toStdString();
  return {};
}

// The look of a value still to be filled in: italic, colour 8B0000 and not bold. A run without
// properties gives false, because pugixml answers lookups on a missing node with empty nodes and
// strings.
bool isPlaceholderRun(const pugi::xml_node& run) {
  const pugi::xml_node props = run.child("w:rPr");
  return props.child("w:i") && std::string(props.child("w:color").attribute("w:val").value()) == "8B0000" &&
         !props.child("w:b");
}

bool isPlainRun(const pugi::xml_node& run) {
  const pugi::xml_node props = run.child("w:rPr");
  // True for an absent property element as well as for an empty one. Any single property, even a
  // font or a size, makes the run count as not plain.
  return !props.first_child();
}

// Fills each section at least once and compares the whole outline, so an extra, missing or moved
// paragraph fails here. In the outline an empty string is an empty paragraph, a table row reads "|
// a | b |", and paragraphs within one cell are joined by " / ".
TEST(HcTemplateBuilderTest, WholeDocumentInOrder) {
  HcDocumentInputs in = baseInputs();
  in.vesselPhotoAliases = aliases(QStringLiteral("vessel_photo"), 2);
  in.particularsPhotoAliases = aliases(QStringLiteral("particulars_photo"), 1);
  // Captions are looked up by photo alias and print under the picture, so the cell of
  // vessel_photo_1 reads "{img:vessel_photo_1} / Vessel_1".
  in.captions = {{QStringLiteral("vessel_photo_1"), QStringLiteral("Vessel_1")},
                 {QStringLiteral("vessel_photo_2"), QStringLiteral("Vessel_2")},
                 {QStringLiteral("particulars_photo_1"), QStringLiteral("Particulars_1")},
                 {QStringLiteral("a1_f1_photo_1"), QStringLiteral("General Corrosion_1")},
                 {QStringLiteral("a1_area_photo_1"), QStringLiteral("Hold 1_1")},
                 {QStringLiteral("a1_area_photo_2"), QStringLiteral("Hold 1_2")}};
  HcAreaBlock hold =
      area(QStringLiteral("Hold 1"), QStringLiteral("Poor"), QStringLiteral("Rust on tank top\nLadder bent"));
  hold.findings << finding(QStringLiteral("General Corrosion"), QStringLiteral("line a\nline b"),
                           {QStringLiteral("a1_f1_photo_1")});
  // No notes and no photos: this table is expected to end at the Action Required row, with no
  // Notes row and no photo grid after it.
  hold.findings << finding(QStringLiteral("Dent"));
  // Has to come before the block is appended below, because the list takes a copy and later
  // changes to `hold` would not reach it.
  hold.areaPhotoAliases = aliases(QStringLiteral("a1_area_photo"), 2);
  in.areas << hold << area(QStringLiteral("Main Deck"));
  in.recommendations << HcRecommendationRow{QStringLiteral("Urgent"), QStringLiteral("Renew ladder\nCheck welds"),
                                            QStringLiteral("05/04/2025")}
                     << HcRecommendationRow{QStringLiteral("Low"), QStringLiteral("Clean bilges"), std::nullopt};

  // The bytes are kept because two checks use the same package: the outline comparison and the
  // word-break check on the raw document part.
  const QByteArray built = HcTemplateBuilder().build(in);
  const ReadBackReport report(built);
  // Every label of the finding, particulars and recommendation tables breaks
  // between words only, even in the widest stand-in font.
  EXPECT_EQ(test::boldCellWordsThatBreak(test::partData(test::readPackage(built), "word/document.xml"), 11),
            QStringList());

  // Names in braces, such as {reference}, stand for the cover's fillable content controls, while
  // the purpose and the number of holds are printed as fixed text.
  QStringList expected{
      QStringLiteral("Reference: {reference}"),
      QStringLiteral("Date: {report_date}"),
      QString(),
      QStringLiteral("Hold Condition Survey Report"),
      hcPurposeIntroduction(HcSurveyPurpose::condition),
      QString(),
      QStringLiteral("Vessel: {vessel}"),
      QStringLiteral("Port: {port}"),
      QStringLiteral("Survey Date: {survey_date}"),
      QStringLiteral("Purpose: Condition"),
      QStringLiteral("Holds: 5"),
      QString(),
      QStringLiteral("Vessel Particulars"),
  };
  // The labels come from the input itself, so this checks that each particular is printed, in its
  // given order and with the fill placeholder, but not how the labels are worded.
  for (const ParticularRow& row : in.particularRows) expected << QStringLiteral("| %1 | [fill] |").arg(row.label);
  // Photo grids have two columns. Two photos fill a row; a single photo leaves the second cell
  // empty, which shows as the trailing "|  |".
  expected << QString() << QStringLiteral("Vessel Photos")
           << QStringLiteral("| {img:vessel_photo_1} / Vessel_1 | {img:vessel_photo_2} / Vessel_2 |") << QString()
           << QStringLiteral("Ship's Particulars Document")
           << QStringLiteral("| {img:particulars_photo_1} / Particulars_1 |  |")
           << QString()
           // The first area: label, condition, notes, two findings, photos.
           << QStringLiteral("Hold 1") << QStringLiteral("Overall Condition: Poor")
           << QStringLiteral("Rust on tank top") << QStringLiteral("Ladder bent")
           << QStringLiteral("| Damage | General Corrosion |")
           << QStringLiteral("| Location | Port - Tank Top - Fr 12-15 |")
           << QStringLiteral("| Severity | Significant |") << QStringLiteral("| Extent | Local |")
           << QStringLiteral("| Action Required | Monitor |") << QStringLiteral("| Notes | line a / line b |")
           << QString() << QStringLiteral("| {img:a1_f1_photo_1} / General Corrosion_1 |  |") << QString() << QString()
           << QStringLiteral("| Damage | Dent |") << QStringLiteral("| Location | Port - Tank Top - Fr 12-15 |")
           << QStringLiteral("| Severity | Significant |") << QStringLiteral("| Extent | Local |")
           << QStringLiteral("| Action Required | Monitor |") << QString() << QStringLiteral("Area Photos")
           << QStringLiteral("| {img:a1_area_photo_1} / Hold 1_1 | {img:a1_area_photo_2} / Hold 1_2 |") << QString()
           << QString()
           // An area without findings or photos.
           << QStringLiteral("Main Deck") << QStringLiteral("Overall Condition: [fill]") << kNoFindings << QString()
           << QStringLiteral("Recommendations") << QStringLiteral("| Priority | Recommendation | Due By |")
           << QStringLiteral("| Urgent | Renew ladder / Check welds | 05/04/2025 |")
           << QStringLiteral("| Low | Clean bilges | - |") << QString();
  EXPECT_EQ(report.outline(), expected);

  // Footer: the vessel name; a document without branding has no header.
  EXPECT_EQ(paragraphTexts(test::partData(report.parts, "word/footer1.xml")),
            (QStringList{QStringLiteral("Ocean Star"), QStringLiteral("1")}));
  EXPECT_FALSE(test::hasPart(report.parts, "word/header1.xml"));
  // Uses a second build of the same inputs, so this check works on its own package and not on the
  // one read back above.
  test::expectOpensInWordProcessor(HcTemplateBuilder().build(in), QStringLiteral("hold condition template"));
}

// Checks formatting the outline cannot show: how the condition line is split into runs, and which
// texts are bold, larger or styled as placeholders.
TEST(HcTemplateBuilderTest, ConditionLineAndHeadingRuns) {
  HcDocumentInputs in = baseInputs();
  // One area with a grade and one without give both forms of the condition line. Leaving findings
  // and recommendations empty makes both placeholder lines appear, which the last loop needs.
  in.areas << area(QStringLiteral("Hold 2"), QStringLiteral("Poor")) << area(QStringLiteral("Hold 3"));
  const ReadBackReport report(HcTemplateBuilder().build(in));

  const auto graded = runsOfParagraph(report, QStringLiteral("Overall Condition: Poor"));
  // Must be an ASSERT, since the checks after it index both runs.
  ASSERT_EQ(graded.size(), 2u);
  EXPECT_STREQ(graded[0].child("w:t").text().get(), "Overall Condition: ");
  // The label ends in a space. Without this attribute a word processor may drop that space and
  // print "Overall Condition:Poor".
  EXPECT_STREQ(graded[0].child("w:t").attribute("xml:space").value(), "preserve");
  EXPECT_FALSE(graded[0].child("w:rPr").child("w:b"));
  EXPECT_TRUE(isPlainRun(graded[1]));

  const auto ungraded = runsOfParagraph(report, QStringLiteral("Overall Condition: [fill]"));
  ASSERT_EQ(ungraded.size(), 2u);
  // Only the value part carries the placeholder look; the label before it is a run of its own, as
  // in the graded line.
  EXPECT_TRUE(isPlaceholderRun(ungraded[1]));

  for (const QString& text : {QStringLiteral("Hold 2"), QStringLiteral("Recommendations")}) {
    const auto title = runsOfParagraph(report, text);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_TRUE(title[0].child("w:rPr").child("w:b"));
    // Sizes in w:sz are half-points, so 24 means 12 pt for section headings, and the 28 checked
    // for the cover title below means 14 pt.
    EXPECT_STREQ(title[0].child("w:rPr").child("w:sz").attribute("w:val").value(), "24");
  }
  const auto cover = runsOfParagraph(report, QStringLiteral("Hold Condition Survey Report"));
  ASSERT_EQ(cover.size(), 1u);
  EXPECT_STREQ(cover[0].child("w:rPr").child("w:sz").attribute("w:val").value(), "28");
  // Both areas lack findings, so the first text occurs twice in the body; the lookup checks the
  // first occurrence.
  for (const QString& text : {kNoFindings, QStringLiteral("[No recommendations recorded]")}) {
    const auto placeholder = runsOfParagraph(report, text);
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_TRUE(isPlaceholderRun(placeholder[0])) << text.toStdString();
  }
}

// Notes are split at line feeds, each line is trimmed, and lines left empty are dropped, so blank
// lines never become empty paragraphs between the notes.
TEST(HcTemplateBuilderTest, AreaNotesPrintTrimmedNonEmptyLines) {
  struct Case {
    const char* name;
    std::optional<QString> notes;
    QStringList lines;
  };
  // In the padded case the text splits into "  padded  \r", "\tsecond \r", " " and an empty end.
  // Trimming removes the carriage returns with the spaces, leaving "padded" and "second". In the
  // last case the tags must come back as typed text, and the line holding just a vertical tab must
  // vanish.
  const std::vector<Case> cases{
      {"two lines around a blank one",
       QStringLiteral("Rust at frame 12\n\nLadder bent"),
       {QStringLiteral("Rust at frame 12"), QStringLiteral("Ladder bent")}},
      {"only spaces", QStringLiteral("    "), {}},
      {"none", std::nullopt, {}},
      {"padded lines with carriage returns",
       QStringLiteral("  padded  \r\n\tsecond \r\n \n"),
       {QStringLiteral("padded"), QStringLiteral("second")}},
      {"markup and a vertical tab", QStringLiteral("<b>A & B</b>\x0B\n\x0B"), {QStringLiteral("<b>A & B</b>")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HcDocumentInputs in = baseInputs();
    in.areas << area(QStringLiteral("Hold 1"), QStringLiteral("Good"), c.notes);
    const ReadBackReport report(HcTemplateBuilder().build(in));
    // With no lines expected, the placeholder for missing findings follows the condition line
    // directly, so notes of only spaces must give the same result as no notes at all.
    const QStringList expected = QStringList{QStringLiteral("Hold 1"), QStringLiteral("Overall Condition: Good")} +
                                 c.lines + QStringList{kNoFindings, QString()};
    // The section runs from its first heading up to, but not including, the second one, and so
    // stops before "Recommendations".
    EXPECT_EQ(report.section(QStringLiteral("Hold 1"), QStringLiteral("Recommendations")), expected);
  }
}

// A finding's table has five fixed rows, and a sixth for notes when at least one line still has
// text after trimming. The test also fixes the column widths, the page-keeping marks and the bold
// labels.
TEST(HcTemplateBuilderTest, FindingTableHasNotesRowOnlyForNotesWithText) {
  struct Case {
    const char* name;
    std::optional<QString> notes;
    std::optional<QString> notesRow;
  };
  // The blank case splits into lines of spaces and a tab, all of which trim to nothing, so it must
  // match the case without notes. In the last case the middle line is dropped and the other two
  // are joined by " / " in one cell.
  const std::vector<Case> cases{
      {"no notes", std::nullopt, std::nullopt},
      {"blank notes", QStringLiteral(" \n\t\n "), std::nullopt},
      {"one line", QStringLiteral("Pitting 3 mm"), QStringLiteral("| Notes | Pitting 3 mm |")},
      {"lines trimmed, empty dropped", QStringLiteral(" Pitting 3 mm \n\n  over 2 m2\n"),
       QStringLiteral("| Notes | Pitting 3 mm / over 2 m2 |")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HcDocumentInputs in = baseInputs();
    HcAreaBlock hold = area(QStringLiteral("Hold 1"));
    hold.findings << finding(QStringLiteral("Pitting"), c.notes);
    in.areas << hold;
    const ReadBackReport report(HcTemplateBuilder().build(in));

    // The path has no leading slashes, so it selects tables directly under the body and the
    // indexes below follow their order in the document.
    const pugi::xpath_node_set tables = report.body().select_nodes("w:tbl");
    // Particulars, the finding, the recommendations.
    ASSERT_EQ(tables.size(), 3u);
    const pugi::xml_node table = tables[1].node();
    std::vector<int> widths;
    for (const pugi::xml_node& col : table.child("w:tblGrid").children("w:gridCol")) {
      widths.push_back(col.attribute("w:w").as_int());
    }
    // Widths are in twentieths of a point. They add up to 9000, the same total as the
    // recommendation table's three columns.
    EXPECT_EQ(widths, (std::vector<int>{2500, 6500}));
    QStringList rows;
    for (const pugi::xml_node& row : table.children("w:tr")) rows << test::outlineRow(row);
    // Asserted before any row is indexed. The Notes row, when present, is the last one, at index
    // 5.
    ASSERT_EQ(rows.size(), c.notesRow ? 6 : 5);
    EXPECT_EQ(rows[0], QStringLiteral("| Damage | Pitting |"));
    if (c.notesRow) {
      EXPECT_EQ(rows[5], *c.notesRow);
    }
    // Kept whole on its page: no row splits, and every paragraph but the
    // table's last keeps with the next.
    for (const pugi::xml_node& row : table.children("w:tr")) EXPECT_TRUE(row.child("w:trPr").child("w:cantSplit"));
    const pugi::xpath_node_set paragraphs = table.select_nodes(".//w:p");
    // Written as i + 1 < size so that an empty set does not wrap the unsigned count. It also
    // leaves out the last paragraph, which is not checked because no photos follow this finding.
    for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i) {
      EXPECT_TRUE(paragraphs[i].node().child("w:pPr").child("w:keepNext")) << i;
    }
    // Labels bold, values plain.
    const pugi::xml_node firstRow = table.child("w:tr");
    // Asking for w:tc by name skips the row properties that come first in the row; the value cell
    // is reached as the row's last child.
    EXPECT_TRUE(firstRow.child("w:tc").child("w:p").child("w:r").child("w:rPr").child("w:b"));
    EXPECT_TRUE(isPlainRun(firstRow.last_child().child("w:p").child("w:r")));
  }
}

// The particulars table is printed even when nothing is known, while each photo heading depends on
// its own list of aliases having an entry.
TEST(HcTemplateBuilderTest, PhotoHeadingsOnlyWithPhotosAndParticularsAlways) {
  // The lambda is called on the spot, so the area can be added to the inputs within the one
  // expression that builds the report.
  const ReadBackReport bare(HcTemplateBuilder().build([] {
    HcDocumentInputs in = baseInputs();
    in.areas << area(QStringLiteral("Hold 1"));
    return in;
  }()));
  const QStringList lines = bare.outline();
  EXPECT_TRUE(lines.contains(QStringLiteral("Vessel Particulars")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| IMO Number | [fill] |")));
  for (const char* heading : {"Vessel Photos", "Ship's Particulars Document", "Area Photos"}) {
    EXPECT_FALSE(lines.contains(QString::fromLatin1(heading))) << heading;
  }
  // Placeholder pictures are stored as media parts, so a report without photos or a logo must
  // contain none of them.
  for (const std::string& name : test::partNames(bare.parts)) {
    EXPECT_EQ(name.find("word/media/"), std::string::npos) << name;
  }

  // One photo per group brings each heading back, and only its own.
  HcDocumentInputs in = baseInputs();
  in.particularsPhotoAliases = {QStringLiteral("particulars_photo_1")};
  HcAreaBlock hold = area(QStringLiteral("Hold 1"));
  // The vessel list stays empty on purpose of the check below: its heading must remain absent
  // while the other two appear.
  hold.areaPhotoAliases = {QStringLiteral("a1_area_photo_1")};
  in.areas << hold;
  const QStringList withPhotos = ReadBackReport(HcTemplateBuilder().build(in)).outline();
  EXPECT_FALSE(withPhotos.contains(QStringLiteral("Vessel Photos")));
  EXPECT_TRUE(withPhotos.contains(QStringLiteral("Ship's Particulars Document")));
  EXPECT_TRUE(withPhotos.contains(QStringLiteral("Area Photos")));
}

// Covers the two endings of the document: the placeholder line when there are no rows, and an
// empty paragraph after the table when there are.
TEST(HcTemplateBuilderTest, RecommendationRows) {
  struct Case {
    const char* name;
    QList<HcRecommendationRow> rows;
    QStringList expected;
  };
  // Unlike area and finding notes, recommendation lines keep their spaces. "Renew seals\n\n  on
  // hatch 2" loses its empty middle line, and the two leading spaces follow the " / " separator,
  // giving three spaces after the slash. A row with no text still prints, with an empty middle
  // cell.
  const std::vector<Case> cases{
      {"none: header row and placeholder, which ends the document",
       {},
       {QStringLiteral("| Priority | Recommendation | Due By |"), QStringLiteral("[No recommendations recorded]")}},
      {"no due date prints a dash; lines kept untrimmed, empty ones dropped",
       {{QStringLiteral("High"), QStringLiteral("Renew seals\n\n  on hatch 2"), std::nullopt},
        {QStringLiteral("Medium"), QString(), QStringLiteral("01/12/2025")}},
       {QStringLiteral("| Priority | Recommendation | Due By |"),
        QStringLiteral("| High | Renew seals /   on hatch 2 | - |"), QStringLiteral("| Medium |  | 01/12/2025 |"),
        QString()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HcDocumentInputs in = baseInputs();
    in.recommendations = c.rows;
    const ReadBackReport report(HcTemplateBuilder().build(in));
    // U+0001 cannot occur in XML 1.0 text, so no line matches this end marker and the section runs
    // to the end of the document. That also proves what the last line is.
    EXPECT_EQ(report.section(QStringLiteral("Recommendations"), QStringLiteral("\x01")),
              QStringList{QStringLiteral("Recommendations")} + c.expected);
    // These inputs have no areas or photos, so the body holds the particulars table at index 0 and
    // the recommendations at index 1. Adding an area with findings would shift this index.
    const pugi::xml_node table = report.body().select_nodes("w:tbl")[1].node();
    std::vector<int> widths;
    for (const pugi::xml_node& col : table.child("w:tblGrid").children("w:gridCol")) {
      widths.push_back(col.attribute("w:w").as_int());
    }
    EXPECT_EQ(widths, (std::vector<int>{1500, 5700, 1800}));
  }
}

// The report is on A4 and nothing after its last words can take a page
// alone: without recommendations it ends with the line saying so; with them,
// with their table, whose last row (one that never splits) goes along with
// the paragraph that closes the document.
TEST(HcTemplateBuilderTest, TheReportIsOnA4AndNothingAfterItsLastRowsTakesAPage) {
  // Thirty lines make one very tall row, the case in which the last row may need to split over
  // pages.
  QStringList manyLines;
  for (int i = 1; i <= 30; ++i) manyLines << QStringLiteral("Line %1 of a long recommendation").arg(i);
  const std::vector<std::pair<const char*, QList<HcRecommendationRow>>> cases{
      {"none", {}},
      {"short", {{QStringLiteral("High"), QStringLiteral("Renew seals"), std::nullopt}}},
      {"long last", {{QStringLiteral("Low"), manyLines.join(QLatin1Char('\n')), QStringLiteral("01/12/2025")}}},
  };
  for (const auto& [name, rows] : cases) {
    SCOPED_TRACE(name);
    HcDocumentInputs in = baseInputs();
    in.recommendations = rows;
    const ReadBackReport report(HcTemplateBuilder().build(in));
    // The helper returns a list of the problems it found, so comparing with an empty list makes a
    // failure print them.
    EXPECT_EQ(test::documentEndFaults(report.parts), QStringList());
    // Page size is in twentieths of a point: 11906 by 16838 is 210 by 297 mm. It is read from the
    // section properties that sit directly under the body.
    const pugi::xml_node size = report.body().child("w:sectPr").child("w:pgSz");
    EXPECT_STREQ(size.attribute("w:w").value(), "11906");
    EXPECT_STREQ(size.attribute("w:h").value(), "16838");
  }
}

// What holds together on a page: a finding of short notes moves whole with
// its first photo row; a longer one keeps its first rows, and its last row
// with the photos; notes, area notes and a recommendation of many lines may
// split across pages and hold nothing, the area's heading staying with the
// notes' first line.
TEST(HcTemplateBuilderTest, TallFreeTextMaySplitAndHoldsNothing) {
  // Numbers the lines from 1 with no line feed at the end: lines("short ", 1) gives "short 1".
  const auto lines = [](const QString& prefix, int count) {
    QStringList out;
    for (int n = 1; n <= count; ++n) out << prefix + QString::number(n);
    return out.join(QLatin1Char('\n'));
  };
  HcDocumentInputs in = baseInputs();
  HcAreaBlock hold = area(QStringLiteral("Hold 1"), QStringLiteral("Fair"), lines(QStringLiteral("area "), 30));
  // Each finding has two photos, which fill one grid row, so the tables differ in just the length
  // of their notes: 1, 8 and 30 lines.
  hold.findings << finding(QStringLiteral("Short"), lines(QStringLiteral("short "), 1), aliases(QStringLiteral("s"), 2))
                << finding(QStringLiteral("Longer"), lines(QStringLiteral("longer "), 8),
                           aliases(QStringLiteral("l"), 2))
                << finding(QStringLiteral("Tall"), lines(QStringLiteral("tall "), 30), aliases(QStringLiteral("t"), 2));
  in.areas << hold;
  in.recommendations << HcRecommendationRow{QStringLiteral("High"), lines(QStringLiteral("step "), 30), std::nullopt};
  const ReadBackReport report(HcTemplateBuilder().build(in));
  // True when any paragraph inside the node, at any depth, is marked to keep with the next. For a
  // table row one such paragraph is enough.
  const auto kept = [](const pugi::xml_node& node) { return !node.select_nodes(".//w:keepNext").empty(); };

  // The area: heading and condition line held, its 30 lines of notes free.
  for (const pugi::xml_node& p : report.body().children("w:p")) {
    std::string all;
    // The condition line is made of two runs, so the text pieces are joined before the comparison.
    for (const pugi::xpath_node& t : p.select_nodes(".//w:t")) all += t.node().text().get();
    // Calling rfind with position 0 tests for a prefix. The condition line's own mark is what ties
    // the heading to the first line of the notes.
    if (all == "Hold 1" || all.rfind("Overall Condition:", 0) == 0) EXPECT_TRUE(kept(p)) << all;
    // The prefix is lower case, so it matches the generated notes "area 1" to "area 30", not the
    // headings.
    if (all.rfind("area ", 0) == 0) EXPECT_FALSE(kept(p)) << all;
  }
  // Finds a table by the last cell of its first row: the damage text for a finding, or "Due By"
  // for the recommendations, whose first row is the header.
  const auto tableOf = [&report](const char* firstValue) {
    for (const pugi::xml_node& t : report.body().children("w:tbl")) {
      const pugi::xml_node cell = t.child("w:tr").last_child();
      std::string text;
      for (const pugi::xpath_node& r : cell.select_nodes(".//w:t")) text += r.node().text().get();
      if (text == firstValue) return t;
    }
    ADD_FAILURE() << "no table of " << firstValue;
    // An empty node is enough here: pugixml lets the later lookups run on it, so the test goes on
    // to report mismatches and does not crash.
    return pugi::xml_node();
  };
  struct Case {
    const char* finding;
    std::vector<bool> keptRows;
    bool notesNeverSplit;
  };
  // The rows are Damage, Location, Severity, Extent, Action Required and Notes. One line of notes
  // keeps all six together. Eight lines hold the first two rows and tie the Notes row to the
  // photos. Thirty lines hold the first two rows only, and the Notes row may split.
  for (const Case& c : {Case{"Short", {true, true, true, true, true, true}, true},
                        Case{"Longer", {true, true, false, false, false, true}, true},
                        Case{"Tall", {true, true, false, false, false, false}, false}}) {
    SCOPED_TRACE(c.finding);
    const pugi::xml_node table = tableOf(c.finding);
    std::vector<bool> keptRows;
    pugi::xml_node last;
    for (const pugi::xml_node& tr : table.children("w:tr")) {
      keptRows.push_back(kept(tr));
      // After the loop this is the Notes row, the one whose freedom to split is checked.
      last = tr;
    }
    EXPECT_EQ(keptRows, c.keptRows);
    EXPECT_EQ(test::rowNeverSplits(last), c.notesNeverSplit);
    // The paragraph between the table and its photos goes with the photos
    // unless the notes may split.
    EXPECT_EQ(kept(table.next_sibling()), c.notesNeverSplit);
  }
  // Steps past the header row to the single recommendation, whose 30 lines must be free to run
  // over a page.
  const pugi::xml_node recommendation = tableOf("Due By").child("w:tr").next_sibling("w:tr");
  EXPECT_FALSE(test::rowNeverSplits(recommendation));
  EXPECT_FALSE(kept(recommendation));
}

// All five arguments are strings, so their order matters: name, address, phone, email, website. An
// empty one means that item is not set. The logo is not part of this; it is passed to the builder
// as bytes of its own.
CompanyBranding branding(const QString& name, const QString& address, const QString& phone, const QString& email,
                         const QString& website) {
  CompanyBranding b;
  b.companyName = name;
  b.address = address;
  b.phone = phone;
  b.email = email;
  b.website = website;
  return b;
}

// The name and each address line get a line of their own, while phone, email and website share one
// line. Items not set leave neither an empty line nor a stray separator.
TEST(HcTemplateBuilderTest, HeaderLinesFromBranding) {
  struct Case {
    const char* name;
    CompanyBranding branding;
    bool logo;
    QStringList lines;
  };
  // With only a website the contact line is that text alone; with a phone number as well, the two
  // are joined by " | ". The address " Quay 1 \n\n3011 Rotterdam" is trimmed line by line and
  // loses its blank line, giving two header lines.
  const std::vector<Case> cases{
      {"only a website",
       branding({}, {}, {}, {}, QStringLiteral("www.survey.example")),
       false,
       {QStringLiteral("www.survey.example")}},
      {"phone and website",
       branding({}, {}, QStringLiteral("+31 10 123"), {}, QStringLiteral("www.survey.example")),
       false,
       {QStringLiteral("+31 10 123 | www.survey.example")}},
      {"everything, with a logo",
       branding(QStringLiteral("Harbour Surveys"), QStringLiteral(" Quay 1 \n\n3011 Rotterdam"), QStringLiteral("+31"),
                QStringLiteral("ops@survey.example"), QStringLiteral("www.survey.example")),
       true,
       {QStringLiteral("Harbour Surveys"), QStringLiteral("Quay 1"), QStringLiteral("3011 Rotterdam"),
        QStringLiteral("+31 | ops@survey.example | www.survey.example")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HcDocumentInputs in = baseInputs();
    in.branding = c.branding;
    if (c.logo) in.logoBytes = pngLogo();
    const ReadBackReport report(HcTemplateBuilder().build(in));
    const QByteArray header = test::partData(report.parts, "word/header1.xml");
    // The logo adds no entry to these lines, so it is checked separately, by the drawing in the
    // header and by its media part.
    EXPECT_EQ(paragraphTexts(header), c.lines);
    EXPECT_EQ(header.contains("<w:drawing>"), c.logo);
    EXPECT_EQ(test::hasPart(report.parts, "word/media/pageLogo.png"), c.logo);
  }
}

// The sentences are written out in full here, whereas WholeDocumentInOrder takes its own from
// hcPurposeIntroduction, so this is the test that pins down their wording.
TEST(HcTemplateBuilderTest, CoverFollowsThePurpose) {
  const std::map<HcSurveyPurpose::Value, std::pair<QString, QString>> intros{
      {HcSurveyPurpose::onHire,
       {QStringLiteral("On-Hire"),
        QStringLiteral("This report records the findings of an on-hire hold condition survey covering the vessel's "
                       "cargo holds and weather deck areas.")}},
      {HcSurveyPurpose::offHire,
       {QStringLiteral("Off-Hire"),
        QStringLiteral("This report records the findings of an off-hire hold condition survey covering the vessel's "
                       "cargo holds and weather deck areas.")}},
      {HcSurveyPurpose::preLoading,
       {QStringLiteral("Pre-Loading"),
        QStringLiteral("This report records the findings of a pre-loading hold condition survey covering the "
                       "vessel's cargo holds and weather deck areas.")}},
      {HcSurveyPurpose::condition,
       {QStringLiteral("Condition"),
        QStringLiteral("This report records the findings of a hold condition survey covering the vessel's cargo "
                       "holds and weather deck areas.")}},
      {HcSurveyPurpose::insurance,
       {QStringLiteral("Insurance"),
        QStringLiteral("This report records the findings of a hold condition survey, carried out for insurance "
                       "purposes, covering the vessel's cargo holds and weather deck areas.")}},
  };
  // Makes a newly added purpose fail here until it has an entry in the map, so none goes
  // unchecked.
  ASSERT_EQ(intros.size(), HcSurveyPurpose::all().size());
  for (const auto& [purpose, texts] : intros) {
    SCOPED_TRACE(texts.first.toStdString());
    HcDocumentInputs in = baseInputs();
    in.purpose = purpose;
    // Differs from the 5 in the base inputs, which shows that the printed number follows the
    // input.
    in.holdCount = 7;
    const QStringList lines = ReadBackReport(HcTemplateBuilder().build(in)).outline();
    // Asserted because fixed positions are read next. Empty paragraphs count: 0 and 1 are
    // reference and date, 2 is empty, 3 the title, 4 the introduction, 5 is empty, 6 to 8 are
    // vessel, port and survey date, 9 the purpose and 10 the holds.
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[4], texts.second);
    EXPECT_EQ(lines[9], QStringLiteral("Purpose: ") + texts.first);
    EXPECT_EQ(lines[10], QStringLiteral("Holds: 7"));
  }
}

// Every content control with its alias and id, in document order.
std::vector<std::pair<std::string, long long>> controlIds(const ReadBackReport& report) {
  std::vector<std::pair<std::string, long long>> ids;
  // A path starting with // searches from the document root, so controls inside table cells and
  // paragraphs are found as well.
  for (const pugi::xpath_node& sdt : report.body().select_nodes("//w:sdt")) {
    const pugi::xml_node props = sdt.node().child("w:sdtPr");
    // A control without an alias or id would show up as an empty string or 0, and so fail the
    // comparisons made with this list.
    ids.emplace_back(props.child("w:alias").attribute("w:val").value(),
                     props.child("w:id").attribute("w:val").as_llong());
  }
  return ids;
}

// Ids are handed out in the order the builder creates the controls, not the order they appear in:
// the photos take 1001 and 1002 although the cover stands before them, and the five cover fields
// follow with 1003 to 1007.
TEST(HcTemplateBuilderTest, PhotosTakeIdsBeforeTheCover) {
  HcDocumentInputs in = baseInputs();
  in.vesselPhotoAliases = aliases(QStringLiteral("vessel_photo"), 2);
  auto ids = controlIds(ReadBackReport(HcTemplateBuilder().build(in)));
  // The list arrives in document order; sorting by id turns it into the order in which ids were
  // given out.
  std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(ids, (std::vector<std::pair<std::string, long long>>{{"vessel_photo_1", 1001},
                                                                 {"vessel_photo_2", 1002},
                                                                 {"reference", 1003},
                                                                 {"report_date", 1004},
                                                                 {"vessel", 1005},
                                                                 {"port", 1006},
                                                                 {"survey_date", 1007}}));
}

// One counter numbers the pictures of the vessel, the particulars, the findings and the areas, and
// does not start again for each grid. Here that makes 1 + 1 + 2 + 1 + 1 = 6 pictures.
TEST(HcTemplateBuilderTest, PlaceholderPicturesNumberedAcrossGrids) {
  HcDocumentInputs in = baseInputs();
  in.vesselPhotoAliases = aliases(QStringLiteral("vessel_photo"), 1);
  in.particularsPhotoAliases = aliases(QStringLiteral("particulars_photo"), 1);
  HcAreaBlock first = area(QStringLiteral("Hold 1"));
  // The first two findings have no photos, so they use up no picture numbers; the third finding's
  // pictures directly follow the particulars photo as 3 and 4.
  first.findings << finding(QStringLiteral("Dent")) << finding(QStringLiteral("Crack"))
                 << finding(QStringLiteral("Hole"), std::nullopt, aliases(QStringLiteral("a1_f3_photo"), 2));
  first.areaPhotoAliases = aliases(QStringLiteral("a1_area_photo"), 1);
  HcAreaBlock second = area(QStringLiteral("Hold 2"));
  second.findings << finding(QStringLiteral("Dent"), std::nullopt, aliases(QStringLiteral("a2_f1_photo"), 1));
  in.areas << first << second;
  // A wide photo keeps its aspect ratio; one without a known size fills its box.
  in.photoDimensions.insert(QStringLiteral("a1_f3_photo_1"), PixelSize{1200, 300});

  const ReadBackReport report(HcTemplateBuilder().build(in));
  auto rels = test::parseXml(test::partData(report.parts, "word/_rels/document.xml.rels"));
  std::vector<std::pair<std::string, std::string>> images;
  for (const pugi::xml_node& rel : rels->document_element().children("Relationship")) {
    const std::string id = rel.attribute("Id").value();
    // The id prefix picks out the pictures from the document's other relationships, such as the
    // one for its footer.
    if (id.rfind("rIdImg", 0) == 0) images.emplace_back(id, rel.attribute("Target").value());
  }
  // File names combine the alias without its "_photo_n" ending with the running number:
  // a1_f3_photo_1 is the third picture, so its file is a1_f3_placeholder_3.jpg.
  EXPECT_EQ(images, (std::vector<std::pair<std::string, std::string>>{
                        {"rIdImg1", "media/vessel_placeholder_1.jpg"},
                        {"rIdImg2", "media/particulars_placeholder_2.jpg"},
                        {"rIdImg3", "media/a1_f3_placeholder_3.jpg"},
                        {"rIdImg4", "media/a1_f3_placeholder_4.jpg"},
                        {"rIdImg5", "media/a1_area_placeholder_5.jpg"},
                        {"rIdImg6", "media/a2_f1_placeholder_6.jpg"},
                    }));
  for (const auto& [id, target] : images) {
    // Targets are relative to the word folder, hence the prefix. Each picture has a part of its
    // own, yet all hold the same placeholder bytes.
    EXPECT_EQ(test::partData(report.parts, "word/" + target), placeholderJpegBytes()) << target;
  }

  // Picture controls in document order carry their aliases and the embeds
  // in the same order.
  std::vector<std::string> embeds;
  for (const pugi::xpath_node& blip : report.body().select_nodes("//a:blip")) {
    embeds.push_back(blip.node().attribute("r:embed").value());
  }
  EXPECT_EQ(embeds, (std::vector<std::string>{"rIdImg1", "rIdImg2", "rIdImg3", "rIdImg4", "rIdImg5", "rIdImg6"}));
  const pugi::xpath_node_set extents = report.body().select_nodes("//wp:extent");
  ASSERT_EQ(extents.size(), 6u);
  // Index 2 is the third picture, a1_f3_photo_1, the one given a size above; index 3 is its
  // neighbour without a size.
  EXPECT_EQ(extents[2].node().attribute("cx").as_llong(), kGridPictureBox.cx);
  EXPECT_EQ(extents[2].node().attribute("cy").as_llong(), kGridPictureBox.cx / 4);
  EXPECT_EQ(extents[3].node().attribute("cy").as_llong(), kGridPictureBox.cy);

  // Ids run on through every picture and then the cover.
  const auto ids = controlIds(report);
  std::vector<long long> sorted;
  for (const auto& entry : ids) sorted.push_back(entry.second);
  std::sort(sorted.begin(), sorted.end());
  // Six pictures and five cover fields make 11 controls, so the ids must be 1001 to 1011 with no
  // gap and no duplicate.
  std::vector<long long> expectedIds(11);
  std::iota(expectedIds.begin(), expectedIds.end(), 1001);
  EXPECT_EQ(sorted, expectedIds);
}

// Each case breaks more than one cap, and the error must name the one checked first. The order is
// vessel photos, particulars photos, then area by area, with an area's findings before its own
// photos.
TEST(HcTemplateBuilderTest, AliasCapsCheckedInOrder) {
  using Mutation = std::function<void(HcDocumentInputs&)>;
  struct Case {
    const char* name;
    Mutation mutate;
    std::string message;
  };
  // Gives two areas of two findings each, so that indexes 0 and 1 exist at both levels. The areas
  // are separate copies, so changing one leaves the other as it was. The mutations call this
  // before they index anything.
  const auto twoAreas = [](HcDocumentInputs& in) {
    HcAreaBlock first = area(QStringLiteral("Hold 1"));
    first.findings << finding(QStringLiteral("Dent")) << finding(QStringLiteral("Dent"));
    in.areas << first << first;
  };
  // In the third case both areas[1].findings[1] with 7 photos and areas[1] with 9 are over the
  // limit, and the finding is named. In the fourth, areas[0] is finished completely before
  // areas[1] is looked at, so its photos are named ahead of the later finding.
  const std::vector<Case> cases{
      {"seven vessel photos before two particulars photos",
       [](HcDocumentInputs& in) {
         in.vesselPhotoAliases = aliases(QStringLiteral("v"), 7);
         in.particularsPhotoAliases = aliases(QStringLiteral("p"), 2);
       },
       "vesselPhotoAliases has 7 entries; must be 0..6 (caller filters to first 6)."},
      {"two particulars photos before any area",
       [&](HcDocumentInputs& in) {
         twoAreas(in);
         in.particularsPhotoAliases = aliases(QStringLiteral("p"), 2);
         in.areas[0].areaPhotoAliases = aliases(QStringLiteral("a"), 8);
       },
       "particularsPhotoAliases has 2 entries; must be 0..1 (the bucket is capped at one photo)."},
      {"a finding before its area's photos",
       [&](HcDocumentInputs& in) {
         twoAreas(in);
         in.areas[1].findings[1].photoAliases = aliases(QStringLiteral("f"), 7);
         in.areas[1].areaPhotoAliases = aliases(QStringLiteral("a"), 9);
       },
       "areas[1].findings[1].photoAliases has 7 entries; must be 0..6 (caller filters to first 6)."},
      {"the first area's photos before the second area's finding",
       [&](HcDocumentInputs& in) {
         twoAreas(in);
         in.areas[0].areaPhotoAliases = aliases(QStringLiteral("a"), 7);
         in.areas[1].findings[0].photoAliases = aliases(QStringLiteral("f"), 7);
       },
       "areas[0].areaPhotoAliases has 7 entries; must be 0..6 (caller filters to first 6)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HcDocumentInputs in = baseInputs();
    c.mutate(in);
    try {
      HcTemplateBuilder().build(in);
      // Reached when the build accepts the inputs. An exception of another type is not caught here
      // and fails the test through GoogleTest.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
      // The whole message is compared, including the indexes and the count, so a change to the
      // builder's wording must be made here too.
      EXPECT_EQ(error.what(), c.message);
    }
  }

  // Six and one are accepted.
  HcDocumentInputs full = baseInputs();
  // Together with the cases of seven and two above, this marks the exact limits: 6 is accepted and
  // 7 refused for the vessel, 1 accepted and 2 refused for the particulars.
  full.vesselPhotoAliases = aliases(QStringLiteral("vessel_photo"), 6);
  full.particularsPhotoAliases = aliases(QStringLiteral("particulars_photo"), 1);
  EXPECT_NO_THROW(HcTemplateBuilder().build(full));
}

// XML 1.0 does not allow control characters such as U+0001, U+000B, U+000C and U+001F, even
// escaped, so one left in typed text would make the part unreadable. They must be dropped with the
// text around them kept, while &, < and quotes come back as typed.
TEST(HcTemplateBuilderTest, TypedTextWithForbiddenCharactersStillParses) {
  HcDocumentInputs in = baseInputs();
  in.vesselName = QStringLiteral("Ocean\x01 Star");
  // A company name is needed for this check, since a report without branding has no header part.
  in.branding.companyName = QStringLiteral("Harbour\x0B Surveys & Co");
  HcAreaBlock hold = area(QStringLiteral("Hold 1"), std::nullopt, QStringLiteral("Seal\x0B torn <aft>"));
  // The space after \x0C matters: a hex escape takes in all hex digits that follow, so without it
  // the "dee" of "deep" would become part of the character code.
  hold.findings << finding(QStringLiteral("Dent"), QStringLiteral("\x0C deep \"dent\""));
  in.areas << hold;
  in.recommendations << HcRecommendationRow{QStringLiteral("High"), QStringLiteral("Weld\x1F & grind"), std::nullopt};

  const QByteArray docx = HcTemplateBuilder().build(in);
  const ReadBackReport report(docx);
  const QStringList lines = report.outline();
  EXPECT_TRUE(lines.contains(QStringLiteral("Seal torn <aft>")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| Notes | deep \"dent\" |")));
  // The control character in "Weld\x1F & grind" sits before a space, so removing it leaves "Weld &
  // grind" with its single spaces intact.
  EXPECT_TRUE(lines.contains(QStringLiteral("| High | Weld & grind | - |")));
  EXPECT_EQ(paragraphTexts(test::partData(report.parts, "word/header1.xml")),
            QStringList{QStringLiteral("Harbour Surveys & Co")});
  // Using value(0) gives an empty string for an empty list, so a footer without text fails the
  // comparison and does not index out of range.
  EXPECT_EQ(paragraphTexts(test::partData(report.parts, "word/footer1.xml")).value(0), QStringLiteral("Ocean Star"));
  test::expectOpensInWordProcessor(docx, QStringLiteral("hold condition template with control characters"));
}

}  // namespace
