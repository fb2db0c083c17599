#pragma once
// One JSON request to the account server or the update host.
//
// The time limit covers sending the request and receiving the whole reply.
// Redirects are never followed: a 3xx is answered like any other status, so a
// bearer token or a password never goes on to another address. The base
// address is checked first (ServerSettings::checkedBase); a refused address
// sends nothing and counts as a failure to reach the server.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <utility>

namespace tw {

struct ServerReply {
  bool answered = false;  // a status and the whole body arrived
  int status = 0;
  QByteArray body;
  // Why nothing usable arrived ("timed out", "ConnectionRefusedError"); never
  // holds an address, a header or a body.
  QString failure;
};

struct ServerRequest {
  QString base;  // scheme and host, as configured
  QString path;  // appended to the base as text
  QByteArray verb = "GET";
  QByteArray body;
  QList<std::pair<QByteArray, QByteArray>> headers;
  std::chrono::milliseconds limit{30000};
};

QCoro::Task<ServerReply> sendServerRequest(QNetworkAccessManager& network, ServerRequest request);

}  // namespace tw
