#include "shell/window_placement.h"

#include "platform/window_control.h"

namespace tw {

std::optional<DisplayInfo> displayForPointer(const QList<DisplayInfo>& displays, std::optional<QPoint> pointer) {
  if (displays.isEmpty()) return std::nullopt;
  if (pointer) {
    for (const DisplayInfo& d : displays) {
      if (d.frame.contains(*pointer)) return d;
    }
  }
  for (const DisplayInfo& d : displays) {
    if (d.primary) return d;
  }
  return displays.first();
}

QRect placeWindow(const QList<DisplayInfo>& displays, std::optional<QPoint> pointer, QSize size, QSize minimum) {
  const std::optional<DisplayInfo> display = displayForPointer(displays, pointer);
  if (!display) return QRect(QPoint(0, 0), size);
  const QRect area = display->availableFrame.isValid() ? display->availableFrame : display->frame;
  const QSize fitted = size.boundedTo(area.size()).expandedTo(minimum.boundedTo(size));
  QPoint topLeft(area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2);
  topLeft.setX(std::max(topLeft.x(), area.x()));
  topLeft.setY(std::max(topLeft.y(), area.y()));
  return QRect(topLeft, fitted);
}

QCoro::Task<> prepareWindow(WindowControl& window, const ScreenInfo& screens, WindowOptions options) {
  co_await window.ensureInitialized();
  const QRect frame = placeWindow(screens.displays(), screens.cursorPosition(), options.size, options.minimumSize);
  window.setSize(frame.size());
  window.setGeometry(frame);
  window.setMinimumSize(options.minimumSize);
  window.setTitle(options.title);
}

}  // namespace tw
