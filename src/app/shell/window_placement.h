#pragma once
// Where the main window opens: a pure function of the displays, the pointer
// and the sizes, and the start-up step that applies it through the window
// control service.

#include "platform/screen_info.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace tw {

class WindowControl;

struct WindowOptions {
  QSize size{1280, 820};
  QSize minimumSize{1000, 700};
  QString title = QStringLiteral("Tidewick");
};

// The display that holds the pointer, else the primary display, else the
// first one; none when there are no displays.
std::optional<DisplayInfo> displayForPointer(const QList<DisplayInfo>& displays, std::optional<QPoint> pointer);

// The window's frame: size wide and tall (shrunk to the display's usable
// area when that is smaller, never below minimum), centred on the usable area
// of displayForPointer, with its top-left corner kept inside that area so the
// title bar can be reached. Without displays: size at the origin.
QRect placeWindow(const QList<DisplayInfo>& displays, std::optional<QPoint> pointer, QSize size, QSize minimum);

// Start-up's window step: waits until window control is ready, then applies
// the options in order (size, centred position, minimum size, title).
QCoro::Task<> prepareWindow(WindowControl& window, const ScreenInfo& screens, WindowOptions options = {});

}  // namespace tw
