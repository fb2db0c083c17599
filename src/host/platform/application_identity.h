#pragma once
// What the desktop shows of the program: the icon of its windows (title bar,
// task switcher, dock) and the desktop entry it belongs to, which the window
// manager reads on Wayland to find that icon and to group the windows.

#include <QIcon>
#include <QString>

namespace tw {

// The desktop entry's name, "tidewick" (packaging/tidewick.desktop).
inline constexpr char kDesktopFileName[] = "tidewick";

// The icon "tidewick" of the desktop's icon theme, where it was installed
// (cmake --install puts packaging/icons/hicolor there); else the same
// sizes built into the program.
QIcon applicationIcon();

// Names the desktop entry and gives every window of the program its icon.
// Call once the application object exists.
void applyApplicationIdentity();

}  // namespace tw
