#pragma once
// Small pieces every HTTP client of the program shares: replies owned until
// the event loop can delete them, the name of a connection failure (which
// never holds an address, a header or a body), and requests that never follow
// a redirect, so a bearer token or a password never goes on to another host.

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <memory>

namespace tw {

struct LaterDeleter {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;

// "ConnectionRefusedError", "OperationCanceledError", ...
QString networkErrorName(QNetworkReply::NetworkError error);

// Errors of the connection itself (as opposed to an HTTP status the server
// chose, which Qt also reports as an error): the reply is not usable even when
// a status line came in.
bool isTransportError(QNetworkReply::NetworkError error);

// A request to url whose redirects are handed back as answers, not followed.
QNetworkRequest noRedirectRequest(const QUrl& url);

}  // namespace tw
