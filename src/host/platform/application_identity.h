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

// Names the desktop entry. Call once the application object exists and
// before the first window is made: the window system reads it as a window
// is created. It costs nothing.
void nameDesktopEntry();

// Gives every window of the program the icon, those shown already included.
// Looking it up in the theme, loading the icon engines and handing a window
// every size as pictures take longer than drawing a first frame, so the
// program does it once start-up has ended (AppHost::afterStartUp).
void applyApplicationIcon();

}  // namespace tw
