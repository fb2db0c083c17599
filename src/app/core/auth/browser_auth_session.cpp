#include "core/auth/browser_auth_session.h"

#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QTimer>

namespace tw {

void BrowserAuthSession::Pending::finish() {
  if (done) return;
  done = true;
  if (const std::coroutine_handle<> h = std::exchange(waiter, {})) {
    // Resumed through the event loop, never inside the signal that ended the wait.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
  }
}

BrowserAuthSession::BrowserAuthSession(Launcher launcher, AuthCallbackInbox* inbox, std::chrono::milliseconds limit)
    : launcher_(std::move(launcher)), inbox_(inbox ? inbox : &AuthCallbackInbox::shared()), limit_(limit) {
  if (!launcher_) launcher_ = [](const QUrl& url) { return platform<UrlLauncher>().launch(url); };
}

QCoro::Task<QUrl> BrowserAuthSession::authenticate(QUrl url, QString callbackScheme) {
  auto pending = std::make_shared<Pending>();
  if (current_ && !current_->done) {
    current_->superseded = true;
    current_->finish();
  }
  current_ = pending;

  const std::weak_ptr<Pending> weak = pending;
  const QMetaObject::Connection connection = QObject::connect(
      inbox_, &AuthCallbackInbox::callbackArrived, inbox_, [weak, callbackScheme](const QUrl& callback) {
        const auto wait = weak.lock();
        if (!wait || wait->done || callback.scheme().compare(callbackScheme, Qt::CaseInsensitive) != 0) return;
        wait->callback = callback;
        wait->finish();
      });
  struct Disconnect {
    QMetaObject::Connection connection;
    ~Disconnect() { QObject::disconnect(connection); }
  } disconnect{connection};

  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [weak]() {
    if (const auto wait = weak.lock()) wait->finish();
  });
  limit.start(limit_);

  if (!launcher_(url)) throw std::runtime_error("The browser could not be opened.");
  Awaiter awaiter{pending.get()};
  co_await awaiter;
  if (pending->superseded) throw WebAuthCancelled("CANCELED: a newer sign-in started");
  if (!pending->callback) throw std::runtime_error("No answer came from the browser in time.");
  co_return *pending->callback;
}

}  // namespace tw
