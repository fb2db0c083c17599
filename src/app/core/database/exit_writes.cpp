#include "core/database/exit_writes.h"

#include "core/utils/log.h"

#include <QString>
#include <QtGlobal>

#include <exception>
#include <thread>
#include <vector>

namespace tw {
namespace {

// Never freed: a holder may go away during the destruction of static
// objects, after a list of static storage would have gone.
std::vector<ExitWrite*>& liveWrites() {
  static auto* writes = new std::vector<ExitWrite*>();
  return *writes;
}

bool isLive(const ExitWrite* write) {
  for (const ExitWrite* live : liveWrites()) {
    if (live == write) return true;
  }
  return false;
}

// The user interface's thread: the only one on which the holders may be
// touched.
std::thread::id uiThread;
QtMessageHandler previousHandler = nullptr;

// What Qt's X11 plugin says, on both of its paths, just before it ends the
// process with exit(1) when the connection to the display breaks.
constexpr QLatin1StringView kDisplayConnectionBroke{"The X11 connection broke"};

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler) previousHandler(type, context, message);
  if (type != QtWarningMsg || !message.startsWith(kDisplayConnectionBroke)) return;
  static bool written = false;
  if (written || std::this_thread::get_id() != uiThread) return;
  written = true;
  if (liveWrites().empty()) return;
  // Qt prints messages of the writes themselves straight to the console.
  logLine(QStringLiteral("[Session]"), QStringLiteral("the display went away: writing what screens hold"));
  writeHeldWork();
}

}  // namespace

ExitWrite::ExitWrite(std::function<void()> write) : write_(std::move(write)) { liveWrites().push_back(this); }

ExitWrite::~ExitWrite() { std::erase(liveWrites(), this); }

void writeHeldWork() {
  // A write may end another holder (or itself); only live ones run.
  const std::vector<ExitWrite*> snapshot = liveWrites();
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    if (!isLive(*it) || !(*it)->write_) continue;
    try {
      (*it)->write_();
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[Session]"), QStringLiteral("write at the end failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      logLine(QStringLiteral("[Session]"), QStringLiteral("write at the end failed"));
    }
  }
}

void writeHeldWorkWhenTheDisplayBreaks() {
  static const bool installed = [] {
    uiThread = std::this_thread::get_id();
    previousHandler = qInstallMessageHandler(onMessage);
    return true;
  }();
  (void)installed;
}

}  // namespace tw
