#include "features/auth/social_login_controller.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "platform/platform_registry.h"
#include "platform/web_auth_session.h"

#include <QPointer>
#include <QUrlQuery>

namespace tw {

SocialLoginController::SocialLoginController(SocialProvider provider, AuthService& auth,
                                             std::function<WebAuthSession&()> session, QObject* parent)
    : QObject(parent), provider_(provider), auth_(auth), session_(std::move(session)) {
  if (!session_) session_ = []() -> WebAuthSession& { return platform<WebAuthSession>(); };
}

QString SocialLoginController::title() const {
  return QStringLiteral("Sign in with ") + socialProviderLabel(provider_);
}

QString SocialLoginController::progressText() const {
  if (inBrowser_) {
    return QStringLiteral("Finish signing in with ") + socialProviderLabel(provider_) +
           QStringLiteral(" in your browser, then come back to Tidewick.");
  }
  return QStringLiteral("Opening ") + socialProviderLabel(provider_) + QStringLiteral("…");
}

void SocialLoginController::fail(QString message) {
  error_ = std::move(message);
  Q_EMIT changed();
}

void SocialLoginController::close(bool signedIn) {
  if (closed_) return;
  closed_ = true;
  Q_EMIT finished(signedIn);
}

void SocialLoginController::cancel() { close(false); }

QCoro::Task<> SocialLoginController::startAuth() {
  if (started_ || closed_) co_return;
  started_ = true;
  QPointer<SocialLoginController> self(this);
  const QString state = generateStateNonce();
  const QString verifier = generateCodeVerifier();
  const QString challenge = codeChallengeS256(verifier);
  try {
    const QUrl address = buildSocialLoginUrl(challenge, provider_, state);
    // The session opens the browser before it first waits: from then on the
    // user finishes there.
    QCoro::Task<QUrl> signingIn = session_().authenticate(address, QString::fromLatin1(kCallbackScheme));
    inBrowser_ = true;
    Q_EMIT changed();
    const QUrl callback = co_await std::move(signingIn);
    if (!self || closed_) co_return;
    inBrowser_ = false;

    // Lenient parsing: an address that does not parse has no parameters.
    const QUrlQuery query(QUrl(callback.toString(), QUrl::TolerantMode));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const bool hasState = query.hasQueryItem(QStringLiteral("state"));
    const QString returnedState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (code.isEmpty()) {
      fail(QStringLiteral("Sign-in completed but no sign-in code was returned."));
      co_return;
    }
    if (!hasState || returnedState != state) {
      fail(QStringLiteral("Sign-in could not be verified. Please try again."));
      co_return;
    }
    const std::optional<QString> message = co_await auth_.exchangeCode(code, verifier);
    if (!self || closed_) co_return;
    if (!message) {
      close(true);
    } else {
      fail(*message);
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    if (!self || closed_) co_return;
    inBrowser_ = false;
    const QString text = describeException(error);
    bool cancelled = text.contains(QLatin1String("CANCELED")) || text.contains(QLatin1String("canceled"));
    try {
      std::rethrow_exception(error);
    } catch (const WebAuthCancelled&) {
      cancelled = true;
    } catch (...) {
    }
    if (cancelled) {
      close(false);
    } else {
      fail(QStringLiteral("Sign-in failed. Please try again.\n\n") + text);
    }
  }
}

QCoro::Task<> SocialLoginController::retry() {
  if (closed_) co_return;
  error_.reset();
  started_ = false;
  inBrowser_ = false;
  Q_EMIT changed();
  QPointer<SocialLoginController> self(this);
  co_await yieldToEventLoop();
  if (!self) co_return;
  co_await startAuth();
}

}  // namespace tw
