#pragma once
// Bundle work run in a child process of this test binary: an import or an
// export on a database and documents folder of the parent's choosing, so that
// its peak memory can be measured alone and the process can be ended at a
// chosen step (TIDEWICK_TEST_CRASH_AT) as abruptly as a power cut.

#include <QString>
#include <QStringList>

namespace tw::test {

struct ChildRun {
  bool killed = false;  // ended by a signal
  int exitCode = -1;
  long maxRssKb = 0;  // peak resident memory of the child (VmHWM), -1 unknown
  QString result;     // "created <id>", "replaced <id>", "exported", "<kind>: <detail>"
};

// Runs command in a child on the database file and documents folder:
// {"import", bundlePath} (every existing job is replaced) or
// {"export", jobId, outputPath}. crashAt names a step to die at.
ChildRun runBundleChild(const QString& databasePath, const QString& documents, const QStringList& command,
                        const QString& crashAt = {});

}  // namespace tw::test
