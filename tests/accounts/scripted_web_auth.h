#pragma once
// The user's browser and the system's web sign-in session, played by the
// tests: the session hands each sign-in page to a scripted answer, and
// browserCallback loads the page like a browser and answers the address of
// its final redirect (which a browser hands to the "tidewick:" handler
// instead of loading it).

#include "platform/web_auth_session.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace tw::test {

class ScriptedWebAuthSession final : public WebAuthSession {
 public:
  std::function<QCoro::Task<QUrl>(QUrl)> answer;
  QList<QUrl> opened;
  QStringList schemes;

  QCoro::Task<QUrl> authenticate(QUrl url, QString callbackScheme) override {
    opened << url;
    schemes << callbackScheme;
    co_return co_await answer(url);
  }
};

// Loads the sign-in page without following its redirect and answers the
// redirect's address, optionally after a pause (the user still in the browser).
inline QCoro::Task<QUrl> browserCallback(QUrl page, std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  QNetworkAccessManager network;
  QNetworkRequest request(page);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  co_await reply.get();
  const QUrl callback(QString::fromUtf8(reply->rawHeader("Location")));
  if (pause.count() > 0) co_await QCoro::sleepFor(pause);
  co_return callback;
}

}  // namespace tw::test
