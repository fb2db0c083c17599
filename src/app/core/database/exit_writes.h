#pragma once
// Work that must reach the database however the program ends: the values an
// entry screen holds staged, the settings a form keeps. Each holder owns an
// ExitWrite for as long as it has such work; writeHeldWork() runs every one
// that is alive, newest first. It runs
//   - at the end of the desktop session (SIGTERM, SIGHUP, SIGINT), before the
//     window closes without asking, and
//   - when the connection to the display breaks (the X server stopped, a
//     log-out without a signal first): Qt's X11 plugin then says so and ends
//     the process with exit(1) at once, so no window closes and no screen
//     goes away; the writes run when it says so, before the exit
//     (writeHeldWorkWhenTheDisplayBreaks). Not later, from an exit handler:
//     by then the static objects made since start-up are gone.
//
//   exitWrite_ = std::make_unique<ExitWrite>([this] { keepWhatIsTyped(); });
//
// A write runs on the thread of the user interface and must finish before it
// returns (the repositories are synchronous); it catches its own failures,
// which can only be logged then. Writing must be harmless when there is
// nothing to write: a holder that goes away normally writes (or drops) its
// work itself, and a later writeHeldWork() must find nothing left to do.

#include <functional>

namespace tw {

class ExitWrite {
 public:
  explicit ExitWrite(std::function<void()> write);
  ~ExitWrite();
  ExitWrite(const ExitWrite&) = delete;
  ExitWrite& operator=(const ExitWrite&) = delete;

 private:
  friend void writeHeldWork();
  std::function<void()> write_;
};

// Runs the write of every live ExitWrite once, newest first. A write that
// throws is logged and the others still run.
void writeHeldWork();

// Makes writeHeldWork() run once, on the thread of this call (the user
// interface's), when Qt's X11 plugin reports that the display connection
// broke, before it ends the process. Installs a message handler that passes
// every message on to the one before it; the program's entry calls this once.
void writeHeldWorkWhenTheDisplayBreaks();

}  // namespace tw
