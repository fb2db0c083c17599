#pragma once
// Pictures of the program's window for a person to look at: with
// TW_SCREENSHOT_DIR set, the window at 1280 x 820 and at 1000 x 700 saved as
// "<dir>/<name>_<width>x<height>.png", with the open dialogs, sheets and the
// notice (windows of their own) drawn over it where they stand; or one widget
// as it is. Nothing happens without the variable.

#include <QString>
#include <QStringList>

#include <functional>

class QPixmap;
class QWidget;

namespace tw::test {

// The window of shell at both sizes; prepare runs after each resize (to
// scroll, open a menu ...). Gives the files written.
QStringList saveScreenShots(QWidget* shell, const QString& name, const std::function<void()>& prepare = {});

// The widget as it is now, at its present size, saved as
// "<dir>/<name>_<width>x<height>.png". Gives the file written (empty without
// TW_SCREENSHOT_DIR).
QString saveScreenShotAsIs(QWidget* widget, const QString& name);

// The window of shell as it is now with the windows over it: drawn over it
// offscreen, taken from the screen on a real display.
QPixmap grabWithOverlays(QWidget* shell);

}  // namespace tw::test
