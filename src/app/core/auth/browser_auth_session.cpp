#include "core/auth/browser_auth_session.h"

#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

#include <QElapsedTimer>
#include <qcoro/qcorosignal.h>

namespace tw {

BrowserAuthSession::BrowserAuthSession(Launcher launcher, AuthCallbackInbox* inbox, std::chrono::milliseconds limit)
    : launcher_(std::move(launcher)), inbox_(inbox ? inbox : &AuthCallbackInbox::shared()), limit_(limit) {
  if (!launcher_) launcher_ = [](const QUrl& url) { return platform<UrlLauncher>().launch(url); };
}

QCoro::Task<QUrl> BrowserAuthSession::authenticate(QUrl url, QString callbackScheme) {
  std::shared_ptr<State> state = state_;
  AuthCallbackInbox* inbox = inbox_;
  const std::chrono::milliseconds limit = limit_;
  const unsigned long long attempt = ++state->attempt;
  if (!launcher_(url)) throw std::runtime_error("The browser could not be opened.");

  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    const auto left = limit - std::chrono::milliseconds(elapsed.elapsed());
    if (left.count() <= 0) throw std::runtime_error("No answer came from the browser in time.");
    const std::optional<QUrl> received = co_await qCoro(inbox, &AuthCallbackInbox::callbackArrived, left);
    if (state->attempt != attempt) throw WebAuthCancelled("CANCELED: a newer sign-in started");
    if (!received) throw std::runtime_error("No answer came from the browser in time.");
    if (received->scheme().compare(callbackScheme, Qt::CaseInsensitive) == 0) co_return *received;
  }
}

}  // namespace tw
