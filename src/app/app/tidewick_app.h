#pragma once
// The root of the user interface: the theme, the one navigator (reached
// program-wide through appNavigatorKey, observed by appRouteObserver) over
// the route table, the notice area, and the first route, "/splash".
//
// Start-up attaches it to the main window once everything else is ready;
// tests build it with their own route table or hub modules.

#include "shell/navigator.h"

#include <QString>
#include <QWidget>

#include <optional>

class QMainWindow;
class QStackedWidget;

namespace tw {

class NavigatorKey;
class NoticeArea;
class RouteObserver;

struct TidewickAppOptions {
  std::optional<RouteTable> routes;  // none: appRouteTable()
  QString initialRoute = QStringLiteral("/splash");
  RouteObserver* observer = nullptr;     // null: appRouteObserver()
  NavigatorKey* navigatorKey = nullptr;  // null: appNavigatorKey()
};

class TidewickApp : public QWidget {
  Q_OBJECT
 public:
  explicit TidewickApp(TidewickAppOptions options = {}, QWidget* parent = nullptr);
  ~TidewickApp() override;

  // Makes the shell the window's central widget.
  static TidewickApp* attach(QMainWindow* window, TidewickAppOptions options = {});

  Navigator& navigator() const { return *navigator_; }
  NoticeArea& notices() const { return *notices_; }

  // Closes the top page unless it is the first one (the hub). False when
  // nothing was closed.
  bool popTopPage();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape, Alt+Left and the mouse's Back button that no page used pop the
  // top page (a page with unsaved edits answers them through its guard).
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateScrim();

  QStackedWidget* stack_;
  Navigator* navigator_;
  NoticeArea* notices_;
  QWidget* scrim_;
  NavigatorKey* key_;
};

}  // namespace tw
