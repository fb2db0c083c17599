#include "features/auth/sign_in_first.h"

#include "features/auth/auth_routes.h"
#include "shell/navigator.h"
#include "shell/route.h"

#include <QPointer>
#include <QWidget>

namespace tw {

QCoro::Task<bool> signedInFirst(QWidget* context, std::function<bool()> isSignedIn) {
  if (isSignedIn && isSignedIn()) co_return true;
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return false;
  QPointer<QWidget> self(context);
  QCoro::Task<QVariant> signingIn = nav->pushNamed(routes::kLogin);
  const QVariant signedIn = co_await std::move(signingIn);
  if (!self || !signedIn.toBool()) co_return false;
  // Only while the screen that asked is on top again.
  const Route* route = Route::of(self);
  co_return !route || route->isCurrent();
}

QCoro::Task<> openChosenRoute(QWidget* context, std::function<std::optional<ChosenRoute>()> choose) {
  QPointer<QWidget> self(context);
  std::optional<ChosenRoute> chosen = choose();
  if (chosen && chosen->route == routes::kLogin) {
    QCoro::Task<bool> signingIn = signedInFirst(context, {});
    const bool signedIn = co_await std::move(signingIn);
    if (!signedIn || !self) co_return;
    chosen = choose();
    if (chosen && chosen->route == routes::kLogin) co_return;
  }
  Navigator* nav = self ? Navigator::of(self) : nullptr;
  if (chosen && nav) nav->pushNamed(chosen->route, chosen->argument);
}

}  // namespace tw
