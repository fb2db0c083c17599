// Reading draft survey jobs, job data and surveys from database rows, and the
// enumerations' stored codes.

#include "core/database/row_reader.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_survey.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tw;

namespace {

DbValue text(const char* s) { return QString::fromUtf8(s); }

// A row with one column replaced, added or (with a DbNull) set to null.
DbRow with(const DbRow& row, const char* column, DbValue value) {
  DbRow out;
  bool replaced = false;
  for (const auto& [name, v] : row.columns()) {
    if (name == QLatin1String(column)) {
      out.append(name, value);
      replaced = true;
    } else {
      out.append(name, v);
    }
  }
  if (!replaced) out.append(QString::fromLatin1(column), value);
  return out;
}

DbRow without(const DbRow& row, const char* column) {
  DbRow out;
  for (const auto& [name, v] : row.columns()) {
    if (name != QLatin1String(column)) out.append(name, v);
  }
  return out;
}

TimePoint iso(const char* s) { return *parseIsoTime(s); }

DbRow jobRow() {
  return DbRow({{"id", 7LL},
                {"name", text("MV Example / Loading")},
                {"vessel", text("MV Example")},
                {"port", DbNull{}},
                {"date", text("2024-05-01")},
                {"cargo_type", text("draft_survey")},
                {"mode", DbNull{}},
                {"status", text("active")},
                {"hold_count", 5LL},
                {"survey_type", text("discharge")},
                {"created_at", text("2024-05-01T08:00:00.000Z")},
                {"updated_at", text("2024-05-02T09:30:00.000Z")},
                {"completed_at", DbNull{}},
                {"job_uuid", text("2f1c0d3e-0b7a-4c55-9a43-6f0c2d1e8b90")},
                {"owner_user_id", 42LL},
                {"cloud_version", 3LL},
                {"cloud_synced_at", text("2024-05-02T10:00:00.000Z")},
                {"cloud_hash", DbNull{}},
                {"cloud_error", DbNull{}}});
}

DbRow jobDataRow() {
  return DbRow({{"job_id", 7LL},
                {"server_id", text("a7c6f1d2-3b4e-4f50-8a91-0c2d3e4f5a6b")},
                {"account", text("Charterers")},
                {"our_ref", text("DS-24-017")},
                {"cargo_description", text("Iron ore fines")},
                {"commenced_at", text("2024-05-01T08:00:00")},
                {"completed_at", DbNull{}},
                {"eosp_at", text("2024-04-30T22:15:00")},
                {"pilot_on_board_at", DbNull{}},
                {"all_fast_at", DbNull{}},
                {"tank_correction_mode", text("both")},
                {"tank_table_division", 0.02},
                {"tank_correction_unit", text("cm")},
                {"tank_trim_interval", 0.5},
                {"lbp", 180LL},
                {"breadth", 30.0},
                {"table_density", 1.025},
                {"lightship", 7800.0},
                {"declared_constant", 210.0},
                {"bl_quantity", 30300.0},
                {"lf", -3.0},
                {"la", 5.0},
                {"lm", -0.5},
                {"keel_plate_m", 0.02},
                {"master", text("A. Master")},
                {"chief_engineer", DbNull{}},
                {"chief_officer", DbNull{}},
                {"berthing", text("stbd_side")},
                {"created_at", text("2024-05-01T08:00:00.000Z")},
                {"updated_at", text("2024-05-01T08:00:00.000Z")}});
}

// The worked example's survey as the table stores it.
DbRow surveyRow() {
  return DbRow({{"id", 11LL},
                {"server_id", text("0b8e6a1c-52f3-4d7e-9c10-3a4b5c6d7e8f")},
                {"job_id", 7LL},
                {"kind", text("initial")},
                {"sequence", 0LL},
                {"surveyed_at", text("2024-05-01T09:00:00")},
                {"completed_at", DbNull{}},
                {"draft_fwd_p", 7.50},
                {"draft_fwd_s", 7.52},
                {"draft_mid_p", 8.01},
                {"draft_mid_s", 8.03},
                {"draft_aft_p", 8.60},
                {"draft_aft_s", 8.62},
                {"near_draft", 8LL},
                {"near_displacement", 40000LL},
                {"tpc", 50.0},
                {"lcf_mode", text("midships")},
                {"lcf_value", -2.5},
                {"trim_factor_fwd", DbNull{}},
                {"trim_factor_aft", DbNull{}},
                {"mtc_plus", 720.0},
                {"mtc_minus", 700.0},
                {"density_observed", 1.015},
                {"hydrometer_no", text("H-12")},
                {"seastate", 2LL},
                {"lf", DbNull{}},
                {"la", DbNull{}},
                {"lm", -0.5},
                {"parcel_label", DbNull{}},
                {"notes", text("Calm")},
                {"created_at", text("2024-05-01T09:00:00.000Z")},
                {"updated_at", text("2024-05-01T09:00:00.000Z")}});
}

TEST(DsJobRecord, ReadsItsRow) {
  const DsJob job = DsJob::fromRow(jobRow());
  EXPECT_EQ(job.id, 7);
  EXPECT_EQ(job.name, "MV Example / Loading");
  EXPECT_EQ(job.vessel, QString("MV Example"));
  EXPECT_FALSE(job.port);
  EXPECT_EQ(job.date, iso("2024-05-01"));  // local midnight
  EXPECT_EQ(job.operation, DsOperation::discharge);
  EXPECT_FALSE(job.completedAt);
  EXPECT_EQ(job.ownerUserId, 42);
  EXPECT_EQ(job.cloudSyncedAt, iso("2024-05-02T10:00:00.000Z"));
  EXPECT_FALSE(job.cloudError);
}

TEST(DsJobRecord, OperationFromSurveyType) {
  EXPECT_EQ(DsJob::fromRow(with(jobRow(), "survey_type", DbNull{})).operation, DsOperation::loading);
  EXPECT_EQ(DsJob::fromRow(without(jobRow(), "survey_type")).operation, DsOperation::loading);
  EXPECT_EQ(DsJob::fromRow(with(jobRow(), "survey_type", text("discharge"))).operation, DsOperation::discharge);
  EXPECT_EQ(DsJob::fromRow(with(jobRow(), "survey_type", text("discharging"))).operation, DsOperation::loading);
  EXPECT_EQ(DsJob::fromRow(with(jobRow(), "survey_type", text("Discharge"))).operation, DsOperation::loading);
}

TEST(DsJobRecord, UnknownStatusIsRefused) {
  for (const char* status : {"active", "completed", "archived"}) {
    EXPECT_NO_THROW(DsJob::fromRow(with(jobRow(), "status", text(status)))) << status;
  }
  try {
    DsJob::fromRow(with(jobRow(), "status", text("paused")));
    FAIL() << "read a job with status paused";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unknown DsJobStatus: paused");
  }
  EXPECT_THROW(DsJob::fromRow(with(jobRow(), "status", DbNull{})), RowTypeError);
}

TEST(DsJobRecord, SyncTimeIsReadLeniently) {
  EXPECT_FALSE(DsJob::fromRow(with(jobRow(), "cloud_synced_at", text("yesterday"))).cloudSyncedAt);
  EXPECT_FALSE(DsJob::fromRow(with(jobRow(), "cloud_synced_at", 1714636800000LL)).cloudSyncedAt);
  EXPECT_FALSE(DsJob::fromRow(with(jobRow(), "cloud_synced_at", DbNull{})).cloudSyncedAt);
}

TEST(DsJobRecord, CompletionTime) {
  EXPECT_EQ(DsJob::fromRow(with(jobRow(), "completed_at", text("2024-05-03T12:00:00.000Z"))).completedAt,
            iso("2024-05-03T12:00:00.000Z"));
  EXPECT_FALSE(DsJob::fromRow(with(jobRow(), "completed_at", 5LL)).completedAt);  // not text: none
  EXPECT_THROW(DsJob::fromRow(with(jobRow(), "completed_at", text("2024-13-45"))), RowFormatError);
}

struct BadRow {
  const char* column;
  DbValue value;
  bool formatError;  // else a type error
};

void PrintTo(const BadRow& c, std::ostream* os) { *os << c.column; }

class DsJobBadRowTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(DsJobBadRowTest, IsRefused) {
  const BadRow& c = GetParam();
  const DbRow row = isNull(c.value) && std::string(c.column).starts_with("-") ? without(jobRow(), c.column + 1)
                                                                              : with(jobRow(), c.column, c.value);
  if (c.formatError) {
    EXPECT_THROW(DsJob::fromRow(row), RowFormatError);
  } else {
    EXPECT_THROW(DsJob::fromRow(row), RowTypeError);
  }
}

// A leading "-" drops the column from the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, DsJobBadRowTest,
    ::testing::Values(BadRow{"id", text("7"), false}, BadRow{"id", 7.0, false}, BadRow{"-id", DbNull{}, false},
                      BadRow{"name", DbNull{}, false}, BadRow{"-name", DbNull{}, false}, BadRow{"vessel", 12LL, false},
                      BadRow{"port", QByteArray("x"), false}, BadRow{"date", DbNull{}, false},
                      BadRow{"date", text("01/05/2024"), true}, BadRow{"survey_type", 1LL, false},
                      BadRow{"created_at", text("now"), true}, BadRow{"-updated_at", DbNull{}, false},
                      BadRow{"updated_at", text(""), true}, BadRow{"owner_user_id", 42.0, false},
                      BadRow{"owner_user_id", text("42"), false}, BadRow{"cloud_version", text("3"), false},
                      BadRow{"cloud_error", 500LL, false}));

TEST(DsJobDataRecord, ReadsItsRow) {
  const DsJobData d = DsJobData::fromRow(jobDataRow());
  EXPECT_EQ(d.account, QString("Charterers"));
  EXPECT_EQ(d.ourRef, QString("DS-24-017"));
  EXPECT_EQ(d.cargoDescription, QString("Iron ore fines"));
  EXPECT_EQ(d.commencedAt, iso("2024-05-01T08:00:00"));
  EXPECT_FALSE(d.completedAt);
  EXPECT_EQ(d.eospAt, iso("2024-04-30T22:15:00"));
  EXPECT_EQ(d.tankCorrectionMode, DsTankCorrectionMode::both);
  EXPECT_EQ(d.tankTableDivision, 0.02);
  EXPECT_EQ(d.tankCorrectionUnit, DsTankCorrectionUnit::cm);
  EXPECT_EQ(d.tankTrimInterval, 0.5);
  ASSERT_TRUE(d.lbp);
  EXPECT_EQ(*d.lbp, 180.0);  // stored as the integer 180
  EXPECT_EQ(d.breadth, 30.0);
  EXPECT_EQ(d.tableDensity, 1.025);
  EXPECT_EQ(d.lightship, 7800.0);
  EXPECT_EQ(d.declaredConstant, 210.0);
  EXPECT_EQ(d.blQuantity, 30300.0);
  EXPECT_EQ(d.lf, -3.0);
  EXPECT_EQ(d.la, 5.0);
  EXPECT_EQ(d.lm, -0.5);
  EXPECT_EQ(d.keelPlateM, 0.02);
  EXPECT_EQ(d.master, QString("A. Master"));
  EXPECT_FALSE(d.chiefEngineer);
  EXPECT_EQ(d.berthing, DsBerthing::stbdSide);

  const DsJobCalcParams p = d.toCalcParams();
  EXPECT_EQ(p.lbp, 180.0);
  EXPECT_EQ(p.breadth, 30.0);
  EXPECT_EQ(p.lf, -3.0);
  EXPECT_EQ(p.la, 5.0);
  EXPECT_EQ(p.lm, -0.5);
  EXPECT_EQ(p.keelPlate, 0.02);
  EXPECT_EQ(p.tableDensity, 1.025);
}

TEST(DsJobDataRecord, UnknownCodesReadAsNone) {
  DbRow row = with(jobDataRow(), "berthing", text("alongside"));
  row = with(row, "tank_correction_mode", DbNull{});
  row = with(row, "tank_correction_unit", text("inch"));
  const DsJobData d = DsJobData::fromRow(row);
  EXPECT_FALSE(d.berthing);
  EXPECT_FALSE(d.tankCorrectionMode);
  EXPECT_FALSE(d.tankCorrectionUnit);
}

TEST(DsJobDataRecord, TimeLogMustBeIsoText) {
  EXPECT_THROW(DsJobData::fromRow(with(jobDataRow(), "eosp_at", text("half past ten"))), RowFormatError);
  EXPECT_FALSE(DsJobData::fromRow(with(jobDataRow(), "eosp_at", 3LL)).eospAt);
}

TEST(DsJobDataRecord, WrongKindsAreRefused) {
  EXPECT_THROW(DsJobData::fromRow(with(jobDataRow(), "job_id", DbNull{})), RowTypeError);
  EXPECT_THROW(DsJobData::fromRow(without(jobDataRow(), "server_id")), RowTypeError);
  EXPECT_THROW(DsJobData::fromRow(with(jobDataRow(), "lbp", text("180"))), RowTypeError);
  EXPECT_THROW(DsJobData::fromRow(with(jobDataRow(), "master", 1LL)), RowTypeError);
  EXPECT_THROW(DsJobData::fromRow(with(jobDataRow(), "berthing", 2LL)), RowTypeError);
}

TEST(DsSurveyRecord, ReadsItsRowAndComputesTheExample) {
  const DsSurvey s = DsSurvey::fromRow(surveyRow());
  EXPECT_EQ(s.id, 11);
  EXPECT_EQ(s.serverId, "0b8e6a1c-52f3-4d7e-9c10-3a4b5c6d7e8f");
  EXPECT_EQ(s.jobId, 7);
  EXPECT_EQ(s.kind, DsSurveyKind::initial);
  EXPECT_EQ(s.sequence, 0);
  EXPECT_EQ(s.surveyedAt, iso("2024-05-01T09:00:00"));
  EXPECT_EQ(s.nearDraft, 8.0);
  EXPECT_EQ(s.nearDisplacement, 40000.0);
  EXPECT_EQ(s.lcfMode, DsLcfMode::midships);
  EXPECT_FALSE(s.trimFactorFwd);
  EXPECT_EQ(s.hydrometerNo, QString("H-12"));
  EXPECT_EQ(s.seastate, 2);
  EXPECT_FALSE(s.lf);
  EXPECT_EQ(s.lm, -0.5);
  EXPECT_EQ(s.notes, QString("Calm"));

  const DsSurveyInputs in = s.toInputs(1200.0);
  EXPECT_EQ(in.draftFwdP, 7.50);
  EXPECT_EQ(in.draftFwdS, 7.52);
  EXPECT_EQ(in.draftMidP, 8.01);
  EXPECT_EQ(in.draftMidS, 8.03);
  EXPECT_EQ(in.draftAftP, 8.60);
  EXPECT_EQ(in.draftAftS, 8.62);
  EXPECT_EQ(in.tpc, 50.0);
  EXPECT_EQ(in.lcfValue, -2.5);
  EXPECT_EQ(in.mtcPlus, 720.0);
  EXPECT_EQ(in.mtcMinus, 700.0);
  EXPECT_EQ(in.densityObserved, 1.015);
  EXPECT_EQ(in.totalDeductions, 1200.0);
  EXPECT_FALSE(in.lf);  // the job's marks apply
  EXPECT_FALSE(in.la);
  EXPECT_EQ(in.lm, -0.5);
  EXPECT_FALSE(s.toInputs(std::nullopt).totalDeductions);

  // Survey and job rows together give the worked example's net.
  const DsJobData data = DsJobData::fromRow(jobDataRow());
  const DsSurveyResult r = DsCalculationEngine::computeSurvey(in, data.toCalcParams());
  EXPECT_EQ(r.forwardCorrection, -0.0192);
  EXPECT_EQ(r.quarterMean, 8.0292);
  EXPECT_EQ(r.displacementCorrectedForDensity, 39583.434);
  ASSERT_TRUE(r.netDisplacement);
  EXPECT_NEAR(*r.netDisplacement, 38383.434, 1e-9);
}

TEST(DsSurveyRecord, KindAndLcfModeCodes) {
  EXPECT_EQ(DsSurvey::fromRow(with(surveyRow(), "kind", text("final"))).kind, DsSurveyKind::finalSurvey);
  EXPECT_EQ(DsSurvey::fromRow(with(surveyRow(), "kind", text("intermediate"))).kind, DsSurveyKind::intermediate);
  EXPECT_EQ(DsSurvey::fromRow(with(surveyRow(), "kind", text("interim"))).kind, DsSurveyKind::intermediate);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "kind", DbNull{})), RowTypeError);

  EXPECT_EQ(DsSurvey::fromRow(with(surveyRow(), "lcf_mode", text("trim_factors"))).lcfMode, DsLcfMode::trimFactors);
  EXPECT_EQ(DsSurvey::fromRow(with(surveyRow(), "lcf_mode", text("app"))).lcfMode, DsLcfMode::app);
  EXPECT_FALSE(DsSurvey::fromRow(with(surveyRow(), "lcf_mode", DbNull{})).lcfMode);
  EXPECT_FALSE(DsSurvey::fromRow(with(surveyRow(), "lcf_mode", text("fp"))).lcfMode);
}

TEST(DsSurveyRecord, WrongKindsAreRefused) {
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "draft_fwd_p", text("7.50"))), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "seastate", 2.0)), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "sequence", DbNull{})), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "job_id", text("7"))), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "lcf_mode", 1LL)), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "notes", QByteArray("x"))), RowTypeError);
  EXPECT_THROW(DsSurvey::fromRow(with(surveyRow(), "surveyed_at", text("9 am"))), RowFormatError);
  // Its own time stamps are not read.
  EXPECT_NO_THROW(DsSurvey::fromRow(with(surveyRow(), "updated_at", text("garbled"))));
}

TEST(DsSurveyRecord, Labels) {
  const DsSurvey initial = DsSurvey::fromRow(surveyRow());
  EXPECT_EQ(initial.label(), "Initial");
  EXPECT_EQ(initial.label(4), "Initial");
  DbRow interimRow = with(surveyRow(), "kind", text("intermediate"));
  interimRow = with(interimRow, "sequence", 3LL);
  const DsSurvey interim = DsSurvey::fromRow(interimRow);
  EXPECT_EQ(interim.label(), "Interim 3");
  EXPECT_EQ(interim.label(2), "Interim 2");
  DbRow finalRow = with(surveyRow(), "kind", text("final"));
  finalRow = with(finalRow, "sequence", 1000000LL);
  EXPECT_EQ(DsSurvey::fromRow(finalRow).label(), "Final");
}

TEST(DsEnumerations, CodesAndLabels) {
  for (DsOperation v : DsOperation::all()) EXPECT_EQ(DsOperation::fromDb(v.code()), v);
  for (DsJobStatus v : DsJobStatus::all()) EXPECT_EQ(DsJobStatus::fromDb(v.code()), v);
  for (DsSurveyKind v : DsSurveyKind::all()) EXPECT_EQ(DsSurveyKind::fromDb(v.code()), v);
  for (DsLcfMode v : DsLcfMode::all()) EXPECT_EQ(DsLcfMode::fromDb(v.code()), v);
  for (DsBerthing v : DsBerthing::all()) EXPECT_EQ(DsBerthing::fromDb(v.code()), v);
  for (DsTankCorrectionMode v : DsTankCorrectionMode::all()) EXPECT_EQ(DsTankCorrectionMode::fromDb(v.code()), v);
  for (DsTankCorrectionUnit v : DsTankCorrectionUnit::all()) EXPECT_EQ(DsTankCorrectionUnit::fromDb(v.code()), v);

  EXPECT_EQ(DsSurveyKind(DsSurveyKind::finalSurvey).code(), "final");
  EXPECT_EQ(DsLcfMode(DsLcfMode::trimFactors).code(), "trim_factors");
  EXPECT_EQ(DsBerthing(DsBerthing::portSide).code(), "port_side");
  EXPECT_EQ(DsTankCorrectionMode(DsTankCorrectionMode::sounding).label(), "Sounding correction");
  EXPECT_EQ(DsTankCorrectionMode(DsTankCorrectionMode::volume).label(), "Volume correction");
  EXPECT_EQ(DsTankCorrectionMode(DsTankCorrectionMode::both).label(), "Both");
  EXPECT_EQ(DsTankCorrectionUnit(DsTankCorrectionUnit::mm).unitsPerMetre(), 1000);
  EXPECT_EQ(DsTankCorrectionUnit(DsTankCorrectionUnit::cm).unitsPerMetre(), 100);
  EXPECT_EQ(DsTankCorrectionUnit(DsTankCorrectionUnit::cm).label(), "cm");
  EXPECT_EQ(dsText(DsJobStatus(DsJobStatus::archived).code()), QString("archived"));

  EXPECT_FALSE(DsBerthing::fromDb(std::nullopt));
  EXPECT_FALSE(DsLcfMode::fromDb("Midships"));
  EXPECT_EQ(DsOperation::fromDb(""), DsOperation::loading);
  EXPECT_THROW(DsJobStatus::fromDb("Active"), std::invalid_argument);
}

}  // namespace
