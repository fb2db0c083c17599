#include "core/network/network_reply.h"

#include <QMetaEnum>

namespace tw {

QString networkErrorName(QNetworkReply::NetworkError error) {
  const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(int(error));
}

bool isTransportError(QNetworkReply::NetworkError error) {
  const int code = int(error);
  return code >= 1 && code < 200;
}

QNetworkRequest noRedirectRequest(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

}  // namespace tw
