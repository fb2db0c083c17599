#include "bundle_child.h"

#include "bundle_fixture.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

extern char** environ;

namespace tw::test {
namespace {

const char* const kDatabaseVariable = "TIDEWICK_BUNDLE_CHILD_DB";
const char* const kDocumentsVariable = "TIDEWICK_BUNDLE_CHILD_DOCS";
const char* const kCommandVariable = "TIDEWICK_BUNDLE_CHILD_COMMAND";
const char* const kResultVariable = "TIDEWICK_BUNDLE_CHILD_RESULT";
const QChar kSeparator = QLatin1Char('\n');

QCoro::Task<ExistingJobDecision> replaceAlways(ExistingJobSummary) { co_return ExistingJobDecision::replace; }

// VmHWM of this process: its peak resident memory since exec, in kB.
long peakResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

QString failureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const BundleCorruptError& e) {
    return QStringLiteral("corrupt: ") + e.detail();
  } catch (const BundleFormatError& e) {
    return QStringLiteral("format: ") + e.detail();
  } catch (const JobBundleError& e) {
    return QStringLiteral("bundle: ") + e.text();
  } catch (const std::exception& e) {
    return QStringLiteral("other: ") + QString::fromUtf8(e.what());
  }
}

}  // namespace

ChildRun runBundleChild(const QString& databasePath, const QString& documents, const QStringList& command,
                        const QString& crashAt) {
  QTemporaryDir scratch;
  const QString resultPath = scratch.path() + QStringLiteral("/result.txt");
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TIDEWICK_BUNDLE_CHILD_", 0) == 0 || entry.rfind(kCrashAtVariable, 0) == 0) continue;
    variables.push_back(entry);
  }
  variables.push_back(std::string(kDatabaseVariable) + "=" + databasePath.toStdString());
  variables.push_back(std::string(kDocumentsVariable) + "=" + documents.toStdString());
  variables.push_back(std::string(kCommandVariable) + "=" + command.join(kSeparator).toStdString());
  variables.push_back(std::string(kResultVariable) + "=" + resultPath.toStdString());
  if (!crashAt.isEmpty()) variables.push_back(std::string(kCrashAtVariable) + "=" + crashAt.toStdString());
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=BundleChild.DISABLED_Run";
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv{self.data(), filter.data(), disabled.data(), nullptr};

  ChildRun run;
  pid_t pid = 0;
  // The child's own test report would only interleave with the parent's.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.result = QStringLiteral("spawn failed");
    return run;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    run.result = QStringLiteral("wait failed");
    return run;
  }
  run.killed = WIFSIGNALED(status);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  QFile result(resultPath);
  if (result.open(QIODevice::ReadOnly)) run.result = QString::fromUtf8(result.readAll());
  // The child's own high-water mark: the rusage of a spawned child also
  // counts the parent's memory that it shared until exec.
  QFile peak(resultPath + QStringLiteral(".peak"));
  if (peak.open(QIODevice::ReadOnly)) run.maxRssKb = peak.readAll().toLong();
  return run;
}

}  // namespace tw::test

using namespace tw;
using namespace tw::test;

// The child's side of runBundleChild; run only by it.
TEST(BundleChild, DISABLED_Run) {
  const QString databasePath = qEnvironmentVariable(kDatabaseVariable);
  const QString documents = qEnvironmentVariable(kDocumentsVariable);
  const QStringList command = qEnvironmentVariable(kCommandVariable).split(kSeparator);
  ASSERT_FALSE(databasePath.isEmpty());
  ASSERT_GE(command.size(), 2);

  Device device(databasePath, documents);
  ModuleRegistry registry;
  ModuleManifest manifest;
  manifest.id = QStringLiteral("fake");
  manifest.title = QStringLiteral("Fake");
  manifest.bundleCodec = std::make_shared<FakeCargoCodec>();
  registry.registerManifest(manifest);
  JobBundleCollaborators c;
  c.database = &device.app;
  c.documentsRoot = [documents] { return documents; };
  c.codecFor = [&registry](const QString& cargoType) { return registry.codecFor(cargoType); };
  c.currentUserId = [] { return std::optional<long long>(42); };
  c.now = std::make_shared<FakeClock>();
  c.appVersion = [] { return QStringLiteral("1.0.0+1"); };

  QString result;
  try {
    if (command[0] == QLatin1String("import")) {
      JobBundleImporter importer(c);
      const ImportResult imported = awaitTask(importer.importFile(command[1], replaceAlways), std::chrono::minutes(2));
      for (const ImportedJob& job : imported.jobs) {
        result += (job.outcome == ImportOutcome::created ? QStringLiteral("created ") : QStringLiteral("replaced ")) +
                  QString::number(job.localId.value_or(0));
      }
    } else {
      JobBundleWriter writer(c);
      awaitTask(writer.exportJob(command[1].toLongLong(), command[2]), std::chrono::minutes(2));
      result = QStringLiteral("exported");
    }
  } catch (...) {
    result = failureText(std::current_exception());
  }
  QFile out(qEnvironmentVariable(kResultVariable));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(result.toUtf8());
  out.close();
  QFile peak(qEnvironmentVariable(kResultVariable) + QStringLiteral(".peak"));
  ASSERT_TRUE(peak.open(QIODevice::WriteOnly));
  peak.write(QByteArray::number(static_cast<qlonglong>(peakResidentKb())));
}
