#pragma once
// The root of the user interface: the theme, the one navigator (reached
// program-wide through appNavigatorKey, observed by appRouteObserver) over
// the route table, the notice area, and the first route, "/splash".
//
// Start-up attaches it to the main window once everything else is ready;
// tests build it with their own route table or hub modules.

#include "shell/navigator.h"

#include <qcoro/qcorotask.h>
#include <QList>

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QMainWindow;
class QStackedWidget;

namespace tw {

class LeaveGuard;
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

  // A line across the top of the window, above every page, for a state that
  // holds as long as the program runs ("The database is read-only …");
  // empty text hides it.
  void setStatusBanner(const QString& text);
  QString statusBanner() const;

  // The window's back action: the page on top runs its guard (BackGuard,
  // LeaveGuard) or closes; the first page (the hub), a dialog or a sheet on
  // top stay. False when there was no page to go back from.
  bool goBack();

  // Closing the window over forms with unsaved edits (LeaveGuard) asks each
  // form's question first, top page first, as its back action does: keeping
  // the edits keeps the window open. This closes window without asking, for
  // an end with nobody to answer (the session's end); the forms that keep
  // what is typed then have written it (core/database/exit_writes.h).
  static void closeWithoutAsking(QWidget* window);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape that nothing on the window used, Alt+Left and the mouse's Back
  // button anywhere on the window are the back action, wherever the focus is
  // (also nowhere, after a dialog of the system closed).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether input to target is the shell's: the window itself, or the pages
  // and notices (not a page laid over the window without the navigator).
  bool ownsInput(const QWidget* target) const;
  void updateScrim();
  // The guards of the pages with unsaved edits, top page first.
  QList<LeaveGuard*> guardsWithUnsavedEdits() const;
  QCoro::Task<> askBeforeClosing();

  QLabel* banner_ = nullptr;
  QStackedWidget* stack_;
  Navigator* navigator_;
  NoticeArea* notices_;
  QWidget* scrim_;
  NavigatorKey* key_;
  bool askingBeforeClose_ = false;
};

}  // namespace tw
