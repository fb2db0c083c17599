// The stowage marks at their exact limits: totals and fills that are exact in
// the decimals the surveyor typed, though not in binary, and one unit of the
// last printed decimal either side. The engine, the grid, the planner and the
// Loading Plan read back from its DOCX must all say the same.

#include "core/company/company_config_service.h"
#include "docx_checks.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/export/stow_plan_assembly.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/screens/stow_grid_controller.h"
#include "modules/stowage/screens/stow_grid_screen.h"
#include "modules/stowage/screens/stow_planner_controller.h"
#include "modules/stowage/screens/stow_planner_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "screen_shots.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// One planned parcel: hold and grade by their position, and its tonnage.
struct LimitParcel {
  // Zero-based positions in the job's capacities and factors lists. They are turned into database
  // ids when the job is stored, so a position past the end of its list would read out of bounds.
  std::size_t hold;
  std::size_t grade;
  // Written as the decimal a user would type. Most such values have no exact binary form, and
  // these tests depend on that small error.
  double tonnageMt;
};

// A job's holds (capacities as typed in the job's unit), grades (assumed
// factors as typed) and PLAN parcels, in the order they sum.
struct LimitJob {
  // Decides how both the capacities and the factors are read: cubic metres and cubic metres per
  // tonne, or cubic feet and cubic feet per tonne.
  StowUnitSystem unit = StowUnitSystem::m3;
  // Its length is also the number of holds in the job. An empty element still makes a hold, but
  // one whose capacity is not set.
  std::vector<std::optional<double>> capacities;
  std::vector<double> factors;
  // The order matters because adding doubles in another order can round differently, and a case
  // may then no longer land a hair off its limit.
  std::vector<LimitParcel> parcels;
  std::optional<double> contractMt;
  // With a contract and no tolerance the band shrinks to the contract figure itself: 10000 mt
  // gives 10000 - 10000.
  std::optional<double> tolerancePct;
};

// A document may split one visible text over several runs, so the pieces are joined before
// anything is compared. The leading dot in the query keeps the search inside the given node
// instead of the whole document.
std::string limitTextOf(pugi::xml_node node) {
  std::string out;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) out += t.node().text().get();
  return out;
}

// The Loading Plan as read back: the fill column of its hold rows and its
// contract lines.
struct LimitPlanPrint {
  // Holds one entry per hold in the order of the table's rows, so the first entry belongs to the
  // first hold.
  std::vector<std::string> fills;
  std::vector<std::string> contractLines;

  // Reads the finished document the way a reader would meet it, so the tests compare what was
  // really written and not the values handed to the export.
  explicit LimitPlanPrint(const QByteArray& docx) {
    const auto parts = readPackage(docx);
    const auto doc = parseXml(partData(parts, "word/document.xml"));
    const pugi::xml_node body = doc->child("w:document").child("w:body");
    const auto tables = body.select_nodes("w:tbl");
    // The head table, then the holds table: its heading row, the hold rows and TOTAL.
    const auto rows = tables[1].node().select_nodes("w:tr");
    // Skips the heading row and the TOTAL row. Three holds make five rows, and the loop visits 1
    // to 3. Writing i + 1 < size instead of i < size - 1 avoids an unsigned wrap-around when the
    // table has no rows.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
      const auto cells = rows[i].node().select_nodes("w:tc");
      // The fill is taken from the last cell, so a new column added after it would break this
      // reading.
      fills.push_back(limitTextOf(cells[cells.size() - 1].node()));
    }
    // Collects the paragraphs between the two headings, leaving out the headings themselves. If
    // the sweep heading is absent, everything to the end of the body is collected.
    bool inContract = false;
    // Looks at direct children of the body only, so paragraphs inside table cells are not mistaken
    // for contract lines.
    for (pugi::xml_node p : body.children("w:p")) {
      const std::string text = limitTextOf(p);
      if (text == "CONTRACT CHECK") {
        inContract = true;
      } else if (text == "STOWAGE FACTOR SWEEP") {
        inContract = false;
      } else if (inContract) {
        contractLines.push_back(text);
      }
    }
  }
};

// Stores one job and then reads it through four separate paths: the engine, the grid, the planner
// and the Loading Plan. Each starts from the database, so the values have been through storage and
// unit conversion before they are judged.
class StowLimitsTest : public StowScreenTest {
 protected:
  // Stores the job as the setup and grid screens would: cubic feet divided
  // into cubic metres, tonnages as typed.
  long long makeJob(const LimitJob& plan) {
    StowNewJob input;
    input.name = QStringLiteral("Limits");
    input.vessel = QStringLiteral("MV Exact");
    input.date = QDate(2026, 3, 15);
    // The holds come into being with the job and are read back just below, so they line up with
    // the capacities by position.
    input.holdCount = static_cast<int>(plan.capacities.size());
    input.unitSystem = plan.unit;
    const long long jobId = StowJobRepository(*app, identity).createJob(input).id;
    const bool cuft = plan.unit == StowUnitSystem::cuft;
    StowHoldRepository holdRepo(*app);
    const std::vector<StowHold> holds = holdRepo.holdsForJob(jobId);
    for (std::size_t i = 0; i < holds.size(); ++i) {
      const auto& typed = plan.capacities[i];
      // Cubic feet are stored as cubic metres, so a round figure such as 105944 becomes an inexact
      // quotient. A hold without a typed capacity is left as it was created.
      if (typed) holdRepo.updateHold(holds[i].id, cuft ? *typed / kCubicFeetPerCubicMetre : *typed);
    }
    std::vector<long long> grades;
    for (std::size_t i = 0; i < plan.factors.size(); ++i) {
      // The factor has to be converted along with the capacity. In cubic feet both carry a
      // rounding error of their own, and the fill computed from them must still count as exactly
      // 100 %.
      const double sf = cuft ? sfCuftToM3(plan.factors[i]) : plan.factors[i];
      grades.push_back(StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("Grade %1").arg(i + 1), 0xFF1565C0,
                                                             sf, static_cast<int>(i)));
    }
    StowEntryRepository entries(*app);
    for (const LimitParcel& p : plan.parcels)
      entries.upsertCell(jobId, holds[p.hold].id, grades[p.grade], StowDataset::plan, 0, p.tonnageMt);
    // A missing contract or tolerance is written as an explicit null rather than left out of the
    // row, so the stored job says the same as the test case.
    StowJobDataRepository(*app).updateFields(
        jobId,
        DbRow(
            {{QStringLiteral("contract_qty_mt"), plan.contractMt ? DbValue(*plan.contractMt) : DbValue(DbNull{})},
             {QStringLiteral("tolerance_pct"), plan.tolerancePct ? DbValue(*plan.tolerancePct) : DbValue(DbNull{})}}));
    return jobId;
  }

  // The dataset is switched explicitly after loading, so the totals and fills are those of the
  // plan whichever dataset the grid opens with.
  std::unique_ptr<StowGridController> planGrid(long long jobId) {
    auto grid = std::make_unique<StowGridController>(*app, *crashLogger);
    // The job id is wrapped as a qlonglong, the type in which the job card's tiles pass it on.
    EXPECT_TRUE(grid->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
    awaitTask(grid->load());
    awaitTask(grid->switchDataset(StowDataset::plan));
    return grid;
  }
  std::unique_ptr<StowPlannerController> planner(long long jobId) {
    auto planner = std::make_unique<StowPlannerController>(*app, *crashLogger);
    EXPECT_TRUE(planner->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
    awaitTask(planner->load(true));
    return planner;
  }
  // Builds the document in memory and parses the bytes straight away; no file is written. The job
  // must exist, because the lookup result is dereferenced without a check. The call waits for the
  // build to finish, so the local job outlives its use.
  LimitPlanPrint loadingPlan(long long jobId) {
    const StowJob job = *StowJobRepository(*app, identity).jobById(jobId);
    const ReportRequest request = awaitTask(buildLoadingPlanRequest(job, false, {}, {app.get(), &company}));
    return LimitPlanPrint(request.templateBytes);
  }
  // The engine's inputs as the screens and the assembly build them.
  std::vector<StowCellInput> cells(long long jobId) {
    // Reads the parcels back from the database instead of reusing the test's list, so the engine
    // adds up the stored tonnages in the order the repository returns them.
    std::vector<StowCellInput> out;
    for (const StowEntry& e : StowEntryRepository(*app).entriesForJob(jobId, StowDataset::plan))
      out.push_back({e.holdId, e.gradeId, e.tonnageMt});
    return out;
  }

  // A fixture member because the build request takes its address, so it has to live at least as
  // long as the build.
  CompanyConfigService company;
};

// -- Contract band --------------------------------------------------------------

struct BandCase {
  const char* name;
  LimitJob job;
  // The expected verdict, stated apart from the printed figures so that the two cannot stand in
  // for each other.
  bool within;
  const char* planned;  // the planned total as printed
  // Worked through for the lower edge: 10 % of 16118.8 is 1611.88, so the band runs from 14506.92
  // to 17730.68. The parcels 10720.8 and 3786.12 add up to 14506.92, which is just inside; with
  // 3786.119 the total is 14506.919 and outside.
  const char* band;     // "(band ... - ...)" as the planner prints it
  // Planned minus contract, with its sign always printed: 14506.92 - 16118.8 gives -1611.88 mt,
  // and an exact match gives +0 mt, not -0 or a tiny binary remainder.
  const char* delta;    // "+0 mt", "-0.001 mt"
};

// Lets gtest name the case in its messages instead of dumping the bytes of the struct. It is found
// through the argument's namespace, so it has to stay in the same one as the type.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// The shared fixture already derives from a gtest test class, so the parameter is added through
// the interface class. Deriving from TestWithParam as well would bring in the test base twice.
class StowBandLimitTest : public StowLimitsTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(StowBandLimitTest, EngineGridPlannerAndLoadingPlanAgree) {
  const BandCase& c = GetParam();
  const long long jobId = makeJob(c.job);
  const QString planned = QString::fromLatin1(c.planned);
  const QString delta = QString::fromLatin1(c.delta);
  const QString word = c.within ? QStringLiteral("WITHIN") : QStringLiteral("OUTSIDE");

  // Adds the stored parcels as doubles. For the exact case 3939.7 + 4785.9 + 1274.4 is 10000 in
  // decimals, yet the sum may miss it slightly, and the check on the next line has to treat it as
  // a match.
  const double total = StowageEngine::grandTotalMt(cells(jobId));
  const auto check = StowageEngine::contractCheck(c.job.contractMt, c.job.tolerancePct, total);
  // Must be an ASSERT, since the result is optional and is dereferenced next.
  ASSERT_TRUE(check);
  EXPECT_EQ(check->within, c.within);

  // The total has to print as the decimal sum, for example 9566.595, without trailing digits from
  // the binary addition.
  EXPECT_EQ(planGrid(jobId)->totalText(), planned + QStringLiteral(" mt"));

  const auto contract = planner(jobId)->contract();
  EXPECT_EQ(contract.planned, QStringLiteral("Planned cargo: ") + planned + QStringLiteral(" mt"));
  // Compares only the end of the line, where the band stands, so the wording before it is left
  // open here.
  EXPECT_TRUE(contract.contract.endsWith(QString::fromLatin1(c.band))) << contract.contract.toStdString();
  EXPECT_EQ(contract.delta, QStringLiteral("Delta: ") + delta);
  EXPECT_EQ(contract.within, c.within);
  // The word is derived from the expected verdict, so text and flag are both tied to the same case
  // and cannot disagree unnoticed.
  EXPECT_EQ(contract.chip, word + QStringLiteral(" CONTRACT BAND"));

  const LimitPlanPrint plan = loadingPlan(jobId);
  // The count must be checked before the lines are read by index, and it also catches an extra
  // paragraph in that section. The middle line is not compared here.
  ASSERT_EQ(plan.contractLines.size(), 3u);
  EXPECT_EQ(plan.contractLines[0], "Planned cargo: " + std::string(c.planned) + " mt");
  EXPECT_EQ(plan.contractLines[2], "Delta: " + delta.toStdString() + " - " + word.toStdString() + " contract band");
}

// Three grades over three holds against 10000 mt; the band edges of 16118.8 mt
// at 10 % and 9519 mt at 0.5 %, reached by sums that fall a hair outside them
// in binary.
INSTANTIATE_TEST_SUITE_P(Edges, StowBandLimitTest,
                         ::testing::Values(BandCase{"exact_total",
                                                    {StowUnitSystem::m3,
                                                     {std::nullopt, std::nullopt, std::nullopt},
                                                     {1.3, 1.2, 1.1},
                                                     {{0, 0, 3939.7}, {1, 1, 4785.9}, {2, 2, 1274.4}},
                                                     10000.0,
                                                     std::nullopt},
                                                    true,
                                                    "10000",
                                                    "(band 10000 - 10000)",
                                                    "+0 mt"},
                                           BandCase{"one_unit_over",
                                                    {StowUnitSystem::m3,
                                                     {std::nullopt, std::nullopt, std::nullopt},
                                                     {1.3, 1.2, 1.1},
                                                     {{0, 0, 3939.7}, {1, 1, 4785.9}, {2, 2, 1274.401}},
                                                     10000.0,
                                                     std::nullopt},
                                                    false,
                                                    "10000.001",
                                                    "(band 10000 - 10000)",
                                                    "+0.001 mt"},
                                           BandCase{"one_unit_under",
                                                    {StowUnitSystem::m3,
                                                     {std::nullopt, std::nullopt, std::nullopt},
                                                     {1.3, 1.2, 1.1},
                                                     {{0, 0, 3939.7}, {1, 1, 4785.9}, {2, 2, 1274.399}},
                                                     10000.0,
                                                     std::nullopt},
                                                    false,
                                                    "9999.999",
                                                    "(band 10000 - 10000)",
                                                    "-0.001 mt"},
                                           BandCase{"lower_edge",
                                                    {StowUnitSystem::m3,
                                                     {std::nullopt, std::nullopt},
                                                     {1.3},
                                                     {{0, 0, 10720.8}, {1, 0, 3786.12}},
                                                     16118.8,
                                                     10.0},
                                                    true,
                                                    "14506.92",
                                                    "(band 14506.92 - 17730.68)",
                                                    "-1611.88 mt"},
                                           BandCase{"below_lower_edge",
                                                    {StowUnitSystem::m3,
                                                     {std::nullopt, std::nullopt},
                                                     {1.3},
                                                     {{0, 0, 10720.8}, {1, 0, 3786.119}},
                                                     16118.8,
                                                     10.0},
                                                    false,
                                                    "14506.919",
                                                    "(band 14506.92 - 17730.68)",
                                                    "-1611.881 mt"},
                                           BandCase{"upper_edge",
                                                    {StowUnitSystem::cuft,
                                                     {std::nullopt, std::nullopt},
                                                     {55.0},
                                                     {{0, 0, 3038.7}, {1, 0, 6527.895}},
                                                     9519.0,
                                                     0.5},
                                                    true,
                                                    "9566.595",
                                                    "(band 9471.405 - 9566.595)",
                                                    "+47.595 mt"},
                                           BandCase{"above_upper_edge",
                                                    {StowUnitSystem::cuft,
                                                     {std::nullopt, std::nullopt},
                                                     {55.0},
                                                     {{0, 0, 3038.7}, {1, 0, 6527.896}},
                                                     9519.0,
                                                     0.5},
                                                    false,
                                                    "9566.596",
                                                    "(band 9471.405 - 9566.595)",
                                                    "+47.596 mt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// -- Plan fill and overstow -------------------------------------------------------

struct FillCase {
  const char* name;
  LimitJob job;  // the marked hold is the first
  // Follows the unrounded fill and not the printed one: 1000.4 t at factor 1 in 1000 m3 is 100.04
  // %, which prints as 100 and is still marked as overstowed.
  bool overstow;
  // At 99.96 % this is "100" on the screens and "100.0" in the document, which is why two expected
  // texts are needed for one fill.
  const char* screenFill;  // grid and planner: one decimal, trimmed
  const char* printFill;   // Loading Plan: one decimal
};

// Makes failure messages show the case's name rather than its raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class StowFillLimitTest : public StowLimitsTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(StowFillLimitTest, EngineGridPlannerAndLoadingPlanAgree) {
  const FillCase& c = GetParam();
  const long long jobId = makeJob(c.job);
  // The screens put two spaces before the word, while the Loading Plan uses one, so the document's
  // text is put together separately at the end of the test.
  const QString mark = c.overstow ? QStringLiteral("%  OVERSTOW") : QStringLiteral("%");

  const StowHold hold = StowHoldRepository(*app).holdsForJob(jobId).front();
  // Keyed by grade id, with an optional value because a grade may have no assumed factor.
  std::unordered_map<long long, std::optional<double>> factors;
  for (const StowGrade& g : StowGradeRepository(*app).gradesForJob(jobId)) factors[g.id] = g.assumedSfM3PerMt;
  // The engine works out the fill of one hold from the cells it is given, so parcels of other
  // holds have to be left out first.
  std::vector<StowCellInput> holdCells;
  for (const StowCellInput& cell : cells(jobId))
    if (cell.holdId == hold.id) holdCells.push_back(cell);
  // Volume over capacity. For the exactly full hold 966.2 x 1.3 = 1256.06 and 1585.4 x 1.1 =
  // 1743.94, together 3000 of 3000 m3. One thousandth of a tonne more adds 0.0011 m3, about
  // 0.00004 %, and that must already count as over.
  const auto fill = StowageEngine::holdPlanFillPct(factors, hold.capacityM3, holdCells);
  ASSERT_TRUE(fill);
  // A bare comparison with 100 would mark the exactly full hold, whose fill is slightly above 100
  // in binary. The verdict has to absorb that error and still catch the far larger step of one
  // typed unit. The raw fill is printed on failure to show which side it fell on.
  EXPECT_EQ(StowageEngine::isOverstow(*fill), c.overstow) << *fill;

  const auto views = planGrid(jobId)->holdViews();
  EXPECT_EQ(views.front().figureText, QStringLiteral("Fill: ") + QString::fromLatin1(c.screenFill) + mark);
  // The flag is checked besides the text because the two are separate fields of the view and could
  // drift apart.
  EXPECT_EQ(views.front().overstow, c.overstow);

  // The planner works from its own load of the same job, so this shows that both screens reach the
  // same verdict independently.
  const auto lines = planner(jobId)->fillLines();
  EXPECT_EQ(lines.front().right, QString::fromLatin1(c.screenFill) + mark);
  EXPECT_EQ(lines.front().overstow, c.overstow);

  const LimitPlanPrint plan = loadingPlan(jobId);
  // Only the first hold's row is compared, as each case puts its parcels there.
  EXPECT_EQ(plan.fills.front(), std::string(c.printFill) + "%" + (c.overstow ? " OVERSTOW" : ""));
}

// 966.2 t at SF 1.3 and 1585.4 t at SF 1.1 fill 3000 m3 exactly (100.00000000000003
// in binary); in cubic feet 2000 t at 52.972 fill 105944 exactly. One unit of
// the last typed decimal tips the hold over or leaves it under; fills printed
// as 100.04 % (over) and 99.96 % (under) keep their marks.
INSTANTIATE_TEST_SUITE_P(
    Edges, StowFillLimitTest,
    ::testing::Values(
        FillCase{
            "exactly_full",
            {StowUnitSystem::m3, {3000.0}, {1.3, 1.1}, {{0, 0, 966.2}, {0, 1, 1585.4}}, std::nullopt, std::nullopt},
            false,
            "100",
            "100.0"},
        FillCase{
            "one_unit_over",
            {StowUnitSystem::m3, {3000.0}, {1.3, 1.1}, {{0, 0, 966.2}, {0, 1, 1585.401}}, std::nullopt, std::nullopt},
            true,
            "100",
            "100.0"},
        FillCase{
            "one_unit_under",
            {StowUnitSystem::m3, {3000.0}, {1.3, 1.1}, {{0, 0, 966.2}, {0, 1, 1585.399}}, std::nullopt, std::nullopt},
            false,
            "100",
            "100.0"},
        FillCase{"exactly_full_cuft",
                 {StowUnitSystem::cuft, {105944.0}, {52.972}, {{0, 0, 2000.0}}, std::nullopt, std::nullopt},
                 false,
                 "100",
                 "100.0"},
        FillCase{"one_unit_over_cuft",
                 {StowUnitSystem::cuft, {105944.0}, {52.972}, {{0, 0, 2000.001}}, std::nullopt, std::nullopt},
                 true,
                 "100",
                 "100.0"},
        FillCase{"a_tenth_of_a_percent_over",
                 {StowUnitSystem::m3, {1000.0}, {1.0}, {{0, 0, 1000.4}}, std::nullopt, std::nullopt},
                 true,
                 "100",
                 "100.0"},
        FillCase{"printed_above_100",
                 {StowUnitSystem::m3, {1000.0}, {1.0}, {{0, 0, 1000.6}}, std::nullopt, std::nullopt},
                 true,
                 "100.1",
                 "100.1"},
        FillCase{"printed_as_100_below",
                 {StowUnitSystem::m3, {1000.0}, {1.0}, {{0, 0, 999.6}}, std::nullopt, std::nullopt},
                 false,
                 "100",
                 "100.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// With TW_SCREENSHOT_DIR set: the grid's PLAN view and the planner of a job
// whose first hold is exactly full and whose total is exactly the contract,
// saved at 1280 x 820 and 1000 x 700 for a look. Skipped otherwise.
TEST_F(StowLimitsTest, ScreenshotsAtTheExactLimits) {
  if (qEnvironmentVariable("TW_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  // The parcels add up to 966.2 + 1585.4 + 4000 + 3448.4 = 10000 mt. Besides the exactly full
  // first hold, the second is at 4800 of 5000 m3, or 96 %, and the third takes 4138.08 m3 in 4000,
  // about 103.5 %. The pictures thus show the limit beside a clear case on either side.
  const long long jobId = makeJob({StowUnitSystem::m3,
                                   {3000.0, 5000.0, 4000.0},
                                   {1.3, 1.1, 1.2},
                                   {{0, 0, 966.2}, {0, 1, 1585.4}, {1, 2, 4000.0}, {2, 2, 3448.4}},
                                   10000.0,
                                   std::nullopt});
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(routes::kStowageGrid,
            [this](const RouteContext&) { return new StowGridScreen(new StowGridController(*app, *crashLogger)); });
  table.add(routes::kStowagePlanner, [this](const RouteContext&) {
    return new StowPlannerScreen(new StowPlannerController(*app, *crashLogger));
  });
  useRoutes(std::move(table));
  open<StowGridScreen>(routes::kStowageGrid, QVariant::fromValue<qlonglong>(jobId));
  processEvents();
  // The PLAN view is chosen by clicking its button, as the grid need not open on that dataset.
  auto* plan = find<QAbstractButton>("planSegmentButton");
  ASSERT_TRUE(plan);
  QTest::mouseClick(plan, Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("grid_plan_exact_limits"));
  // And scrolled down to the holds' fill lines.
  const long long firstHold = StowHoldRepository(*app).holdsForJob(jobId).front().id;
  // The card's object name contains the hold's database id, so the id has to be looked up before
  // the card can be found.
  QWidget* card =
      nav().currentRoute()->widget()->findChild<QWidget*>(QStringLiteral("hold_%1CardFrame").arg(firstHold));
  auto* scroll = nav().currentRoute()->widget()->findChild<QScrollArea*>();
  ASSERT_TRUE(card && scroll);
  // This alone scrolls just far enough to bring the card into view, possibly at the bottom edge.
  // The next line then moves the card's top to the top of the visible area, using its position
  // within the scrolled content; the scroll bar limits the value if the content ends sooner.
  scroll->ensureWidgetVisible(card, 0, 0);
  scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y());
  saveScreenShots(shell.get(), QStringLiteral("grid_plan_exact_limits_holds"));
  // Closes the grid first, so the planner opens from the start page and not on top of the grid.
  nav().pop();
  processEvents();
  open<StowPlannerScreen>(routes::kStowagePlanner, QVariant::fromValue<qlonglong>(jobId));
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("planner_exact_limits"));
}

}  // namespace
}  // namespace tw::test
