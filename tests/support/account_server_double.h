#pragma once
// A stand-in for the account server on 127.0.0.1, speaking its JSON over real
// HTTP: password sign-in, code exchange (checking the proof key), refresh with
// rotation (a used refresh token is dead), the identity request, and the
// browser sign-in page that answers 302 to "tidewick://auth?code=…&state=…".
//
// Tests script failures (the next answers of a path), delays and reply
// shapes, and read the request log and counters of the underlying server.

#include "http_test_server.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tw::test {

class AccountServerDouble {
 public:
  static constexpr const char* kTokenPath = "/wp-json/tidewick/v1/auth/token";
  static constexpr const char* kExchangePath = "/wp-json/tidewick/v1/auth/exchange";
  static constexpr const char* kRefreshPath = "/wp-json/tidewick/v1/auth/refresh";
  static constexpr const char* kIdentityPath = "/wp-json/tidewick/v1/auth/me";
  static constexpr const char* kBrowserPagePath = "/login-mobile/";

  struct User {
    long long id = 0;
    std::string username;
    std::string email;
    std::string password;
    std::string displayName;
  };

  // What token replies carry besides "token".
  struct ReplyShape {
    bool refreshToken = true;
    bool displayName = true;
    bool email = true;
  };

  AccountServerDouble();

  QString baseUrl() const { return server_.baseUrl(); }
  HttpTestServer& http() { return server_; }
  size_t count(const std::string& method, const std::string& path) const { return server_.count(method, path); }

  void addUser(User user);
  // The account the browser sign-in page signs in (default: the first user).
  void setBrowserUser(long long id);

  // The next `times` requests to path get this answer instead of the real one.
  void failNext(const std::string& path, HttpResponseScript script, int times = 1);
  // Every answer of path waits this long before its headers.
  void setDelay(const std::string& path, int ms);
  void setReplyShape(ReplyShape shape);
  // Makes every refresh token issued so far unusable.
  void revokeRefreshTokens();
  // Makes every access token issued so far unusable (as if each had expired).
  void expireAccessTokens();
  // The user an access token was issued to while it is still honoured, or
  // none: how the other servers' doubles check a bearer token.
  std::optional<long long> userForAccessToken(const std::string& token) const;

  // The query of the last browser page request, as sent.
  std::string lastBrowserQuery() const;
  // The refresh token most recently issued to the user, or "".
  std::string currentRefreshToken(long long userId) const;
  std::string currentAccessToken(long long userId) const;

 private:
  HttpResponseScript answer(const std::string& path, const HttpRequestRecord& request);
  HttpResponseScript tokenReply(const User& user);
  HttpResponseScript signIn(const HttpRequestRecord& request);
  HttpResponseScript exchange(const HttpRequestRecord& request);
  HttpResponseScript refresh(const HttpRequestRecord& request);
  HttpResponseScript identity(const HttpRequestRecord& request);
  HttpResponseScript browserPage(const HttpRequestRecord& request);
  const User* findUser(long long id) const;

  struct PendingCode {
    std::string challenge;
    long long userId;
  };

  mutable std::mutex mutex_;
  std::vector<User> users_;
  long long browserUser_ = 0;
  std::map<std::string, std::deque<HttpResponseScript>> scripted_;
  std::map<std::string, int> delays_;
  ReplyShape shape_;
  std::map<std::string, long long> accessTokens_;   // token -> user
  std::map<std::string, long long> refreshTokens_;  // live token -> user
  std::map<long long, std::string> latestAccess_;
  std::map<long long, std::string> latestRefresh_;
  std::map<std::string, PendingCode> codes_;
  std::string lastBrowserQuery_;
  int serial_ = 0;

  HttpTestServer server_;  // last: stops (joins its threads) before the state above goes
};

// The update host: answers "/tidewick/updates.json" with a settable body.
class UpdateHostDouble {
 public:
  static constexpr const char* kManifestPath = "/tidewick/updates.json";

  UpdateHostDouble();
  QString baseUrl() const { return server_.baseUrl(); }
  HttpTestServer& http() { return server_; }
  size_t fetches() const { return server_.count("GET", kManifestPath); }

  void setManifest(std::string body, int status = 200, int delayMs = 0);
  // {"linux": {"version": …, "url": …, "notes": …}} (notes left out when empty).
  void setLinuxEntry(const std::string& version, const std::string& url, const std::string& notes = {});

 private:
  HttpTestServer server_;
};

}  // namespace tw::test
