// The Loading Plan and Stowage Plan packages as the template builder writes
// them, read back with libzip and pugixml: grids, rows, bold runs, section
// order, the diagram, the header, styles and page settings.

#include "modules/stowage/export/stow_template_builder.h"
#include "docx_checks.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <string>
#include <vector>

using namespace tw;

namespace {

// Encodes a single-colour picture as PNG in memory: the buffer writes straight into bytes, so no
// file is touched. The pixel size matters more than the colour, because the diagram's printed
// height follows from the ratio of width to height.
QByteArray pngOf(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Encoded once and then shared, which lets DiagramTest compare the embedded part byte for byte
// with what was handed in. The 2000 x 640 size fixes the ratio at 0.32; a change here changes the
// expected heights in DiagramTest's cases.
const QByteArray& diagram() {
  static const QByteArray bytes = pngOf(2000, 640, Qt::darkCyan);
  return bytes;
}

// The cells come in by value, so a caller can give the same list to several rows and keep its own;
// only this function's copy is moved into the result.
StowDocRow docRow(const QString& label, QStringList cells, const QString& total, const QString& capacity,
                  const QString& fill) {
  return StowDocRow{label, std::move(cells), total, capacity, fill};
}

// A plan with neither contract lines nor sweep rows; tests that need those sections set them
// afterwards. Every figure is ready-made text, so the row total "600" and the overall "1200" stay
// fixed for any number of grades. They add up only for three: 100 + 200 + 300 = 600 per hold.
StowDocData loadingPlan(int grades) {
  StowDocData d;
  d.kind = StowDocKind::loadingPlan;
  d.title = QStringLiteral("LOADING PLAN");
  d.vesselName = QStringLiteral("MV Ocean Star");
  d.diagramPng = diagram();
  d.refNo = QStringLiteral("LP-7");
  d.dateText = QStringLiteral("15/03/2026");
  d.loadPort = QStringLiteral("Rouen");
  QStringList headers;
  QStringList cells;
  QStringList totals;
  for (int g = 0; g < grades; ++g) {
    // arg replaces every %1 in the text, so the second grade becomes "Grade 2 (1.22)". The grid
    // test rebuilds the same heading from its own counter, and the two patterns must change
    // together.
    headers << QStringLiteral("Grade %1 (1.2%1)").arg(g + 1);
    cells << QStringLiteral("%1").arg(100 * (g + 1));
    totals << QStringLiteral("%1").arg(200 * (g + 1));
  }
  d.gradeHeaders = headers;
  // The dashes of NO.2 are part of the data here. The dashes the builder itself puts in for absent
  // texts are checked in a separate test.
  d.holdRows =
      std::vector<StowDocRow>{docRow("NO.1", cells, "600", "3000", "90.0%"), docRow("NO.2", cells, "600", "-", "-")};
  d.totalRow = docRow("TOTAL", totals, "1200", "-", "-");
  d.capacityHeader = QStringLiteral("CAPACITY (m3)");
  d.fillHeader = QStringLiteral("FILL % (SF m3/mt)");
  d.sfHeader = QStringLiteral("SF (m3/mt)");
  return d;
}

// Zero grades give an empty list, not an absent one, so the plan still prints its grade heading
// with nothing below it.
std::vector<StowTextPair> gradeTotalsOf(int grades) {
  std::vector<StowTextPair> out;
  for (int g = 0; g < grades; ++g) out.emplace_back(QStringLiteral("Grade %1").arg(g + 1), QStringLiteral("1000"));
  return out;
}

// Starts with every optional line and the signatures present, and tests take away what they don't
// want. The grand total is the fixed text "2000", which equals the sum of the grades only when
// there are two.
StowDocData stowagePlan(int grades) {
  StowDocData d;
  d.kind = StowDocKind::stowagePlan;
  d.title = QStringLiteral("STOWAGE PLAN");
  d.vesselName = QStringLiteral("MV Ocean Star");
  d.diagramPng = diagram();
  // These five pairs set the least number of rows in the head table. The first pair shares its row
  // with the grade heading, so a pair added or removed shifts every expected row in
  // StowagePlanHeadTest.
  d.particulars = std::vector<StowTextPair>{{"VESSEL", "MV Ocean Star"},
                                            {"DATE", "15/03/2026"},
                                            {"LOAD PORT", "Rouen"},
                                            {"DISCHARGE PORT", "Alexandria"},
                                            {"CARGO", "Wheat"}};
  d.gradeTotals = gradeTotalsOf(grades);
  d.grandTotal = QStringLiteral("2000");
  d.meanSfLine = QStringLiteral("MEAN STOWAGE FACTOR ACHIEVED: 1.25 m3/mt");
  d.transitDraftsLine = QStringLiteral("TRANSIT DRAFTS:  FWD = 9.50 m    AFT = -");
  d.withSignatures = true;
  return d;
}

// One package read back.
struct Package {
  // pugixml nodes are light handles into the document that the package owns. Nodes taken from
  // body() or bodyTables() are therefore valid only while the Package lives, which is why tests
  // keep it in a named variable.
  std::vector<test::PackagePart> parts;
  std::unique_ptr<pugi::xml_document> document;

  explicit Package(const QByteArray& bytes) : parts(test::readPackage(bytes)) {
    document = test::parseXml(test::partData(parts, "word/document.xml"));
  }
  pugi::xml_node body() const { return document->child("w:document").child("w:body"); }
  // Takes only direct children of the body, in document order, so a table's index is its place
  // among the sections. Leaving out an optional table moves the later ones down by one.
  std::vector<pugi::xml_node> bodyTables() const {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : body().children("w:tbl")) out.push_back(n);
    return out;
  }
  // Parses the part afresh and hands ownership to the caller. Keep the returned pointer for as
  // long as nodes from it are in use.
  std::unique_ptr<pugi::xml_document> part(const std::string& name) const {
    return test::parseXml(test::partData(parts, name));
  }
};

// The normal way for tests to get a package: each document built here is also checked for opening
// in a word processor, so even a test about one table covers the whole package. The vessel name
// from the data is passed a second time as the builder's separate argument.
QByteArray build(const StowDocData& data, const std::optional<CompanyBranding>& branding = std::nullopt,
                 const std::optional<QByteArray>& logo = std::nullopt) {
  const QByteArray bytes = StowTemplateBuilder().build(branding, data, data.vesselName, logo);
  test::expectOpensInWordProcessor(bytes, stowDocKindText(data.kind) + QStringLiteral(" ") + data.title);
  return bytes;
}

// Joins all text below the node with no separator between runs or paragraphs. A signature cell
// with a line above "Prepared by" therefore reads as one string, and expected values have to be
// written that way.
std::string textOf(pugi::xml_node node) {
  std::string out;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) out += t.node().text().get();
  return out;
}

// Reads the column widths in twips. pugixml returns a null node for a missing child and 0 for a
// missing number, so a table without a grid gives an empty list and a failed comparison, not a
// crash. Prefixes such as "w:" are matched as plain parts of the name.
std::vector<int> gridOf(pugi::xml_node table) {
  std::vector<int> out;
  for (pugi::xml_node col : table.child("w:tblGrid").children("w:gridCol"))
    out.push_back(col.attribute("w:w").as_int());
  return out;
}

int tableWidth(pugi::xml_node table) { return table.child("w:tblPr").child("w:tblW").attribute("w:w").as_int(); }

std::vector<pugi::xml_node> rowsOf(pugi::xml_node table) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node r : table.children("w:tr")) out.push_back(r);
  return out;
}

// Per cell: its text, "*" appended when its run is bold, "@width".
std::vector<std::string> cellsOf(pugi::xml_node row) {
  std::vector<std::string> out;
  for (pugi::xml_node c : row.children("w:tc")) {
    std::string s = textOf(c);
    // One bold run anywhere in the cell is enough for the star. An empty plain cell of width 4700
    // comes out as "@4700", while an empty cell with a bold run would give "*@4700", so the two
    // stay distinct.
    if (c.select_node(".//w:r/w:rPr/w:b")) s += "*";
    s += "@" + std::to_string(c.child("w:tcPr").child("w:tcW").attribute("w:w").as_int());
    out.push_back(s);
  }
  return out;
}

// A token per body element: "P:<text>", "DIAGRAM", "T:<first cell text>".
std::vector<std::string> outline(const Package& pkg) {
  std::vector<std::string> out;
  for (pugi::xml_node n : pkg.body().children()) {
    const std::string name = n.name();
    if (name == "w:p") {
      // The drawing is tested first because its paragraph has no text to report; without this it
      // would look the same as the empty closing paragraph, "P:".
      out.push_back(n.select_node(".//w:drawing") ? std::string("DIAGRAM") : "P:" + textOf(n));
    } else if (name == "w:tbl") {
      out.push_back("T:" + textOf(n.child("w:tr").child("w:tc")));
    } else {
      out.push_back(name);
    }
  }
  return out;
}

using StowBuilderTest = test::TidewickTest;

// -- Loading Plan holds table ----------------------------------------------

struct GridCase {
  const char* name;
  // The grid is written out in full for each case, while the cell widths in the test are worked
  // out from the number of grades, so the two check each other.
  int grades;
  std::vector<int> grid;
};

class LoadingPlanGridTest : public test::TidewickTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(LoadingPlanGridTest, GradeColumnsShareTheWidthAndTheTotalRowIsBoldButItsCapacity) {
  const GridCase& c = GetParam();
  const Package pkg(build(loadingPlan(c.grades)));
  const auto tables = pkg.bodyTables();
  ASSERT_EQ(tables.size(), 2u);  // head and holds: no contract, no sweep

  const pugi::xml_node head = tables[0];
  EXPECT_EQ(gridOf(head), (std::vector<int>{1500, 2350, 1500, 2350, 1500, 2350, 1500, 2348}));
  // 15398 twips is the page width of 16838 less two margins of 720. The last column is 2348 and
  // not 2350 so that the eight columns add up to exactly this.
  EXPECT_EQ(tableWidth(head), 15398);
  EXPECT_EQ(cellsOf(rowsOf(head).at(0)),
            (std::vector<std::string>{"REF NO*@1500", "LP-7@2350", "DATE*@1500", "15/03/2026@2350", "VESSEL*@1500",
                                      "MV Ocean Star@2350", "LOADPORT*@1500", "Rouen@2348"}));

  const pugi::xml_node holds = tables[1];
  EXPECT_EQ(gridOf(holds), c.grid);
  EXPECT_EQ(tableWidth(holds), 15398);
  const auto rows = rowsOf(holds);
  ASSERT_EQ(rows.size(), 4u);  // heading, two holds, TOTAL
  // The fixed columns take 1200 + 1700 + 2100 + 2400 = 7400 twips, which leaves 15398 - 7400 =
  // 7998 for the grades. Division drops the remainder: three grades get 2666 each, four get 1999
  // with 2 twips left over. The table width stays 15398 in either case. Without grades there is
  // nothing to share, and the test avoids dividing by zero.
  const int g = c.grades == 0 ? 0 : 7998 / c.grades;

  std::vector<std::string> heading{"HOLD*@1200"};
  std::vector<std::string> hold{"NO.1@1200"};
  std::vector<std::string> total{"TOTAL*@1200"};
  for (int i = 0; i < c.grades; ++i) {
    heading.push_back("Grade " + std::to_string(i + 1) + " (1.2" + std::to_string(i + 1) + ")*@" + std::to_string(g));
    hold.push_back(std::to_string(100 * (i + 1)) + "@" + std::to_string(g));
    total.push_back(std::to_string(200 * (i + 1)) + "*@" + std::to_string(g));
  }
  heading.insert(heading.end(), {"TOTAL (MT)*@1700", "CAPACITY (m3)*@2100", "FILL % (SF m3/mt)*@2400"});
  hold.insert(hold.end(), {"600@1700", "3000@2100", "90.0%@2400"});
  // In the TOTAL row the capacity is the one plain cell; the fill cell beside it is bold even when
  // it holds just a dash.
  total.insert(total.end(), {"1200*@1700", "-@2100", "-*@2400"});
  EXPECT_EQ(cellsOf(rows[0]), heading);
  EXPECT_EQ(cellsOf(rows[1]), hold);
  EXPECT_EQ(cellsOf(rows[3]), total);
}

INSTANTIATE_TEST_SUITE_P(Grades, LoadingPlanGridTest,
                         ::testing::Values(GridCase{"three", 3, {1200, 2666, 2666, 2666, 1700, 2100, 2400}},
                                           GridCase{"four", 4, {1200, 1999, 1999, 1999, 1999, 1700, 2100, 2400}},
                                           GridCase{"none", 0, {1200, 1700, 2100, 2400}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StowTemplateBuilder, LoadingPlanWithoutTotalRowIsAProgrammingError) {
  StowDocData d = loadingPlan(2);
  // The other fields stay filled, so the missing total row is the only possible reason for the
  // exception. Hold rows may be absent, as the next test shows, but a loading plan can't be built
  // without its total.
  d.totalRow.reset();
  EXPECT_THROW(StowTemplateBuilder().build(std::nullopt, d, d.vesselName, std::nullopt), std::logic_error);
}

TEST_F(StowBuilderTest, LoadingPlanAbsentTextsPrintDashesAndDefaultHeadings) {
  StowDocData d = loadingPlan(1);
  d.refNo.reset();
  d.dateText.reset();
  d.loadPort.reset();
  d.capacityHeader.reset();
  d.fillHeader.reset();
  d.sfHeader.reset();
  d.holdRows.reset();
  // Sweep rows are set so that the third table exists at all; its first heading then shows the
  // fallback "SF" for the absent text.
  d.sweepRows = std::vector<StowTextPair>{{"1.40", "5000"}};
  const Package pkg(build(d));
  const auto tables = pkg.bodyTables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(cellsOf(rowsOf(tables[0]).at(0)),
            (std::vector<std::string>{"REF NO*@1500", "-@2350", "DATE*@1500", "-@2350", "VESSEL*@1500",
                                      "MV Ocean Star@2350", "LOADPORT*@1500", "-@2348"}));
  const auto holdRows = rowsOf(tables[1]);
  ASSERT_EQ(holdRows.size(), 2u);  // heading and TOTAL
  // With one grade the columns are HOLD, the grade, TOTAL, capacity and fill, which puts capacity
  // at index 3 and fill at index 4.
  EXPECT_EQ(cellsOf(holdRows[0]).at(3), "CAPACITY*@2100");
  EXPECT_EQ(cellsOf(holdRows[0]).at(4), "FILL %*@2400");
  EXPECT_EQ(cellsOf(rowsOf(tables[2]).at(0)), (std::vector<std::string>{"SF*@3849", "MAX CARGO (MT)*@3850"}));
}

// -- Stowage Plan head -------------------------------------------------------

struct ParticularsCase {
  const char* name;
  int grades;
  bool grandTotal;
  std::vector<std::vector<std::string>> rows;
};

class StowagePlanHeadTest : public test::TidewickTest, public ::testing::WithParamInterface<ParticularsCase> {};

// The left side has five particulars; the right side has a heading, one row per grade and, if
// present, the total. The table is as long as the longer side: two grades give max(5, 1 + 2 + 1) =
// 5 rows, four give 6 and five give 7. With no grades and no total the right side is just its
// heading, so the particulars decide.
TEST_P(StowagePlanHeadTest, RowsFollowTheLongerSideWithEmptyPlainCellsPastTheEnd) {
  const ParticularsCase& c = GetParam();
  StowDocData d = stowagePlan(c.grades);
  if (!c.grandTotal) d.grandTotal.reset();
  const Package pkg(build(d));
  const pugi::xml_node table = pkg.bodyTables().at(0);
  EXPECT_EQ(gridOf(table), (std::vector<int>{2400, 5298, 4700, 3000}));
  EXPECT_EQ(tableWidth(table), 15398);
  std::vector<std::vector<std::string>> rows;
  for (pugi::xml_node r : rowsOf(table)) rows.push_back(cellsOf(r));
  EXPECT_EQ(rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Grades, StowagePlanHeadTest,
    ::testing::Values(ParticularsCase{"two_grades",
                                      2,
                                      true,
                                      {{"VESSEL*@2400", "MV Ocean Star@5298", "GRADE*@4700", "TOTAL (MT)*@3000"},
                                       {"DATE*@2400", "15/03/2026@5298", "Grade 1@4700", "1000@3000"},
                                       {"LOAD PORT*@2400", "Rouen@5298", "Grade 2@4700", "1000@3000"},
                                       {"DISCHARGE PORT*@2400", "Alexandria@5298", "TOTAL*@4700", "2000*@3000"},
                                       {"CARGO*@2400", "Wheat@5298", "@4700", "@3000"}}},
                      ParticularsCase{"four_grades",
                                      4,
                                      true,
                                      {{"VESSEL*@2400", "MV Ocean Star@5298", "GRADE*@4700", "TOTAL (MT)*@3000"},
                                       {"DATE*@2400", "15/03/2026@5298", "Grade 1@4700", "1000@3000"},
                                       {"LOAD PORT*@2400", "Rouen@5298", "Grade 2@4700", "1000@3000"},
                                       {"DISCHARGE PORT*@2400", "Alexandria@5298", "Grade 3@4700", "1000@3000"},
                                       {"CARGO*@2400", "Wheat@5298", "Grade 4@4700", "1000@3000"},
                                       {"@2400", "@5298", "TOTAL*@4700", "2000*@3000"}}},
                      ParticularsCase{"five_grades",
                                      5,
                                      true,
                                      {{"VESSEL*@2400", "MV Ocean Star@5298", "GRADE*@4700", "TOTAL (MT)*@3000"},
                                       {"DATE*@2400", "15/03/2026@5298", "Grade 1@4700", "1000@3000"},
                                       {"LOAD PORT*@2400", "Rouen@5298", "Grade 2@4700", "1000@3000"},
                                       {"DISCHARGE PORT*@2400", "Alexandria@5298", "Grade 3@4700", "1000@3000"},
                                       {"CARGO*@2400", "Wheat@5298", "Grade 4@4700", "1000@3000"},
                                       {"@2400", "@5298", "Grade 5@4700", "1000@3000"},
                                       {"@2400", "@5298", "TOTAL*@4700", "2000*@3000"}}},
                      ParticularsCase{"no_grand_total",
                                      0,
                                      false,
                                      {{"VESSEL*@2400", "MV Ocean Star@5298", "GRADE*@4700", "TOTAL (MT)*@3000"},
                                       {"DATE*@2400", "15/03/2026@5298", "@4700", "@3000"},
                                       {"LOAD PORT*@2400", "Rouen@5298", "@4700", "@3000"},
                                       {"DISCHARGE PORT*@2400", "Alexandria@5298", "@4700", "@3000"},
                                       {"CARGO*@2400", "Wheat@5298", "@4700", "@3000"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// -- Section order -----------------------------------------------------------

struct OrderCase {
  const char* name;
  StowDocData data;
  std::vector<std::string> outline;
};

// Works on its own copy and returns it, so a changed plan can be written as a single expression
// inside a list of test cases.
StowDocData with(StowDocData d, const std::function<void(StowDocData&)>& change) {
  change(d);
  return d;
}

// Both rows stand for the same volume: 1.40 x 5000 = 7000, and 1.45 x 4827.586 is 7000 after
// rounding.
const std::vector<StowTextPair> kSweep{{"1.40", "5000"}, {"1.45", "4827.586"}};
// The figures agree with each other and with the plan's total of 1200: that is 200 above the 1000
// contracted and beyond the upper limit of 1100. The builder gets finished sentences, one
// paragraph for each.
const QStringList kContract{"Planned cargo: 1200 mt", "Contract quantity: 1000 mt (band 900 - 1100 mt)",
                            "Delta: +200 mt - OUTSIDE contract band"};

// GoogleTest finds this function through the type's namespace and uses it when it prints a
// parameter. Otherwise it would fall back to dumping the bytes of the whole struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// A plan that ends with a table ends with the paragraph that closes the
// document ("P:" with no text), which takes no room.
class SectionOrderTest : public test::TidewickTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SectionOrderTest, SectionsFollowInOrderAndOptionalOnesDropOut) {
  const Package pkg(build(GetParam().data));
  EXPECT_EQ(outline(pkg), GetParam().outline);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SectionOrderTest,
    ::testing::Values(
        OrderCase{"loading_plan_full",
                  with(loadingPlan(2),
                       [](StowDocData& d) {
                         d.contractLines = kContract;
                         d.sweepRows = kSweep;
                       }),
                  {"P:LOADING PLAN", "T:REF NO", "DIAGRAM", "T:HOLD", "P:CONTRACT CHECK", "P:Planned cargo: 1200 mt",
                   "P:Contract quantity: 1000 mt (band 900 - 1100 mt)", "P:Delta: +200 mt - OUTSIDE contract band",
                   "P:STOWAGE FACTOR SWEEP", "T:SF (m3/mt)", "P:", "w:sectPr"}},
        OrderCase{
            "loading_plan_bare", loadingPlan(2), {"P:LOADING PLAN", "T:REF NO", "DIAGRAM", "T:HOLD", "P:", "w:sectPr"}},
        OrderCase{"loading_plan_empty_contract_empty_sweep",
                  with(loadingPlan(2),
                       [](StowDocData& d) {
                         // Empty lists behave differently in the two sections. An empty contract
                         // list drops the section together with its heading, while an empty sweep
                         // keeps both its heading and its table; only an absent sweep removes
                         // them, as in the bare case.
                         d.contractLines = QStringList();
                         d.sweepRows = std::vector<StowTextPair>();
                       }),
                  {"P:LOADING PLAN", "T:REF NO", "DIAGRAM", "T:HOLD", "P:STOWAGE FACTOR SWEEP", "T:SF (m3/mt)",
                   "P:", "w:sectPr"}},
        OrderCase{
            "stowage_plan_full",
            stowagePlan(2),
            {"P:STOWAGE PLAN", "T:VESSEL", "P:MEAN STOWAGE FACTOR ACHIEVED: 1.25 m3/mt", "DIAGRAM",
             "P:TRANSIT DRAFTS:  FWD = 9.50 m    AFT = -", "T:_________________________Prepared by", "P:", "w:sectPr"}},
        OrderCase{
            "stowage_plan_bare",
            with(stowagePlan(2),
                 [](StowDocData& d) {
                   d.meanSfLine.reset();
                   d.transitDraftsLine.reset();
                 }),
            {"P:STOWAGE PLAN", "T:VESSEL", "DIAGRAM", "T:_________________________Prepared by", "P:", "w:sectPr"}},
        OrderCase{"stowage_plan_without_signatures",
                  with(stowagePlan(2), [](StowDocData& d) { d.withSignatures = false; }),
                  {"P:STOWAGE PLAN", "T:VESSEL", "P:MEAN STOWAGE FACTOR ACHIEVED: 1.25 m3/mt", "DIAGRAM",
                   "P:TRANSIT DRAFTS:  FWD = 9.50 m    AFT = -", "w:sectPr"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StowBuilderTest, EmptySweepKeepsItsHeadingRowAndSignaturesCarryTheVessel) {
  const Package lp(build(with(loadingPlan(1), [](StowDocData& d) { d.sweepRows = std::vector<StowTextPair>(); })));
  // Index 2 because the head and holds tables come first. The sweep takes half the text width,
  // 15398 / 2 = 7699, and the odd twip goes to its second column.
  const pugi::xml_node sweep = lp.bodyTables().at(2);
  EXPECT_EQ(gridOf(sweep), (std::vector<int>{3849, 3850}));
  EXPECT_EQ(tableWidth(sweep), 7699);
  ASSERT_EQ(rowsOf(sweep).size(), 1u);
  EXPECT_EQ(cellsOf(rowsOf(sweep)[0]), (std::vector<std::string>{"SF (m3/mt)*@3849", "MAX CARGO (MT)*@3850"}));

  const Package sp(build(stowagePlan(1)));
  const pugi::xml_node signatures = sp.bodyTables().at(1);
  EXPECT_EQ(gridOf(signatures), (std::vector<int>{7699, 7699}));
  EXPECT_EQ(tableWidth(signatures), 15398);
  // The vector from rowsOf is gone after this statement, but the range stays usable because its
  // nodes point into the document that sp owns.
  const auto cells = rowsOf(signatures).at(0).children("w:tc");
  std::vector<std::vector<std::string>> paragraphs;
  for (pugi::xml_node c : cells) {
    std::vector<std::string> ps;
    // Each paragraph is read on its own here, since cellsOf would run the line, the role and the
    // vessel into one string. The marks are added in a fixed order, "*" for bold and then "^" with
    // the space before, and the expected strings depend on that order.
    for (pugi::xml_node p : c.children("w:p")) {
      std::string s = textOf(p);
      if (p.select_node("w:r/w:rPr/w:b")) s += "*";
      // Spacing is optional inside the paragraph properties, so just the signature lines get a "^"
      // mark. Their 600 twips are 30 points of room above the line for signing.
      if (auto spacing = p.child("w:pPr").child("w:spacing"))
        s += "^" + std::string(spacing.attribute("w:before").value());
      ps.push_back(s);
    }
    paragraphs.push_back(ps);
  }
  const std::string line(25, '_');
  EXPECT_EQ(paragraphs, (std::vector<std::vector<std::string>>{{line + "^600", "Prepared by*"},
                                                               {line + "^600", "Ch. Officer*", "MV Ocean Star"}}));
}

// -- Paragraph writer -----------------------------------------------------------

TEST(StowTemplateBuilder, ParagraphPropertiesAreAlwaysThereInTheirOrder) {
  const QString r = QStringLiteral("<w:r/>");
  EXPECT_EQ(StowTemplateBuilder::_p(r), QStringLiteral("<w:p><w:pPr></w:pPr><w:r/></w:p>"));
  EXPECT_EQ(StowTemplateBuilder::_p(r, QStringLiteral("center")),
            QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r/></w:p>"));
  EXPECT_EQ(StowTemplateBuilder::_p(r, QStringLiteral("center"), 120, 60),
            QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"120\" w:after=\"60\" w:line=\"240\" "
                           "w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr><w:r/></w:p>"));
  EXPECT_EQ(StowTemplateBuilder::_p(r, {}, 0, 5),
            QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"5\" w:line=\"240\" "
                           "w:lineRule=\"auto\"/></w:pPr><w:r/></w:p>"));
}

TEST_F(StowBuilderTest, EveryParagraphOfTheBodyHasItsPropertiesFirst) {
  for (const StowDocData& d : {with(loadingPlan(3),
                                    [](StowDocData& x) {
                                      x.contractLines = kContract;
                                      x.sweepRows = kSweep;
                                    }),
                               stowagePlan(3)}) {
    const Package pkg(build(d));
    int paragraphs = 0;
    // The search goes through all levels, so paragraphs inside table cells are covered along with
    // those directly in the body.
    for (const pugi::xpath_node& p : pkg.body().select_nodes(".//w:p")) {
      ++paragraphs;
      EXPECT_STREQ(p.node().first_child().name(), "w:pPr") << textOf(p.node());
    }
    // Guards against an empty search result, with which the loop above would pass without checking
    // anything.
    EXPECT_GT(paragraphs, 10);

    const pugi::xml_node title = pkg.body().first_child();
    EXPECT_EQ(textOf(title), d.title.toStdString());
    EXPECT_STREQ(title.child("w:pPr").child("w:spacing").attribute("w:before").value(), "120");
    EXPECT_STREQ(title.child("w:pPr").child("w:spacing").attribute("w:after").value(), "120");
    EXPECT_STREQ(title.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    EXPECT_TRUE(title.select_node("w:r/w:rPr/w:b"));
    // Font sizes are in half-points, so 28 is a 14 point title; the spacing of 120 twips above and
    // below it is 6 points.
    EXPECT_STREQ(title.select_node("w:r/w:rPr/w:sz").node().attribute("w:val").value(), "28");
  }
}

// No row of the plans' tables (the head, the holds, the sweep, the grade
// totals, the signatures) splits across a page.
// Both plans are on A4 (landscape) and nothing after their last rows can
// take a page alone.
TEST_F(StowBuilderTest, NothingAfterTheLastRowsTakesAPageAlone) {
  for (const StowDocData& d :
       {loadingPlan(2), with(loadingPlan(2), [](StowDocData& x) { x.withSignatures = false; }), stowagePlan(2),
        with(stowagePlan(2), [](StowDocData& x) { x.withSignatures = false; })}) {
    // Two plans of each kind share a title, so the suffix tells which one failed.
    SCOPED_TRACE(d.title.toStdString() + (d.withSignatures ? " with signatures" : ""));
    const Package pkg(build(d));
    // Compared with an empty list, not just tested for emptiness, so that a failure prints the
    // faults found.
    EXPECT_EQ(test::documentEndFaults(pkg.parts), QStringList());
  }
}

TEST_F(StowBuilderTest, EveryTableRowStaysWholeOnItsPage) {
  for (const StowDocData& d : {with(loadingPlan(3),
                                    [](StowDocData& x) {
                                      x.contractLines = kContract;
                                      x.sweepRows = kSweep;
                                    }),
                               stowagePlan(3)}) {
    SCOPED_TRACE(d.title.toStdString());
    const Package pkg(build(d));
    const auto rows = pkg.body().select_nodes(".//w:tbl/w:tr");
    // Makes sure the loop has rows to look at. The stowage plan has the fewest, with five head
    // rows for three grades and one row of signatures.
    EXPECT_GT(rows.size(), 4u);
    for (const pugi::xpath_node& tr : rows) {
      EXPECT_TRUE(tr.node().child("w:trPr").child("w:cantSplit")) << textOf(tr.node());
    }
  }
}

// -- Diagram, package parts, styles and page ------------------------------------

struct DiagramCase {
  const char* name;
  StowDocKind kind;
  // The expected size in EMU, 914400 to the inch, kept as text because XML attributes are compared
  // as strings.
  const char* cx;
  const char* cy;
};

class DiagramTest : public test::TidewickTest, public ::testing::WithParamInterface<DiagramCase> {};

TEST_P(DiagramTest, DiagramIsEmbeddedAtItsSizeWithStylesAndLandscapePage) {
  const DiagramCase& c = GetParam();
  const StowDocData d = c.kind == StowDocKind::loadingPlan ? loadingPlan(2) : stowagePlan(2);
  const Package pkg(build(d));

  // The picture must arrive unchanged, without being encoded again or scaled; its printed size is
  // set solely in the drawing markup.
  EXPECT_EQ(test::partData(pkg.parts, "word/media/stowDiagram.png"), diagram());

  const auto rels = pkg.part("word/_rels/document.xml.rels");
  // The drawing names its picture through this id, the relationship maps the id to a file, and the
  // content types declare what a png is. All three have to agree for the picture to show, so the
  // test follows the whole chain.
  const pugi::xml_node rel = rels->select_node("//Relationship[@Id='rIdStowDiagram1']").node();
  ASSERT_TRUE(rel);
  EXPECT_STREQ(rel.attribute("Target").value(), "media/stowDiagram.png");
  EXPECT_STREQ(rel.attribute("Type").value(),
               "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
  const auto types = pkg.part("[Content_Types].xml");
  EXPECT_TRUE(types->select_node("//Default[@Extension='png'][@ContentType='image/png']"));

  const auto drawings = pkg.body().select_nodes(".//w:drawing");
  ASSERT_EQ(drawings.size(), 1u);
  // A drawing sits in a run and the run in a paragraph, so two steps up lead to the paragraph that
  // carries the spacing and the centring.
  const pugi::xml_node para = drawings.first().node().parent().parent();
  EXPECT_STREQ(para.name(), "w:p");
  EXPECT_STREQ(para.child("w:pPr").child("w:spacing").attribute("w:before").value(), "120");
  EXPECT_STREQ(para.child("w:pPr").child("w:spacing").attribute("w:after").value(), "60");
  EXPECT_STREQ(para.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");

  const pugi::xml_node inl = drawings.first().node().child("wp:inline");
  for (const char* side : {"distT", "distB", "distL", "distR"}) EXPECT_STREQ(inl.attribute(side).value(), "0");
  // The size is written twice, here for the room kept in the text and again in the picture's own
  // transform. Both are checked against the same values, so a change to one alone is caught.
  EXPECT_STREQ(inl.child("wp:extent").attribute("cx").value(), c.cx);
  EXPECT_STREQ(inl.child("wp:extent").attribute("cy").value(), c.cy);
  for (const char* side : {"l", "t", "r", "b"}) EXPECT_STREQ(inl.child("wp:effectExtent").attribute(side).value(), "0");
  EXPECT_STREQ(inl.child("wp:docPr").attribute("id").value(), "9998");
  EXPECT_STREQ(inl.child("wp:docPr").attribute("name").value(), "Stowage Diagram");
  EXPECT_TRUE(inl.child("wp:cNvGraphicFramePr"));
  const pugi::xml_node gd = inl.child("a:graphic").child("a:graphicData");
  EXPECT_STREQ(gd.attribute("uri").value(), "http://schemas.openxmlformats.org/drawingml/2006/picture");
  const pugi::xml_node pic = gd.child("pic:pic");
  EXPECT_STREQ(pic.child("pic:nvPicPr").child("pic:cNvPr").attribute("id").value(), "9998");
  EXPECT_STREQ(pic.child("pic:nvPicPr").child("pic:cNvPr").attribute("name").value(), "Stowage Diagram");
  EXPECT_STREQ(pic.child("pic:blipFill").child("a:blip").attribute("r:embed").value(), "rIdStowDiagram1");
  EXPECT_TRUE(pic.child("pic:blipFill").child("a:stretch").child("a:fillRect"));
  const pugi::xml_node xfrm = pic.child("pic:spPr").child("a:xfrm");
  EXPECT_STREQ(xfrm.child("a:off").attribute("x").value(), "0");
  EXPECT_STREQ(xfrm.child("a:off").attribute("y").value(), "0");
  EXPECT_STREQ(xfrm.child("a:ext").attribute("cx").value(), c.cx);
  EXPECT_STREQ(xfrm.child("a:ext").attribute("cy").value(), c.cy);
  EXPECT_STREQ(pic.child("pic:spPr").child("a:prstGeom").attribute("prst").value(), "rect");

  const auto styles = pkg.part("word/styles.xml");
  const pugi::xml_node rPr = styles->select_node("//w:docDefaults/w:rPrDefault/w:rPr").node();
  for (const char* slot : {"w:ascii", "w:hAnsi", "w:cs"}) {
    EXPECT_STREQ(rPr.child("w:rFonts").attribute(slot).value(), "Calibri");
  }
  // In half-points, so the default text is 9 point. The second value sets the same size for
  // complex scripts.
  EXPECT_STREQ(rPr.child("w:sz").attribute("w:val").value(), "18");
  EXPECT_STREQ(rPr.child("w:szCs").attribute("w:val").value(), "18");
  const pugi::xml_node spacing = styles->select_node("//w:docDefaults/w:pPrDefault/w:pPr/w:spacing").node();
  EXPECT_STREQ(spacing.attribute("w:after").value(), "0");
  EXPECT_STREQ(spacing.attribute("w:line").value(), "240");
  EXPECT_STREQ(spacing.attribute("w:lineRule").value(), "auto");
  // The package defines no named styles: whatever differs from the defaults is written directly on
  // paragraphs and runs.
  EXPECT_FALSE(styles->select_node("//w:style"));

  // The section settings have to be the last element of the body, so anything appended after them
  // breaks the document.
  const pugi::xml_node sectPr = pkg.body().last_child();
  ASSERT_STREQ(sectPr.name(), "w:sectPr");
  EXPECT_TRUE(sectPr.child("w:footerReference"));
  const pugi::xml_node size = sectPr.child("w:pgSz");
  // A4 turned on its side, in twips: the longer edge is the width, and the orientation attribute
  // has to say the same. The full-width tables rely on these numbers, since 16838 - 2 x 720 =
  // 15398; new margins would mean new column widths.
  EXPECT_STREQ(size.attribute("w:w").value(), "16838");
  EXPECT_STREQ(size.attribute("w:h").value(), "11906");
  EXPECT_STREQ(size.attribute("w:orient").value(), "landscape");
  const pugi::xml_node margins = sectPr.child("w:pgMar");
  for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"}) {
    EXPECT_STREQ(margins.attribute(side).value(), "720");
  }
  EXPECT_STREQ(margins.attribute("w:header").value(), "432");
  EXPECT_STREQ(margins.attribute("w:footer").value(), "432");
  EXPECT_STREQ(margins.attribute("w:gutter").value(), "0");

  // The footer carries the vessel name.
  EXPECT_NE(textOf(pkg.part("word/footer1.xml")->document_element()).find("MV Ocean Star"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiagramTest,
                         ::testing::Values(DiagramCase{"loading_plan", StowDocKind::loadingPlan, "8001000", "2560320"},
                                           DiagramCase{"stowage_plan", StowDocKind::stowagePlan, "8572500", "2743200"}),
                         [](const auto& info) { return std::string(info.param.name); });

// -- Branding in the page header ----------------------------------------------

struct BrandingCase {
  const char* name;
  std::optional<CompanyBranding> branding;
  // Says both whether a logo is passed in and whether one is expected in the package. The header
  // flag is separate because branding text or a logo is enough for a header, while empty branding
  // without a logo leaves it out.
  bool logo;
  bool header;
  std::vector<std::string> lines;
};

class BrandingTest : public test::TidewickTest, public ::testing::WithParamInterface<BrandingCase> {};

TEST_P(BrandingTest, HeaderHoldsTheBrandingLinesAndTheLogo) {
  const BrandingCase& c = GetParam();
  const QByteArray logo = pngOf(300, 100, Qt::red);
  const Package pkg(build(stowagePlan(1), c.branding, c.logo ? std::optional<QByteArray>(logo) : std::nullopt));
  // Stops the test on a mismatch, because the code below parses the header part and needs it to be
  // there.
  ASSERT_EQ(test::hasPart(pkg.parts, "word/header1.xml"), c.header);
  EXPECT_EQ(test::hasPart(pkg.parts, "word/media/pageLogo.png"), c.logo);
  if (!c.header) return;
  const auto header = pkg.part("word/header1.xml");
  std::vector<std::string> lines;
  // Takes only paragraphs that have a text run, so one that holds just the logo doesn't add an
  // empty line. That is why the case with empty branding and a logo expects a header but no lines.
  for (const pugi::xpath_node& p : header->select_nodes("//w:p[w:r/w:t]")) lines.push_back(textOf(p.node()));
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(static_cast<bool>(header->select_node("//w:drawing")), c.logo);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, BrandingTest,
    ::testing::Values(BrandingCase{"none", std::nullopt, false, false, {}},
                      BrandingCase{"empty", CompanyBranding{}, false, false, {}},
                      BrandingCase{"empty_with_logo", CompanyBranding{}, true, true, {}},
                      BrandingCase{"full",
                                   CompanyBranding{"Harbour Survey & Co", " 1 Quay Road \n\n  Rouen ", "+33 1", "",
                                                   "survey.example"},
                                   true,
                                   true,
                                   {"Harbour Survey & Co", "1 Quay Road", "Rouen", "+33 1 | survey.example"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StowBuilderTest, UserTextIsEscapedAndForbiddenCharactersDropped) {
  StowDocData d = stowagePlan(1);
  // XML 1.0 doesn't allow U+0001 even as an escape, so it has to be removed, whereas < & and
  // quotes only need escaping. The particulars keep their own fixed vessel text, so this name
  // reaches the body through the signatures.
  d.vesselName = QStringLiteral("MV <A&B> \"Star\"") + QChar(0x0001);
  (*d.gradeTotals)[0].first = QStringLiteral("Wheat & 'Barley'") + QChar(0xFFFE);
  const Package pkg(build(d));
  // The parser has already turned escapes back into characters, so the search uses the text as the
  // user typed it. Text escaped twice would not be found.
  const std::string text = textOf(pkg.body());
  EXPECT_NE(text.find("MV <A&B> \"Star\""), std::string::npos);
  EXPECT_NE(text.find("Wheat & 'Barley'"), std::string::npos);
  EXPECT_EQ(text.find('\x01'), std::string::npos);
}

}  // namespace
