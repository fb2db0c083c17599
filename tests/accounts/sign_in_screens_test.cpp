// The sign-in, browser sign-in and splash screens driven offscreen in a shell,
// against the account server double.

#include "account_server_double.h"
#include "app/app_routes.h"
#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "features/auth/auth_navigation.h"
#include "features/auth/login_controller.h"
#include "features/auth/login_screen.h"
#include "features/auth/social_login_controller.h"
#include "features/auth/social_login_webview_screen.h"
#include "features/auth/splash_screen.h"
#include "platform/platform_registry.h"
#include "platform/web_auth_session.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "scripted_web_auth.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QUrl> fixedCallback(QString callback) { co_return QUrl(callback); }

// The callback arrives only once *release is set, as when the user is still
// in the browser.
QCoro::Task<QUrl> heldCallback(std::shared_ptr<bool> release, QString callback) {
  while (!*release) co_await yieldToEventLoop();
  co_return QUrl(callback);
}

class SignInScreensTest : public TidewickTest {
 protected:
  SignInScreensTest() {
    server.addUser({7, "mara", "mara@example.com", "  ", "Mara Quist"});
    qputenv("TIDEWICK_ACCOUNT_BASE_URL", server.baseUrl().toUtf8());
    PlatformRegistry::instance().add<WebAuthSession>(session);
    installAuthNavigation(&auth);
  }
  ~SignInScreensTest() override { qunsetenv("TIDEWICK_ACCOUNT_BASE_URL"); }

  RouteTable table() {
    RouteTable t = pagesTable({"/", "/draft-survey/job"});
    t.add("/login", [this](const RouteContext&) { return new LoginScreen(&auth); });
    t.add("/splash", [this](const RouteContext&) { return new SplashScreen(&auth); });
    return t;
  }

  // The shell on the hub with the sign-in screen pushed over it.
  LoginScreen* openLogin() {
    shell = makeShell(table(), "/");
    result = collect(shell->navigator().pushNamed("/login"));
    processEvents();
    return qobject_cast<LoginScreen*>(shell->navigator().currentRoute()->widget());
  }

  AccountServerDouble server;
  AuthService auth;
  std::shared_ptr<ScriptedWebAuthSession> session = std::make_shared<ScriptedWebAuthSession>();
  std::unique_ptr<TidewickApp> shell;
  std::shared_ptr<PendingResult> result;
};

}  // namespace

TEST_F(SignInScreensTest, TheSignInScreenShowsItsTexts) {
  qputenv("TIDEWICK_REGISTRATION_SITE", "join.example.org");
  LoginScreen* screen = openLogin();
  qunsetenv("TIDEWICK_REGISTRATION_SITE");
  ASSERT_TRUE(screen);
  EXPECT_EQ(findIn<QLabel>(screen, "appTitleLabel")->text(), "Tidewick");
  EXPECT_EQ(findIn<QLabel>(screen, "subtitleLabel")->text(), "Sign in to continue");
  EXPECT_EQ(screen->usernameField()->placeholderText(), "Username or email");
  EXPECT_EQ(screen->passwordField()->placeholderText(), "Password");
  EXPECT_EQ(screen->signInButton()->text(), "Sign in");
  QStringList providers;
  for (SocialProvider p : kSocialProviders) {
    QPushButton* button = screen->providerButton(p);
    providers << button->text();
    EXPECT_EQ(button->height(), 48);
    EXPECT_FALSE(button->icon().isNull());
  }
  EXPECT_EQ(providers, (QStringList{"Continue with Google", "Continue with Apple", "Continue with Microsoft",
                                    "Continue with LinkedIn"}));
  EXPECT_EQ(findIn<QLabel>(screen, "registrationNoteLabel")->text(),
            "Don't have an account? Visit join.example.org to register.");
  EXPECT_FALSE(findIn(screen, "errorFrame")->isVisible());
  EXPECT_TRUE(findIn(screen, "backButton")->isVisible());
  EXPECT_TRUE(waitUntil([&] { return screen->usernameField()->hasFocus(); }))
      << "what is typed at once goes into the username";

  // The eye shows and hides the password.
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);
  screen->passwordVisibilityAction()->trigger();
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Normal);
  screen->passwordVisibilityAction()->trigger();
  EXPECT_EQ(screen->passwordField()->echoMode(), QLineEdit::Password);

  // The back arrow closes it with nothing.
  QTest::mouseClick(findIn<QToolButton>(screen, "backButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_FALSE(result->value.isValid());
}

TEST_F(SignInScreensTest, PasswordSignInClosesTheScreenWithTrue) {
  LoginScreen* screen = openLogin();
  QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(findIn<QLabel>(screen, "usernameErrorLabel")->text(), "Enter your username or email");
  EXPECT_TRUE(findIn(screen, "usernameErrorLabel")->isVisible());
  EXPECT_EQ(findIn<QLabel>(screen, "passwordErrorLabel")->text(), "Enter your password");
  EXPECT_TRUE(server.http().requests().empty());
  EXPECT_TRUE(screen->usernameField()->hasFocus()) << "the first field to correct takes the keyboard";

  server.setDelay(AccountServerDouble::kTokenPath, 200);
  QTest::keyClicks(screen->usernameField(), "  mara ");
  QTest::keyClicks(screen->passwordField(), "  ");
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);
  processEvents();
  EXPECT_TRUE(screen->controller()->busy());
  EXPECT_FALSE(screen->signInButton()->isEnabled());
  EXPECT_TRUE(findIn(screen, "signInProgressCircle")->isVisible());
  EXPECT_TRUE(screen->usernameField()->isReadOnly());
  EXPECT_FALSE(screen->providerButton(SocialProvider::google)->isEnabled());
  QTest::keyClick(screen->passwordField(), Qt::Key_Return);  // ignored while the first runs

  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_EQ(result->value, QVariant(true));
  EXPECT_EQ(shell->navigator().routeNames(), QStringList{"/"});
  EXPECT_EQ(server.count("POST", AccountServerDouble::kTokenPath), 1u);
  EXPECT_EQ(server.http().requests().at(0).body, R"({"username":"mara","password":"  ","rotate":"1"})");
  EXPECT_EQ(auth.signedInUserId(), 7);
}

TEST_F(SignInScreensTest, ARefusedSignInShowsTheMessageUntilTheUserTypes) {
  LoginScreen* screen = openLogin();
  server.failNext(AccountServerDouble::kTokenPath,
                  HttpResponseScript::text(502, "<html>Bad gateway</html>", "text/html"));
  QTest::keyClicks(screen->usernameField(), "mara");
  QTest::keyClicks(screen->passwordField(), "nope");
  QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->controller()->busy(); }));
  processEvents();
  EXPECT_TRUE(findIn(screen, "errorFrame")->isVisible());
  EXPECT_EQ(findIn<QLabel>(screen, "errorMessageLabel")->text(), "Unexpected response from the server.");
  EXPECT_EQ(screen->passwordField()->text(), "nope");  // the fields keep their content
  EXPECT_TRUE(screen->passwordField()->hasFocus()) << "the password can be typed again at once";
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  QTest::keyClicks(screen->passwordField(), "x");
  EXPECT_FALSE(findIn(screen, "errorFrame")->isVisible());
  EXPECT_EQ(shell->navigator().routeNames(), (QStringList{"/", "/login"}));
}

TEST_F(SignInScreensTest, BrowserSignInFromTheSignInScreen) {
  session->answer = [](QUrl page) { return browserCallback(page); };
  LoginScreen* screen = openLogin();
  QTest::mouseClick(screen->providerButton(SocialProvider::apple), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return result->done; }));
  EXPECT_EQ(result->value, QVariant(true));
  EXPECT_EQ(shell->navigator().routeNames(), QStringList{"/"});
  EXPECT_EQ(QUrlQuery(session->opened.at(0)).queryItemValue("provider"), "apple");
  EXPECT_EQ(auth.signedInUserId(), 7);
}

// While the browser is open the page says where to go on; a failure there
// shows the error as before.
TEST_F(SignInScreensTest, WhileTheBrowserIsOpenThePageSaysToFinishThereAndComeBack) {
  auto release = std::make_shared<bool>(false);
  session->answer = [release](QUrl) { return heldCallback(release, "tidewick://auth?state=x"); };
  LoginScreen* screen = openLogin();
  QTest::mouseClick(screen->providerButton(SocialProvider::google), Qt::LeftButton);
  Navigator& nav = shell->navigator();
  ASSERT_TRUE(waitUntil([&] { return nav.currentRoute()->name() == "/login/social" && session->opened.size() == 1; }));
  QWidget* dialog = nav.currentRoute()->widget();
  processEvents();
  EXPECT_EQ(findIn<QLabel>(dialog, "progressLabel")->text(),
            "Finish signing in with Google in your browser, then come back to Tidewick.");
  *release = true;
  ASSERT_TRUE(waitUntil([&] { return findIn(dialog, "errorPageWidget")->isVisible(); }));
  EXPECT_EQ(findIn<QLabel>(dialog, "errorMessageLabel")->text(), "Sign-in completed but no sign-in code was returned.");
}

TEST_F(SignInScreensTest, BrowserSignInFailureOffersTryAgainAndCancel) {
  session->answer = [](QUrl page) {
    return fixedCallback("tidewick://auth?code=abc&state=" + QUrlQuery(page).queryItemValue("state") + "-old");
  };
  LoginScreen* screen = openLogin();
  QTest::mouseClick(screen->providerButton(SocialProvider::google), Qt::LeftButton);
  Navigator& nav = shell->navigator();
  ASSERT_TRUE(waitUntil([&] { return nav.currentRoute()->name() == "/login/social"; }));
  QWidget* dialog = nav.currentRoute()->widget();
  EXPECT_EQ(findIn<QLabel>(dialog, "titleLabel")->text(), "Sign in with Google");
  EXPECT_EQ(findIn<QLabel>(dialog, "progressLabel")->text(), "Opening Google…");
  ASSERT_TRUE(waitUntil([&] { return findIn(dialog, "errorPageWidget")->isVisible(); }));
  EXPECT_EQ(findIn<QLabel>(dialog, "errorMessageLabel")->text(), "Sign-in could not be verified. Please try again.");

  session->answer = [](QUrl) { return fixedCallback("tidewick://auth?state=x"); };
  QTest::mouseClick(findIn<QPushButton>(dialog, "tryAgainButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return session->opened.size() == 2 && findIn(dialog, "errorPageWidget")->isVisible(); }));
  EXPECT_EQ(findIn<QLabel>(dialog, "errorMessageLabel")->text(), "Sign-in completed but no sign-in code was returned.");

  QTest::mouseClick(findIn<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav.currentRoute()->name() == "/login"; }));
  EXPECT_FALSE(result->done);
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 0u);
  EXPECT_FALSE(screen->controller()->busy());
}

TEST_F(SignInScreensTest, ClosingTheBrowserSignInDropsALateCallback) {
  session->answer = [](QUrl page) { return browserCallback(page, 300ms); };
  openLogin();
  Navigator& nav = shell->navigator();
  QTest::mouseClick(qobject_cast<LoginScreen*>(nav.currentRoute()->widget())->providerButton(SocialProvider::linkedin),
                    Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav.currentRoute()->name() == "/login/social"; }));
  QWidget* dialog = nav.currentRoute()->widget();
  ASSERT_TRUE(waitUntil([&] { return session->opened.size() == 1; }));  // the browser is open
  auto* close = findIn<QToolButton>(dialog, "backButton");
  ASSERT_TRUE(close->isVisible());
  EXPECT_EQ(close->toolTip(), "Close");
  QTest::mouseClick(close, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav.currentRoute()->name() == "/login"; }));
  ASSERT_TRUE(waitUntil([&] { return server.count("GET", AccountServerDouble::kBrowserPagePath) == 1; }));
  QTest::qWait(500);
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 0u);
  EXPECT_FALSE(auth.token());
  EXPECT_FALSE(result->done);
}

TEST_F(SignInScreensTest, SplashGoesToTheHubWithOrWithoutAStoredSignIn) {
  shell = makeShell(table(), "/splash");
  ASSERT_TRUE(waitUntil([&] { return shell->navigator().routeNames() == QStringList{"/"}; }));
  EXPECT_TRUE(server.http().requests().empty());

  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  server.http().clearLog();
  shell = makeShell(table(), "/splash");
  ASSERT_TRUE(waitUntil([&] { return shell->navigator().routeNames() == QStringList{"/"}; }));
  EXPECT_EQ(server.count("POST", AccountServerDouble::kRefreshPath), 1u);
  EXPECT_EQ(auth.token(), QString::fromStdString(server.currentAccessToken(7)));
  EXPECT_TRUE(shell->navigator().currentRoute()->isFirst());
}

TEST_F(SignInScreensTest, ARevokedRefreshAtStartLeavesTheProgramOnTheHubSignedOut) {
  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(403, "{}"));
  shell = makeShell(table(), "/splash");
  ASSERT_TRUE(waitUntil([&] { return shell->navigator().routeNames() == QStringList{"/"}; }));
  EXPECT_FALSE(auth.token());
  EXPECT_TRUE(env.platform().secureStore->values.isEmpty());
}

TEST_F(SignInScreensTest, ARevokedRefreshReturnsToTheHubUnlessTheSignInScreenIsOnTop) {
  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  shell = makeShell(table(), "/");
  Navigator& nav = shell->navigator();
  nav.pushNamed("/draft-survey/job");
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(403, "{}"));
  EXPECT_FALSE(awaitTask(auth.refreshAccessToken()));
  EXPECT_EQ(nav.routeNames(), QStringList{"/"});
  EXPECT_FALSE(auth.token());

  ASSERT_EQ(awaitTask(auth.login("mara", "  ")), std::nullopt);
  nav.pushNamed("/draft-survey/job");
  nav.pushNamed("/login");
  server.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(401, "{}"));
  EXPECT_FALSE(awaitTask(auth.refreshAccessToken()));
  EXPECT_EQ(nav.routeNames(), (QStringList{"/", "/draft-survey/job", "/login"}));
  EXPECT_FALSE(auth.token());
}
