#include "account_server_double.h"

#include "core/utils/json.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QUrlQuery>

namespace tw::test {
namespace {

std::optional<Json> parseObject(const std::string& body) {
  auto parsed = tryParseJson(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

std::string text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The proof-key challenge, computed independently of the program's code.
std::string s256(const std::string& verifier) {
  const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256);
  return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

HttpResponseScript errorReply(int status) { return HttpResponseScript::json(status, R"({"code":"refused"})"); }

}  // namespace

AccountServerDouble::AccountServerDouble() {
  for (const char* path : {kTokenPath, kExchangePath, kRefreshPath}) {
    server_.on("POST", path, [this, p = std::string(path)](const HttpRequestRecord& r) { return answer(p, r); });
  }
  server_.on("GET", kIdentityPath, [this](const HttpRequestRecord& r) { return answer(kIdentityPath, r); });
  server_.on("GET", kBrowserPagePath, [this](const HttpRequestRecord& r) { return answer(kBrowserPagePath, r); });
}

void AccountServerDouble::addUser(User user) {
  std::lock_guard lock(mutex_);
  if (users_.empty()) browserUser_ = user.id;
  users_.push_back(std::move(user));
}

void AccountServerDouble::setBrowserUser(long long id) {
  std::lock_guard lock(mutex_);
  browserUser_ = id;
}

void AccountServerDouble::failNext(const std::string& path, HttpResponseScript script, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) scripted_[path].push_back(script);
}

void AccountServerDouble::setDelay(const std::string& path, int ms) {
  std::lock_guard lock(mutex_);
  delays_[path] = ms;
}

void AccountServerDouble::setReplyShape(ReplyShape shape) {
  std::lock_guard lock(mutex_);
  shape_ = shape;
}

void AccountServerDouble::revokeRefreshTokens() {
  std::lock_guard lock(mutex_);
  refreshTokens_.clear();
}

std::string AccountServerDouble::lastBrowserQuery() const {
  std::lock_guard lock(mutex_);
  return lastBrowserQuery_;
}

std::string AccountServerDouble::currentRefreshToken(long long userId) const {
  std::lock_guard lock(mutex_);
  const auto it = latestRefresh_.find(userId);
  return it == latestRefresh_.end() ? std::string() : it->second;
}

std::string AccountServerDouble::currentAccessToken(long long userId) const {
  std::lock_guard lock(mutex_);
  const auto it = latestAccess_.find(userId);
  return it == latestAccess_.end() ? std::string() : it->second;
}

std::optional<long long> AccountServerDouble::userForAccessToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto it = accessTokens_.find(token);
  return it == accessTokens_.end() ? std::nullopt : std::optional<long long>(it->second);
}

const AccountServerDouble::User* AccountServerDouble::findUser(long long id) const {
  for (const User& user : users_) {
    if (user.id == id) return &user;
  }
  return nullptr;
}

HttpResponseScript AccountServerDouble::answer(const std::string& path, const HttpRequestRecord& request) {
  std::lock_guard lock(mutex_);
  HttpResponseScript reply;
  auto scripted = scripted_.find(path);
  if (scripted != scripted_.end() && !scripted->second.empty()) {
    reply = scripted->second.front();
    scripted->second.pop_front();
  } else if (path == kTokenPath) {
    reply = signIn(request);
  } else if (path == kExchangePath) {
    reply = exchange(request);
  } else if (path == kRefreshPath) {
    reply = refresh(request);
  } else if (path == kIdentityPath) {
    reply = identity(request);
  } else {
    reply = browserPage(request);
  }
  if (auto delay = delays_.find(path); delay != delays_.end()) reply.delayBeforeHeadersMs = delay->second;
  return reply;
}

HttpResponseScript AccountServerDouble::tokenReply(const User& user) {
  ++serial_;
  const std::string access = "access-" + std::to_string(user.id) + "-" + std::to_string(serial_);
  const std::string refreshToken = "refresh-" + std::to_string(user.id) + "-" + std::to_string(serial_);
  accessTokens_[access] = user.id;
  latestAccess_[user.id] = access;
  Json body = Json::object();
  body["token"] = access;
  if (shape_.refreshToken) {
    refreshTokens_[refreshToken] = user.id;
    latestRefresh_[user.id] = refreshToken;
    body["refresh_token"] = refreshToken;
  }
  if (shape_.displayName) body["user_display_name"] = user.displayName;
  if (shape_.email) body["user_email"] = user.email;
  return HttpResponseScript::json(200, dumpJson(body));
}

HttpResponseScript AccountServerDouble::signIn(const HttpRequestRecord& request) {
  const auto body = parseObject(request.body);
  if (!body) return errorReply(400);
  const std::string name = text(*body, "username");
  for (const User& user : users_) {
    if ((user.username == name || user.email == name) && user.password == text(*body, "password")) {
      return tokenReply(user);
    }
  }
  return errorReply(401);
}

HttpResponseScript AccountServerDouble::exchange(const HttpRequestRecord& request) {
  const auto body = parseObject(request.body);
  if (!body) return errorReply(400);
  const auto it = codes_.find(text(*body, "code"));
  if (it == codes_.end()) return errorReply(400);
  const PendingCode pending = it->second;
  codes_.erase(it);  // one use only
  if (s256(text(*body, "code_verifier")) != pending.challenge) return errorReply(400);
  const User* user = findUser(pending.userId);
  return user ? tokenReply(*user) : errorReply(400);
}

HttpResponseScript AccountServerDouble::refresh(const HttpRequestRecord& request) {
  const auto body = parseObject(request.body);
  if (!body) return errorReply(400);
  const auto it = refreshTokens_.find(text(*body, "refresh_token"));
  if (it == refreshTokens_.end()) return errorReply(401);
  const long long userId = it->second;
  refreshTokens_.erase(it);  // rotation: a used refresh token is dead
  const User* user = findUser(userId);
  return user ? tokenReply(*user) : errorReply(401);
}

HttpResponseScript AccountServerDouble::identity(const HttpRequestRecord& request) {
  const std::string authorization = request.header("Authorization");
  const std::string prefix = "Bearer ";
  if (authorization.rfind(prefix, 0) != 0) return errorReply(401);
  const auto it = accessTokens_.find(authorization.substr(prefix.size()));
  if (it == accessTokens_.end()) return errorReply(401);
  const User* user = findUser(it->second);
  if (!user) return errorReply(401);
  Json body = Json::object();
  body["user_id"] = user->id;
  body["display_name"] = user->displayName;
  body["email"] = user->email;
  return HttpResponseScript::json(200, dumpJson(body));
}

HttpResponseScript AccountServerDouble::browserPage(const HttpRequestRecord& request) {
  lastBrowserQuery_ = request.query;
  const QUrlQuery query(QString::fromStdString(request.query));
  const std::string state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toStdString();
  const std::string challenge =
      query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded).toStdString();
  if (challenge.empty() || !findUser(browserUser_)) return HttpResponseScript::text(400, "bad request");
  const std::string code = "code-" + std::to_string(++serial_);
  codes_[code] = PendingCode{challenge, browserUser_};
  QUrlQuery back;
  back.addQueryItem(QStringLiteral("code"), QString::fromStdString(code));
  back.addQueryItem(QStringLiteral("state"), QString::fromStdString(state));
  HttpResponseScript reply = HttpResponseScript::text(302, "");
  reply.headers.emplace_back("Location", "tidewick://auth?" + back.query(QUrl::FullyEncoded).toStdString());
  return reply;
}

UpdateHostDouble::UpdateHostDouble() { setManifest("{}"); }

void UpdateHostDouble::setManifest(std::string body, int status, int delayMs) {
  HttpResponseScript script = HttpResponseScript::json(status, std::move(body));
  script.delayBeforeHeadersMs = delayMs;
  server_.on("GET", kManifestPath, script);
}

void UpdateHostDouble::setLinuxEntry(const std::string& version, const std::string& url, const std::string& notes) {
  Json entry = Json::object();
  entry["version"] = version;
  entry["url"] = url;
  if (!notes.empty()) entry["notes"] = notes;
  Json body = Json::object();
  body["linux"] = entry;
  setManifest(dumpJson(body));
}

}  // namespace tw::test
