// The sign-in and splash screens' controllers against the account server
// double.

#include "account_server_double.h"
#include "core/auth/auth_service.h"
#include "features/auth/login_controller.h"
#include "features/auth/splash_controller.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QSignalSpy>

using namespace tw;
using namespace tw::test;

namespace {

// Runs the login and splash controllers on a real AuthService that talks to an account server
// double. A test calls a controller, waits for its task, and then compares the signals, the error
// texts and the requests the server saw. The stored sign-in outlives a single AuthService, so a
// program restart is played by creating a second service after the first has logged in. The small
// coroutine here stands in for the browser dialog and its result.
QCoro::Task<bool> answer(bool value) { co_return value; }

class SignInControllersTest : public TidewickTest {
 protected:
  // The password is two spaces on purpose: trimming it or treating it as blank would make every
  // login here fail.
  SignInControllersTest() { server.addUser({7, "mara", "mara@example.com", "  ", "Mara Quist"}); }

  // The order of these members matters: the service asks the server for its address through the
  // captured fixture, and the login controller works on the service. Destruction runs the other
  // way round.
  AccountServerDouble server;
  AuthService auth{AuthService::Options{{}, [this]() { return server.baseUrl(); }}};
  LoginController login{auth};
};

}  // namespace

TEST_F(SignInControllersTest, FieldChecksRunOnSubmitAndSendNothing) {
  // A name of spaces only counts as missing. The second submit shows that each check starts
  // afresh, since the name's error disappears while the password's stays.
  awaitTask(login.submit("   ", ""));
  EXPECT_EQ(login.usernameError(), "Enter your username or email");
  EXPECT_EQ(login.passwordError(), "Enter your password");
  awaitTask(login.submit("mara", ""));
  EXPECT_EQ(login.usernameError(), std::nullopt);
  EXPECT_EQ(login.passwordError(), "Enter your password");
  EXPECT_FALSE(login.busy());
  EXPECT_TRUE(server.http().requests().empty());
}

TEST_F(SignInControllersTest, TheUserNameIsTrimmedAndThePasswordSentAsTyped) {
  QSignalSpy signedIn(&login, &LoginController::signedIn);
  awaitTask(login.submit("  mara \t", "  "));
  ASSERT_EQ(signedIn.count(), 1);
  EXPECT_TRUE(login.busy());  // stays busy until the screen is gone
  // The exact body shows both rules at once: the spaces and the tab around the name are gone, the
  // two spaces of the password are not.
  EXPECT_EQ(server.http().requests().at(0).body, R"({"username":"mara","password":"  ","rotate":"1"})");
  EXPECT_EQ(auth.signedInUserId(), 7);
}

TEST_F(SignInControllersTest, OneAttemptAtATimeAndTheErrorClearsOnTyping) {
  // The delay keeps the first request open while the second submit is made; without it there might
  // be no overlap to test.
  server.setDelay(AccountServerDouble::kTokenPath, 200);
  server.failNext(AccountServerDouble::kTokenPath, HttpResponseScript::json(401, "{}"));
  auto first = login.submit("mara", "wrong");
  EXPECT_TRUE(login.busy());
  awaitTask(login.submit("mara", "wrong"));  // the done key again while the first runs
  awaitTask(std::move(first));
  EXPECT_EQ(server.count("POST", AccountServerDouble::kTokenPath), 1u);
  EXPECT_FALSE(login.busy());
  EXPECT_EQ(login.errorMessage(), "Incorrect username or password.");

  QSignalSpy changed(&login, &LoginController::changed);
  login.fieldEdited();
  EXPECT_EQ(login.errorMessage(), std::nullopt);
  // There is no error left to clear, so this second edit must not emit changed; the count of one
  // belongs to the first edit.
  login.fieldEdited();
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(SignInControllersTest, BrowserSignInClosesTheScreenOnlyWhenItSignedIn) {
  QList<SocialProvider> opened;
  bool result = false;
  // The result is captured by reference, so the same opener answers false for the first dialog and
  // true for the second.
  login.setSocialDialogOpener([&](SocialProvider provider) {
    opened << provider;
    return answer(result);
  });
  QSignalSpy signedIn(&login, &LoginController::signedIn);
  awaitTask(login.signInSocial(SocialProvider::apple));
  EXPECT_EQ(signedIn.count(), 0);
  result = true;
  awaitTask(login.signInSocial(SocialProvider::linkedin));
  EXPECT_EQ(signedIn.count(), 1);
  EXPECT_EQ(opened, (QList<SocialProvider>{SocialProvider::apple, SocialProvider::linkedin}));
  EXPECT_FALSE(login.busy());  // the browser sign-in does not make the screen busy
}

TEST_F(SignInControllersTest, RegistrationNoteNamesTheRegistrationSite) {
  // The variable is set only now, so the note has to read it when called. EXPECT is used and not
  // ASSERT, so that the line removing the variable runs even after a mismatch.
  qputenv("TIDEWICK_REGISTRATION_SITE", "join.example.org");
  EXPECT_EQ(LoginController::registrationNote(), "Don't have an account? Visit join.example.org to register.");
  qunsetenv("TIDEWICK_REGISTRATION_SITE");
}

TEST_F(SignInControllersTest, SplashWithoutAStoredTokenSendsNothing) {
  SplashController splash(auth);
  QSignalSpy done(&splash, &SplashController::done);
  awaitTask(splash.run());
  EXPECT_EQ(done.count(), 1);
  EXPECT_TRUE(server.http().requests().empty());
}

TEST_F(SignInControllersTest, SplashRestoresAndRenewsTheStoredSignIn) {
  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  // This service shares no memory with the one that logged in, so it can know the sign-in only
  // from the store.
  AuthService restarted(AuthService::Options{{}, [this]() { return server.baseUrl(); }});
  SplashController splash(restarted);
  QSignalSpy done(&splash, &SplashController::done);
  awaitTask(splash.run());
  EXPECT_EQ(done.count(), 1);
  EXPECT_EQ(server.count("POST", AccountServerDouble::kRefreshPath), 1u);
  EXPECT_EQ(restarted.token(), QString::fromStdString(server.currentAccessToken(7)));
  EXPECT_EQ(restarted.signedInUserId(), 7);
}

TEST_F(SignInControllersTest, SplashGoesOnWhenTheRefreshFailsOrIsRefused) {
  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  // Copied before any restart, to compare with what the offline start restores.
  const QString stored = *auth.token();

  // Offline: the stored sign-in stays for offline work.
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(503, "{}"));
  AuthService offline(AuthService::Options{{}, [this]() { return server.baseUrl(); }});
  SplashController first(offline);
  QSignalSpy firstDone(&first, &SplashController::done);
  awaitTask(first.run());
  EXPECT_EQ(firstDone.count(), 1);
  EXPECT_EQ(offline.token(), stored);

  // Revoked: signed out, and still on to the hub.
  server.revokeRefreshTokens();
  AuthService revoked(AuthService::Options{{}, [this]() { return server.baseUrl(); }});
  SplashController second(revoked);
  QSignalSpy secondDone(&second, &SplashController::done);
  awaitTask(second.run());
  EXPECT_EQ(secondDone.count(), 1);
  EXPECT_FALSE(revoked.token());
  // A refused refresh also empties the store, so a later start does not try the same sign-in
  // again.
  EXPECT_TRUE(env.platform().secureStore->values.isEmpty());
}

TEST_F(SignInControllersTest, SplashGoesOnSignedOutWhenTheKeyStoreFails) {
  // A token is present but cannot be read, which differs from having none: the failure has to be
  // logged, and the splash must still finish.
  env.platform().secureStore->values.insert("tidewick.jwt", "tok");
  env.platform().secureStore->failReads = true;
  LogCapture log;
  SplashController splash(auth);
  QSignalSpy done(&splash, &SplashController::done);
  awaitTask(splash.run());
  EXPECT_EQ(done.count(), 1);
  EXPECT_FALSE(auth.token());
  EXPECT_TRUE(log.contains("[Auth] restoring the sign-in failed: fake keyring read failure"));
}

TEST_F(SignInControllersTest, AClosedSplashDoesNothingMore) {
  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  server.setDelay(AccountServerDouble::kRefreshPath, 200);
  auto splash = std::make_unique<SplashController>(auth);
  int done = 0;
  QObject::connect(splash.get(), &SplashController::done, [&]() { ++done; });
  auto running = splash->run();
  // The controller goes away while its refresh is still pending; the task is held separately and
  // runs on. Waiting for it shows that the rest of the coroutine copes with the missing controller
  // and emits nothing.
  splash.reset();
  awaitTask(std::move(running));
  EXPECT_EQ(done, 0);
}
