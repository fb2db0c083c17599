// The entry log on a real database file: rows on a survey and on a job, the
// device label at the moment of writing, the one-owner rule, newest-first
// order, and strict reading of rows.

#include "core/database/row_reader.h"
#include "core/sync/device_label.h"
#include "core/utils/time_stamps.h"
#include "ds_survey_data_fixture.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

class DsEntryLogTest : public test::DsSurveyDataTest {
 protected:
  long long job = addJob();
  long long survey = addSurvey(job);
};

TEST_F(DsEntryLogTest, RowsOnASurveyAndOnAJobCarryTheLabelOfTheMoment) {
  DsEntryLogRepository log = entryLog();
  log.logChange(QStringLiteral("Draft fwd P"), {.newValue = QStringLiteral("7.25"), .oldValue = std::nullopt},
                DsLogOwner::survey(survey));
  clock->advance(std::chrono::seconds(5));
  deviceLabel = QStringLiteral("Bridge PC");
  log.logChange(QStringLiteral("LBP"), {.newValue = std::nullopt, .oldValue = QStringLiteral("180.0")},
                DsLogOwner::job(job));

  const DbRow s = *db().queryFirst(QStringLiteral("SELECT * FROM ds_entry_log WHERE survey_id = ?"), {survey});
  EXPECT_EQ(s.value(QStringLiteral("job_id")), DbValue(DbNull{}));
  EXPECT_EQ(s.value(QStringLiteral("old_value")), DbValue(DbNull{}));
  EXPECT_EQ(s.value(QStringLiteral("new_value")), DbValue(QStringLiteral("7.25")));
  EXPECT_EQ(s.value(QStringLiteral("device_label")), DbValue(QStringLiteral("Survey Laptop")));
  EXPECT_EQ(s.value(QStringLiteral("changed_at")), DbValue(QStringLiteral("2025-03-05T08:00:00.123Z")));

  const std::vector<DsEntryLogEntry> onSurvey = log.entriesForSurvey(survey);
  ASSERT_EQ(onSurvey.size(), 1u);
  EXPECT_EQ(onSurvey[0].fieldKey, QStringLiteral("Draft fwd P"));
  EXPECT_EQ(onSurvey[0].changedAt, test::kDsStart);

  const std::vector<DsEntryLogEntry> onJob = log.entriesForJob(job);
  ASSERT_EQ(onJob.size(), 1u);
  EXPECT_EQ(onJob[0].fieldKey, QStringLiteral("LBP"));
  EXPECT_EQ(onJob[0].oldValue, QStringLiteral("180.0"));
  EXPECT_EQ(onJob[0].newValue, std::nullopt);
  EXPECT_EQ(onJob[0].deviceLabel, QStringLiteral("Bridge PC"));
  EXPECT_EQ(onJob[0].changedAt, test::kDsStart + std::chrono::seconds(5));
}

TEST_F(DsEntryLogTest, NoLabelBeforeItIsKnown) {
  deviceLabel.reset();
  entryLog().logChange(QStringLiteral("TPC"), {.newValue = QStringLiteral("1.0"), .oldValue = std::nullopt},
                       DsLogOwner::survey(survey));
  EXPECT_EQ(entryLog().entriesForSurvey(survey).at(0).deviceLabel, std::nullopt);
}

TEST_F(DsEntryLogTest, TheProgramsSourceIsTheLabelLastFetched) {
  DsEntryLogRepository log(app, clock, nullptr);
  // The program-wide label may have been fetched by an earlier test of this process.
  const std::optional<QString> before = DeviceLabel::instance().cached();
  log.logChange(QStringLiteral("TPC"), {QStringLiteral("1.0"), std::nullopt}, DsLogOwner::survey(survey));
  EXPECT_EQ(log.entriesForSurvey(survey).at(0).deviceLabel, before);

  const QString fetched = test::awaitTask(DeviceLabel::instance().get());
  log.logChange(QStringLiteral("TPC"), {QStringLiteral("2.0"), QStringLiteral("1.0")}, DsLogOwner::survey(survey));
  EXPECT_EQ(log.entriesForSurvey(survey).at(0).deviceLabel, fetched);
  EXPECT_FALSE(fetched.isEmpty());
}

TEST_F(DsEntryLogTest, BothOwnersOrNeitherAreRejectedAndWriteNothing) {
  const DsLogOwner owners[] = {{job, survey}, {std::nullopt, std::nullopt}};
  for (const DsLogOwner& owner : owners) {
    EXPECT_THROW(entryLog().logChange(QStringLiteral("TPC"), {QStringLiteral("1.0"), std::nullopt}, owner),
                 DatabaseError);
    // The same through a transaction that then carries on.
    db().transaction([&](SqliteDatabase& txn) {
      EXPECT_THROW(entryLog().logChangeIn(txn, QStringLiteral("TPC"), {QStringLiteral("1.0"), std::nullopt}, owner),
                   DatabaseError);
    });
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log")), 0);
}

TEST_F(DsEntryLogTest, NewestFirstWithinOneMillisecondAndJobListLeavesSurveyRowsOut) {
  DsEntryLogRepository log = entryLog();
  for (const char* key : {"first", "second", "third"}) {
    log.logChange(QString::fromLatin1(key), {QStringLiteral("1.0"), std::nullopt}, DsLogOwner::survey(survey));
  }
  QStringList keys;
  for (const DsEntryLogEntry& e : log.entriesForSurvey(survey)) keys << e.fieldKey;
  EXPECT_EQ(keys, (QStringList{QStringLiteral("third"), QStringLiteral("second"), QStringLiteral("first")}));
  EXPECT_TRUE(log.entriesForJob(job).empty());
}

TEST_F(DsEntryLogTest, ALogRowInsideATransactionGoesWithItsRollback) {
  try {
    db().transaction([&](SqliteDatabase& txn) {
      entryLog().logChangeIn(txn, QStringLiteral("survey_copied"),
                             {QStringLiteral("Interim 1"), QStringLiteral("Final")}, DsLogOwner::job(job));
      throw std::runtime_error("stop");
    });
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log")), 0);
}

TEST(DsEntryLogEntryRead, RowsThatBreakTheRulesFail) {
  const auto good = [] {
    return std::vector<std::pair<QString, DbValue>>{
        {QStringLiteral("id"), 1LL},
        {QStringLiteral("survey_id"), 3LL},
        {QStringLiteral("job_id"), DbNull{}},
        {QStringLiteral("field_key"), QStringLiteral("TPC")},
        {QStringLiteral("old_value"), DbNull{}},
        {QStringLiteral("new_value"), QStringLiteral("1.0")},
        {QStringLiteral("changed_at"), QStringLiteral("2025-03-05T08:00:00.123Z")},
        {QStringLiteral("device_label"), DbNull{}},
    };
  };
  EXPECT_NO_THROW(DsEntryLogEntry::fromRow(DbRow(good())));

  struct Case {
    const char* column;
    DbValue value;
    bool formatError;
  };
  const Case cases[] = {
      {"id", QStringLiteral("1"), false},
      {"survey_id", 3.0, false},
      {"job_id", QStringLiteral("2"), false},
      {"field_key", DbNull{}, false},
      {"changed_at", DbNull{}, false},
      {"changed_at", QStringLiteral("yesterday"), true},
      {"old_value", 1.5, false},
      {"new_value", 2LL, false},
      {"device_label", QByteArray("pc"), false},
  };
  for (const Case& c : cases) {
    auto columns = good();
    for (auto& [name, value] : columns) {
      if (name == QLatin1String(c.column)) value = c.value;
    }
    if (c.formatError) {
      EXPECT_THROW(DsEntryLogEntry::fromRow(DbRow(columns)), RowFormatError) << c.column;
    } else {
      EXPECT_THROW(DsEntryLogEntry::fromRow(DbRow(columns)), RowTypeError) << c.column;
    }
  }
}

}  // namespace
