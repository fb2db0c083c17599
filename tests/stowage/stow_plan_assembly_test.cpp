// Loading Plan and Stowage Plan requests assembled from a real database file:
// the gap check, every printed figure in both units, the file name, the
// branding from the company profile, and the package saved by the report
// engine as built.

#include "modules/stowage/export/stow_plan_assembly.h"
#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/jobs/job_identity.h"
#include "docx_checks.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "stow_test_support.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <functional>
#include <string>
#include <vector>

using namespace tw;

namespace {

using Table = std::vector<std::vector<std::string>>;

// Joins the text of the w:t elements below a node with nothing between them. Paragraphs and runs
// inside one cell therefore run together: a signature cell holding "Ch. Officer" above the vessel
// name reads "Ch. OfficerMV Ocean Star".
std::string textOf(pugi::xml_node node) {
  std::string out;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) out += t.node().text().get();
  return out;
}

// What a produced document prints: its body tables as cell texts and the
// paragraphs outside tables.
struct Printed {
  // The unpacked package is kept, so a test can also look at parts the walk below does not read,
  // such as the header, the footer and the pictures.
  std::vector<test::PackagePart> parts;
  std::vector<Table> tables;
  std::vector<std::string> paragraphs;

  // Unpacks the document, then sorts the direct children of the body into tables and paragraphs.
  // Text in cells goes to the tables alone, so counts and searches over the paragraphs are not
  // disturbed by it.
  explicit Printed(const QByteArray& bytes) : parts(test::readPackage(bytes)) {
    const auto doc = test::parseXml(test::partData(parts, "word/document.xml"));
    for (pugi::xml_node n : doc->child("w:document").child("w:body").children()) {
      if (std::string(n.name()) == "w:tbl") {
        Table t;
        for (pugi::xml_node r : n.children("w:tr")) {
          std::vector<std::string> cells;
          for (pugi::xml_node c : r.children("w:tc")) cells.push_back(textOf(c));
          t.push_back(cells);
        }
        tables.push_back(t);
      } else if (std::string(n.name()) == "w:p") {
        // A paragraph without text, such as one that holds a picture, is kept as an empty string
        // and still counts towards paragraphs.size().
        paragraphs.push_back(textOf(n));
      }
    }
  }
  // Compares whole paragraphs: a text that is just a part of a longer line is not found.
  bool hasParagraph(const std::string& text) const {
    return std::find(paragraphs.begin(), paragraphs.end(), text) != paragraphs.end();
  }
};

// Encodes a plain picture of the given size as PNG in memory, so the logo tests need no image file
// of their own.
QByteArray pngOf(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class StowAssemblyTest : public test::StowDatabaseTest {
 protected:
  void SetUp() override {
    // The database has to be open before the job repository is built on *app.
    openApp();
    jobs = std::make_unique<StowJobRepository>(*app, identity);
  }

  // Hands out plain pointers to the fixture's database and company service. Both outlive the
  // build, because the helpers below wait for the task before they return.
  StowExportSources sources() { return {app.get(), &company}; }

  // A job dated 15 March 2026 with its holds numbered from 1.
  StowJob createJob(const QString& vessel, int holds, StowUnitSystem unit, const QString& port = {}) {
    // The date is fixed because file names ("2026-03-15") and printed dates ("15/03/2026") are
    // compared as literal texts.
    StowNewJob job;
    job.name = QStringLiteral("Grain");
    job.vessel = vessel;
    job.port = port;
    job.date = QDate(2026, 3, 15);
    job.holdCount = holds;
    job.unitSystem = unit;
    return jobs->createJob(job);
  }
  std::vector<StowHold> holds(const StowJob& job) { return StowHoldRepository(*app).holdsForJob(job.id); }
  void setCapacity(const StowHold& hold, std::optional<double> m3) {
    StowHoldRepository(*app).updateHold(hold.id, m3, !m3);
  }
  // The factor is given in m3/mt whatever unit the job uses. In a cubic feet job 1.4 is printed as
  // 1.4 x 35.3146667 = 49.44.
  long long addGrade(const StowJob& job, const QString& name, std::optional<double> sf, int sortOrder) {
    return StowGradeRepository(*app).insertGrade(job.id, name, 0xFF1565C0, sf, sortOrder);
  }
  // Writes the tonnage of one grade in one hold. The dataset defaults to the plan, so a test for
  // the Stowage Plan has to name finalData or its build is refused for a missing tonnage.
  void put(const StowJob& job, const StowHold& hold, long long grade, std::optional<double> mt,
           StowDataset dataset = StowDataset::plan) {
    StowEntryRepository(*app).upsertCell(job.id, hold.id, grade, dataset, 0, mt);
  }
  // The keys of the row are column names of the job's settings.
  void settings(const StowJob& job, const DbRow& fields) { StowJobDataRepository(*app).updateFields(job.id, fields); }

  ReportRequest loadingPlan(const StowJob& job, bool sweep, QStringList* statuses = nullptr) {
    // Waits for the build to end, so the status list captured by pointer is still alive whenever
    // the callback writes to it. A refused build throws from here and the check on the finished
    // document is not reached.
    ReportRequest r = test::awaitTask(buildLoadingPlanRequest(
        job, sweep,
        [statuses](const QString& s) {
          if (statuses) *statuses << s;
        },
        sources()));
    // Done in the helper, so a test that builds through it also proves that the file opens.
    test::expectOpensInWordProcessor(r.templateBytes, r.fileName);
    return r;
  }
  ReportRequest stowagePlan(const StowJob& job, QStringList* statuses = nullptr) {
    // Works as loadingPlan does, but reads the final tonnages and has no sweep to ask for.
    ReportRequest r = test::awaitTask(buildStowagePlanRequest(
        job,
        [statuses](const QString& s) {
          if (statuses) *statuses << s;
        },
        sources()));
    test::expectOpensInWordProcessor(r.templateBytes, r.fileName);
    return r;
  }

  // Three holds and three grades in m3: hold 1 filled to exactly 100 %, hold
  // 2 to 100.04 %, hold 3 without capacity and a zero cell; grade C empty.
  StowJob planJob(StowUnitSystem unit = StowUnitSystem::m3) {
    // The blanks around vessel and port are deliberate input: the tests expect both to be printed
    // trimmed, and the file name to start with "MV_Ocean_Star".
    const StowJob job = createJob(QStringLiteral("  MV Ocean Star "), 3, unit, QStringLiteral(" Rouen "));
    const auto h = holds(job);
    setCapacity(h[0], 1000);
    setCapacity(h[1], 1000);
    const long long a = addGrade(job, QStringLiteral("Wheat"), 1.25, 0);
    const long long b = addGrade(job, QStringLiteral("Barley"), 1.0, 1);
    addGrade(job, QStringLiteral("Oats"), std::nullopt, 2);
    // 800 mt x 1.25 = 1000 m3 in a hold of 1000 m3: full to the limit, which must not count as
    // overstow.
    put(job, h[0], a, 800);
    // 1000.4 mt x 1.00 = 1000.4 m3 in 1000 m3, or 100.04 %. It prints as 100.0% like hold 1 but is
    // still marked OVERSTOW, so the mark has to come from the unrounded value.
    put(job, h[1], b, 1000.4);
    // A cell that exists with zero tonnes prints "-", the same as a cell that was not entered.
    put(job, h[2], a, 0);
    put(job, h[2], b, 500);
    return job;
  }

  // Counts up with the jobs created, so jobs of one test get different but predictable ids.
  int uuidCounter = 0;
  // The generator captures this and changes uuidCounter, so it must not be called after the
  // fixture is gone. jobs is declared after identity and is therefore destroyed before it.
  JobIdentity identity{[this] { return QStringLiteral("job-uuid-%1").arg(++uuidCounter); },
                       [] { return std::optional<long long>(); }};
  std::unique_ptr<StowJobRepository> jobs;
  // Holds no profile until a test saves one, and documents built in that state have no page
  // header.
  CompanyConfigService company;
};

// -- Gaps -----------------------------------------------------------------------

struct GapCase {
  const char* name;
  QString vessel;
  // Empty means that no cell is written, while 0.0 writes a cell with zero tonnes. The cases
  // expect the same gap for both.
  std::optional<double> planMt;
  std::optional<double> finalMt;
  // The gaps expected for the Loading Plan, which needs plan tonnages. finalGaps is the same for
  // the Stowage Plan, which needs final ones.
  QStringList planGaps;
  QStringList finalGaps;
};

// GoogleTest finds this overload by argument type and names the case in its messages, in place of
// a dump of the struct's bytes.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class StowGapTest : public StowAssemblyTest, public ::testing::WithParamInterface<GapCase> {};

// Runs the gap check for both datasets on one job, then builds both documents and expects each
// build to be refused with the same list the check gave.
TEST_P(StowGapTest, GapsComeVesselFirstAndStopTheBuildBeforeAnythingIsRead) {
  const GapCase& c = GetParam();
  const StowJob job = createJob(c.vessel, 1, StowUnitSystem::m3);
  // The hold gets no capacity, and no case lists that as a gap: a missing capacity does not stop a
  // build.
  const long long grade = addGrade(job, QStringLiteral("Wheat"), 1.3, 0);
  const StowHold hold = holds(job).at(0);
  if (c.planMt) put(job, hold, grade, *c.planMt, StowDataset::plan);
  if (c.finalMt) put(job, hold, grade, *c.finalMt, StowDataset::finalData);
  EXPECT_EQ(stowExportGaps(StowDataset::plan, job, *app), c.planGaps);
  EXPECT_EQ(stowExportGaps(StowDataset::finalData, job, *app), c.finalGaps);

  // Takes the expected gaps and the build to try. The settings row is deleted on each call, so the
  // build tried first cannot influence the second one.
  const auto check = [&](const QStringList& gaps, const std::function<ReportRequest(QStringList*)>& buildIt) {
    // The settings row is gone: a refused build must not create it again.
    db().execute(QStringLiteral("DELETE FROM stow_job_data WHERE job_id = ?"), {job.id});
    QStringList statuses;
    // Without gaps the build must succeed although the job has no settings row at this point.
    if (gaps.isEmpty()) {
      const ReportRequest r = buildIt(&statuses);
      EXPECT_FALSE(r.templateBytes.isEmpty());
      return;
    }
    try {
      buildIt(&statuses);
      // Reached just when nothing was thrown. It records the failure and goes on, so the checks
      // after the handler still run.
      ADD_FAILURE() << "built despite gaps";
    } catch (const StowExportIncompleteException& e) {
      EXPECT_EQ(e.missing, gaps);
    }
    // The refusal comes after the first status and before the diagram, so a user sees no further
    // progress message.
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Gathering data...")});
    EXPECT_FALSE(StowJobDataRepository(*app).dataForJob(job.id));
  };
  check(c.planGaps, [&](QStringList* s) { return loadingPlan(job, false, s); });
  check(c.finalGaps, [&](QStringList* s) { return stowagePlan(job, s); });
}

const QString kVesselGap = QStringLiteral("Vessel name (Setup)");
const QString kPlanGap = QStringLiteral("At least one PLAN tonnage entry");
const QString kFinalGap = QStringLiteral("At least one FINAL tonnage entry");

// The names end up in the test names, where GoogleTest accepts letters, digits and underscores. A
// vessel of three blanks counts as missing, just like an empty one, and half a tonne is enough to
// close the tonnage gap.
INSTANTIATE_TEST_SUITE_P(
    Jobs, StowGapTest,
    ::testing::Values(
        GapCase{"nothing", QString(), std::nullopt, std::nullopt, {kVesselGap, kPlanGap}, {kVesselGap, kFinalGap}},
        GapCase{"blank_vessel_zero_and_empty_cells",
                QStringLiteral("   "),
                0.0,
                std::nullopt,
                {kVesselGap, kPlanGap},
                {kVesselGap, kFinalGap}},
        GapCase{"plan_only", QStringLiteral("MV Corn"), 10.0, std::nullopt, {}, {kFinalGap}},
        GapCase{"final_only", QStringLiteral("MV Corn"), std::nullopt, 0.5, {kPlanGap}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// -- Loading Plan ----------------------------------------------------------------

TEST_F(StowAssemblyTest, LoadingPlanPrintsHoldRowsTotalsFillsContractAndSweepInCubicMetres) {
  const StowJob job = planJob();
  // 0.5 % of 2300 mt is 11.5 mt, which gives the band 2288.5 to 2311.5. The planned 800 + 1000.4 +
  // 500 = 2300.4 mt lie 0.4 above the contract and inside it.
  settings(job, DbRow({{QStringLiteral("contract_qty_mt"), 2300.0},
                       {QStringLiteral("tolerance_pct"), 0.5},
                       {QStringLiteral("ref_no"), QStringLiteral("  LP-7 ")},
                       {QStringLiteral("loadport"), QStringLiteral("   ")}}));
  QStringList statuses;
  const ReportRequest r = loadingPlan(job, true, &statuses);

  EXPECT_EQ(statuses, (QStringList{"Gathering data...", "Drawing diagram...", "Building document..."}));
  EXPECT_EQ(r.fileName, "MV_Ocean_Star_2026-03-15_Loading_Plan.docx");
  EXPECT_EQ(r.jobId, job.id);
  EXPECT_EQ(r.moduleType, "stowage");
  EXPECT_EQ(r.surveyType, "loading_plan");
  EXPECT_TRUE(r.textValues.is_object());
  // The values and images for the template are empty: the bytes already hold the finished
  // document, with nothing left to fill in.
  EXPECT_TRUE(r.textValues.empty());
  EXPECT_TRUE(r.images.empty());

  const Printed p(r.templateBytes);
  EXPECT_EQ(p.paragraphs.front(), "LOADING PLAN");
  // The job particulars, the holds and the sweep, in this order. The diagram is a picture and does
  // not count as a table.
  ASSERT_EQ(p.tables.size(), 3u);
  // The load port falls back to the job's port when the settings hold a blank.
  EXPECT_EQ(p.tables[0],
            (Table{{"REF NO", "LP-7", "DATE", "15/03/2026", "VESSEL", "MV Ocean Star", "LOADPORT", "Rouen"}}));
  // Hold 3 has no capacity, so its fill is "-" and the capacity total is "-" too, not a partial
  // sum of 2000. Oats has no factor, so its heading shows the bare name, and its total reads "0"
  // where its cells read "-".
  EXPECT_EQ(
      p.tables[1],
      (Table{{"HOLD", "Wheat (1.25)", "Barley (1.00)", "Oats", "TOTAL (MT)", "CAPACITY (m3)", "FILL % (SF m3/mt)"},
             {"NO.1", "800", "-", "-", "800", "1000", "100.0%"},
             {"NO.2", "-", "1000.4", "-", "1000.4", "1000", "100.0% OVERSTOW"},
             {"NO.3", "-", "500", "-", "500", "-", "-"},
             {"TOTAL", "800", "1500.4", "0", "2300.4", "-", "-"}}));
  // Searched as one run below, so the four lines must stand in this order with no other paragraph
  // between them.
  const std::vector<std::string> contract{"CONTRACT CHECK", "Planned cargo: 2300.4 mt",
                                          "Contract quantity: 2300 mt (band 2288.5 - 2311.5 mt)",
                                          "Delta: +0.4 mt - WITHIN contract band"};
  EXPECT_TRUE(std::search(p.paragraphs.begin(), p.paragraphs.end(), contract.begin(), contract.end()) !=
              p.paragraphs.end());
  EXPECT_TRUE(p.hasParagraph("STOWAGE FACTOR SWEEP"));
  // The sweep counts the two holds with a capacity: 2000 m3.
  EXPECT_EQ(p.tables[2], (Table{{"SF (m3/mt)", "MAX CARGO (MT)"},
                                {"1.40", "1428.571"},
                                {"1.45", "1379.31"},
                                {"1.50", "1333.333"},
                                {"1.55", "1290.323"},
                                {"1.60", "1250"},
                                {"1.65", "1212.121"},
                                {"1.70", "1176.471"}}));
}

TEST_F(StowAssemblyTest, LoadingPlanInCubicFeetConvertsCapacitiesFactorsAndTheSweep) {
  const StowJob job = createJob(QStringLiteral("MV Corn"), 2, StowUnitSystem::cuft);
  const auto h = holds(job);
  // Capacities are stored in m3 and converted for print alone: 10 m3 appear as 353.147 cuft.
  setCapacity(h[0], 10);
  setCapacity(h[1], 20);
  const long long wheat = addGrade(job, QStringLiteral("Wheat"), 1.4, 0);
  // 5 mt x 1.4 = 7 m3 of 10 m3, so 70.0%. The unit cancels out, and the fill is the same as it
  // would be in m3. Hold 2 has a capacity but no cargo and shows 0.0%, not "-".
  put(job, h[0], wheat, 5);
  settings(job, DbRow({{QStringLiteral("loadport"), QStringLiteral(" Santos ")}}));
  const Printed p(loadingPlan(job, true).templateBytes);

  ASSERT_EQ(p.tables.size(), 3u);
  // The row alternates labels and values, so the values sit at odd indexes: 1 is the reference
  // number and 7 the load port.
  EXPECT_EQ(p.tables[0][0][7], "Santos");
  EXPECT_EQ(p.tables[0][0][1], "-");  // no reference number
  EXPECT_EQ(p.tables[1], (Table{{"HOLD", "Wheat (49.44)", "TOTAL (MT)", "CAPACITY (cuft)", "FILL % (SF cuft/mt)"},
                                {"NO.1", "5", "5", "353.147", "70.0%"},
                                {"NO.2", "-", "-", "706.293", "0.0%"},
                                {"TOTAL", "5", "5", "1059.44", "-"}}));
  EXPECT_TRUE(p.hasParagraph("No contract quantity set."));
  const Table& sweep = p.tables[2];
  ASSERT_EQ(sweep.size(), 12u);  // heading and 50.00 to 60.00
  EXPECT_EQ(sweep[0], (std::vector<std::string>{"SF (cuft/mt)", "MAX CARGO (MT)"}));
  std::vector<std::string> factors;
  for (std::size_t i = 1; i < sweep.size(); ++i) factors.push_back(sweep[i][0]);
  EXPECT_EQ(factors, (std::vector<std::string>{"50.00", "51.00", "52.00", "53.00", "54.00", "55.00", "56.00", "57.00",
                                               "58.00", "59.00", "60.00"}));
  // 30 m3 at 50 cuft/mt: 30 x 35.3146667 / 50.
  EXPECT_EQ(sweep[1][1], "21.189");
  // The same 1059.44 cuft at the last factor: 1059.44 / 60 = 17.657.
  EXPECT_EQ(sweep[11][1], "17.657");
}

struct ContractCase {
  const char* name;
  // Empty and 0 are treated alike: both print that no contract quantity is set, even with a
  // tolerance given.
  std::optional<double> contract;
  std::optional<double> tolerance;
  // One tonnage for each hold, so the length of the list is also the number of holds in the job.
  std::vector<double> tonnages;
  std::vector<std::string> lines;
};

void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.name; }

class StowContractTest : public StowAssemblyTest, public ::testing::WithParamInterface<ContractCase> {};

TEST_P(StowContractTest, ContractLinesFollowTheCheck) {
  const ContractCase& c = GetParam();
  const StowJob job = createJob(QStringLiteral("MV Corn"), static_cast<int>(c.tonnages.size()), StowUnitSystem::m3);
  // Neither a factor nor a capacity is given: the contract check works on tonnes alone.
  const long long grade = addGrade(job, QStringLiteral("Wheat"), std::nullopt, 0);
  const auto h = holds(job);
  for (std::size_t i = 0; i < c.tonnages.size(); ++i) put(job, h[i], grade, c.tonnages[i]);
  // Starts empty and takes just the values the case has, so a missing quantity or tolerance is
  // left out of the update and not written as some number.
  DbRow fields;
  if (c.contract) fields.append(QStringLiteral("contract_qty_mt"), *c.contract);
  if (c.tolerance) fields.append(QStringLiteral("tolerance_pct"), *c.tolerance);
  settings(job, fields);

  const Printed p(loadingPlan(job, false).templateBytes);
  // The section runs from its heading to the end of the body.
  const auto heading = std::find(p.paragraphs.begin(), p.paragraphs.end(), "CONTRACT CHECK");
  ASSERT_NE(heading, p.paragraphs.end());
  // Compares everything after the heading, so a surplus line fails the test as much as a missing
  // one.
  EXPECT_EQ(std::vector<std::string>(heading + 1, p.paragraphs.end()), c.lines);
  EXPECT_EQ(p.tables.size(), 2u);  // no sweep asked for: no section at all
  EXPECT_FALSE(p.hasParagraph("STOWAGE FACTOR SWEEP"));
}

// A missing tolerance counts as 0 and makes the band a single value, which an exact match still
// meets. In the short case 600.25 + 370 = 970.25 mt is 29.75 below 1000 and misses the lower limit
// of 975.
INSTANTIATE_TEST_SUITE_P(
    Contracts, StowContractTest,
    ::testing::Values(ContractCase{"none", std::nullopt, 10.0, {1000}, {"No contract quantity set."}},
                      ContractCase{"zero", 0.0, 10.0, {1000}, {"No contract quantity set."}},
                      ContractCase{"no_tolerance",
                                   1000.0,
                                   std::nullopt,
                                   {1000},
                                   {"Planned cargo: 1000 mt", "Contract quantity: 1000 mt (band 1000 - 1000 mt)",
                                    "Delta: +0 mt - WITHIN contract band"}},
                      ContractCase{"short_and_outside",
                                   1000.0,
                                   2.5,
                                   {600.25, 370},
                                   {"Planned cargo: 970.25 mt", "Contract quantity: 1000 mt (band 975 - 1025 mt)",
                                    "Delta: -29.75 mt - OUTSIDE contract band"}},
                      // 0.1 + 0.7 falls a hair short of 0.8: the delta reads +0, not -0,
                      // and the total is the contract quantity as typed.
                      ContractCase{"rounding_noise",
                                   0.8,
                                   std::nullopt,
                                   {0.1, 0.7},
                                   {"Planned cargo: 0.8 mt", "Contract quantity: 0.8 mt (band 0.8 - 0.8 mt)",
                                    "Delta: +0 mt - WITHIN contract band"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no capacity there is no volume to divide, yet the section was asked for: its heading and
// the table's heading row must still be there, without factor rows.
TEST_F(StowAssemblyTest, SweepAskedForWithoutCapacitiesIsPresentAndEmpty) {
  const StowJob job = createJob(QStringLiteral("MV Corn"), 2, StowUnitSystem::m3);
  put(job, holds(job)[0], addGrade(job, QStringLiteral("Wheat"), 1.3, 0), 100);
  const Printed p(loadingPlan(job, true).templateBytes);
  EXPECT_TRUE(p.hasParagraph("STOWAGE FACTOR SWEEP"));
  ASSERT_EQ(p.tables.size(), 3u);
  EXPECT_EQ(p.tables[2], (Table{{"SF (m3/mt)", "MAX CARGO (MT)"}}));
  EXPECT_EQ(p.tables[1].back(), (std::vector<std::string>{"TOTAL", "100", "100", "-", "-"}));
}

// -- Stowage Plan ----------------------------------------------------------------

struct StowagePlanCase {
  const char* name;
  StowUnitSystem unit;
  DbRow settings;
  std::vector<std::string> particularValues;  // VESSEL .. CARGO
  // The whole expected line, or empty when the document must not contain such a line at all. The
  // same holds for drafts.
  std::optional<std::string> meanSf;
  std::optional<std::string> drafts;
};

void PrintTo(const StowagePlanCase& c, std::ostream* os) { *os << c.name; }

class StowagePlanTest : public StowAssemblyTest, public ::testing::WithParamInterface<StowagePlanCase> {};

TEST_P(StowagePlanTest, PrintsParticularsGradeTotalsMeanFactorAndDrafts) {
  const StowagePlanCase& c = GetParam();
  const StowJob job = createJob(QStringLiteral("MV Ocean Star"), 2, c.unit, QStringLiteral("Port Kembla"));
  const auto h = holds(job);
  // The mean factor is the capacity of the loaded hold over its cargo: 1300 m3 / (600 + 400) mt =
  // 1.30 m3/mt, or 1.3 x 35.3146667 = 45.91 in cubic feet. Hold 2 has no final cargo and no
  // capacity and does not disturb it.
  setCapacity(h[0], 1300);
  const long long wheat = addGrade(job, QStringLiteral("Wheat"), 1.3, 0);
  const long long barley = addGrade(job, QStringLiteral("Barley"), std::nullopt, 1);
  addGrade(job, QStringLiteral("Oats"), std::nullopt, 2);
  put(job, h[0], wheat, 600, StowDataset::finalData);
  put(job, h[0], barley, 400, StowDataset::finalData);
  put(job, h[1], wheat, 50, StowDataset::plan);  // the plan is not printed
  settings(job, c.settings);

  QStringList statuses;
  const ReportRequest r = stowagePlan(job, &statuses);
  EXPECT_EQ(statuses, (QStringList{"Gathering data...", "Drawing diagram...", "Building document..."}));
  EXPECT_EQ(r.fileName, "MV_Ocean_Star_2026-03-15_Stowage_Plan.docx");
  EXPECT_EQ(r.surveyType, "stowage_plan");
  EXPECT_EQ(r.moduleType, "stowage");

  const Printed p(r.templateBytes);
  EXPECT_EQ(p.paragraphs.front(), "STOWAGE PLAN");
  ASSERT_EQ(p.tables.size(), 2u);
  const std::vector<std::string> labels{"VESSEL", "DATE", "LOAD PORT", "DISCHARGE PORT", "CARGO"};
  Table expected;
  const std::vector<std::pair<std::string, std::string>> right{
      {"GRADE", "TOTAL (MT)"}, {"Wheat", "600"}, {"Barley", "400"}, {"Oats", "0"}, {"TOTAL", "1000"}};
  // Particulars and grade totals share the rows of one table. Five labels meet a heading, three
  // grades and a total, so the two halves are of equal length here; another number of grades would
  // need a different expectation.
  for (std::size_t i = 0; i < 5; ++i) {
    expected.push_back({labels[i], c.particularValues[i], right[i].first, right[i].second});
  }
  EXPECT_EQ(p.tables[0], expected);

  // rfind with position 0 looks at the start of the string alone, which makes it a prefix test.
  const auto mean = std::find_if(p.paragraphs.begin(), p.paragraphs.end(),
                                 [](const std::string& s) { return s.rfind("MEAN STOWAGE", 0) == 0; });
  // Comparing optionals checks presence and wording together: an unexpected line fails, and so
  // does a missing one.
  EXPECT_EQ(mean == p.paragraphs.end() ? std::nullopt : std::optional<std::string>(*mean), c.meanSf);
  const auto drafts = std::find_if(p.paragraphs.begin(), p.paragraphs.end(),
                                   [](const std::string& s) { return s.rfind("TRANSIT", 0) == 0; });
  EXPECT_EQ(drafts == p.paragraphs.end() ? std::nullopt : std::optional<std::string>(*drafts), c.drafts);

  // Each signature cell holds a rule of 25 underscores above its caption. textOf puts nothing
  // between paragraphs, so the texts appear joined.
  EXPECT_EQ(p.tables[1],
            (Table{{std::string(25, '_') + "Prepared by", std::string(25, '_') + "Ch. OfficerMV Ocean Star"}}));
}

// The cases cover the fallbacks. A load port in the settings wins over the job's port, a missing
// discharge port prints "-", and a blank cargo description gives way to the grade names, Oats
// included though it has no tonnage. Drafts keep two decimals, 10.456 becoming 10.46, and a draft
// missing beside a given one prints "-".
INSTANTIATE_TEST_SUITE_P(
    Settings, StowagePlanTest,
    ::testing::Values(StowagePlanCase{"m3_forward_draft_only",
                                      StowUnitSystem::m3,
                                      DbRow({{QStringLiteral("transit_draft_fwd_m"), 9.5},
                                             {QStringLiteral("discharge_port"), QStringLiteral(" Alexandria ")},
                                             {QStringLiteral("cargo_description"), QStringLiteral(" Grain in bulk ")},
                                             {QStringLiteral("loadport"), QStringLiteral("Newcastle")}}),
                                      {"MV Ocean Star", "15/03/2026", "Newcastle", "Alexandria", "Grain in bulk"},
                                      "MEAN STOWAGE FACTOR ACHIEVED: 1.30 m3/mt",
                                      "TRANSIT DRAFTS:  FWD = 9.50 m    AFT = -"},
                      StowagePlanCase{"cuft_both_drafts_cargo_from_grades",
                                      StowUnitSystem::cuft,
                                      DbRow({{QStringLiteral("transit_draft_fwd_m"), 10.0},
                                             {QStringLiteral("transit_draft_aft_m"), 10.456},
                                             {QStringLiteral("cargo_description"), QStringLiteral("   ")}}),
                                      {"MV Ocean Star", "15/03/2026", "Port Kembla", "-", "Wheat, Barley, Oats"},
                                      "MEAN STOWAGE FACTOR ACHIEVED: 45.91 cuft/mt",
                                      "TRANSIT DRAFTS:  FWD = 10.00 m    AFT = 10.46 m"},
                      StowagePlanCase{"aft_draft_only",
                                      StowUnitSystem::m3,
                                      DbRow({{QStringLiteral("transit_draft_aft_m"), 8.0}}),
                                      {"MV Ocean Star", "15/03/2026", "Port Kembla", "-", "Wheat, Barley, Oats"},
                                      "MEAN STOWAGE FACTOR ACHIEVED: 1.30 m3/mt",
                                      "TRANSIT DRAFTS:  FWD = -    AFT = 8.00 m"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StowAssemblyTest, StowagePlanWithoutMeanFactorOrDraftsLeavesThemOut) {
  const StowJob job = createJob(QStringLiteral("MV Corn"), 1, StowUnitSystem::m3);
  // Wheat has a factor of 1.3, but that is what was assumed for the grade and not what was
  // achieved, so it must not stand in for the missing capacity.
  put(job, holds(job)[0], addGrade(job, QStringLiteral("Wheat"), 1.3, 0), 100, StowDataset::finalData);
  const Printed p(stowagePlan(job).templateBytes);
  // The loaded hold has no capacity: no mean factor.
  EXPECT_EQ(p.paragraphs.size(), 3u) << "title, diagram and the paragraph closing the document only";
  EXPECT_EQ(p.paragraphs.back(), "");
  for (const std::string& s : p.paragraphs) {
    EXPECT_EQ(s.find("MEAN"), std::string::npos);
    EXPECT_EQ(s.find("TRANSIT"), std::string::npos);
  }
}

// -- Names, dates, branding and the saved file -----------------------------------

TEST(StowAssemblyDate, PrintedDateHasTwoDigitDayAndMonthAndTheYearUnpadded) {
  EXPECT_EQ(_ddmmyyyy(QDate(2026, 3, 15)), "15/03/2026");
  EXPECT_EQ(_ddmmyyyy(QDate(2026, 12, 1)), "01/12/2026");
  EXPECT_EQ(_ddmmyyyy(QDate(999, 1, 5)), "05/01/999");
}

TEST_F(StowAssemblyTest, PunctuationOnlyVesselGivesUnknownVesselFileName) {
  // The name is not blank, so it passes the gap check, but none of its characters survives in a
  // file name. The fallback applies to the file name alone, and the document prints the name as
  // typed.
  const StowJob job = createJob(QStringLiteral("*** / ..."), 1, StowUnitSystem::m3);
  put(job, holds(job)[0], addGrade(job, QStringLiteral("Wheat"), 1.3, 0), 100, StowDataset::finalData);
  const ReportRequest r = stowagePlan(job);
  EXPECT_EQ(r.fileName, "Unknown_Vessel_2026-03-15_Stowage_Plan.docx");
  EXPECT_EQ(Printed(r.templateBytes).tables[0][0][1], "*** / ...");
}

TEST_F(StowAssemblyTest, BrandingAndLogoComeFromTheCompanyProfile) {
  CompanyConfig profile;
  profile.companyName = QStringLiteral("Harbour Survey");
  profile.address = QStringLiteral("1 Quay Road\nRouen");
  profile.email = QStringLiteral("desk@survey.example");
  // The build reads the profile from the company service, so the save has to be finished before
  // the plan is requested.
  test::awaitTask(company.save(profile));
  const QByteArray logo = pngOf(200, 100);
  // The logo's folder need not exist yet in a fresh scratch directory, and opening a file for
  // writing does not create it.
  QDir().mkpath(QFileInfo(company.logoFilePath()).path());
  QFile file(company.logoFilePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(logo);
  // Closing flushes the bytes to disk, so the builder reads the complete picture.
  file.close();

  const StowJob job = planJob();
  const Printed p(loadingPlan(job, false).templateBytes);
  // The logo goes into the package byte for byte, without being encoded again.
  EXPECT_EQ(test::partData(p.parts, "word/media/pageLogo.png"), logo);
  const auto header = test::parseXml(test::partData(p.parts, "word/header1.xml"));
  std::vector<std::string> lines;
  // Selects paragraphs with a text run directly below them, which leaves out one that holds just
  // the logo. The address was saved with a line break and must come out as two lines.
  for (const pugi::xpath_node& n : header->select_nodes("//w:p[w:r/w:t]")) lines.push_back(textOf(n.node()));
  EXPECT_EQ(lines, (std::vector<std::string>{"Harbour Survey", "1 Quay Road", "Rouen", "desk@survey.example"}));
  const auto footer = test::parseXml(test::partData(p.parts, "word/footer1.xml"));
  EXPECT_NE(textOf(footer->document_element()).find("MV Ocean Star"), std::string::npos);
}

TEST_F(StowAssemblyTest, WithoutProfileOrLogoThePackageHasNoHeader) {
  // planJob fills the plan dataset alone. The lambda adds 10 mt of final cargo, without which the
  // Stowage Plan would be refused.
  const Printed p(stowagePlan([&] {
                    const StowJob job = planJob();
                    put(job, holds(job)[0], StowGradeRepository(*app).gradesForJob(job.id)[0].id, 10,
                        StowDataset::finalData);
                    return job;
                  }())
                      .templateBytes);
  EXPECT_FALSE(test::hasPart(p.parts, "word/header1.xml"));
  EXPECT_FALSE(test::hasPart(p.parts, "word/media/pageLogo.png"));
}

TEST_F(StowAssemblyTest, ReportEngineSavesTheRequestAsBuilt) {
  const StowJob job = planJob();
  const ReportRequest request = loadingPlan(job, true);
  ReportGenerationsRepository repository(*app);
  // The renderer is passed in here and calls render directly, in the thread the engine chooses.
  // The request has no values or images, so rendering must leave the contents as they were.
  ReportEngine engine(repository, [](QByteArray bytes, Json values, ReportImages images) {
    return render(std::move(bytes), std::move(values), std::move(images));
  });
  const ReportResult result = test::awaitTask(engine.generate(request));

  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  EXPECT_TRUE(result.savedPath().endsWith(QStringLiteral("/MV_Ocean_Star_2026-03-15_Loading_Plan.docx")));
  const Printed built(request.templateBytes);
  // Saved and built documents are compared by what they contain, tables, paragraphs and diagram,
  // and not by the bytes of the package.
  const Printed again(saved);
  EXPECT_EQ(again.tables, built.tables);
  EXPECT_EQ(again.paragraphs, built.paragraphs);
  EXPECT_EQ(test::partData(again.parts, "word/media/stowDiagram.png"),
            test::partData(built.parts, "word/media/stowDiagram.png"));
  // The first four bytes of the PNG signature. The hex escape ends before the P, which is no hex
  // digit.
  EXPECT_TRUE(test::partData(again.parts, "word/media/stowDiagram.png").startsWith("\x89PNG"));
  test::expectOpensInWordProcessor(saved, QStringLiteral("saved Loading Plan"));

  // The engine also records the export. The row must carry the module, survey type and job id that
  // the request named.
  const auto row = db().queryFirst(QStringLiteral("SELECT module_type, survey_type, job_id FROM report_generations"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->asText(QStringLiteral("module_type")), QString("stowage"));
  EXPECT_EQ(row->asText(QStringLiteral("survey_type")), QString("loading_plan"));
  EXPECT_EQ(row->asInt(QStringLiteral("job_id")), job.id);
}

// A vessel name of 300 characters: both plans are saved under capped names
// and print the name whole.
TEST_F(StowAssemblyTest, ALongVesselNameStillExportsBothPlans) {
  // 27 x 11 characters plus 3 make 300, too long for a file name on common file systems once date
  // and ending are added.
  const QString vessel = QStringLiteral("Ocean Star ").repeated(27) + QStringLiteral("III");
  const StowJob job = createJob(vessel, 1, StowUnitSystem::m3);
  const long long wheat = addGrade(job, QStringLiteral("Wheat"), 1.3, 0);
  // Both datasets get cargo, since each plan checks its own one for gaps.
  put(job, holds(job)[0], wheat, 100, StowDataset::plan);
  put(job, holds(job)[0], wheat, 100, StowDataset::finalData);
  ReportGenerationsRepository repository(*app);
  ReportEngine engine(repository);
  // Both requests are built before the loop body first runs, and the engine then saves them one
  // after the other.
  for (const auto& [request, ending] : {std::pair{loadingPlan(job, false), QStringLiteral("_Loading_Plan.docx")},
                                        std::pair{stowagePlan(job), QStringLiteral("_Stowage_Plan.docx")}}) {
    const ReportResult result = test::awaitTask(engine.generate(request));
    // The cap has to shorten the vessel part: the start of the name, the date and the ending that
    // tells the two plans apart must survive.
    EXPECT_TRUE(test::savedUnderACappedName(result.savedPath(), QStringLiteral("Ocean_Star_Ocean_Star_"),
                                            QStringLiteral("_2026-03-15") + ending, vessel));
  }
}

TEST_F(StowAssemblyTest, DatabaseFailurePassesOnUnchanged) {
  const StowJob job = planJob();
  // The object exists but was not opened, so the first access to it raises the database error. The
  // company service stays the fixture's own.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/never-opened.db"));
  StowExportSources none{&closed, &company};
  try {
    // Calls the builder directly, because the helper would use the fixture's open database. The
    // status callback is left empty, which the builder has to accept.
    test::awaitTask(buildStowagePlanRequest(job, {}, none));
    ADD_FAILURE() << "built without a database";
  } catch (const StowExportIncompleteException&) {
    ADD_FAILURE() << "a database failure must not read as a gap";
  } catch (const std::exception& e) {
    // The text must be the database's own message, without a wrapping or rewording on the way up.
    EXPECT_STREQ(e.what(), AppDatabase::kNotInitializedMessage);
  }
}

// A Loading Plan with the company's logo and lines in the page header, holds
// over the diagram, the contract check and the sweep, rendered by a word
// processor: each section on one page, the sweep moved whole to a page of its
// own when it cannot follow the contract check.
struct LayoutCase {
  const char* name;
  int holds;
  StowUnitSystem unit;
  // Factor rows without the heading: 50.00 to 60.00 in steps of 1 make 11 in cubic feet, 1.40 to
  // 1.70 in steps of 0.05 make 7 in m3.
  std::size_t sweepRows;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class StowLayoutTest : public StowAssemblyTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StowLayoutTest, LoadingPlanSectionsKeepTheirPage) {
  const LayoutCase& c = GetParam();
  CompanyConfig profile;
  profile.companyName = QStringLiteral("Harbour Marine Surveys");
  // Three address lines plus name, phone, email and logo make a tall page header, which leaves
  // less room for the sections below.
  profile.address = QStringLiteral("12 Quay Street\nPort Authority Building\n76000 Rouen");
  profile.phone = QStringLiteral("+33 2 00 00 00");
  profile.email = QStringLiteral("office@harbour.example");
  test::awaitTask(company.save(profile));
  QDir().mkpath(QFileInfo(company.logoFilePath()).path());
  QFile logo(company.logoFilePath());
  ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
  logo.write(pngOf(600, 300));
  logo.close();

  const StowJob job = createJob(QStringLiteral("MV Ocean Star"), c.holds, c.unit, QStringLiteral("Rouen"));
  const long long wheat = addGrade(job, QStringLiteral("Wheat"), 1.3, 0);
  const long long barley = addGrade(job, QStringLiteral("Barley"), 1.45, 1);
  const long long corn = addGrade(job, QStringLiteral("Corn"), 1.35, 2);
  const auto h = holds(job);
  for (std::size_t i = 0; i < h.size(); ++i) {
    setCapacity(h[i], 9000 + 250.0 * i);
    put(job, h[i], wheat, 2000 + 10.0 * i);
    // Corn goes into holds 1, 3, 5 and 7 and barley into the others, so each hold carries two
    // grades and the table has a filled column for every grade.
    put(job, h[i], i % 2 ? barley : corn, 3500 + 5.5 * i);
  }
  settings(job, DbRow({{QStringLiteral("contract_qty_mt"), 29000.0}, {QStringLiteral("tolerance_pct"), 10.0}}));
  const QByteArray docx = loadingPlan(job, true).templateBytes;
  // Checked before the skip below, so the number of sweep rows is tested even where the rendering
  // tools are not installed.
  ASSERT_EQ(Printed(docx).tables.back().size(), c.sweepRows + 1);

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext missing";
  const auto pdf = test::pdfPageTexts({{QStringLiteral("loading_plan_") + QString::fromLatin1(c.name), docx}},
                                      QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0]);
  const test::PdfPages& pages = *pdf[0];
  ASSERT_GE(pages.size(), 1u);
  ASSERT_LE(pages.size(), 2u);
  // The page a text is on, or -1.
  const auto pageOf = [&pages](const QString& text) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Returns the first page that contains the text. The lines are joined by line breaks, so a
      // text that wraps in the rendering would not be found.
      if (pages[i].join(u'\n').contains(text)) return static_cast<int>(i);
    }
    return -1;
  };
  const int holdsPage = pageOf(QStringLiteral("TOTAL (MT)"));
  EXPECT_EQ(holdsPage, 0);
  // The heading and the row of the last hold on one page mean that the table between them was not
  // split.
  EXPECT_EQ(pageOf(QStringLiteral("NO.%1").arg(c.holds)), holdsPage) << "the holds table split";
  const int contractPage = pageOf(QStringLiteral("CONTRACT CHECK"));
  EXPECT_GE(contractPage, 0);
  // These words close the delta line whether the cargo is within or outside the band, so they mark
  // the last line of the check. Five holds carry 27655 mt, within 29000 mt +/- 10 %, while two and
  // seven holds fall outside.
  EXPECT_EQ(pageOf(QStringLiteral("contract band")), contractPage) << "the contract check split";
  const int sweepPage = pageOf(QStringLiteral("STOWAGE FACTOR SWEEP"));
  ASSERT_GE(sweepPage, 0);
  // The factor of the last sweep row, which shows where the table ends. The column heading checked
  // next shows where it begins.
  const QString lastSf = c.unit == StowUnitSystem::cuft ? QStringLiteral("60.00") : QStringLiteral("1.70");
  EXPECT_EQ(pageOf(QStringLiteral("MAX CARGO (MT)")), sweepPage);
  EXPECT_EQ(pageOf(lastSf), sweepPage) << "the sweep table split";
  // A second page holds the whole sweep, and only when the first has no room.
  if (pages.size() == 2) {
    EXPECT_EQ(sweepPage, 1);
  }
  // The company name comes from the page header, so it must repeat on a second page as well.
  for (const QStringList& page : pages)
    EXPECT_TRUE(page.join(u'\n').contains(QStringLiteral("Harbour Marine Surveys")));
}

INSTANTIATE_TEST_SUITE_P(Holds, StowLayoutTest,
                         ::testing::Values(LayoutCase{"five_holds_cuft", 5, StowUnitSystem::cuft, 11},
                                           LayoutCase{"five_holds_m3", 5, StowUnitSystem::m3, 7},
                                           LayoutCase{"seven_holds_cuft", 7, StowUnitSystem::cuft, 11},
                                           LayoutCase{"two_holds_m3", 2, StowUnitSystem::m3, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
