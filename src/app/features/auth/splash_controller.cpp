#include "features/auth/splash_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/utils/log.h"

#include <QPointer>

namespace tw {

SplashController::SplashController(AuthService& auth, QObject* parent) : QObject(parent), auth_(auth) {}

QCoro::Task<> SplashController::run() {
  QPointer<SplashController> self(this);
  try {
    const bool stored = co_await auth_.bootstrap();
    if (!self) co_return;
    if (stored) {
      co_await auth_.refreshAccessToken();
      if (!self) co_return;
    }
  } catch (...) {
    logLine(QStringLiteral("[Auth]"),
            QStringLiteral("restoring the sign-in failed: ") + describeException(std::current_exception()));
    if (!self) co_return;
  }
  Q_EMIT done();
}

}  // namespace tw
