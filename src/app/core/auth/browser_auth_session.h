#pragma once
// The Linux web authentication session: opens the sign-in page in the user's
// browser and waits for the callback address that the single-instance
// forwarder delivers to the inbox.
//
// The system browser keeps its own cookies, so the session cannot be an
// ephemeral one. Only the newest attempt receives a callback: a new
// authenticate() ends an earlier one that still waits with WebAuthCancelled
// ("CANCELED"). An attempt that sees no callback within the time limit fails.

#include "core/auth/auth_callback_inbox.h"
#include "platform/web_auth_session.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace tw {

class BrowserAuthSession final : public WebAuthSession {
 public:
  using Launcher = std::function<bool(const QUrl&)>;

  // launcher defaults to the platform's URL launcher; inbox to the shared one.
  explicit BrowserAuthSession(Launcher launcher = {}, AuthCallbackInbox* inbox = nullptr,
                              std::chrono::milliseconds limit = std::chrono::minutes(10));

  QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override;

 private:
  // One attempt's wait, shared by its coroutine frame, the inbox connection
  // and the timer.
  struct Pending {
    bool done = false;
    bool superseded = false;
    std::optional<QUrl> callback;
    std::coroutine_handle<> waiter;
    void finish();
  };
  // Holds a plain pointer: the awaiting frame keeps the wait alive.
  struct Awaiter {
    Pending* pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
    void await_resume() const noexcept {}
  };

  Launcher launcher_;
  AuthCallbackInbox* inbox_;
  std::chrono::milliseconds limit_;
  std::shared_ptr<Pending> current_;
};

}  // namespace tw
