// The staged writer of the entry screens: values by column in first-staged
// order, one write per quiet period, values staged during a write kept for the
// next one, the failure rule (values put back unless staged anew, a notice,
// the crash log, no retry) and the write made when the owner goes away.

#include "core/database/staged_writer.h"
#include "core/database/sqlite_database.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <stdexcept>

using namespace tw;
using namespace std::chrono_literals;

namespace {

QString rowText(const DbRow& row) {
  QStringList parts;
  for (const auto& [column, value] : row.columns()) {
    QString text = QStringLiteral("null");
    if (const auto* d = std::get_if<double>(&value)) text = QString::number(*d);
    if (const auto* s = std::get_if<QString>(&value)) text = *s;
    parts << column + QLatin1Char('=') + text;
  }
  return parts.join(QLatin1Char('|'));
}

// The database stand-in: records each write, optionally after a pause (a
// write under way) and optionally failing.
struct Recorder {
  QStringList writes;
  bool pause = false;
  bool fail = false;
  const QElapsedTimer* clock = nullptr;  // when set, each write's time is kept
  QList<qint64> writtenAt;
};

QCoro::Task<> recordWrite(Recorder* recorder, DbRow values) {
  if (recorder->pause) co_await QCoro::sleepFor(30ms);
  // SQLite's "disk I/O error" (SQLITE_IOERR, 10), as the wrapper reports it.
  if (recorder->fail) throw DatabaseError(10, "disk I/O error (code 10) in: UPDATE ds_job_data SET lbp = ?");
  recorder->writes << rowText(values);
  if (recorder->clock) recorder->writtenAt << recorder->clock->elapsed();
}

class StagedWriterTest : public test::TidewickTest {
 protected:
  StagedWriter::WriteFn writeFn() {
    return [this](DbRow values) { return recordWrite(&recorder, std::move(values)); };
  }
  Recorder recorder;
};

TEST_F(StagedWriterTest, ABurstOfEditsIsOneWriteInFirstStagedOrder) {
  StagedWriter writer(writeFn());
  EXPECT_EQ(writer.interval(), 400ms);
  writer.stage(QStringLiteral("account"), QStringLiteral("Ocean"));
  writer.stage(QStringLiteral("cargo_description"), QStringLiteral("Wheat"));
  writer.stage(QStringLiteral("account"), DbNull{});  // replaces, keeps its place
  EXPECT_TRUE(writer.isScheduled());
  EXPECT_EQ(rowText(writer.pending()), QStringLiteral("account=null|cargo_description=Wheat"));

  EXPECT_TRUE(test::awaitTask(writer.flush()));
  EXPECT_EQ(recorder.writes, QStringList{QStringLiteral("account=null|cargo_description=Wheat")});
  EXPECT_FALSE(writer.hasPending());
  EXPECT_FALSE(writer.isScheduled()) << "a flush stops the timer";
  // Nothing pending: nothing written, and that counts as done.
  EXPECT_TRUE(test::awaitTask(writer.flush()));
  EXPECT_EQ(recorder.writes.size(), 1);
}

// Each write comes a full quiet period after the last edit before it. On a
// machine busy enough to let the first quiet period pass before the second
// edit, that edit is written on its own, still a quiet period after it.
TEST_F(StagedWriterTest, TheTimerRestartsOnEveryEditAndWritesOnceWhenQuiet) {
  StagedWriter writer(writeFn());
  writer.setInterval(300ms);
  QElapsedTimer clock;
  clock.start();
  recorder.clock = &clock;
  writer.stage(QStringLiteral("lbp"), 180.0);
  const qint64 firstEdit = clock.elapsed();
  test::waitUntil([&] { return clock.elapsed() >= 150; });
  const bool firstAlreadyWritten = !recorder.writes.isEmpty();
  writer.stage(QStringLiteral("breadth"), 32.26);
  const qint64 lastEdit = clock.elapsed();
  ASSERT_TRUE(test::waitUntil([&] { return !writer.hasPending() && !writer.isScheduled(); }, 10s));
  ASSERT_EQ(recorder.writtenAt.size(), recorder.writes.size());
  // A quiet period, allowing a coarse timer's early start.
  constexpr qint64 kQuiet = 275;
  if (!firstAlreadyWritten) {
    EXPECT_EQ(recorder.writes, QStringList{QStringLiteral("lbp=180|breadth=32.26")});
    EXPECT_GE(recorder.writtenAt.value(0) - lastEdit, kQuiet) << "the second edit restarted the quiet period";
  } else {
    EXPECT_EQ(recorder.writes, (QStringList{QStringLiteral("lbp=180"), QStringLiteral("breadth=32.26")}));
    EXPECT_GE(recorder.writtenAt.value(0) - firstEdit, kQuiet);
    EXPECT_GE(recorder.writtenAt.value(1) - lastEdit, kQuiet);
  }
}

TEST_F(StagedWriterTest, EditsMadeWhileAWriteIsUnderWayGoIntoTheNextOne) {
  StagedWriter writer(writeFn());
  recorder.pause = true;
  writer.stage(QStringLiteral("lbp"), 180.0);
  auto flushed = test::collectValue(writer.flush());
  EXPECT_FALSE(writer.hasPending()) << "the pending map is emptied before the write";
  writer.stage(QStringLiteral("lbp"), 181.0);
  ASSERT_TRUE(test::waitUntil([&] { return flushed->done; }));
  EXPECT_TRUE(flushed->value);
  EXPECT_EQ(recorder.writes, QStringList{QStringLiteral("lbp=180")});
  EXPECT_EQ(rowText(writer.pending()), QStringLiteral("lbp=181"));
}

TEST_F(StagedWriterTest, AFailedWritePutsItsValuesBackUnlessNewerOnesWereStaged) {
  env.expectUncaughtErrors();
  StagedWriter writer(writeFn());
  QSignalSpy failed(&writer, &StagedWriter::failed);
  recorder.fail = true;
  recorder.pause = true;
  writer.stage(QStringLiteral("lbp"), 180.0);
  writer.stage(QStringLiteral("breadth"), 32.0);
  auto flushed = test::collectValue(writer.flush());
  writer.stage(QStringLiteral("breadth"), 33.0);  // typed while the write ran
  writer.stage(QStringLiteral("lightship"), 9000.0);
  writer.cancel();
  ASSERT_TRUE(test::waitUntil([&] { return flushed->done; }));
  EXPECT_FALSE(flushed->value);
  EXPECT_EQ(rowText(writer.pending()), QStringLiteral("lbp=180|breadth=33|lightship=9000"));
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0][0].toString(), QStringLiteral("Changes not saved: the database file could not be written."));
  EXPECT_EQ(env.uncaughtErrors(),
            QStringList{QStringLiteral("zone: disk I/O error (code 10) in: UPDATE ds_job_data SET lbp = ?")})
      << "the detail reaches the crash log";
  EXPECT_FALSE(writer.isScheduled()) << "no retry by itself";

  // The next flush writes them all once the store works again.
  recorder.fail = false;
  recorder.pause = false;
  EXPECT_TRUE(test::awaitTask(writer.flush()));
  EXPECT_EQ(recorder.writes, QStringList{QStringLiteral("lbp=180|breadth=33|lightship=9000")});
  EXPECT_EQ(failed.size(), 1);
}

TEST_F(StagedWriterTest, TheOwnerGoingAwayWritesWhatIsStillStaged) {
  {
    StagedWriter writer(writeFn());
    writer.stage(QStringLiteral("master"), QStringLiteral("J. Smith"));
    writer.flushOnExit();
    // A write that does not wait is done before the owner is gone.
    EXPECT_EQ(recorder.writes, QStringList{QStringLiteral("master=J. Smith")});
    EXPECT_FALSE(writer.hasPending());
    EXPECT_FALSE(writer.isScheduled());
  }
  // A write that waits outlives its writer; a failure goes to the crash log.
  env.expectUncaughtErrors();
  recorder.pause = true;
  recorder.fail = true;
  {
    StagedWriter writer(writeFn());
    writer.stage(QStringLiteral("master"), QStringLiteral("K. Jones"));
    writer.flushOnExit();
  }
  ASSERT_TRUE(test::waitUntil([&] { return !env.uncaughtErrors().isEmpty(); }));
  EXPECT_EQ(env.uncaughtErrors(),
            QStringList{QStringLiteral("zone: disk I/O error (code 10) in: UPDATE ds_job_data SET lbp = ?")});
}

}  // namespace
