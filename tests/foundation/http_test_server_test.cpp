#include "http_test_server.h"
#include "test_env.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace tw;
using namespace tw::test;

namespace {

struct Reply {
  QNetworkReply::NetworkError error;
  int status;
  QByteArray body;
};

QCoro::Task<Reply> send(QNetworkAccessManager& nam, QNetworkRequest request, QByteArray verb = "GET",
                        QByteArray body = {}) {
  std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, verb, body));
  co_await reply.get();
  co_return Reply{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

}  // namespace

class HttpTestServerTest : public TidewickTest {
 protected:
  HttpTestServer server;
  QNetworkAccessManager nam;
};

TEST_F(HttpTestServerTest, ScriptedReplyAndRequestLog) {
  server.on("POST", "/wp-json/tidewick/v1/auth/token", HttpResponseScript::json(201, R"({"ok":true})"));
  QNetworkRequest req(QUrl(server.baseUrl() + "/wp-json/tidewick/v1/auth/token?x=1%202"));
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  req.setRawHeader("X-Device-Label", "Test Mac");
  const Reply r = awaitTask(send(nam, req, "POST", R"({"username":"u"})"));
  EXPECT_EQ(r.error, QNetworkReply::NoError);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, R"({"ok":true})");
  const auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].target, "/wp-json/tidewick/v1/auth/token?x=1%202");
  EXPECT_EQ(log[0].path, "/wp-json/tidewick/v1/auth/token");
  EXPECT_EQ(log[0].header("x-device-label"), "Test Mac");
  EXPECT_EQ(log[0].body, R"({"username":"u"})");
  EXPECT_EQ(server.count("POST", "/wp-json/tidewick/v1/auth/token"), 1u);
}

TEST_F(HttpTestServerTest, UnknownRouteIs404AndPrefixRoutesMatch) {
  server.onPrefix("GET", "/v1/jobs/",
                  [](const HttpRequestRecord& r) { return HttpResponseScript::text(200, r.path.substr(9)); });
  EXPECT_EQ(awaitTask(send(nam, QNetworkRequest(QUrl(server.baseUrl() + "/nope")))).status, 404);
  EXPECT_EQ(awaitTask(send(nam, QNetworkRequest(QUrl(server.baseUrl() + "/v1/jobs/abc")))).body, "abc");
}

TEST_F(HttpTestServerTest, DelayBeforeHeadersTripsAClientTimeout) {
  HttpResponseScript slow = HttpResponseScript::text(200, "late");
  slow.delayBeforeHeadersMs = 2000;
  server.on("GET", "/slow", slow);
  QNetworkRequest req(QUrl(server.baseUrl() + "/slow"));
  req.setTransferTimeout(200);
  const Reply r = awaitTask(send(nam, req));
  EXPECT_EQ(r.error, QNetworkReply::OperationCanceledError);
}

TEST_F(HttpTestServerTest, StallMidBodyStillDeliversEverything) {
  HttpResponseScript stall = HttpResponseScript::text(200, std::string(10000, 'x'));
  stall.stallAfterBytes = 4000;
  stall.stallMs = 150;
  server.on("GET", "/stall", stall);
  const Reply r = awaitTask(send(nam, QNetworkRequest(QUrl(server.baseUrl() + "/stall"))));
  EXPECT_EQ(r.error, QNetworkReply::NoError);
  EXPECT_EQ(r.body.size(), 10000);
}

TEST_F(HttpTestServerTest, DroppedConnectionsAreErrors) {
  HttpResponseScript drop;
  drop.dropBeforeHeaders = true;
  server.on("GET", "/drop", drop);
  HttpResponseScript cut = HttpResponseScript::text(200, std::string(5000, 'y'));
  cut.dropAfterBytes = 100;
  server.on("GET", "/cut", cut);
  EXPECT_NE(awaitTask(send(nam, QNetworkRequest(QUrl(server.baseUrl() + "/drop")))).error, QNetworkReply::NoError);
  const Reply r = awaitTask(send(nam, QNetworkRequest(QUrl(server.baseUrl() + "/cut"))));
  EXPECT_NE(r.error, QNetworkReply::NoError);
}
