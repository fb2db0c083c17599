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
    result.failureKind = ServerReply::Failure::addressRefused;
    result.failure = QStringLiteral("server address refused (https required)");
    co_return result;
  }
  QNetworkRequest http = noRedirectRequest(QUrl(*base + request.path));
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);

  QNetworkReply* sent = nullptr;
  if (request.multipart) {
    sent = network.post(http, request.multipart.get());
    request.multipart.release()->setParent(sent);
  } else if (request.verb == "GET") {
    sent = network.get(http);
  } else {
    sent = network.sendCustomRequest(http, request.verb, request.body);
  }
  ReplyPtr reply(sent);
  bool timedOut = false;
  QPointer<QNetworkReply> guard(reply.get());
  QTimer::singleShot(request.limit, Qt::PreciseTimer, reply.get(), [guard, &timedOut]() {
    if (guard && guard->isRunning()) {
      timedOut = true;
      guard->abort();
    }
  });
  // With a bound the body is collected as it arrives, and the transfer is
  // stopped once the bound is passed.
  QByteArray body;
  bool truncated = false;
  const qint64 bound = request.maxBodyBytes;
  if (bound > 0) {
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [guard, &body, &truncated, bound]() {
      if (!guard || truncated) return;
      body += guard->read(bound + 1 - body.size());
      if (body.size() > bound) {
        body.truncate(bound);
        truncated = true;
        guard->abort();
      }
    });
  }
  if (!reply->isFinished()) co_await reply.get();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (timedOut) {
    result.failureKind = ServerReply::Failure::timedOut;
    result.failure = QStringLiteral("timed out");
  } else if (status.isValid() && truncated) {
    result.answered = true;
    result.status = status.toInt();
    result.body = std::move(body);
    result.truncated = true;
  } else if (!status.isValid() || isTransportError(reply->error())) {
    result.failureKind = ServerReply::Failure::transport;
    result.networkError = reply->error();
    result.failure = networkErrorName(reply->error());
  } else {
    result.answered = true;
    result.status = status.toInt();
    if (bound > 0) {
      body += reply->read(bound + 1 - body.size());
      if (body.size() > bound) {
        body.truncate(bound);
        result.truncated = true;
      }
      result.body = std::move(body);
    } else {
      result.body = reply->readAll();
    }
  }
  co_return result;
}

}  // namespace tw
