#include "features/auth/splash_screen.h"

#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "features/auth/splash_controller.h"
#include "features/hub/hub_routes.h"
#include "shared/widgets/progress_circle.h"
#include "shell/navigator.h"
#include "shell/route.h"
#include "shell/route_observer.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

SplashScreen::SplashScreen(AuthService* auth, QWidget* parent)
    : QWidget(parent), controller_(new SplashController(auth ? *auth : AuthService::instance(), this)) {
  setObjectName(QStringLiteral("splashScreen"));
  auto* layout = new QVBoxLayout(this);
  auto* circle = new ProgressCircle(40, this);
  circle->setObjectName(QStringLiteral("splashProgressCircle"));
  layout->addWidget(circle, 0, Qt::AlignCenter);

  connect(controller_, &SplashController::done, this, &SplashScreen::goToHub);
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, [this]() {
    if (started_) return;
    started_ = true;
    // After the first frame, not from inside the push that placed the screen.
    QTimer::singleShot(0, this, [this]() { runAndForget(controller_->run()); });
  });
}

void SplashScreen::goToHub() {
  Route* route = Route::of(this);
  if (!route || !route->isActive()) return;
  Navigator* navigator = route->navigator();
  if (route->isCurrent()) {
    navigator->pushReplacementNamed(routes::kHub);
  } else {
    route->close();
  }
}

}  // namespace tw
