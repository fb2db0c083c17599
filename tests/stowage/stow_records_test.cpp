// Reading stowage rows into records, the enumerations' codes and texts, and
// the grade palette.

#include "core/database/row_reader.h"
#include "core/utils/time_stamps.h"
#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_grade_palette.h"
#include "modules/stowage/models/stow_hold.h"
#include "modules/stowage/models/stow_job.h"
#include "modules/stowage/models/stow_job_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace tw;

namespace {

DbValue text(const char* s) { return QString::fromUtf8(s); }

// The row with one column replaced (or added).
DbRow with(const DbRow& row, const char* column, DbValue value) {
  DbRow out;
  bool replaced = false;
  for (const auto& [name, v] : row.columns()) {
    const bool match = name == QLatin1String(column);
    out.append(name, match ? value : v);
    replaced = replaced || match;
  }
  if (!replaced) out.append(QString::fromLatin1(column), value);
  return out;
}

DbRow jobRow() {
  return DbRow({{"id", 3LL},
                {"name", text("Grain loading")},
                {"vessel", text("MV Corn")},
                {"port", DbNull{}},
                {"date", text("2025-03-07")},
                {"cargo_type", text("stowage")},
                {"status", text("completed")},
                {"created_at", text("2025-03-07T08:00:00.000Z")},
                {"updated_at", text("2025-03-08T08:00:00.000Z")},
                {"completed_at", text("2025-03-08T08:00:00.000Z")}});
}

DbRow jobDataRow() {
  return DbRow({{"job_id", 3LL},
                {"server_id", text("5b0f8a52-6d3c-4b1e-9f27-1a2b3c4d5e6f")},
                {"unit_system", text("m3")},
                {"contract_qty_mt", 50000LL},
                {"tolerance_pct", 5.0},
                {"ref_no", text("ST-25-004")},
                {"loadport", text("Rouen")},
                {"discharge_port", DbNull{}},
                {"cargo_description", text("Milling wheat")},
                {"transit_draft_fwd_m", 9.5},
                {"transit_draft_aft_m", DbNull{}},
                {"final_seeded_at", text("2025-03-09T10:00:00.000Z")},
                {"created_at", text("2025-03-07T08:00:00.000Z")},
                {"updated_at", text("2025-03-07T08:00:00.000Z")}});
}

DbRow holdRow() {
  return DbRow({{"id", 21LL},
                {"job_id", 3LL},
                {"server_id", text("h-1")},
                {"hold_no", 2LL},
                {"capacity_m3", 12000LL},
                {"sort_order", 1LL}});
}

DbRow gradeRow() {
  return DbRow({{"id", 31LL},
                {"job_id", 3LL},
                {"server_id", text("g-1")},
                {"name", text("Wheat")},
                {"colour", 0xFF1565C0LL},
                {"assumed_sf_m3_per_mt", 1.3},
                {"sort_order", DbNull{}}});
}

DbRow entryRow() {
  return DbRow({{"id", 41LL},
                {"job_id", 3LL},
                {"hold_id", 21LL},
                {"grade_id", 31LL},
                {"dataset", text("plan")},
                {"tonnage_mt", 12LL},
                {"layer_order", DbNull{}}});
}

TEST(StowRecords, ReadTheirRows) {
  const StowJob job = StowJob::fromRow(jobRow());
  EXPECT_EQ(job.id, 3);
  EXPECT_EQ(job.name, "Grain loading");
  EXPECT_EQ(job.vessel, QString("MV Corn"));
  EXPECT_FALSE(job.port);
  EXPECT_EQ(job.date, *parseIsoTime("2025-03-07"));
  EXPECT_EQ(job.status, StowJobStatus::completed);

  const StowJobData data = StowJobData::fromRow(jobDataRow());
  EXPECT_EQ(data.unitSystem, StowUnitSystem::m3);
  EXPECT_EQ(data.contractQtyMt, 50000.0);  // an integer widened
  EXPECT_EQ(data.tolerancePct, 5.0);
  EXPECT_EQ(data.refNo, QString("ST-25-004"));
  EXPECT_EQ(data.loadport, QString("Rouen"));
  EXPECT_FALSE(data.dischargePort);
  EXPECT_EQ(data.cargoDescription, QString("Milling wheat"));
  EXPECT_EQ(data.transitDraftFwdM, 9.5);
  EXPECT_FALSE(data.transitDraftAftM);
  EXPECT_EQ(data.finalSeededAt, parseIsoTime("2025-03-09T10:00:00.000Z"));

  const StowHold hold = StowHold::fromRow(holdRow());
  EXPECT_EQ(hold.id, 21);
  EXPECT_EQ(hold.holdNo, 2);
  EXPECT_EQ(hold.capacityM3, 12000.0);

  const StowGrade grade = StowGrade::fromRow(gradeRow());
  EXPECT_EQ(grade.id, 31);
  EXPECT_EQ(grade.name, "Wheat");
  EXPECT_EQ(grade.colour, 0xFF1565C0u);
  EXPECT_EQ(grade.assumedSfM3PerMt, 1.3);

  const StowEntry entry = StowEntry::fromRow(entryRow());
  EXPECT_EQ(entry.id, 41);
  EXPECT_EQ(entry.holdId, 21);
  EXPECT_EQ(entry.gradeId, 31);
  EXPECT_EQ(entry.tonnageMt, 12.0);  // integer 12 widened
  EXPECT_EQ(entry.layerOrder, 0);    // none gives the bottom layer
}

enum class Fails { no, type, format, argument };

struct RowCase {
  const char* name;
  std::function<void()> read;
  Fails fails;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class StowRowCases : public ::testing::TestWithParam<RowCase> {};

TEST_P(StowRowCases, ReadOrFailAsTheColumnsSay) {
  const RowCase& c = GetParam();
  switch (c.fails) {
    case Fails::no: EXPECT_NO_THROW(c.read()); break;
    case Fails::type: EXPECT_THROW(c.read(), RowTypeError); break;
    case Fails::format: EXPECT_THROW(c.read(), RowFormatError); break;
    case Fails::argument: EXPECT_THROW(c.read(), std::invalid_argument); break;
  }
}

template <typename T>
std::function<void()> reads(DbRow row) {
  return [row] { T::fromRow(row); };
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StowRowCases,
    ::testing::Values(
        RowCase{"JobDateNotADate", reads<StowJob>(with(jobRow(), "date", text("7 March 2025"))), Fails::format},
        RowCase{"JobDateImpossible", reads<StowJob>(with(jobRow(), "date", text("2025-02-30"))), Fails::format},
        RowCase{"JobDateNull", reads<StowJob>(with(jobRow(), "date", DbNull{})), Fails::type},
        RowCase{"JobIdAsText", reads<StowJob>(with(jobRow(), "id", text("3"))), Fails::type},
        RowCase{"JobNameNull", reads<StowJob>(with(jobRow(), "name", DbNull{})), Fails::type},
        RowCase{"JobVesselAsNumber", reads<StowJob>(with(jobRow(), "vessel", 5LL)), Fails::type},
        RowCase{"JobCreatedAtMalformed", reads<StowJob>(with(jobRow(), "created_at", text("yesterday"))),
                Fails::format},
        RowCase{"JobUpdatedAtMissing", reads<StowJob>(with(jobRow(), "updated_at", DbNull{})), Fails::type},
        RowCase{"JobCompletedAtUnparsableIgnored", reads<StowJob>(with(jobRow(), "completed_at", text("soon"))),
                Fails::no},
        RowCase{"JobStatusArchived", reads<StowJob>(with(jobRow(), "status", text("archived"))), Fails::no},
        RowCase{"JobStatusUnknown", reads<StowJob>(with(jobRow(), "status", text("ACTIVE"))), Fails::argument},
        RowCase{"DataServerIdNull", reads<StowJobData>(with(jobDataRow(), "server_id", DbNull{})), Fails::type},
        RowCase{"DataContractAsText", reads<StowJobData>(with(jobDataRow(), "contract_qty_mt", text("5"))),
                Fails::type},
        RowCase{"DataRefNoAsNumber", reads<StowJobData>(with(jobDataRow(), "ref_no", 4LL)), Fails::type},
        RowCase{"DataUnitAsNumber", reads<StowJobData>(with(jobDataRow(), "unit_system", 1LL)), Fails::type},
        RowCase{"HoldNoAsReal", reads<StowHold>(with(holdRow(), "hold_no", 2.0)), Fails::type},
        RowCase{"HoldSortOrderAsText", reads<StowHold>(with(holdRow(), "sort_order", text("1"))), Fails::type},
        RowCase{"HoldCapacityNull", reads<StowHold>(with(holdRow(), "capacity_m3", DbNull{})), Fails::no},
        RowCase{"GradeColourNull", reads<StowGrade>(with(gradeRow(), "colour", DbNull{})), Fails::type},
        RowCase{"GradeFactorAsText", reads<StowGrade>(with(gradeRow(), "assumed_sf_m3_per_mt", text("1.3"))),
                Fails::type},
        RowCase{"GradeJobIdNull", reads<StowGrade>(with(gradeRow(), "job_id", DbNull{})), Fails::type},
        RowCase{"EntryGradeIdNull", reads<StowEntry>(with(entryRow(), "grade_id", DbNull{})), Fails::type},
        RowCase{"EntryTonnageAsText", reads<StowEntry>(with(entryRow(), "tonnage_mt", text("12"))), Fails::type},
        RowCase{"EntryDatasetAsNumber", reads<StowEntry>(with(entryRow(), "dataset", 1LL)), Fails::type},
        RowCase{"EntryDatasetUnknown", reads<StowEntry>(with(entryRow(), "dataset", text("draft"))), Fails::no}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StowRecords, LenientColumnsGiveNone) {
  EXPECT_FALSE(StowJobData::fromRow(with(jobDataRow(), "final_seeded_at", text("not a time"))).finalSeededAt);
  EXPECT_FALSE(StowJobData::fromRow(with(jobDataRow(), "final_seeded_at", text(""))).finalSeededAt);
  EXPECT_FALSE(StowEntry::fromRow(with(entryRow(), "tonnage_mt", DbNull{})).tonnageMt);
  EXPECT_EQ(StowEntry::fromRow(with(entryRow(), "layer_order", 3LL)).layerOrder, 3);
}

TEST(StowEnums, DecodeByTheirOwnRules) {
  struct UnitCase {
    std::optional<QString> stored;
    StowUnitSystem expected;
  };
  for (const UnitCase& c :
       {UnitCase{QString("m3"), StowUnitSystem::m3}, UnitCase{QString("cuft"), StowUnitSystem::cuft},
        UnitCase{QString("M3"), StowUnitSystem::cuft}, UnitCase{QString("ft3"), StowUnitSystem::cuft},
        UnitCase{std::nullopt, StowUnitSystem::cuft}}) {
    EXPECT_EQ(
        StowJobData::fromRow(with(jobDataRow(), "unit_system", c.stored ? DbValue(*c.stored) : DbNull{})).unitSystem,
        c.expected)
        << c.stored.value_or("none").toStdString();
  }

  EXPECT_EQ(StowDataset::fromDb(std::string_view("plan")), StowDataset::plan);
  EXPECT_EQ(StowDataset::fromDb(std::string_view("final")), StowDataset::finalData);
  EXPECT_EQ(StowDataset::fromDb(std::string_view("PLAN")), StowDataset::finalData);
  EXPECT_EQ(StowDataset::fromDb(std::optional<std::string_view>()), StowDataset::finalData);

  for (const StowJobStatus status : StowJobStatus::all()) {
    EXPECT_EQ(StowJobStatus::fromDb(status.code()), status);
  }
  try {
    StowJobStatus::fromDb("done");
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown StowJobStatus: done");
  }
}

TEST(StowEnums, CodesAndTextForms) {
  EXPECT_EQ(StowDataset(StowDataset::finalData).code(), "final");
  EXPECT_EQ(StowDataset(StowDataset::finalData).text(), "StowDataset.finalData");
  EXPECT_EQ(StowDataset(StowDataset::plan).text(), "StowDataset.plan");
  EXPECT_EQ(StowUnitSystem(StowUnitSystem::m3).text(), "StowUnitSystem.m3");
  EXPECT_EQ(StowJobStatus(StowJobStatus::archived).text(), "StowJobStatus.archived");
  EXPECT_EQ(StowJobStatus(StowJobStatus::completed).codeText(), "completed");
}

TEST(StowGradePalette, NextColour) {
  const std::vector<std::uint32_t> allTen(kStowGradePalette.begin(), kStowGradePalette.end());
  std::vector<std::uint32_t> twelve = allTen;
  twelve.push_back(0xFF1565C0);
  twelve.push_back(0xFFE65100);
  std::vector<std::uint32_t> eleven = allTen;
  eleven.push_back(0xFF123456);  // a colour of the surveyor's own
  struct Case {
    const char* name;
    std::vector<std::uint32_t> used;
    std::uint32_t expected;
  };
  for (const Case& c :
       {Case{"none used", {}, 0xFF1565C0}, Case{"first and third used", {0xFF1565C0, 0xFF2E7D32}, 0xFFE65100},
        Case{"own colours only", {0xFF000000, 0xFFFFFFFF}, 0xFF1565C0}, Case{"all ten once", allTen, 0xFF1565C0},
        Case{"all ten plus two repeats", twelve, 0xFF2E7D32}, Case{"all ten plus one own", eleven, 0xFFE65100}}) {
    EXPECT_EQ(nextStowGradeColour(c.used), c.expected) << c.name;
  }
}

}  // namespace
