#pragma once
// The system's font configuration, loaded on a worker thread while the rest of
// start-up runs.
//
// The first text a window lays out makes Qt load fontconfig's configuration
// and font list (parsing its XML files and scanning the font cache), several
// milliseconds on the interface thread. fontconfig keeps that configuration
// once per process and is safe to load from any thread, so main starts the
// load right after the application and start-up goes on with the work that
// draws no text (the crash log, the database, sync); it awaits `loaded()`
// only before it shows the window and builds the shell, and Qt then finds the
// configuration ready.

#include <QFuture>

#include <thread>

namespace tw {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Finishes when the configuration is loaded.
  QFuture<void> loaded() const { return loaded_; }

 private:
  QFuture<void> loaded_;
  std::thread thread_;
};

}  // namespace tw
