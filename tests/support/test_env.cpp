/*
 * Gives each test its own surroundings and takes them down again, and offers helpers that turn the
 * event loop by hand. Construction saves the environment variables, points them into a temporary
 * root, registers the fake platform and routes uncaught errors from three hooks into one list.
 * Destruction drains events, fails the test on errors it did not announce, then undoes the global
 * state. Since variables, registry and sinks are process-wide, two environments must not overlap.
 */
#include "test_env.h"

#include "core/async/error_hooks.h"
#include "core/utils/clock.h"
#include "core/utils/uuid.h"
#include "platform/platform_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {
namespace {

// Every variable the constructor overrides must be listed here, or its old value is not put back.
const char* kEnvVars[] = {"TIDEWICK_DOCUMENTS_DIR", "TIDEWICK_PREFERENCES_FILE", "TIDEWICK_TEMP_DIR",
                          "TIDEWICK_CACHE_DIR"};

}  // namespace

TestEnvironment::TestEnvironment() {
  for (const char* name : kEnvVars) {
    // An empty optional records "was not set", which the destructor must tell apart from set but
    // empty.
    savedEnv_.insert(QString::fromLatin1(name),
                     qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
  }
  QDir(root_.path()).mkpath(QStringLiteral("documents"));
  QDir(root_.path()).mkpath(QStringLiteral("scratch"));
  qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(root_.path() + QStringLiteral("/documents")));
  qputenv("TIDEWICK_PREFERENCES_FILE", QFile::encodeName(preferencesFile()));
  // The tmp and cache folders are only named here, not created, unlike documents and scratch.
  qputenv("TIDEWICK_TEMP_DIR", QFile::encodeName(root_.path() + QStringLiteral("/tmp")));
  qputenv("TIDEWICK_CACHE_DIR", QFile::encodeName(root_.path() + QStringLiteral("/cache")));

  PlatformRegistry::instance().clear();
  platform_.registerAll(preferencesFile());

  auto record = [this](const char* kind) {
    // The sinks outlive this constructor and keep both pointers, so kind must be a string literal
    // and the destructor has to reset them.
    return [this, kind](std::exception_ptr error, const QString&) {
      errors_ << QStringLiteral("%1: %2").arg(QLatin1String(kind), describeException(error));
    };
  };
  ErrorHooks::setZoneSink(record("zone"));
  ErrorHooks::setToolkitSink(record("toolkit"));
  ErrorHooks::setPlatformSink(record("platform"));
}

TestEnvironment::~TestEnvironment() {
  // Runs while the sinks still record, so an error from work still queued counts in the check
  // below.
  processEvents(2);
  if (!expectErrors_ && !errors_.isEmpty()) {
    ADD_FAILURE() << "uncaught errors: " << errors_.join(QStringLiteral("; ")).toStdString();
  }
  ErrorHooks::resetSinks();
  PlatformRegistry::instance().clear();
  Clock::setCurrent(nullptr);
  RandomSource::setCurrent(nullptr);
  for (auto it = savedEnv_.constBegin(); it != savedEnv_.constEnd(); ++it) {
    const QByteArray name = it.key().toLatin1();
    if (it.value()) {
      qputenv(name.constData(), *it.value());
    } else {
      qunsetenv(name.constData());
    }
  }
}

QString TestEnvironment::documentsDir() const { return root_.path() + QStringLiteral("/documents"); }
QString TestEnvironment::path(const QString& relative) const { return documentsDir() + QLatin1Char('/') + relative; }
QString TestEnvironment::scratchDir() const { return root_.path() + QStringLiteral("/scratch"); }
QString TestEnvironment::preferencesFile() const { return root_.path() + QStringLiteral("/preferences.ini"); }

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    // One last look, so a condition met during the final round still counts as success.
    if (timer.elapsed() > timeout.count()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents() alone can leave deleteLater() objects alive when no event loop is running,
    // so they are flushed explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void processEvents(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TakenSharedTemporaryFolder::TakenSharedTemporaryFolder(const QString& path)
    : path_(path), tmpdir_("TMPDIR", path), noOverride_("TIDEWICK_TEMP_DIR", QString()) {
  // The chmod after it sets the mode exactly, as the umask would otherwise strip write bits.
  QDir().mkpath(path_);
  ::chmod(QFile::encodeName(path_).constData(), 01777);
  for (const QString& folder : takenFolders()) {
    const QByteArray native = QFile::encodeName(folder);
    // The first failure stops all later attempts: without super-user rights the first mkdir can
    // succeed, its chown fails, and the other 99 names stay free.
    taken_ = taken_ && ::mkdir(native.constData(), 0755) == 0 && ::chown(native.constData(), 65534, 65534) == 0;
  }
}

QStringList TakenSharedTemporaryFolder::takenFolders() const {
  const QString fixed = path_ + QStringLiteral("/tidewick-") + QString::number(::getuid());
  QStringList folders{fixed};
  for (int i = 1; i < 100; ++i) folders << fixed + QLatin1Char('-') + QString::number(i);
  return folders;
}

}  // namespace tw::test
