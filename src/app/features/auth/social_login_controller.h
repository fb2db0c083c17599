#pragma once
// The browser sign-in dialog's state and steps, without widgets.
//
// One attempt at a time: a new state nonce, code verifier and challenge, the
// account server's sign-in page in the web authentication session, a strict
// check of the returned state, then the code exchange. Verifier and nonce
// live only in the attempt's own frame and are never stored or logged.

#include "core/auth/pkce.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class AuthService;
class WebAuthSession;

class SocialLoginController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kCallbackScheme = "tidewick";

  // session defaults to the platform's web authentication session.
  SocialLoginController(SocialProvider provider, AuthService& auth, std::function<WebAuthSession&()> session = {},
                        QObject* parent = nullptr);

  SocialProvider provider() const { return provider_; }
  QString title() const;  // "Sign in with Google"
  // "Opening Google…"; once the browser is open, "Finish signing in with
  // Google in your browser, then come back to Tidewick."
  QString progressText() const;
  // While none the dialog shows progress.
  const std::optional<QString>& error() const { return error_; }
  bool started() const { return started_; }
  bool isClosed() const { return closed_; }

  // Runs one attempt unless one has started (and not been reset by retry).
  QCoro::Task<> startAuth();
  // "Try again": back to progress, then a new attempt after the next turn of
  // the event loop.
  QCoro::Task<> retry();
  // Close button and "Cancel": closes with nothing; a later callback is dropped.
  void cancel();

 Q_SIGNALS:
  void changed();
  // The dialog should close: true after a successful sign-in, false when
  // closed without one.
  void finished(bool signedIn);

 private:
  void fail(QString message);
  void close(bool signedIn);

  SocialProvider provider_;
  AuthService& auth_;
  std::function<WebAuthSession&()> session_;
  std::optional<QString> error_;
  bool started_ = false;
  bool closed_ = false;
  bool inBrowser_ = false;
};

}  // namespace tw
