#include "platform/session_end_signals.h"

#include "core/utils/log.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends: the handler writes, the notifier reads. One set per
// process, as the handlers are.
int pipeEnds[2] = {-1, -1};

// Signals received so far.
volatile sig_atomic_t signalsReceived = 0;

extern "C" void onSessionEndSignal(int signal) {
  // A second one (Ctrl+C pressed again on a program that does not close)
  // ends the program at once, the system's way.
  const sig_atomic_t before = signalsReceived;
  signalsReceived = before + 1;
  if (before > 0) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  // Async-signal-safe; a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

SessionEndSignals::SessionEndSignals(std::function<void()> close, QObject* parent)
    : QObject(parent), close_(std::move(close)) {
  if (pipeEnds[0] >= 0) return;  // one instance per process
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    logLine(QStringLiteral("[Session]"),
            QStringLiteral("no pipe for the end-of-session signals: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    pipeEnds[0] = pipeEnds[1] = -1;
    return;
  }
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SessionEndSignals::received);
  for (const int signal : kSignals) setHandler(signal, onSessionEndSignal);
}

SessionEndSignals::~SessionEndSignals() {
  if (!notifier_) return;
  for (const int signal : kSignals) setHandler(signal, SIG_DFL);
  signalsReceived = 0;
  delete notifier_;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void SessionEndSignals::received() {
  char bytes[16];
  int signal = 0;
  for (ssize_t n; (n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;) signal = bytes[n - 1];
  if (closing_) return;
  closing_ = true;
  logLine(QStringLiteral("[Session]"),
          QStringLiteral("SIG%1 received: closing").arg(QString::fromLocal8Bit(sigabbrev_np(signal))));
  close_();
}

}  // namespace tw
