#pragma once
// A browser sign-in: opens a page and answers the callback address that the
// page finally sends to the program's own scheme. Implemented with the
// account service.

#include <qcoro/qcorotask.h>
#include <QUrl>

#include <stdexcept>

namespace tw {

class WebAuthCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WebAuthSession {
 public:
  static constexpr const char* kChannel = "tidewick/web_auth";
  virtual ~WebAuthSession() = default;
  // Throws WebAuthCancelled when the user gives up or the session fails.
  virtual QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) = 0;
};

}  // namespace tw
