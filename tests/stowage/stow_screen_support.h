#pragma once
// The surroundings of the stowage job screen tests: a real database file, a
// clock that stands still, a job identity, a crash log in the scratch folder
// and a shell to open the screens in.

#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "screen_fixture.h"
#include "stow_test_support.h"

#include <QDateTime>

#include <memory>

namespace tw::test {

class StowScreenTest : public StowDatabaseTest, protected ScreenFixture {
 protected:
  void SetUp() override {
    clock = std::make_shared<FakeClock>();
    Clock::setCurrent(clock);
    openProgramApp();
    crashLogger = std::make_unique<CrashLogger>(env.scratchDir() + QStringLiteral("/logs"), clock);
    awaitTask(crashLogger->init());
  }
  void TearDown() override {
    shell.reset();
    processEvents();
    Clock::setCurrent(nullptr);
  }

  StowJob createJob(const QString& name, const QString& vessel, const QString& port, QDate date, int holds = 3) {
    StowNewJob job;
    job.name = name;
    job.vessel = vessel;
    job.port = port;
    job.date = date;
    job.holdCount = holds;
    return StowJobRepository(*app, identity).createJob(job);
  }
  long long count(const QString& table) {
    return *db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + table)->asInt(QStringLiteral("c"));
  }
  DbRow jobRow(long long id) {
    return db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}).value();
  }
  // Every crash log file's text, joined.
  QString crashLogText() {
    QString text;
    for (const LogFileEntry& entry : awaitTask(crashLogger->listLogs()))
      text += awaitTask(crashLogger->readLog(entry.name));
    return text;
  }
  // The local calendar date of the clock's present moment.
  QDate today() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).date();
  }

  std::shared_ptr<FakeClock> clock;
  int uuidCounter = 0;
  JobIdentity identity{[this] { return QStringLiteral("job-uuid-%1").arg(++uuidCounter); },
                       [] { return std::optional<long long>(); }};
  std::unique_ptr<CrashLogger> crashLogger;
};

}  // namespace tw::test
