#pragma once
// The real program on a real X display, used as a surveyor uses it: a virtual
// X server (Xvfb), with or without a window manager (openbox), the program
// started on it with the input driver loaded (tests/support/input_driver), and
// keys and clicks sent through the X server itself (XTest), so they reach the
// program the way a keyboard, a barcode scanner (a keyboard that types fast)
// and a mouse do: to whatever window the X server and the window manager give
// them, at the moment they arrive.
//
//   X11Session x;
//   ASSERT_TRUE(x.start({.windowManager = true}));
//   ASSERT_TRUE(x.startProgram(TW_TIDEWICK_PROGRAM, TW_TEST_PLUGIN_DIR, documentsDir));
//   const auto box = x.program().where("barcodeLineEdit");
//   x.click(box->center());
//   x.type("W001\n", std::chrono::milliseconds(20));
//
// The program answers the test's questions over its standard input (see the
// driver's "commands" step); every answer is a line the driver prints.

#include <QHash>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tw::test {

// The program under the input driver's command channel.
class DrivenProgram {
 public:
  // xDisplay: the test's own connection to the program's X server, to find
  // where the program's windows really are.
  DrivenProgram(QProcess& process, void* xDisplay) : process_(process), x_(xDisplay) {}

  // Sends one command line and waits for the driver's answer line starting
  // with "input-driver: <word> "; the rest of that line, or none when the
  // program answered nothing within the time.
  std::optional<QString> ask(const QString& command, std::chrono::milliseconds wait = std::chrono::seconds(20));

  // The screen rectangle of the visible widget with that object name (the
  // route on top first, then any window); none when no such widget shows, or
  // its window is not on the screen yet (the X server has not mapped it).
  std::optional<QRect> where(const QString& objectName);
  // The centre of that widget once it shows and stands still (a window
  // manager places a new window a moment after it shows); a null point when
  // it does not within the time.
  QPoint stillCentreOf(const QString& objectName, std::chrono::milliseconds wait = std::chrono::seconds(10));
  // The object name (or class) of the widget with the keyboard focus and of
  // the active window: "<widget> window=<window>".
  QString focus();
  // The text a line edit, label, button or text box with that name shows.
  std::optional<QString> text(const QString& objectName);
  // The names of the navigator's routes, bottom first.
  QStringList routes();
  // How many mouse button presses the program's windows have been handed.
  std::optional<quint64> presses();
  // The program's windows that have an X window, by X window id: their
  // object names (or classes).
  QHash<unsigned long, QString> windows(std::chrono::milliseconds wait = std::chrono::seconds(20));

  // Everything the program printed so far.
  QString output();

 private:
  QProcess& process_;
  void* x_;
  QString output_;
  qsizetype answered_ = 0;
};

class X11Session {
 public:
  struct Options {
    bool windowManager = false;
    int width = 1280;
    int height = 820;
  };

  X11Session();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // Whether Xvfb (and openbox, when asked for) are installed.
  static bool available(bool windowManager);

  // Starts the X server and, when asked, the window manager; false (with
  // why() telling) when either did not come up.
  bool start(const Options& options);
  QString display() const { return display_; }
  QString why() const { return why_; }

  // Starts the program (its executable, and the folder holding the input
  // driver's plugin folder "generic") on the display with the test's
  // documents folder and the input driver listening on its standard input;
  // every server address points at a closed port. False when it did not
  // start.
  bool startProgram(const QString& executable, const QString& pluginDir, const QString& documentsDir,
                    const QStringList& arguments = {});
  DrivenProgram& program() { return *driven_; }
  QProcess& process() { return program_; }

  // Input through the X server. type() sends each character as a key press
  // and release, delay apart ("\n" is Return, "\t" Tab, "\x1b" Escape).
  void type(const QString& text, std::chrono::milliseconds delay);
  void key(const char* keysymName);
  // Text typed as a barcode scanner types it: its keys gap apart by the X
  // server's own clock (all sent at once, the server waits between them), so
  // a busy test process does not slow the scanner down. Plain ASCII.
  void typeAsScanner(const QString& text, std::chrono::milliseconds gap);
  // A key held down for a while, then let go: the X server repeats it
  // meanwhile, as it does for a key held on a keyboard.
  void holdKey(const char* keysymName, std::chrono::milliseconds held);
  // A key pressed while a modifier is held ("Control_L", "a").
  void keyWith(const char* modifierKeysymName, const char* keysymName);
  // A click; never at the same X time as the one before (X times are
  // milliseconds, and two clicks with one time cannot be told apart).
  void click(QPoint at);
  // A click into one of the program's windows, once the program has been
  // handed it (a window manager looks at a click before it passes it on):
  // what the click does to the keyboard is done by then. False when it was
  // not handed over within the time.
  bool clickIntoProgram(QPoint at, std::chrono::milliseconds wait = std::chrono::seconds(10));
  // Two clicks at one place, gap apart (press to press).
  void doubleClick(QPoint at, std::chrono::milliseconds gap);
  void move(QPoint at);
  // The mouse wheel turned at a point: positive notches scroll down.
  void wheel(QPoint at, int notches);

  // Where the X server has the keyboard now (its input focus), named after
  // the window that holds it: the object name of the program's window
  // ("mainWindow", "confirmDialog", "fileDialog"…, as the input driver names
  // them), "other program" for the window of openOtherProgramWindow, "root"
  // for the root window, "none" for no window, "pointer root" for whatever
  // window the pointer is in, "client <name>" for another client's window
  // (its WM_NAME, or its id).
  //
  // This, not what the program says of its focus, tells where the next key
  // goes: the program can believe it has the keyboard a moment before and
  // after the window system gives it elsewhere.
  QString keyboardWindow();
  // Waits until the X server has the keyboard on the program's window with
  // that name; false when it does not within the time.
  bool waitForKeyboardOn(const QString& window, std::chrono::milliseconds wait = std::chrono::seconds(10));

  // A window of another program, at rect: a plain X window of the test's own
  // connection that takes the keyboard when clicked (as a terminal under a
  // window manager does, and as a client that sets its own focus does
  // without one) and records what is typed into it.
  bool openOtherProgramWindow(QRect rect);
  QPoint otherProgramWindowCentre() const { return otherRect_.center(); }
  // What was typed into that window so far ("\n" for Return). The window
  // answers its clicks only when this or keyboardWindow() looks at it.
  QString typedIntoOtherProgram();

  // A picture of the whole screen, saved as PNG (needs ImageMagick's import);
  // false when it could not be taken.
  bool screenshot(const QString& path);

 private:
  void sendKey(unsigned long keysym, unsigned long delay = 0, bool flush = true);
  // The X server's time now.
  unsigned long serverTime();
  // Waits until the X server's time has passed that of the last click.
  void apart();
  void stopAll();

  Options options_;
  QProcess server_;
  QProcess windowManager_;
  QProcess program_;
  std::unique_ptr<DrivenProgram> driven_;
  QString display_;
  QString why_;
  void* x_ = nullptr;  // the Display* of the test's own connection
  int spareKeycode_ = 0;
  unsigned long otherWindow_ = 0;
  QRect otherRect_;
  QString otherTyped_;
  // The program's windows as the input driver last named them.
  QHash<unsigned long, QString> programWindows_;
  unsigned long lastClickTime_ = 0;
  unsigned long clockWindow_ = 0;
};

}  // namespace tw::test
