#include "x11_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <thread>

namespace tw::test {
namespace {

Display* dpy(void* x) { return static_cast<Display*>(x); }

// A window of the program that closed meanwhile is no reason to end the test.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

constexpr const char* kAnswerPrefix = "input-driver: ";

}  // namespace

// ---------------------------------------------------------------------------
// DrivenProgram

QString DrivenProgram::output() {
  output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
  return output_;
}

std::optional<QString> DrivenProgram::ask(const QString& command, std::chrono::milliseconds wait) {
  const QString word = command.section(QLatin1Char(' '), 0, 0);
  const QString expected = QLatin1String(kAnswerPrefix) + word + QLatin1Char(' ');
  output();
  // Answers come in the order asked: only lines printed after this question
  // count.
  answered_ = output_.size();
  process_.write((command + QLatin1Char('\n')).toUtf8());
  process_.waitForBytesWritten(5000);
  QElapsedTimer timer;
  timer.start();
  while (true) {
    const qsizetype at = output_.indexOf(expected, answered_);
    if (at >= 0) {
      const qsizetype end = output_.indexOf(QLatin1Char('\n'), at);
      if (end >= 0) {
        answered_ = end + 1;
        return output_.mid(at + expected.size(), end - at - expected.size());
      }
    }
    const qint64 left = wait.count() - timer.elapsed();
    if (left <= 0 || process_.state() == QProcess::NotRunning) return std::nullopt;
    process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 200)));
    output();
  }
}

std::optional<QRect> DrivenProgram::where(const QString& objectName) {
  const std::optional<QString> answer = ask(QStringLiteral("where ") + objectName);
  if (!answer) return std::nullopt;
  const QStringList words = answer->split(QLatin1Char(' '));
  if (words.size() != 6) return std::nullopt;
  int rootX = 0, rootY = 0;
  Window child = 0;
  const auto window = static_cast<Window>(words[5].toULongLong());
  // Only a window the X server shows stands where it is drawn: one the
  // program has asked to show that a window manager has not placed and
  // mapped yet still stands where the program first put it.
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(dpy(x_), window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  if (!XTranslateCoordinates(dpy(x_), window, DefaultRootWindow(dpy(x_)), 0, 0, &rootX, &rootY, &child))
    return std::nullopt;
  return QRect(rootX + words[1].toInt(), rootY + words[2].toInt(), words[3].toInt(), words[4].toInt());
}

QPoint DrivenProgram::stillCentreOf(const QString& objectName, std::chrono::milliseconds wait) {
  QElapsedTimer timer;
  timer.start();
  std::optional<QRect> before;
  while (timer.elapsed() < wait.count()) {
    const std::optional<QRect> box = where(objectName);
    if (box && box == before) return box->center();
    before = box;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return {};
}

QString DrivenProgram::focus() { return ask(QStringLiteral("focus")).value_or(QString()); }

std::optional<QString> DrivenProgram::text(const QString& objectName) {
  const std::optional<QString> answer = ask(QStringLiteral("text ") + objectName);
  if (!answer || !answer->startsWith(objectName + QLatin1Char('='))) return std::nullopt;
  QString shown = answer->mid(objectName.size() + 1);
  shown.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return shown;
}

QStringList DrivenProgram::routes() {
  return ask(QStringLiteral("routes")).value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::optional<quint64> DrivenProgram::presses() {
  const std::optional<QString> answer = ask(QStringLiteral("presses"));
  if (!answer) return std::nullopt;
  bool ok = false;
  const quint64 count = answer->toULongLong(&ok);
  return ok ? std::optional<quint64>(count) : std::nullopt;
}

QHash<unsigned long, QString> DrivenProgram::windows(std::chrono::milliseconds wait) {
  QHash<unsigned long, QString> named;
  const std::optional<QString> answer = ask(QStringLiteral("windows"), wait);
  if (!answer) return named;
  for (const QString& word : answer->split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const qsizetype equals = word.lastIndexOf(QLatin1Char('='));
    if (equals > 0) named.insert(word.mid(equals + 1).toULong(), word.left(equals));
  }
  return named;
}

// ---------------------------------------------------------------------------
// X11Session

X11Session::X11Session() = default;

X11Session::~X11Session() { stopAll(); }

bool X11Session::available(bool windowManager) {
  if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return false;
  return !windowManager || !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}

bool X11Session::start(const Options& options) {
  options_ = options;
  server_.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("%1x%2x24").arg(options.width).arg(options.height), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
  if (!server_.waitForStarted(10000)) {
    why_ = QStringLiteral("Xvfb did not start");
    return false;
  }
  QByteArray number;
  QElapsedTimer timer;
  timer.start();
  while (!number.contains('\n') && timer.elapsed() < 30000) {
    server_.waitForReadyRead(200);
    number += server_.readAllStandardOutput();
  }
  if (!number.contains('\n')) {
    why_ = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
    return false;
  }
  display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  XSetErrorHandler(ignoreXError);
  x_ = XOpenDisplay(display_.toLatin1().constData());
  if (!x_) {
    why_ = QStringLiteral("could not open ") + display_;
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy(x_), &event, &error, &major, &minor)) {
    why_ = QStringLiteral("the X server has no XTest");
    return false;
  }
  // A keycode with no symbols, for characters the keyboard map lacks.
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(dpy(x_), &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(dpy(x_), static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  for (int code = maxCode; code >= minCode && map; --code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
    if (empty) {
      spareKeycode_ = code;
      break;
    }
  }
  if (map) XFree(map);

  if (options.windowManager) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    windowManager_.setProcessEnvironment(environment);
    windowManager_.start(QStandardPaths::findExecutable(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(10000)) {
      why_ = QStringLiteral("openbox did not start");
      return false;
    }
    // The manager is in charge once it names its check window on the root.
    const Atom check = XInternAtom(dpy(x_), "_NET_SUPPORTING_WM_CHECK", False);
    timer.restart();
    bool ready = false;
    while (!ready && timer.elapsed() < 30000) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy(x_), DefaultRootWindow(dpy(x_)), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                             &after, &data) == Success) {
        ready = type == XA_WINDOW && count == 1;
        if (data) XFree(data);
      }
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ready) {
      why_ = QStringLiteral("openbox did not take charge: ") +
             QString::fromLocal8Bit(windowManager_.readAllStandardError());
      return false;
    }
  }
  return true;
}

bool X11Session::startProgram(const QString& executable, const QString& pluginDir, const QString& documentsDir,
                              const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.insert(QStringLiteral("DISPLAY"), display_);
  environment.insert(QStringLiteral("TIDEWICK_DOCUMENTS_DIR"), documentsDir);
  environment.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginDir);
  environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("twinputdriver"));
  environment.insert(QStringLiteral("TIDEWICK_INPUT_DRIVER"), QStringLiteral("commands"));
  for (const char* server : {"TIDEWICK_ACCOUNT_BASE_URL", "TIDEWICK_UPDATE_BASE_URL", "TIDEWICK_SYNC_BASE_URL"})
    environment.insert(QString::fromLatin1(server), QStringLiteral("http://127.0.0.1:9"));
  program_.setProcessEnvironment(environment);
  // What the program logs goes with the test's own output.
  program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program_.start(executable, arguments);
  if (!program_.waitForStarted(10000)) {
    why_ = QStringLiteral("the program did not start");
    return false;
  }
  driven_ = std::make_unique<DrivenProgram>(program_, x_);
  programWindows_.clear();
  return true;
}

void X11Session::sendKey(unsigned long keysym, unsigned long delay, bool flush) {
  Display* d = dpy(x_);
  KeyCode code = XKeysymToKeycode(d, keysym);
  bool shift = false;
  if (code == 0) {
    if (spareKeycode_ == 0) return;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(d, spareKeycode_, 2, both, 1);
    XSync(d, False);
    code = static_cast<KeyCode>(spareKeycode_);
  } else {
    shift = XkbKeycodeToKeysym(d, code, 0, 0) != keysym && XkbKeycodeToKeysym(d, code, 0, 1) == keysym;
  }
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  // delay: the X server waits that long before it takes the key (and the
  // requests after it), by its own clock.
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, delay);
  XTestFakeKeyEvent(d, code, True, shift ? CurrentTime : delay);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  if (flush) XFlush(d);
}

void X11Session::typeAsScanner(const QString& text, std::chrono::milliseconds gap) {
  bool first = true;
  for (const QChar c : text) {
    const unsigned long keysym = c == u'\n' ? XK_Return : c == u'\t' ? XK_Tab : c.unicode();
    sendKey(keysym, first ? 0 : static_cast<unsigned long>(gap.count()), false);
    first = false;
  }
  // Back once the X server has taken the last key, as a scanner is done.
  XSync(dpy(x_), False);
}

void X11Session::type(const QString& text, std::chrono::milliseconds delay) {
  bool first = true;
  for (const char32_t c : text.toUcs4()) {
    if (!first && delay.count() > 0) std::this_thread::sleep_for(delay);
    first = false;
    unsigned long keysym = 0;
    if (c == U'\n') {
      keysym = XK_Return;
    } else if (c == U'\t') {
      keysym = XK_Tab;
    } else if (c == U'\x1b') {
      keysym = XK_Escape;
    } else if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) {
      keysym = c;
    } else {
      keysym = 0x01000000UL | c;
    }
    sendKey(keysym);
  }
}

void X11Session::key(const char* keysymName) { sendKey(XStringToKeysym(keysymName)); }

void X11Session::holdKey(const char* keysymName, std::chrono::milliseconds held) {
  Display* d = dpy(x_);
  const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
  if (code == 0) return;
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(held);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

void X11Session::keyWith(const char* modifierKeysymName, const char* keysymName) {
  Display* d = dpy(x_);
  const KeyCode modifier = XKeysymToKeycode(d, XStringToKeysym(modifierKeysymName));
  XTestFakeKeyEvent(d, modifier, True, CurrentTime);
  sendKey(XStringToKeysym(keysymName));
  XTestFakeKeyEvent(d, modifier, False, CurrentTime);
  XFlush(d);
}

void X11Session::move(QPoint at) {
  XTestFakeMotionEvent(dpy(x_), -1, at.x(), at.y(), CurrentTime);
  XFlush(dpy(x_));
}

void X11Session::click(QPoint at) {
  Display* d = dpy(x_);
  apart();
  XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  // Taken after the click: at least its time.
  lastClickTime_ = serverTime();
}

bool X11Session::clickIntoProgram(QPoint at, std::chrono::milliseconds wait) {
  const std::optional<quint64> before = driven_ ? driven_->presses() : std::nullopt;
  click(at);
  if (!before) return false;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < wait.count()) {
    if (driven_->presses().value_or(0) > *before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

unsigned long X11Session::serverTime() {
  // The time of a property change on a window of the test's own: the X
  // server's clock now (ICCCM's way to read it).
  Display* d = dpy(x_);
  if (!clockWindow_) {
    clockWindow_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, clockWindow_, PropertyChangeMask);
  }
  const Atom atom = XInternAtom(d, "TW_TEST_CLOCK", False);
  XChangeProperty(d, clockWindow_, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XSync(d, False);
  XEvent event;
  unsigned long time = 0;
  while (XCheckTypedWindowEvent(d, clockWindow_, PropertyNotify, &event)) time = event.xproperty.time;
  return time;
}

void X11Session::apart() {
  // The X server counts time in milliseconds and stamps what it takes in one
  // go (as a busy server does) with one time: two clicks with one time cannot
  // be told apart, by the window system nor a program.
  if (lastClickTime_ == 0) return;
  // X times wrap around in 32 bits.
  while (static_cast<qint32>(static_cast<quint32>(serverTime()) - static_cast<quint32>(lastClickTime_)) <= 0)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void X11Session::wheel(QPoint at, int notches) {
  Display* d = dpy(x_);
  XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
  const unsigned button = notches > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(notches); ++i) {
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
  }
  XFlush(d);
}

void X11Session::doubleClick(QPoint at, std::chrono::milliseconds gap) {
  click(at);
  std::this_thread::sleep_for(gap);
  click(at);
}

bool X11Session::screenshot(const QString& path) {
  const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
  if (import.isEmpty()) return false;
  QProcess shot;
  shot.start(import, {QStringLiteral("-display"), display_, QStringLiteral("-window"), QStringLiteral("root"), path});
  return shot.waitForFinished(30000) && shot.exitCode() == 0;
}

QString X11Session::keyboardWindow() {
  Display* d = dpy(x_);
  if (!d) return QStringLiteral("none");
  // The other program answers the clicks it was given so far first (it
  // takes the keyboard on a click).
  typedIntoOtherProgram();
  Window focus = None;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == None) return QStringLiteral("none");
  if (focus == PointerRoot) return QStringLiteral("pointer root");
  const Window root = DefaultRootWindow(d);
  if (focus == root) return QStringLiteral("root");
  // The window with the focus, or the nearest of its parents that is a
  // top-level window of a client (a window manager puts a frame of its own
  // around it).
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const auto programPid = static_cast<unsigned long>(program_.processId());
  bool asked = false;
  for (Window at = focus; at != None && at != root;) {
    if (at == otherWindow_) return QStringLiteral("other program");
    if (const auto known = programWindows_.constFind(at); known != programWindows_.cend()) return *known;
    // A window of the program's own (Qt names its process on its windows)
    // that the driver has not named yet: it is asked once.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool program = false;
    if (XGetWindowProperty(d, at, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      program =
          type == XA_CARDINAL && format == 32 && count == 1 && *reinterpret_cast<unsigned long*>(data) == programPid;
      XFree(data);
    }
    if (program && !asked && driven_) {
      asked = true;
      programWindows_ = driven_->windows(std::chrono::seconds(5));
      continue;
    }
    if (program) return QStringLiteral("program window %1").arg(at);
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(d, at, &rootReturn, &parent, &children, &childCount)) break;
    if (children) XFree(children);
    at = parent;
  }
  char* name = nullptr;
  QString named = QStringLiteral("%1").arg(focus);
  if (XFetchName(d, focus, &name) && name) {
    named = QString::fromLocal8Bit(name);
    XFree(name);
  }
  return QStringLiteral("client ") + named;
}

bool X11Session::waitForKeyboardOn(const QString& window, std::chrono::milliseconds wait) {
  QElapsedTimer timer;
  timer.start();
  while (true) {
    if (keyboardWindow() == window) return true;
    if (timer.elapsed() >= wait.count()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool X11Session::openOtherProgramWindow(QRect rect) {
  Display* d = dpy(x_);
  if (!d) return false;
  otherRect_ = rect;
  const int screen = DefaultScreen(d);
  otherWindow_ =
      XCreateSimpleWindow(d, RootWindow(d, screen), rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
                          static_cast<unsigned>(rect.height()), 0, BlackPixel(d, screen), WhitePixel(d, screen));
  XStoreName(d, otherWindow_, "other program");
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(d, otherWindow_, &hints);
  // Where it was asked to stand, also under a window manager.
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = rect.x();
  size.y = rect.y();
  size.width = rect.width();
  size.height = rect.height();
  XSetWMNormalHints(d, otherWindow_, &size);
  XSelectInput(d, otherWindow_, KeyPressMask | ButtonPressMask | ExposureMask);
  XMapRaised(d, otherWindow_);
  XSync(d, False);
  // A window manager maps it a moment later, once it has framed and placed
  // it: a click before would land beside it.
  QElapsedTimer timer;
  timer.start();
  XWindowAttributes attributes{};
  while (XGetWindowAttributes(d, otherWindow_, &attributes) && attributes.map_state != IsViewable) {
    if (timer.elapsed() > 10000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

QString X11Session::typedIntoOtherProgram() {
  Display* d = dpy(x_);
  if (!d || !otherWindow_) return otherTyped_;
  XSync(d, False);
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.xany.window != otherWindow_) continue;
    if (event.type == ButtonPress) {
      // Takes the keyboard on a click, as such a program does.
      XSetInputFocus(d, otherWindow_, RevertToParent, event.xbutton.time);
      XFlush(d);
    } else if (event.type == KeyPress) {
      char text[16] = {};
      KeySym sym = NoSymbol;
      const int length = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
      if (sym == XK_Return) {
        otherTyped_ += QLatin1Char('\n');
      } else if (length > 0) {
        otherTyped_ += QString::fromLatin1(text, length);
      }
    }
  }
  return otherTyped_;
}

void X11Session::stopAll() {
  for (QProcess* process : {&program_, &windowManager_}) {
    if (process->state() == QProcess::NotRunning) continue;
    process->kill();
    process->waitForFinished(10000);
  }
  if (x_) {
    XCloseDisplay(dpy(x_));
    x_ = nullptr;
  }
  if (server_.state() != QProcess::NotRunning) {
    server_.kill();
    server_.waitForFinished(10000);
  }
}

}  // namespace tw::test
