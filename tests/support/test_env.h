#pragma once
// Per-test surroundings: a fresh documents folder, preferences file,
// temporary and cache roots, fake platform services, and error sinks that
// fail the test on any uncaught error it did not announce.

#include "fake_platform.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tw::test {

class TestEnvironment {
 public:
  TestEnvironment();
  ~TestEnvironment();

  QString documentsDir() const;
  QString path(const QString& relative) const;  // inside the documents folder
  QString scratchDir() const;                   // a folder for the test's own files
  QString preferencesFile() const;
  FakePlatform& platform() { return platform_; }

  // Uncaught errors the test expects; without this, any reported error fails it.
  void expectUncaughtErrors() { expectErrors_ = true; }
  const QStringList& uncaughtErrors() const { return errors_; }

 private:
  QTemporaryDir root_;
  FakePlatform platform_;
  bool expectErrors_ = false;
  QStringList errors_;
  QHash<QString, std::optional<QByteArray>> savedEnv_;
};

// Sets an environment variable for its lifetime, then gives it back its
// previous value (or unsets it, if it was not set).
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const QString& value)
      : name_(name), previous_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    qputenv(name_, QFile::encodeName(value));
  }
  ~ScopedEnvironmentVariable() {
    if (previous_) {
      qputenv(name_, *previous_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> previous_;
};

// A shared temporary folder like /tmp (open to all, sticky) made at path and
// named by TMPDIR while this lives, with $TIDEWICK_TEMP_DIR emptied, so the
// program makes its private temporary folder there. In it another user
// (65534) has taken every name the program once tried: "tidewick-<uid>" and
// "tidewick-<uid>-1" … "-99", each a folder of theirs. Only the super-user
// can give a folder to another user: taken() is false elsewhere.
class TakenSharedTemporaryFolder {
 public:
  explicit TakenSharedTemporaryFolder(const QString& path);
  bool taken() const { return taken_; }
  QString path() const { return path_; }
  // The folders the other user made, by path.
  QStringList takenFolders() const;

 private:
  QString path_;
  bool taken_ = true;
  ScopedEnvironmentVariable tmpdir_;
  ScopedEnvironmentVariable noOverride_;
};

// A gtest fixture holding a TestEnvironment.
class TidewickTest : public ::testing::Test {
 protected:
  TestEnvironment env;
};

// Runs the event loop until the task finishes, failing (and throwing) after
// timeout. Returns the task's value; rethrows its exception.
class TaskTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        result.emplace(0);
      } else {
        result.emplace(co_await std::move(t));
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto running = runner(std::move(task));
  if (!done) {
    QTimer::singleShot(timeout, &loop, [&]() { loop.quit(); });
    loop.exec();
  }
  if (!done) {
    ADD_FAILURE() << "task did not finish within " << timeout.count() << " ms";
    throw TaskTimeout("task timed out");
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Processes events until pred() holds or timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Processes pending events (and deferred deletes) a few times.
void processEvents(int rounds = 3);

}  // namespace tw::test
