// The surveyor's words for a failed write, from real failures of SQLite on a
// real file: read-only, a row whose job is gone, another refused change, a
// database that is not open, and anything else.

#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "log_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <functional>
#include <stdexcept>

using namespace tw;

namespace {

class WriteFailureWordsTest : public test::TidewickTest {
 protected:
  void SetUp() override {
    app.initialize();
    db().execute(
        QStringLiteral("INSERT INTO jobs (id, name, date, mode, created_at, updated_at) VALUES "
                       "(1, 'Dawn', '2024-05-01', 'n/a', 't', 't')"));
  }
  SqliteDatabase& db() { return app.database(); }

  // The exception a write throws; null when it went through.
  static std::exception_ptr failureOf(const std::function<void()>& write) {
    try {
      write();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  AppDatabase app{env.scratchDir() + QStringLiteral("/words.db")};
};

TEST_F(WriteFailureWordsTest, EachFailureReadsInTheProgramsWordsWithoutSql) {
  const auto particularsOf = [this](long long job) {
    db().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, created_at, updated_at) "
                                "VALUES (?, 'v-' || ?, 't', 't')"),
                 {job, job});
  };
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* reason;
    const char* noticeText;  // what a notice that names its action appends
  };
  const Case cases[] = {
      {"ReadOnly",
       [&] {
         db().execute(QStringLiteral("PRAGMA query_only = ON"));
         const auto on = qScopeGuard([&] { db().execute(QStringLiteral("PRAGMA query_only = OFF")); });
         particularsOf(1);
       },
       "the database is read-only.", "the database is read-only."},
      {"JobGone", [&] { particularsOf(99); }, "the job no longer exists.", "the job no longer exists."},
      {"OtherRule", [&] { db().execute(QStringLiteral("INSERT INTO jobs (name, date, mode) VALUES ('x', 'd', 'm')")); },
       "the change could not be stored.", "the change could not be stored."},
      {"NotOpen", [&] { AppDatabase(env.scratchDir() + QStringLiteral("/closed.db")).database(); },
       "the database is not open.", "the database is not open."},
      {"AnythingElse", [] { throw std::runtime_error("disk quota in /var/lib: INSERT INTO jobs"); },
       "the change could not be stored.", "disk quota in /var/lib: INSERT INTO jobs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::exception_ptr error = failureOf(c.write);
    ASSERT_TRUE(error);
    EXPECT_EQ(writeFailureReason(error), QString::fromUtf8(c.reason));
    EXPECT_EQ(userMessageForWriteFailure(error), QStringLiteral("Couldn't save — ") + QString::fromUtf8(c.reason));
    EXPECT_FALSE(userMessageForWriteFailure(error).contains(QStringLiteral("INSERT")));
    // A failure of the database reads in the program's words, any other in
    // its own.
    EXPECT_EQ(failureNoticeText(error), QString::fromUtf8(c.noticeText));
  }
  EXPECT_EQ(db().query(QStringLiteral("SELECT * FROM vessel_details")).size(), 0u);
}

TEST_F(WriteFailureWordsTest, TheDetailGoesToTheConsole) {
  const std::exception_ptr error = failureOf([this] {
    db().execute(
        QStringLiteral("INSERT INTO vessel_details (job_id, server_id, created_at, updated_at) "
                       "VALUES (99, 'v', 't', 't')"));
  });
  test::LogCapture log;
  logWriteFailure(QStringLiteral("[Particulars]"), error);
  ASSERT_EQ(log.count(QStringLiteral("[Particulars] write failed: FOREIGN KEY constraint failed")), 1)
      << log.all().toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("INSERT INTO vessel_details")));
}

}  // namespace
