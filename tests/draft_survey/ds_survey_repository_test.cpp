// Surveys of draft survey jobs on a real database file: pinned surveys made
// once and seeded from the most recently edited survey, interim sequences and
// their numbers, survey order, copies as interim surveys with their child rows
// and log row, deletion with its cascade, and the latest midships LCF.

#include "ds_survey_data_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw;

namespace {

constexpr auto kBallast = DsDeductibleCategory::ballast;

class DsSurveyRepositoryTest : public test::DsSurveyDataTest {
 protected:
  long long job = addJob();

  void setStamp(long long surveyId, const QString& stamp) {
    db().execute(QStringLiteral("UPDATE ds_surveys SET updated_at = ? WHERE id = ?"), {stamp, surveyId});
  }
  void update(long long surveyId, const char* column, DbValue value) {
    DbRow fields;
    fields.append(QLatin1String(column), std::move(value));
    surveys().updateFields(surveyId, fields);
  }
  std::vector<DbRow> childRows(const char* table, long long surveyId) {
    return db().query(QStringLiteral("SELECT * FROM %1 WHERE survey_id = ? ORDER BY id").arg(QLatin1String(table)),
                      {surveyId});
  }
  long long rowCount(const char* table) {
    return count(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table)));
  }
};

TEST_F(DsSurveyRepositoryTest, ANewJobsInitialSurveyIsMadeOnceWithoutSeed) {
  const DsSurvey initial = surveys().ensurePinnedSurvey(job, DsSurveyKind::initial);
  EXPECT_EQ(initial.kind, DsSurveyKind::initial);
  EXPECT_EQ(initial.sequence, 0);
  EXPECT_EQ(initial.jobId, job);
  EXPECT_EQ(initial.lf, std::nullopt);
  EXPECT_EQ(initial.lcfMode, std::nullopt);
  EXPECT_TRUE(tanks().tanksFor(initial.id, kBallast).empty());
  EXPECT_EQ(densities().settingFor(initial.id).mode, DsTankDensityMode::common);
  EXPECT_EQ(densities().settingFor(initial.id).commonDensity, std::nullopt);
  const DbRow row = *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {initial.id});
  EXPECT_EQ(row.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));
  EXPECT_EQ(row.value(QStringLiteral("updated_at")), row.value(QStringLiteral("created_at")));

  // Two quick taps make one survey; so does asking for the final twice.
  EXPECT_EQ(surveys().ensurePinnedSurvey(job, DsSurveyKind::initial).id, initial.id);
  const long long finalId = surveys().ensurePinnedSurvey(job, DsSurveyKind::finalSurvey).id;
  EXPECT_EQ(surveys().ensurePinnedSurvey(job, DsSurveyKind::finalSurvey).id, finalId);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE job_id = ?"), {job}), 2);
  EXPECT_THROW(surveys().ensurePinnedSurvey(job, DsSurveyKind::intermediate), std::invalid_argument);

  // A deleted pinned survey is made again when next asked.
  surveys().deleteSurvey(initial.id);
  const DsSurvey again = surveys().ensurePinnedSurvey(job, DsSurveyKind::initial);
  EXPECT_NE(again.id, initial.id);
  EXPECT_EQ(again.sequence, 0);
}

TEST_F(DsSurveyRepositoryTest, TheFinalSurveyIsSeededFromTheEditedInitial) {
  const DsSurvey initial = surveys().ensurePinnedSurvey(job, DsSurveyKind::initial);
  update(initial.id, "lf", -3.0);
  update(initial.id, "la", 2.5);
  update(initial.id, "lcf_mode", QStringLiteral("midships"));
  update(initial.id, "lcf_value", 1.75);
  update(initial.id, "draft_fwd_p", 7.5);
  tanks().seedStandardRoster(initial.id);
  tanks().addTank(job, initial.id, kBallast, QStringLiteral("Extra"), test::weighing(10.25, 10.0));
  densities().applyCommonDensity(initial.id, 1.02);

  const DsSurvey final = surveys().ensurePinnedSurvey(job, DsSurveyKind::finalSurvey);
  EXPECT_EQ(final.sequence, 1000000);
  EXPECT_EQ(final.lf, -3.0);
  EXPECT_EQ(final.la, 2.5);
  EXPECT_EQ(final.lm, std::nullopt);
  EXPECT_EQ(final.lcfMode, DsLcfMode::midships);
  EXPECT_EQ(final.lcfValue, std::nullopt);
  EXPECT_EQ(final.draftFwdP, std::nullopt);
  EXPECT_EQ(tankNames(final.id), tankNames(initial.id));
  EXPECT_EQ(tankNames(final.id, DsDeductibleCategory::freshWater).size(), 2);
  for (const DsDeductibleTank& t : tanks().tanksFor(final.id, kBallast)) EXPECT_TRUE(t.isEmpty());
  EXPECT_TRUE(deductibles().totalsForSurvey(final.id).empty());
  EXPECT_EQ(densities().settingFor(final.id).mode, DsTankDensityMode::common);
  EXPECT_EQ(densities().settingFor(final.id).commonDensity, 1.02);
}

TEST_F(DsSurveyRepositoryTest, TheSeedIsTheLatestUpdateComparedAsTimes) {
  const long long later = addSurvey(job, QStringLiteral("intermediate"), 1);
  const long long earlier = addSurvey(job, QStringLiteral("intermediate"), 2);
  update(later, "lf", 1.0);
  update(earlier, "lf", 2.0);
  // Text order would put the whole second after its own half second.
  setStamp(later, QStringLiteral("2025-03-05T08:00:01.500123Z"));
  setStamp(earlier, QStringLiteral("2025-03-05T08:00:01Z"));
  EXPECT_EQ(surveys().addInterim(job).lf, 1.0);

  // Equal stamps: the later row wins.
  db().execute(QStringLiteral("UPDATE ds_surveys SET updated_at = '2025-03-05T09:00:00.000Z'"));
  const long long newest =
      db().queryFirst(QStringLiteral("SELECT MAX(id) AS m FROM ds_surveys"))->asInt(QStringLiteral("m")).value();
  update(newest, "lf", 3.0);
  db().execute(QStringLiteral("UPDATE ds_surveys SET updated_at = '2025-03-05T09:00:00.000Z'"));
  EXPECT_EQ(surveys().addInterim(job).lf, 3.0);
}

TEST_F(DsSurveyRepositoryTest, InterimSequencesLeaveGapsAndNumbersArePositions) {
  DsSurveyRepository repo = surveys();
  EXPECT_EQ(repo.nextInterimSequence(job), 1);
  const DsSurvey one = repo.addInterim(job);
  const DsSurvey two = repo.addInterim(job);
  const DsSurvey three = repo.addInterim(job);
  EXPECT_EQ((std::vector<long long>{one.sequence, two.sequence, three.sequence}), (std::vector<long long>{1, 2, 3}));
  EXPECT_EQ(repo.labelOf(three), QStringLiteral("Interim 3"));

  repo.deleteSurvey(two.id);
  const DsSurvey four = repo.addInterim(job);
  EXPECT_EQ(four.sequence, 4);
  EXPECT_EQ(repo.labelOf(one), QStringLiteral("Interim 1"));
  EXPECT_EQ(repo.labelOf(three), QStringLiteral("Interim 2"));
  EXPECT_EQ(repo.labelOf(four), QStringLiteral("Interim 3"));
  EXPECT_EQ(repo.nextInterimSequence(job), 5);
  EXPECT_EQ(repo.nextInterimSequence(addJob()), 1) << "another job's interims do not count";
}

TEST_F(DsSurveyRepositoryTest, SurveysComeInSurveyOrderWhateverTheOrderOfCreation) {
  DsSurveyRepository repo = surveys();
  repo.ensurePinnedSurvey(job, DsSurveyKind::finalSurvey);
  repo.addInterim(job);
  repo.ensurePinnedSurvey(job, DsSurveyKind::initial);
  repo.addInterim(job);
  const long long odd = addSurvey(job, QStringLiteral("intermediate"), 0);
  addSurvey(addJob(), QStringLiteral("initial"), 0);
  QStringList order;
  for (const DsSurvey& s : repo.surveysForJob(job)) {
    order << (s.id == odd ? QStringLiteral("seq0") : repo.labelOf(s));
  }
  EXPECT_EQ(order, (QStringList{QStringLiteral("Initial"), QStringLiteral("seq0"), QStringLiteral("Interim 2"),
                                QStringLiteral("Interim 3"), QStringLiteral("Final")}));
}

TEST_F(DsSurveyRepositoryTest, ACopyOfTheFinalBecomesAnInterimBeforeIt) {
  DsSurveyRepository repo = surveys();
  repo.ensurePinnedSurvey(job, DsSurveyKind::initial);
  repo.addInterim(job);
  const DsSurvey final = repo.ensurePinnedSurvey(job, DsSurveyKind::finalSurvey);
  DbRow fields;
  int n = 0;
  for (const QString& column : DsSurveyRepository::dataColumns()) {
    ++n;
    if (column.endsWith(QLatin1String("_at"))) {
      fields.append(column, QStringLiteral("2025-03-0%1T10:00:00").arg(n));
    } else if (column == QLatin1String("lcf_mode")) {
      fields.append(column, QStringLiteral("trim_factors"));
    } else if (column == QLatin1String("hydrometer_no") || column == QLatin1String("parcel_label") ||
               column == QLatin1String("notes")) {
      fields.append(column, QStringLiteral("text %1").arg(n));
    } else if (column == QLatin1String("seastate")) {
      fields.append(column, 3LL);
    } else {
      fields.append(column, n + 0.125);
    }
  }
  EXPECT_EQ(fields.columns().size(), 25u);
  repo.updateFields(final.id, fields);
  repo.tanks().addTank(job, final.id, kBallast, QStringLiteral("DB 4 S"), test::weighing(90.2, 88.0));
  repo.deductibles().setTotal(final.id, DsDeductibleCategory::ifo, 140.0);
  repo.densities().setMode(final.id, DsTankDensityMode::individual);
  clock->advance(std::chrono::minutes(3));

  const DsSurvey copy = repo.copyAsInterim(final.id);
  EXPECT_EQ(copy.kind, DsSurveyKind::intermediate);
  EXPECT_EQ(copy.sequence, 2);
  const DbRow source = *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {final.id});
  const DbRow copied = *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {copy.id});
  for (const QString& column : DsSurveyRepository::dataColumns()) {
    EXPECT_EQ(copied.value(column), source.value(column)) << column.toStdString();
  }
  EXPECT_NE(copied.value(QStringLiteral("server_id")), source.value(QStringLiteral("server_id")));
  EXPECT_EQ(copied.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:03:00.123Z")));

  for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings"}) {
    const std::vector<DbRow> from = childRows(table, final.id);
    const std::vector<DbRow> to = childRows(table, copy.id);
    ASSERT_EQ(to.size(), from.size()) << table;
    ASSERT_FALSE(from.empty()) << table;
    for (size_t i = 0; i < from.size(); ++i) {
      for (const auto& [column, value] : from[i].columns()) {
        if (column == QLatin1String("id") || column == QLatin1String("survey_id")) continue;
        if (column == QLatin1String("server_id")) {
          EXPECT_NE(to[i].value(column), value) << table;
        } else {
          EXPECT_EQ(to[i].value(column), value) << table << " " << column.toStdString();
        }
      }
    }
  }

  const std::vector<DsEntryLogEntry> logged = entryLog().entriesForJob(job);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].fieldKey, QStringLiteral("survey_copied"));
  EXPECT_EQ(logged[0].oldValue, QStringLiteral("Final"));
  EXPECT_EQ(logged[0].newValue, QStringLiteral("Interim 2"));
  EXPECT_EQ(logged[0].deviceLabel, QStringLiteral("Survey Laptop"));

  QStringList order;
  for (const DsSurvey& s : repo.surveysForJob(job)) order << repo.labelOf(s);
  EXPECT_EQ(order, (QStringList{QStringLiteral("Initial"), QStringLiteral("Interim 1"), QStringLiteral("Interim 2"),
                                QStringLiteral("Final")}));

  // A copy of an interim names it by its position.
  repo.copyAsInterim(copy.id);
  EXPECT_EQ(entryLog().entriesForJob(job).at(0).oldValue, QStringLiteral("Interim 2"));
  EXPECT_EQ(entryLog().entriesForJob(job).at(0).newValue, QStringLiteral("Interim 3"));
}

TEST_F(DsSurveyRepositoryTest, AFailedCopyLeavesNoTrace) {
  DsSurveyRepository repo = surveys();
  const DsSurvey initial = repo.ensurePinnedSurvey(job, DsSurveyKind::initial);
  repo.tanks().addTank(job, initial.id, kBallast, QStringLiteral("DB 4 S"), test::weighing(4.0));
  const auto counts = [&] {
    std::vector<long long> c;
    for (const char* table :
         {"ds_surveys", "ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings", "ds_entry_log"}) {
      c.push_back(rowCount(table));
    }
    return c;
  };
  const std::vector<long long> before = counts();

  const long long gone = repo.addInterim(job).id;
  repo.deleteSurvey(gone);
  try {
    repo.copyAsInterim(gone);
    ADD_FAILURE() << "copied a deleted survey";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), "Survey " + std::to_string(gone) + " no longer exists");
  }
  EXPECT_EQ(counts(), before);

  // A failure after the new row and its totals and tanks were written.
  db().execute(
      QStringLiteral("CREATE TRIGGER fail_copy BEFORE INSERT ON ds_tank_density_settings "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  EXPECT_THROW(repo.copyAsInterim(initial.id), DatabaseError);
  EXPECT_EQ(counts(), before);
}

TEST_F(DsSurveyRepositoryTest, DeletingASurveyTakesItsRowsAndMarksTheJob) {
  DsSurveyRepository repo = surveys();
  const DsSurvey initial = repo.ensurePinnedSurvey(job, DsSurveyKind::initial);
  const DsSurvey other = repo.addInterim(job);
  for (const long long id : {initial.id, other.id}) {
    repo.tanks().addTank(job, id, kBallast, QStringLiteral("T%1").arg(id), test::weighing(5.0));
    repo.deductibles().setTotal(id, DsDeductibleCategory::mdo, 2.0);
    repo.entryLog().logChange(QStringLiteral("TPC"), {QStringLiteral("1.0"), std::nullopt}, DsLogOwner::survey(id));
  }
  repo.entryLog().logChange(QStringLiteral("LBP"), {QStringLiteral("180.0"), std::nullopt}, DsLogOwner::job(job));
  db().execute(QStringLiteral("DELETE FROM sync_dirty"));

  repo.deleteSurvey(initial.id);
  EXPECT_EQ(repo.surveyById(initial.id), std::nullopt);
  for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings", "ds_entry_log"}) {
    EXPECT_TRUE(childRows(table, initial.id).empty()) << table;
    EXPECT_FALSE(childRows(table, other.id).empty()) << table;
  }
  EXPECT_EQ(repo.entryLog().entriesForJob(job).size(), 1u);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty WHERE job_id = ?"), {job}), 1);

  // A missing id changes nothing and reports nothing.
  EXPECT_NO_THROW(repo.deleteSurvey(initial.id));
  EXPECT_NO_THROW(update(initial.id, "tpc", 55.0));
}

TEST_F(DsSurveyRepositoryTest, UpdateFieldsWritesOnlyDataColumns) {
  const DsSurvey survey = surveys().addInterim(job);
  for (const char* column :
       {"id", "server_id", "job_id", "kind", "sequence", "created_at", "updated_at", "colour", "tpc = 0 --"}) {
    DbRow fields;
    fields.append(QStringLiteral("tpc"), 60.0);
    fields.append(QString::fromLatin1(column), 1LL);
    EXPECT_THROW(surveys().updateFields(survey.id, fields), std::invalid_argument) << column;
  }
  EXPECT_EQ(surveys().surveyById(survey.id)->tpc, std::nullopt);

  clock->advance(std::chrono::seconds(2));
  update(survey.id, "tpc", 61.5);
  const DbRow row = *db().queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {survey.id});
  EXPECT_EQ(row.value(QStringLiteral("tpc")), DbValue(61.5));
  EXPECT_EQ(row.value(QStringLiteral("updated_at")), DbValue(QStringLiteral("2025-03-05T08:00:02.123Z")));
  EXPECT_EQ(row.value(QStringLiteral("created_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));
}

TEST_F(DsSurveyRepositoryTest, LatestMidshipsLcf) {
  struct Survey {
    const char* mode;
    std::optional<double> value;
  };
  // In order of their updates, oldest first.
  const Survey rows[] = {
      {"midships", -1.2},    {"midships", 0.0},          {"app", 2.0},
      {"trim_factors", 3.0}, {"midships", std::nullopt}, {"midships", 0.8},
  };
  std::vector<long long> ids;
  int minute = 0;
  for (const Survey& s : rows) {
    const long long id = addSurvey(job);
    update(id, "lcf_mode", QString::fromLatin1(s.mode));
    update(id, "lcf_value", s.value ? DbValue(*s.value) : DbValue(DbNull{}));
    setStamp(id, QStringLiteral("2025-03-05T08:%1:00.000Z").arg(++minute, 2, 10, QLatin1Char('0')));
    ids.push_back(id);
  }
  DsSurveyRepository repo = surveys();
  EXPECT_EQ(repo.latestMidshipsLcfIsAft(job, ids.back()), false) << "the left-out survey is passed over";
  EXPECT_EQ(repo.latestMidshipsLcfIsAft(job, ids.front()), true);
  EXPECT_EQ(repo.latestMidshipsLcfIsAft(job, -1), true);
  repo.deleteSurvey(ids.front());
  EXPECT_EQ(repo.latestMidshipsLcfIsAft(job, ids.back()), std::nullopt);
  EXPECT_EQ(repo.latestMidshipsLcfIsAft(addJob(), -1), std::nullopt);
}

TEST_F(DsSurveyRepositoryTest, EveryOperationNeedsAnOpenDatabase) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  DsSurveyRepository repo(closed, clock, uuidSource(), labelSource());
  DsSurvey survey;
  const std::vector<std::function<void()>> calls = {
      [&] { repo.surveysForJob(1); },
      [&] { repo.surveyById(1); },
      [&] { repo.ensurePinnedSurvey(1, DsSurveyKind::initial); },
      [&] { repo.addInterim(1); },
      [&] { repo.nextInterimSequence(1); },
      [&] { repo.copyAsInterim(1); },
      [&] { repo.updateFields(1, {}); },
      [&] { repo.deleteSurvey(1); },
      [&] { repo.latestMidshipsLcfIsAft(1, 2); },
      [&] { repo.interimNumberOf(survey); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    try {
      calls[i]();
      ADD_FAILURE() << "call " << i << " did not fail";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), AppDatabase::kNotInitializedMessage) << "call " << i;
    }
  }
}

}  // namespace
