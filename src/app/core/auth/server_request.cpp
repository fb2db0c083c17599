#include "core/auth/server_request.h"

#include "core/auth/server_settings.h"
#include "core/network/network_reply.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace tw {

QCoro::Task<ServerReply> sendServerRequest(QNetworkAccessManager& network, ServerRequest request) {
  ServerReply result;
  const std::optional<QString> base = ServerSettings::checkedBase(request.base);
  if (!base) {
    result.failure = QStringLiteral("server address refused (https required)");
    co_return result;
  }
  QNetworkRequest http = noRedirectRequest(QUrl(*base + request.path));
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);

  ReplyPtr reply(request.verb == "GET" ? network.get(http)
                                       : network.sendCustomRequest(http, request.verb, request.body));
  bool timedOut = false;
  QPointer<QNetworkReply> guard(reply.get());
  QTimer::singleShot(request.limit, Qt::PreciseTimer, reply.get(), [guard, &timedOut]() {
    if (guard && guard->isRunning()) {
      timedOut = true;
      guard->abort();
    }
  });
  if (!reply->isFinished()) co_await reply.get();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (timedOut) {
    result.failure = QStringLiteral("timed out");
  } else if (!status.isValid() || isTransportError(reply->error())) {
    result.failure = networkErrorName(reply->error());
  } else {
    result.answered = true;
    result.status = status.toInt();
    result.body = reply->readAll();
  }
  co_return result;
}

}  // namespace tw
