#pragma once
// The system's font configuration, loaded on a worker thread while the rest of
// start-up runs.
//
// The first text a window lays out makes Qt load fontconfig's configuration
// and font list (parsing its XML files and scanning the font cache), several
// milliseconds on the interface thread just before the hub can be drawn.
// fontconfig keeps that configuration once per process and is safe to load
// from any thread, so main starts the load at once and waits for it before
// the first screen is built; Qt then finds it ready.

#include <thread>

namespace tw {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until the configuration is loaded; at once when it already is.
  void wait();

 private:
  std::thread thread_;
};

}  // namespace tw
