#pragma once
// The end of a desktop session: SIGTERM (the session manager at log-out and
// shut-down), SIGHUP (the terminal or session went away) and SIGINT (Ctrl+C
// in a terminal) close the program as closing its window does, so that what
// the entry screens hold staged is written and the database is closed before
// the program ends with status 0.
//
// The handler only writes a byte to a pipe (nothing else is safe inside a
// signal handler); a socket notifier reads it on the event loop and runs the
// close there. A second signal ends the program at once, as it would without
// this (Ctrl+C pressed again on a program that does not close).

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tw {

class SessionEndSignals final : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; close runs on the event loop at the first of the
  // signals.
  explicit SessionEndSignals(std::function<void()> close, QObject* parent = nullptr);
  // Puts the system's default handling back.
  ~SessionEndSignals() override;
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

  // False when the pipe or the handlers could not be set up; the signals then
  // end the program as they would without this.
  bool isInstalled() const { return notifier_ != nullptr; }

 private:
  void received();

  std::function<void()> close_;
  QSocketNotifier* notifier_ = nullptr;
  bool closing_ = false;
};

}  // namespace tw
