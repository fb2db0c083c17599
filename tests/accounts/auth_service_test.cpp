// The account service against the account server double over real HTTP.

#include "core/auth/auth_service.h"
#include "account_server_double.h"
#include "core/auth/server_settings.h"
#include "core/jobs/job_identity.h"
#include "log_capture.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QSignalSpy>

using namespace tw;
using namespace tw::test;

namespace {

const QString kUnreachable =
    QStringLiteral("Could not reach the server. Check your internet connection and try again.");
const QString kUnexpected = QStringLiteral("Unexpected response from the server.");
const QString kServerTrouble =
    QStringLiteral("The server is having trouble right now. Please try again in a few minutes.");
const QString kNoToken = QStringLiteral("Sign-in succeeded but no token was returned. Please contact support.");

class AuthServiceTest : public TidewickTest {
 protected:
  AuthServiceTest() {
    server.addUser({7, "mara", "mara@example.com", "s3cret pass", "Mara Quist"});
    server.addUser({9, "olek", "olek@example.com", "hunter2", "Olek Brand"});
  }

  std::unique_ptr<AuthService> makeService() {
    return std::make_unique<AuthService>(AuthService::Options{{}, [this]() { return server.baseUrl(); }});
  }

  QHash<QString, QString>& stored() { return env.platform().secureStore->values; }

  AccountServerDouble server;
  std::unique_ptr<AuthService> auth = makeService();
};

}  // namespace

TEST_F(AuthServiceTest, PasswordSignInStoresTheTokensAndFetchesTheIdentity) {
  QSignalSpy identityChanges(auth.get(), &AuthService::identityChanged);
  EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);

  const auto requests = server.http().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, AccountServerDouble::kTokenPath);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"username":"mara","password":"s3cret pass","rotate":"1"})");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].path, AccountServerDouble::kIdentityPath);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer " + server.currentAccessToken(7));

  EXPECT_EQ(auth->token(), QString::fromStdString(server.currentAccessToken(7)));
  EXPECT_EQ(auth->refreshToken(), QString::fromStdString(server.currentRefreshToken(7)));
  EXPECT_EQ(auth->userDisplayName(), "Mara Quist");
  EXPECT_EQ(auth->userEmail(), "mara@example.com");
  EXPECT_EQ(auth->signedInUserId(), 7);
  EXPECT_EQ(identityChanges.count(), 1);
  EXPECT_EQ(stored().value("tidewick.jwt"), auth->token());
  EXPECT_EQ(stored().value("tidewick.refreshToken"), auth->refreshToken());
  EXPECT_EQ(stored().value("tidewick.userDisplayName"), "Mara Quist");
  EXPECT_EQ(stored().value("tidewick.userEmail"), "mara@example.com");
  EXPECT_EQ(stored().value("tidewick.userId"), "7");

  // A second service started from the same store restores everything.
  auto restarted = makeService();
  EXPECT_TRUE(awaitTask(restarted->bootstrap()));
  EXPECT_EQ(restarted->token(), auth->token());
  EXPECT_EQ(restarted->identity(), (AccountIdentity{7, QString("Mara Quist"), QString("mara@example.com")}));
}

// Every status the password sign-in and the code exchange can meet, and the
// message each gives.
TEST_F(AuthServiceTest, SignInFailureMessages) {
  struct Case {
    int status;
    std::string body;
    QString password;
    QString exchange;
  };
  const Case cases[] = {
      {401, R"({"message":"   "})", "Incorrect username or password.", "Sign-in failed. Please try again."},
      {401, R"({"message":"  Account locked.\n"})", "Account locked.", "Account locked."},
      {403, R"({})", "Login failed (403).", "Sign-in failed. Please try again."},
      {429, R"({"message":""})", "Too many login attempts. Please try again in a few minutes.",
       "Too many attempts. Please try again in a few minutes."},
      {400, R"({"message":42})", "Login failed (400).", "Sign-in failed. Please try again."},
      {201, R"({"token":"t"})", "Login failed (201).", "Sign-in failed. Please try again."},
      {302, R"({})", "Login failed (302).", "Sign-in failed. Please try again."},
      {500, R"({})", kServerTrouble, kServerTrouble},
      {503, R"({"message":"Down for maintenance"})", "Down for maintenance", "Down for maintenance"},
      {502, "<html><body>Bad gateway</body></html>", kUnexpected, kUnexpected},
      {401, "not json", kUnexpected, kUnexpected},
      {200, R"(["token"])", kUnexpected, kUnexpected},
      {200, R"({"token":""})", kNoToken, kNoToken},
      {200, R"({"refresh_token":"r"})", kNoToken, kNoToken},
      {200, R"({"token":17})", kUnexpected, kUnexpected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    HttpResponseScript script = c.body.rfind("<html", 0) == 0 ? HttpResponseScript::text(c.status, c.body, "text/html")
                                                              : HttpResponseScript::json(c.status, c.body);
    server.failNext(AccountServerDouble::kTokenPath, script);
    server.failNext(AccountServerDouble::kExchangePath, script);
    EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::optional<QString>(c.password));
    EXPECT_EQ(awaitTask(auth->exchangeCode("code", "verifier")), std::optional<QString>(c.exchange));
  }
  // Nothing was stored by any of them, and no identity was asked for.
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_FALSE(auth->token().has_value());
  EXPECT_EQ(server.count("GET", AccountServerDouble::kIdentityPath), 0u);
}

// Replies no account server sends: a huge body is read only up to its cap,
// a huge token is refused, and neither is stored or sent back.
TEST_F(AuthServiceTest, OversizedRepliesAndTokensAreRefused) {
  const std::string hugeToken(10 * 1024 * 1024, 'a');
  const std::string longToken(16 * 1024 + 1, 'b');
  const std::string fittingToken(16 * 1024, 'c');
  struct Case {
    std::string body;
    std::optional<QString> message;
  };
  const Case cases[] = {
      {R"({"token":")" + hugeToken + R"(","refresh_token":"r"})", kUnexpected},
      {R"({"token":")" + longToken + R"(","refresh_token":"r"})", kUnexpected},
      {R"({"token":"t","refresh_token":")" + longToken + R"("})", kUnexpected},
      {R"({"token":")" + fittingToken + R"(","refresh_token":"r"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    awaitTask(auth->logout());
    server.http().clearLog();
    server.failNext(AccountServerDouble::kTokenPath, HttpResponseScript::json(200, c.body));
    EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), c.message);
    if (c.message) {
      EXPECT_TRUE(stored().isEmpty());
      EXPECT_FALSE(auth->token().has_value());
      EXPECT_EQ(server.count("GET", AccountServerDouble::kIdentityPath), 0u);
    } else {
      EXPECT_EQ(auth->token(), QString::fromStdString(fittingToken));
    }
  }

  // A refresh answered with a huge reply keeps the sign-in as it was.
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const auto before = stored();
  server.failNext(AccountServerDouble::kRefreshPath,
                  HttpResponseScript::json(200, R"({"token":")" + hugeToken + R"(","refresh_token":"r2"})"));
  EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  server.failNext(AccountServerDouble::kRefreshPath,
                  HttpResponseScript::json(200, R"({"token":")" + longToken + R"(","refresh_token":"r2"})"));
  EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  EXPECT_EQ(stored(), before);
}

TEST_F(AuthServiceTest, UnreachableServerAndRefusedAddresses) {
  HttpResponseScript drop;
  drop.dropBeforeHeaders = true;
  server.failNext(AccountServerDouble::kTokenPath, drop, 3);  // Qt may resend once on a dropped connection
  EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), kUnreachable);

  // A plain-http address that is not loopback is refused before anything is
  // sent (the password would travel in clear text).
  server.http().clearLog();
  AuthService remote(AuthService::Options{{}, []() { return QStringLiteral("http://accounts.example.com"); }});
  EXPECT_EQ(awaitTask(remote.login("mara", "s3cret pass")), kUnreachable);
  AuthService nowhere(AuthService::Options{{}, []() { return QStringLiteral("not an address"); }});
  EXPECT_EQ(awaitTask(nowhere.login("mara", "s3cret pass")), kUnreachable);
  EXPECT_TRUE(server.http().requests().empty());
}

// A redirect is answered like any other status: the password never follows
// it to another address.
TEST_F(AuthServiceTest, RedirectsAreNotFollowed) {
  HttpResponseScript redirect = HttpResponseScript::json(307, "{}");
  redirect.headers.emplace_back("Location", server.baseUrl().toStdString() + "/elsewhere");
  server.failNext(AccountServerDouble::kTokenPath, redirect);
  EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), "Login failed (307).");
  EXPECT_EQ(server.http().requests().size(), 1u);

  // Nor does the bearer token of the identity request.
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  server.http().clearLog();
  HttpResponseScript moved = HttpResponseScript::json(302, "{}");
  moved.headers.emplace_back("Location", server.baseUrl().toStdString() + "/elsewhere");
  server.failNext(AccountServerDouble::kIdentityPath, moved);
  EXPECT_FALSE(awaitTask(auth->refreshIdentity()));
  EXPECT_EQ(server.http().requests().size(), 1u);
}

TEST_F(AuthServiceTest, SignInReplyFieldsAreStoredEvenWhenEmpty) {
  server.failNext(AccountServerDouble::kTokenPath,
                  HttpResponseScript::json(200, R"({"token":"tok","user_display_name":"","user_email":"e@x"})"));
  EXPECT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  EXPECT_EQ(auth->userDisplayName(), QString(""));
  EXPECT_EQ(stored().value("tidewick.userDisplayName", "missing"), "");
  // The identity request with the scripted token is refused: signed in
  // without identity.
  EXPECT_EQ(auth->token(), "tok");
  EXPECT_EQ(auth->signedInUserId(), std::nullopt);
}

TEST_F(AuthServiceTest, TokenlessReplyLeavesThePreviousSignInUntouched) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const auto before = stored();
  server.failNext(AccountServerDouble::kTokenPath, HttpResponseScript::json(200, R"({"user_email":"new@x"})"));
  EXPECT_EQ(awaitTask(auth->login("olek", "hunter2")), kNoToken);
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(auth->signedInUserId(), 7);
  EXPECT_EQ(auth->userEmail(), "mara@example.com");
}

// Signing in as another account whose reply lacks a refresh token, a name or
// an e-mail must not keep the previous account's values.
TEST_F(AuthServiceTest, SignInWithoutOptionalFieldsDropsThePreviousAccountsValues) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  server.setReplyShape({false, false, false});
  std::vector<std::optional<long long>> seen;
  QObject::connect(auth.get(), &AuthService::identityChanged, [&]() { seen.push_back(auth->signedInUserId()); });
  ASSERT_EQ(awaitTask(auth->login("olek", "hunter2")), std::nullopt);

  EXPECT_EQ(auth->token(), QString::fromStdString(server.currentAccessToken(9)));
  EXPECT_EQ(auth->refreshToken(), std::nullopt);
  EXPECT_FALSE(stored().contains("tidewick.refreshToken"));
  // The identity request brings olek's name and e-mail back.
  EXPECT_EQ(auth->identity(), (AccountIdentity{9, QString("Olek Brand"), QString("olek@example.com")}));
  EXPECT_EQ(stored().value("tidewick.userId"), "9");
  // Listeners saw mara's identity go before olek's came.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], std::nullopt);
  EXPECT_EQ(seen.back(), 9);

  // With the identity request failing, nothing of mara's is left.
  server.failNext(AccountServerDouble::kIdentityPath, HttpResponseScript::json(500, "{}"));
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  EXPECT_EQ(auth->userDisplayName(), std::nullopt);
  EXPECT_EQ(auth->userEmail(), std::nullopt);
  EXPECT_FALSE(stored().contains("tidewick.userDisplayName"));
  EXPECT_FALSE(stored().contains("tidewick.userEmail"));
  EXPECT_FALSE(stored().contains("tidewick.userId"));
  EXPECT_EQ(auth->signedInUserId(), std::nullopt);
}

TEST_F(AuthServiceTest, RefreshIsSharedByConcurrentCallers) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const QString firstRefresh = *auth->refreshToken();
  server.setDelay(AccountServerDouble::kRefreshPath, 150);

  auto a = auth->refreshAccessToken();
  auto b = auth->refreshAccessToken();
  auto c = auth->refreshAccessToken();
  EXPECT_TRUE(awaitTask(std::move(a)));
  EXPECT_TRUE(awaitTask(std::move(b)));
  EXPECT_TRUE(awaitTask(std::move(c)));
  EXPECT_EQ(server.count("POST", AccountServerDouble::kRefreshPath), 1u);
  EXPECT_EQ(auth->token(), QString::fromStdString(server.currentAccessToken(7)));
  EXPECT_EQ(auth->refreshToken(), QString::fromStdString(server.currentRefreshToken(7)));
  EXPECT_NE(auth->refreshToken(), firstRefresh);
  EXPECT_EQ(stored().value("tidewick.jwt"), auth->token());
  EXPECT_EQ(stored().value("tidewick.refreshToken"), auth->refreshToken());

  // A caller after completion sends a new request, with the rotated token.
  const std::string rotated = server.currentRefreshToken(7);
  EXPECT_TRUE(awaitTask(auth->refreshAccessToken()));
  EXPECT_EQ(server.count("POST", AccountServerDouble::kRefreshPath), 2u);
  const auto requests = server.http().requests();
  EXPECT_EQ(requests.back().body, R"({"refresh_token":")" + rotated + R"("})");
  EXPECT_EQ(requests.back().header("Content-Type"), "application/json");
}

TEST_F(AuthServiceTest, RefreshWithoutARefreshTokenSendsNothing) {
  EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  stored().insert("tidewick.jwt", "tok");
  stored().insert("tidewick.refreshToken", "");
  ASSERT_TRUE(awaitTask(auth->bootstrap()));
  EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  EXPECT_TRUE(server.http().requests().empty());
}

TEST_F(AuthServiceTest, RefreshFailuresKeepTheSignIn) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const auto before = stored();
  const HttpResponseScript failures[] = {
      HttpResponseScript::json(500, "{}"),
      HttpResponseScript::json(404, "{}"),
      HttpResponseScript::text(200, "<html></html>", "text/html"),
      HttpResponseScript::json(200, R"({"token":""})"),
      HttpResponseScript::json(200, R"({"refresh_token":"r2"})"),
  };
  for (const auto& failure : failures) {
    server.failNext(AccountServerDouble::kRefreshPath, failure);
    EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  }
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(auth->signedInUserId(), 7);
}

TEST_F(AuthServiceTest, RefreshTimesOutAfterFiveSeconds) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const auto before = stored();
  server.setDelay(AccountServerDouble::kRefreshPath, 6500);
  QElapsedTimer timer;
  timer.start();
  // The server would answer after 6.5 s: no new token means the limit cut it off.
  EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
  EXPECT_GE(timer.elapsed(), 4900) << "not before the five seconds";
  EXPECT_EQ(stored(), before);
}

TEST_F(AuthServiceTest, RefreshReplyKeepsHeldValuesItDoesNotCarry) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const QString heldRefresh = *auth->refreshToken();
  server.failNext(
      AccountServerDouble::kRefreshPath,
      HttpResponseScript::json(200, R"({"token":"new-access","user_email":"","user_display_name":"M. Q."})"));
  QSignalSpy identityChanges(auth.get(), &AuthService::identityChanged);
  EXPECT_TRUE(awaitTask(auth->refreshAccessToken()));
  EXPECT_EQ(auth->token(), "new-access");
  EXPECT_EQ(auth->refreshToken(), heldRefresh);
  EXPECT_EQ(auth->userEmail(), "mara@example.com");
  EXPECT_EQ(auth->identity(), (AccountIdentity{7, QString("M. Q."), QString("mara@example.com")}));
  EXPECT_EQ(identityChanges.count(), 1);
  EXPECT_EQ(stored().value("tidewick.jwt"), "new-access");
  EXPECT_EQ(stored().value("tidewick.userDisplayName"), "M. Q.");
}

TEST_F(AuthServiceTest, RevokedRefreshSignsOutAndRunsTheRevokeHandler) {
  for (int status : {401, 403}) {
    SCOPED_TRACE(status);
    ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
    int revoked = 0;
    auth->setRevokeHandler([&]() {
      EXPECT_FALSE(auth->token().has_value());  // signed out before the navigation moves
      ++revoked;
    });
    QSignalSpy identityChanges(auth.get(), &AuthService::identityChanged);
    server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(status, "{}"));
    EXPECT_FALSE(awaitTask(auth->refreshAccessToken()));
    EXPECT_EQ(revoked, 1);
    EXPECT_EQ(identityChanges.count(), 1);
    EXPECT_EQ(auth->signedInUserId(), std::nullopt);
    EXPECT_TRUE(stored().isEmpty());
  }
}

// A refresh that finishes after a sign-out, or after a sign-in as another
// account, must not bring the old account back or sign the new one out.
TEST_F(AuthServiceTest, ARefreshOverTakenByASignInChangeChangesNothing) {
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  server.setDelay(AccountServerDouble::kRefreshPath, 300);
  auto late = auth->refreshAccessToken();
  awaitTask(auth->logout());
  EXPECT_FALSE(awaitTask(std::move(late)));
  EXPECT_FALSE(auth->token().has_value());
  EXPECT_TRUE(stored().isEmpty());

  // Refused late (401) after a sign-in as olek: olek stays signed in.
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  int revoked = 0;
  auth->setRevokeHandler([&]() { ++revoked; });
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(401, "{}"));
  auto refused = auth->refreshAccessToken();
  ASSERT_EQ(awaitTask(auth->login("olek", "hunter2")), std::nullopt);
  EXPECT_FALSE(awaitTask(std::move(refused)));
  EXPECT_EQ(revoked, 0);
  EXPECT_EQ(auth->signedInUserId(), 9);
  EXPECT_EQ(auth->token(), QString::fromStdString(server.currentAccessToken(9)));
  EXPECT_EQ(stored().value("tidewick.refreshToken"), QString::fromStdString(server.currentRefreshToken(9)));
}

TEST_F(AuthServiceTest, RefreshIdentityRules) {
  EXPECT_FALSE(awaitTask(auth->refreshIdentity()));  // no token: nothing sent
  EXPECT_TRUE(server.http().requests().empty());

  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const auto held = auth->identity();
  for (const auto& failure : {HttpResponseScript::json(401, "{}"), HttpResponseScript::json(200, R"({"user_id":"7"})"),
                              HttpResponseScript::json(200, R"({"display_name":"x"})"),
                              HttpResponseScript::text(200, "<html>", "text/html")}) {
    server.failNext(AccountServerDouble::kIdentityPath, failure);
    EXPECT_FALSE(awaitTask(auth->refreshIdentity()));
    EXPECT_EQ(auth->identity(), held);
  }
  server.failNext(AccountServerDouble::kIdentityPath,
                  HttpResponseScript::json(200, R"({"user_id":7,"display_name":"","email":"m@new"})"));
  EXPECT_TRUE(awaitTask(auth->refreshIdentity()));
  EXPECT_EQ(auth->identity(), (AccountIdentity{7, QString("Mara Quist"), QString("m@new")}));
}

TEST_F(AuthServiceTest, UpdateUserInfoKeepsOnlyNonEmptyValues) {
  awaitTask(auth->updateUserInfo(QString("Name"), std::nullopt));
  awaitTask(auth->updateUserInfo(QString(""), QString("e@x")));
  EXPECT_EQ(auth->userDisplayName(), "Name");
  EXPECT_EQ(auth->userEmail(), "e@x");
  EXPECT_EQ(stored().value("tidewick.userDisplayName"), "Name");
  EXPECT_EQ(stored().value("tidewick.userEmail"), "e@x");
  EXPECT_EQ(auth->identity(), std::nullopt);  // no identity appears from names alone
}

TEST_F(AuthServiceTest, BootstrapAndLogout) {
  EXPECT_FALSE(awaitTask(auth->bootstrap()));

  stored().insert("tidewick.jwt", "");
  stored().insert("tidewick.userId", "12");
  auto emptyToken = makeService();
  EXPECT_TRUE(awaitTask(emptyToken->bootstrap()));  // an empty stored token counts
  EXPECT_FALSE(emptyToken->isSignedIn());

  stored().insert("tidewick.jwt", "tok");
  stored().insert("tidewick.refreshToken", "ref");
  stored().insert("tidewick.userDisplayName", "N");
  stored().insert("tidewick.userEmail", "e@x");
  stored().insert("tidewick.other", "kept");
  QSignalSpy told(auth.get(), &AuthService::identityChanged);
  EXPECT_TRUE(awaitTask(auth->bootstrap()));
  EXPECT_EQ(told.count(), 1);
  EXPECT_EQ(auth->identity(), (AccountIdentity{12, QString("N"), QString("e@x")}));

  awaitTask(auth->logout());
  EXPECT_EQ(told.count(), 2);
  EXPECT_EQ(auth->signedInUserId(), std::nullopt);
  EXPECT_FALSE(auth->token() || auth->refreshToken() || auth->userDisplayName() || auth->userEmail());
  EXPECT_EQ(stored().keys(), QStringList{"tidewick.other"});

  // Without a stored user id: signed in without identity.
  stored().insert("tidewick.jwt", "tok");
  auto noIdentity = makeService();
  EXPECT_TRUE(awaitTask(noIdentity->bootstrap()));
  EXPECT_TRUE(noIdentity->isSignedIn());
  EXPECT_EQ(noIdentity->signedInUserId(), std::nullopt);
}

TEST_F(AuthServiceTest, KeyStoreErrorsReachTheCaller) {
  env.platform().secureStore->failReads = true;
  EXPECT_THROW(awaitTask(auth->bootstrap()), SecureStoreError);
  env.platform().secureStore->failReads = false;
  env.platform().secureStore->failWrites = true;
  EXPECT_THROW(awaitTask(auth->login("mara", "s3cret pass")), SecureStoreError);
}

TEST_F(AuthServiceTest, TheProgramWideInstanceIsTheSignedInUserIdReader) {
  AuthService& shared = AuthService::instance();
  EXPECT_EQ(&shared, &AuthService::instance());
  EXPECT_EQ(signedInUserId(), std::nullopt);
  env.platform().secureStore->values = {{"tidewick.jwt", "tok"}, {"tidewick.userId", "31"}};
  ASSERT_TRUE(awaitTask(shared.bootstrap()));
  EXPECT_EQ(signedInUserId(), 31);
  EXPECT_EQ(JobIdentity::shared().newJobColumns().value("owner_user_id"), DbValue(31LL));
  awaitTask(shared.logout());
  EXPECT_EQ(signedInUserId(), std::nullopt);
}

TEST_F(AuthServiceTest, ServerAddressesComeFromEnvironmentPreferencesOrDefaults) {
  qunsetenv("TIDEWICK_ACCOUNT_BASE_URL");
  qunsetenv("TIDEWICK_REGISTRATION_SITE");
  EXPECT_EQ(ServerSettings::accountBaseUrl(), "https://tidewick.app");
  EXPECT_EQ(ServerSettings::registrationSite(), "tidewick.app");
  platform<PreferencesStore>().setString("account_base_url", " https://accounts.example.org/ ");
  EXPECT_EQ(ServerSettings::accountBaseUrl(), "https://accounts.example.org");
  EXPECT_EQ(ServerSettings::registrationSite(), "accounts.example.org");
  qputenv("TIDEWICK_ACCOUNT_BASE_URL", "http://127.0.0.1:8080");
  EXPECT_EQ(ServerSettings::accountBaseUrl(), "http://127.0.0.1:8080");
  qunsetenv("TIDEWICK_ACCOUNT_BASE_URL");
  platform<PreferencesStore>().setString("registration_site", "register.example.org");
  EXPECT_EQ(ServerSettings::registrationSite(), "register.example.org");

  const std::pair<QString, std::optional<QString>> bases[] = {
      {"https://a.example.com/", QString("https://a.example.com")},
      {"https://a.example.com:8443/api", QString("https://a.example.com:8443/api")},
      {"http://127.0.0.1:5000", QString("http://127.0.0.1:5000")},
      {"http://localhost:5000", QString("http://localhost:5000")},
      {"http://[::1]:5000", QString("http://[::1]:5000")},
      {"http://a.example.com", std::nullopt},
      {"ftp://a.example.com", std::nullopt},
      {"https://user:pw@a.example.com", std::nullopt},
      {"https://a.example.com?x=1", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [base, expected] : bases)
    EXPECT_EQ(ServerSettings::checkedBase(base), expected) << base.toStdString();
}

TEST_F(AuthServiceTest, NeitherPasswordsNorTokensReachTheLog) {
  LogCapture log;
  server.failNext(AccountServerDouble::kTokenPath, HttpResponseScript::json(401, "{}"));
  awaitTask(auth->login("mara", "s3cret pass"));
  ASSERT_EQ(awaitTask(auth->login("mara", "s3cret pass")), std::nullopt);
  const QString firstRefresh = *auth->refreshToken();
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(500, "{}"));
  awaitTask(auth->refreshAccessToken());
  awaitTask(auth->refreshAccessToken());
  server.failNext(AccountServerDouble::kIdentityPath, HttpResponseScript::json(500, "{}"));
  awaitTask(auth->refreshIdentity());
  server.failNext(AccountServerDouble::kExchangePath, HttpResponseScript::json(400, "{}"));
  awaitTask(auth->exchangeCode("one-time-code", "the-verifier"));
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(401, "{}"));
  awaitTask(auth->refreshAccessToken());
  ASSERT_FALSE(log.lines().isEmpty());
  for (const QString& secret :
       {QString("s3cret pass"), firstRefresh, QString("one-time-code"), QString("the-verifier"),
        QString::fromStdString(server.currentAccessToken(7)), QString("access-"), QString("refresh-")}) {
    EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
  }
}
