#include "features/auth/social_login_webview_screen.h"

#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "features/auth/social_login_controller.h"
#include "shared/widgets/progress_circle.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

SocialLoginWebviewScreen::SocialLoginWebviewScreen(SocialProvider provider, AuthService* auth,
                                                   std::function<WebAuthSession&()> session, QWidget* parent)
    : QWidget(parent),
      controller_(
          new SocialLoginController(provider, auth ? *auth : AuthService::instance(), std::move(session), this)) {
  setObjectName(QStringLiteral("socialLoginWebviewScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this, controller_->title());
  frame->titleLabel()->setObjectName(QStringLiteral("titleLabel"));
  // The frame's back button closes the route without a result: the close
  // button of this dialog.
  frame->backButton()->setIcon(Icons::icon(QStringLiteral("close"), colors().onSurface));
  frame->backButton()->setToolTip(QStringLiteral("Close"));

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("socialLoginStackedWidget"));

  auto* waiting = new QWidget;
  waiting->setObjectName(QStringLiteral("progressPageWidget"));
  auto* waitingLayout = new QVBoxLayout(waiting);
  waitingLayout->addStretch(1);
  auto* circle = new ProgressCircle(56, waiting);
  circle->setObjectName(QStringLiteral("authProgressCircle"));
  waitingLayout->addWidget(circle, 0, Qt::AlignHCenter);
  auto* opening = new QLabel(controller_->progressText(), waiting);
  opening->setObjectName(QStringLiteral("progressLabel"));
  opening->setWordWrap(true);
  progress_ = opening;
  opening->setAlignment(Qt::AlignCenter);
  waitingLayout->addSpacing(16);
  waitingLayout->addWidget(opening);
  waitingLayout->addStretch(1);
  pages_->addWidget(waiting);

  auto* failed = new QWidget;
  failed->setObjectName(QStringLiteral("errorPageWidget"));
  auto* failedLayout = new QVBoxLayout(failed);
  failedLayout->setContentsMargins(24, 24, 24, 24);
  failedLayout->addStretch(1);
  auto* icon = new QLabel(failed);
  icon->setObjectName(QStringLiteral("errorIconLabel"));
  icon->setPixmap(Icons::pixmap(QStringLiteral("error_outline"), 64, colors().error));
  failedLayout->addWidget(icon, 0, Qt::AlignHCenter);
  errorText_ = new QLabel(failed);
  errorText_->setObjectName(QStringLiteral("errorMessageLabel"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  failedLayout->addSpacing(16);
  failedLayout->addWidget(errorText_);
  failedLayout->addSpacing(24);
  tryAgain_ = new QPushButton(QStringLiteral("Try again"), failed);
  tryAgain_->setObjectName(QStringLiteral("tryAgainButton"));
  setButtonStyle(tryAgain_, ButtonStyle::Filled);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), failed);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  setButtonStyle(cancel_, ButtonStyle::Text);
  failedLayout->addWidget(tryAgain_, 0, Qt::AlignHCenter);
  failedLayout->addWidget(cancel_, 0, Qt::AlignHCenter);
  failedLayout->addStretch(1);
  pages_->addWidget(failed);
  frame->setBody(pages_);

  connect(controller_, &SocialLoginController::changed, this, &SocialLoginWebviewScreen::render);
  connect(controller_, &SocialLoginController::finished, this, &SocialLoginWebviewScreen::finish);
  connect(tryAgain_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->retry()); });
  connect(cancel_, &QPushButton::clicked, controller_, &SocialLoginController::cancel);

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, [this]() {
    if (started_) return;
    started_ = true;
    // However the route closes (close button, Esc, the navigator), a
    // callback that arrives later is dropped.
    if (Route* route = Route::of(this)) {
      connect(route, &Route::closed, controller_, &SocialLoginController::cancel);
    }
    QTimer::singleShot(0, this, [this]() { runAndForget(controller_->startAuth()); });
  });
  render();
}

void SocialLoginWebviewScreen::render() {
  const std::optional<QString>& error = controller_->error();
  errorText_->setText(error.value_or(QString()));
  progress_->setText(controller_->progressText());
  pages_->setCurrentIndex(error ? 1 : 0);
}

void SocialLoginWebviewScreen::finish(bool signedIn) {
  if (Route* route = Route::of(this)) route->close(signedIn ? QVariant(true) : QVariant());
}

QCoro::Task<bool> openSocialLoginDialog(QWidget* context, SocialProvider provider, AuthService* auth) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) co_return false;
  const QVariant result = co_await navigator->push(
      QStringLiteral("/login/social"),
      [provider, auth](const RouteContext&) { return new SocialLoginWebviewScreen(provider, auth); });
  co_return result.isValid() && result.toBool();
}

}  // namespace tw
