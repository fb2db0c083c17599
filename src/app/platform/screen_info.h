#pragma once
// The displays and the pointer, for placing the window.

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace tw {

struct DisplayInfo {
  QRect frame;           // in global logical pixels
  QRect availableFrame;  // without panels and docks
  bool primary = false;
};

class ScreenInfo {
 public:
  static constexpr const char* kChannel = "tidewick/screen_retriever";
  virtual ~ScreenInfo() = default;
  virtual QList<DisplayInfo> displays() const = 0;
  virtual std::optional<QPoint> cursorPosition() const = 0;
};

}  // namespace tw
