#pragma once
// One request to one of the program's servers (account, update host,
// extraction): a JSON or empty body, or a multipart upload streamed from its
// parts.
//
// The time limit covers sending the request and receiving the whole reply.
// Redirects are never followed: a 3xx is answered like any other status, so a
// bearer token or a password never goes on to another address. The base
// address is checked first (ServerSettings::checkedBase); a refused address
// sends nothing and counts as a failure to reach the server.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHttpMultiPart>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

namespace tw {

struct ServerReply {
  // Why no usable reply arrived.
  enum class Failure {
    none,
    addressRefused,  // the base address is not one requests may go to; nothing was sent
    timedOut,        // the time limit struck before the whole reply arrived
    transport,       // the connection failed: see networkError
  };

  bool answered = false;  // a status and the whole body (up to maxBodyBytes) arrived
  int status = 0;
  QByteArray body;
  bool truncated = false;  // the body reached maxBodyBytes; the rest was not read
  Failure failureKind = Failure::none;
  QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
  // Why nothing usable arrived ("timed out", "ConnectionRefusedError"); never
  // holds an address, a header or a body.
  QString failure;
};

struct ServerRequest {
  QString base;  // scheme and host, as configured
  QString path;  // appended to the base as text
  QByteArray verb = "GET";
  QByteArray body;
  // When set, POSTed instead of body (with its own Content-Type); its parts'
  // devices are read as the request goes out.
  std::unique_ptr<QHttpMultiPart> multipart;
  QList<std::pair<QByteArray, QByteArray>> headers;
  std::chrono::milliseconds limit{30000};
  // Bytes of the reply body read at most; the transfer stops there (0: all).
  qint64 maxBodyBytes = 0;
};

QCoro::Task<ServerReply> sendServerRequest(QNetworkAccessManager& network, ServerRequest request);

}  // namespace tw
