// Proof key, sign-in address, the single-instance forwarder over real local
// sockets, and the browser sign-in flow against the account server double.

#include "account_server_double.h"
#include "core/async/tasks.h"
#include "core/auth/auth_callback_inbox.h"
#include "core/auth/auth_service.h"
#include "core/auth/browser_auth_session.h"
#include "core/auth/pkce.h"
#include "core/auth/single_instance_forwarder.h"
#include "features/auth/social_login_controller.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "scripted_web_auth.h"
#include "test_env.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>

#include <deque>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// Checks the pieces of browser sign-in one by one and then joined together. The random source and
// query helpers serve the proof key and address tests. The forwarder tests then use real local
// sockets, with both ends in this one process. The controller tests run against an account server
// double: a sign-in page is opened, its redirect yields a callback address, the state in it is
// compared, and only then is the code exchanged. What was opened, posted or logged is read back
// from the session, the server double and the log capture, so those are set up before an attempt
// starts.
class QueuedRandomSource final : public RandomSource {
 public:
  explicit QueuedRandomSource(std::deque<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void fill(uint8_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      // An exhausted queue yields zeros, so a caller may ask for more bytes than were scripted,
      // and a loop that redraws rejected bytes still ends.
      out[i] = bytes_.empty() ? 0 : bytes_.front();
      if (!bytes_.empty()) bytes_.pop_front();
    }
  }

 private:
  std::deque<uint8_t> bytes_;
};

// An empty text passes, since there is no character to object to; callers check the length
// separately.
bool onlyUnreserved(const QString& text) {
  const QString alphabet = QString::fromLatin1(kUnreservedCharacters);
  return std::all_of(text.begin(), text.end(), [&](QChar c) { return alphabet.contains(c); });
}

// Keeps the order and the duplicates of the query, so comparing the list with an expected one
// catches an extra, missing, repeated or reordered parameter.
QStringList queryKeys(const QUrl& url) {
  QStringList keys;
  for (const auto& item : QUrlQuery(url).queryItems()) keys << item.first;
  return keys;
}

// Percent-escapes are decoded, so "c%201" reads as "c 1". A missing parameter gives an empty
// string, just like one that is present but empty.
QString queryValue(const QUrl& url, const char* name) {
  return QUrlQuery(url).queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// What the user's browser does with the sign-in page: load it and take the
// address of its final redirect (which the browser hands to the "tidewick:"
// handler instead of loading it).
QCoro::Task<QString> followSignInPage(QUrl page) {
  QNetworkAccessManager network;
  QNetworkRequest request(page);
  // The redirect must stay unfollowed: its target is a "tidewick:" address that the network stack
  // cannot load, and the Location header is the result wanted here.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // Declared after the manager so that it is destroyed first; the manager owns its replies as a
  // parent and would otherwise delete this one a second time.
  std::unique_ptr<QNetworkReply> reply(network.get(request));
  co_await reply.get();
  co_return QString::fromUtf8(reply->rawHeader("Location"));
}

}  // namespace

TEST(Pkce, NonceVerifierAndChallenge) {
  // Nonces and verifiers share one set, so the 400 distinct entries expected from 200 rounds also
  // rule out a nonce equal to a verifier.
  QSet<QString> seen;
  for (int i = 0; i < 200; ++i) {
    const QString nonce = generateStateNonce();
    const QString verifier = generateCodeVerifier();
    ASSERT_EQ(nonce.size(), 16);
    ASSERT_EQ(verifier.size(), 32);
    ASSERT_TRUE(onlyUnreserved(nonce) && onlyUnreserved(verifier)) << nonce.toStdString() << verifier.toStdString();
    seen << nonce << verifier;
    const QString challenge = codeChallengeS256(verifier);
    // A SHA-256 digest has 32 bytes, which base64 turns into 44 characters including one "=" of
    // padding; without the padding 43 remain. The next check covers the URL-safe alphabet, which
    // has "-" and "_" in place of "+" and "/".
    ASSERT_EQ(challenge.size(), 43);
    ASSERT_FALSE(challenge.contains('=') || challenge.contains('+') || challenge.contains('/'));
  }
  EXPECT_EQ(seen.size(), 400);
  // RFC 7636, appendix B.
  EXPECT_EQ(codeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Bytes 198 to 255 would favour the first 58 characters; they are drawn again.
TEST(Pkce, CharactersAreDrawnWithoutBias) {
  // With 66 characters, 0 gives "A" and 65 gives "~". 198 is skipped, 66 wraps round to "A", 255
  // is skipped, 131 and 197 both leave 65 and give "~", and 62 gives "-". Eight bytes thus make
  // exactly six characters.
  QueuedRandomSource source({0, 65, 198, 66, 255, 131, 197, 62});
  EXPECT_EQ(randomUnreserved(6, source), "A~A~~-");
}

TEST(Pkce, SignInAddressCarriesExactlyThreeParametersInOrder) {
  for (SocialProvider provider : kSocialProviders) {
    // The base address ends in a slash, and the path expected below still has a single one in
    // front of "login-mobile". The state and challenge use "-", "_", "." and "~" because these
    // must reach the query without being escaped.
    const QUrl url = buildSocialLoginUrl("https://accounts.example.com/", "Ch4llenge_-", provider, "st.at~e");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "accounts.example.com");
    EXPECT_EQ(url.path(), "/login-mobile/");
    EXPECT_EQ(queryKeys(url), (QStringList{"provider", "state", "code_challenge"}));
    EXPECT_EQ(queryValue(url, "provider"), socialProviderQueryValue(provider));
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
              "provider=" + socialProviderQueryValue(provider) + "&state=st.at~e&code_challenge=Ch4llenge_-");
  }
  EXPECT_EQ(socialProviderQueryValue(SocialProvider::apple), "apple");
  EXPECT_EQ(socialProviderLabel(SocialProvider::linkedin), "LinkedIn");
}

class ForwarderTest : public TidewickTest {
 protected:
  // An absolute path makes the socket a file in the scratch folder, which lets a test put
  // something else at the same address. The base class is constructed first, so env is ready when
  // this initializer runs.
  QString name = env.scratchDir() + "/tidewick-auth";
};

TEST_F(ForwarderTest, ASecondStartHandsItsCallbackToTheRunningProgram) {
  SingleInstanceForwarder running(name);
  ASSERT_TRUE(running.listen());
  QSignalSpy received(&running, &SingleInstanceForwarder::callbackReceived);

  // The callback is found behind an unrelated flag and handed on with its escapes untouched;
  // decoding happens only when the query is read at the far end.
  const QStringList secondStart{"tidewick", "--flag", "tidewick://auth?code=c%201&state=s~1"};
  const auto callback = SingleInstanceForwarder::callbackArgument(secondStart);
  ASSERT_EQ(callback, QString("tidewick://auth?code=c%201&state=s~1"));
  EXPECT_TRUE(SingleInstanceForwarder::forward(name, *callback));
  // Sender and receiver share this thread, so a successful forward does not yet mean that the
  // signal was emitted; the event loop has to run first.
  ASSERT_TRUE(waitUntil([&]() { return received.count() == 1; }));
  const QUrl url = received.at(0).at(0).toUrl();
  EXPECT_EQ(queryValue(url, "code"), "c 1");
  EXPECT_EQ(queryValue(url, "state"), "s~1");

  EXPECT_EQ(SingleInstanceForwarder::callbackArgument({"tidewick"}), std::nullopt);
  EXPECT_EQ(SingleInstanceForwarder::callbackArgument({"tidewick://x", "--x"}), std::nullopt);  // program name
  // A program is listening at this point, so the refusal is due to the address and not to a
  // missing receiver.
  EXPECT_FALSE(SingleInstanceForwarder::forward(name, "https://example.com/"));
}

TEST_F(ForwarderTest, DropsWhatIsNotASignInCallback) {
  SingleInstanceForwarder running(name);
  ASSERT_TRUE(running.listen());
  QSignalSpy received(&running, &SingleInstanceForwarder::callbackReceived);
  LogCapture log;
  // In turn: a complete line with another scheme, a long run with no line end, an empty line, and
  // a callback whose line end never comes. They are written to the socket directly because forward
  // itself turns down a foreign address.
  const QByteArray messages[] = {"https://evil.example.com/?code=1\n", QByteArray(9000, 'x'), "\n",
                                 "tidewick://auth?code=unterminated"};
  for (const QByteArray& message : messages) {
    QLocalSocket raw;
    raw.connectToServer(name);
    ASSERT_TRUE(raw.waitForConnected(2000));
    raw.write(message);
    raw.waitForBytesWritten(2000);
    raw.disconnectFromServer();
  }
  processEvents(20);
  // That nothing was received cannot be waited for as an event, so the loop runs until four log
  // lines exist or two seconds have passed, and the counts are read after that.
  waitUntil([&]() { return log.lines().size() >= 4; }, 2s);
  EXPECT_EQ(received.count(), 0);
  // The log may say that something was dropped but must not quote it, as a dropped message can
  // still hold a sign-in code. The two words come from the first and the last message.
  EXPECT_FALSE(log.contains("evil"));
  EXPECT_FALSE(log.contains("unterminated"));
}

TEST_F(ForwarderTest, OnlyOneProgramListensAndAStaleSocketIsReplaced) {
  {
    // The inner scope ends both forwarders before the leftover file is created, so the address has
    // no listener by then.
    SingleInstanceForwarder first(name);
    ASSERT_TRUE(first.listen());
    SingleInstanceForwarder second(name);
    EXPECT_FALSE(second.listen());
  }
  // Something left at the address by a program that is gone.
  QFile stale(name);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  SingleInstanceForwarder next(name);
  EXPECT_TRUE(next.listen());
  // Goes beyond the result of listen: a client must really be able to connect at the address where
  // the plain file was.
  EXPECT_TRUE(SingleInstanceForwarder::forward(name, "tidewick://auth?code=1&state=2"));
}

// A later start's request as it arrives, line by line: the running program
// answers "ok" and carries out a well-formed one; anything else is dropped
// unanswered.
TEST_F(ForwarderTest, ALaterStartsRequestIsAnsweredAndCarriedOutOrDropped) {
  SingleInstanceForwarder running(name);
  ASSERT_TRUE(running.listen());
  QSignalSpy routes(&running, &SingleInstanceForwarder::routeRequested);
  QSignalSpy callbacks(&running, &SingleInstanceForwarder::callbackReceived);
  QSignalSpy activations(&running, &SingleInstanceForwarder::activationRequested);
  // An empty route or callback means that the matching signal must not fire. An answered request
  // is always expected to bring one activation as well, whatever else it carries.
  struct Case {
    QByteArray message;
    bool answered;
    QString route;
    QString callback;
  };
  // A request is a few lines closed by an empty one, with at most one route and one callback. A
  // repeated line, a route without a value or an unknown line spoils the whole request, so not
  // even its valid first line is carried out.
  const Case cases[] = {
      {"route /settings\ntidewick://auth?code=1&state=2\n\n", true, "/settings", "tidewick://auth?code=1&state=2"},
      {"route /coil\n\n", true, "/coil", ""},
      {"\n", true, "", ""},  // only to the front
      {"route /a\nroute /b\n\n", false, "", ""},
      {"route \n\n", false, "", ""},
      {"--open-route /a\n\n", false, "", ""},
      {"tidewick://auth?code=1&state=2\ntidewick://auth?code=3&state=4\n\n", false, "", ""},
      {"route /settings\n", false, "", ""},  // never ended
  };
  for (const Case& c : cases) {
    routes.clear();
    callbacks.clear();
    activations.clear();
    QLocalSocket raw;
    raw.connectToServer(name);
    ASSERT_TRUE(raw.waitForConnected(2000));
    raw.write(c.message);
    raw.flush();
    if (!c.answered) raw.disconnectFromServer();  // an unended request ends with its connection
    QByteArray answer;
    // The answer may arrive in pieces, so it is collected until a line end shows up. A dropped
    // request never gets one, and there the closed connection ends the wait.
    waitUntil(
        [&] {
          answer += raw.readAll();
          return answer.contains('\n') || raw.state() == QLocalSocket::UnconnectedState;
        },
        5s);
    // Lets signals still on their way arrive before counting, both the expected ones and any that
    // a dropped request should not have caused.
    processEvents(5);
    EXPECT_EQ(answer, c.answered ? QByteArray("ok\n") : QByteArray()) << c.message.toStdString();
    EXPECT_EQ(activations.count(), c.answered ? 1 : 0) << c.message.toStdString();
    EXPECT_EQ(routes.count(), c.route.isEmpty() ? 0 : 1) << c.message.toStdString();
    // A failed EXPECT does not end the test, so the spy is checked again before its first entry is
    // read.
    if (!c.route.isEmpty() && !routes.isEmpty()) {
      EXPECT_EQ(routes.at(0).at(0).toString(), c.route);
    }
    EXPECT_EQ(callbacks.count(), c.callback.isEmpty() ? 0 : 1) << c.message.toStdString();
    if (!c.callback.isEmpty() && !callbacks.isEmpty()) {
      EXPECT_EQ(callbacks.at(0).at(0).toUrl(), QUrl(c.callback));
    }
  }
}

// The later start's side: nothing at the address, something that never
// answers (a program that hangs), and the name each documents folder gets.
TEST_F(ForwarderTest, HandOverTellsNobodyFromNoAnswerAndEachFolderHasItsOwnName) {
  EXPECT_EQ(SingleInstanceForwarder::handOver(name, StartRequest{"/settings", ""}, 200),
            SingleInstanceForwarder::HandOver::NoProgram);
  // A bare server lets the connection succeed but never writes the "ok" line, which is how a
  // hanging program looks from outside. Only the result tells this apart from the empty address
  // above.
  QLocalServer silent;
  ASSERT_TRUE(silent.listen(name));
  EXPECT_EQ(SingleInstanceForwarder::handOver(name, StartRequest{"/settings", ""}, 200),
            SingleInstanceForwarder::HandOver::NoAnswer);

  const QString a = env.scratchDir() + "/a";
  const QString b = env.scratchDir() + "/b";
  QDir().mkpath(a);
  QDir().mkpath(b);
  // The link gives the first folder a second path, so a name built from the path text alone would
  // differ and two starts on one folder would miss each other.
  ASSERT_TRUE(QFile::link(a, env.scratchDir() + "/to-a"));
  EXPECT_NE(SingleInstanceForwarder::serverNameFor(a), SingleInstanceForwarder::serverNameFor(b));
  EXPECT_EQ(SingleInstanceForwarder::serverNameFor(env.scratchDir() + "/to-a"),
            SingleInstanceForwarder::serverNameFor(a))
      << "one folder, one name, however it is reached";
  EXPECT_EQ(SingleInstanceForwarder::defaultServerName(), SingleInstanceForwarder::serverNameFor(env.documentsDir()));
}

namespace {

// Takes the string by value so that the coroutine keeps its own copy; callers pass temporaries. An
// empty string becomes an empty address, which stands for a browser that returned nothing.
QCoro::Task<QUrl> answerWith(QString callback) { co_return QUrl(callback); }

// Joins a controller, a real AuthService and the server double, with the browser replaced by a
// scripted session. The members are built before the constructor body sets the environment
// variable, so these tests rely on the service looking up the base address when it is used. The
// variable belongs to the whole process and is removed again for the tests that follow.
class SocialLoginTest : public TidewickTest {
 protected:
  SocialLoginTest() {
    server.addUser({42, "ines", "ines@example.com", "pw", "Ines Varga"});
    qputenv("TIDEWICK_ACCOUNT_BASE_URL", server.baseUrl().toUtf8());
  }
  ~SocialLoginTest() override { qunsetenv("TIDEWICK_ACCOUNT_BASE_URL"); }

  // The controller gets a function that returns the fixture's session by reference, so a test can
  // change the scripted answer between attempts and inspect the opened pages afterwards. The
  // fixture has to outlive the controller.
  std::unique_ptr<SocialLoginController> makeController(SocialProvider provider = SocialProvider::google) {
    return std::make_unique<SocialLoginController>(provider, auth, [this]() -> WebAuthSession& { return session; });
  }

  AccountServerDouble server;
  AuthService auth;
  ScriptedWebAuthSession session;
};

}  // namespace

TEST_F(SocialLoginTest, TheBrowserSignInExchangesTheCodeWithTheVerifier) {
  // Really loads the page from the server double, so the code and state in the callback are the
  // ones the double issued for this very address.
  session.answer = [](QUrl page) { return browserCallback(page); };
  auto controller = makeController(SocialProvider::microsoft);
  EXPECT_EQ(controller->title(), "Sign in with Microsoft");
  EXPECT_EQ(controller->progressText(), "Opening Microsoft…");
  QSignalSpy finished(controller.get(), &SocialLoginController::finished);
  awaitTask(controller->startAuth());

  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toBool(), true);
  EXPECT_EQ(session.schemes, QStringList{"tidewick"});
  const QUrl page = session.opened.at(0);
  EXPECT_EQ(page.toString(QUrl::RemoveQuery), server.baseUrl() + "/login-mobile/");
  EXPECT_EQ(queryKeys(page), (QStringList{"provider", "state", "code_challenge"}));
  EXPECT_EQ(queryValue(page, "provider"), "microsoft");
  // The double accepted the exchange, so the verifier matched the challenge.
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 1u);
  EXPECT_EQ(auth.token(), QString::fromStdString(server.currentAccessToken(42)));
  EXPECT_EQ(auth.signedInUserId(), 42);
}

TEST_F(SocialLoginTest, CallbacksThatAreRefused) {
  // The callback is built from the opened page so that a case can return the attempt's real state,
  // or a slightly altered one.
  struct Case {
    std::function<QString(const QUrl& page)> callback;
    QString message;
  };
  // The fourth case has both an empty code and a wrong state and expects the message about the
  // code, so a missing code is reported ahead of a state that does not match. The third shows that
  // a correct state alone is not enough.
  const Case cases[] = {
      {[](const QUrl& page) { return "tidewick://auth?code=abc&state=" + queryValue(page, "state") + "x"; },
       "Sign-in could not be verified. Please try again."},
      {[](const QUrl&) { return QString("tidewick://auth?code=abc"); },
       "Sign-in could not be verified. Please try again."},
      {[](const QUrl& page) { return "tidewick://auth?state=" + queryValue(page, "state"); },
       "Sign-in completed but no sign-in code was returned."},
      {[](const QUrl&) { return QString("tidewick://auth?code=&state=zzz"); },
       "Sign-in completed but no sign-in code was returned."},
      {[](const QUrl&) { return QString(); }, "Sign-in completed but no sign-in code was returned."},
      {[](const QUrl&) { return QString("::not a url::"); }, "Sign-in completed but no sign-in code was returned."},
  };
  for (const Case& c : cases) {
    session.answer = [&](QUrl page) { return answerWith(c.callback(page)); };
    auto controller = makeController();
    awaitTask(controller->startAuth());
    EXPECT_EQ(controller->error(), c.message);
    // The screen stays open to show the message; only a cancelled or successful attempt closes it.
    EXPECT_FALSE(controller->isClosed());
  }
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 0u);
  EXPECT_FALSE(auth.token());
}

TEST_F(SocialLoginTest, TryAgainUsesANewNonceAndRefusesTheEarlierOnesState) {
  // A callback without a code is a simple way to leave the controller showing an error.
  session.answer = [](QUrl) { return answerWith("tidewick://auth?state=x"); };
  auto controller = makeController(SocialProvider::apple);
  awaitTask(controller->startAuth());
  ASSERT_TRUE(controller->error());
  awaitTask(controller->startAuth());  // a shown error does not start another attempt by itself
  EXPECT_EQ(session.opened.size(), 1);

  const QString firstState = queryValue(session.opened.at(0), "state");
  // This callback has a code, and its state was valid one attempt ago, so nothing but the
  // comparison with the new nonce can refuse it.
  session.answer = [firstState](QUrl) { return answerWith("tidewick://auth?code=abc&state=" + firstState); };
  awaitTask(controller->retry());
  ASSERT_EQ(session.opened.size(), 2);
  EXPECT_NE(queryValue(session.opened.at(1), "state"), firstState);
  // A different challenge means that the verifier was renewed too, not just the state.
  EXPECT_NE(queryValue(session.opened.at(1), "code_challenge"), queryValue(session.opened.at(0), "code_challenge"));
  EXPECT_EQ(queryValue(session.opened.at(1), "provider"), "apple");
  EXPECT_EQ(controller->error(), "Sign-in could not be verified. Please try again.");
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 0u);
}

TEST_F(SocialLoginTest, SessionFailuresAndCancellation) {
  struct Case {
    std::function<void()> thrower;
    std::optional<QString> message;  // none: closed without a sign-in
  };
  // Cancellation is recognised by its exception type and also by the wording of an ordinary error,
  // as in the second case. Any other error text is appended to the general message after an empty
  // line.
  const Case cases[] = {
      {[]() { throw WebAuthCancelled("CANCELED"); }, std::nullopt},
      {[]() { throw std::runtime_error("User canceled login"); }, std::nullopt},
      {[]() { throw std::runtime_error("The browser could not be opened."); },
       QString("Sign-in failed. Please try again.\n\nThe browser could not be opened.")},
  };
  for (const Case& c : cases) {
    // The co_return makes this a coroutine, so the exception travels through the returned task and
    // does not leave the call directly. The closure has to outlive the coroutine, which it does by
    // staying in session.answer until the next case replaces it.
    session.answer = [&](QUrl) -> QCoro::Task<QUrl> {
      c.thrower();
      co_return QUrl();
    };
    auto controller = makeController();
    QSignalSpy finished(controller.get(), &SocialLoginController::finished);
    awaitTask(controller->startAuth());
    EXPECT_EQ(controller->error(), c.message);
    EXPECT_EQ(finished.count(), c.message ? 0 : 1);
  }

  // The exchange refused: its message is shown.
  server.failNext(AccountServerDouble::kExchangePath, HttpResponseScript::json(400, "{}"));
  session.answer = [](QUrl page) { return browserCallback(page); };
  auto controller = makeController();
  awaitTask(controller->startAuth());
  EXPECT_EQ(controller->error(), "Sign-in failed. Please try again.");
}

TEST_F(SocialLoginTest, ClosingWhileTheBrowserIsOpenDropsTheLaterCallback) {
  session.answer = [](QUrl page) -> QCoro::Task<QUrl> {
    const QString location = co_await followSignInPage(page);
    // Holds the callback back so that it arrives after the cancel below.
    co_await QCoro::sleepFor(200ms);
    co_return QUrl(location);
  };
  auto controller = makeController();
  QSignalSpy finished(controller.get(), &SocialLoginController::finished);
  // The task starts running at once and stops at its first wait, so the page is already being
  // loaded when cancel is called. Closing reports false immediately, without waiting for the
  // browser.
  auto attempt = controller->startAuth();
  controller->cancel();
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toBool(), false);
  // The abandoned attempt is run to its end while the controller still exists. Without this the
  // late callback would never arrive, and the checks below would pass without proving anything.
  awaitTask(std::move(attempt));
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(server.count("POST", AccountServerDouble::kExchangePath), 0u);
  EXPECT_FALSE(auth.token());
}

// The whole Linux path: the browser opens the page, its redirect starts a
// second program that forwards the callback over the local socket, and the
// session waiting in this program receives it.
TEST_F(SocialLoginTest, SystemBrowserSessionReceivesTheForwardedCallback) {
  const QString name = env.scratchDir() + "/tidewick-auth";
  AuthCallbackInbox inbox;
  SingleInstanceForwarder running(name);
  ASSERT_TRUE(running.listen());
  QObject::connect(&running, &SingleInstanceForwarder::callbackReceived, &inbox, &AuthCallbackInbox::deliver);

  QList<QUrl> launched;
  // The name is captured by value, but the capture lives in the closure and is used after a wait,
  // so the closure must remain in scope until the callback has been forwarded.
  auto secondStart = [name](QUrl page) -> QCoro::Task<> {
    const QString callback = co_await followSignInPage(page);
    SingleInstanceForwarder::forward(name, callback);
  };
  BrowserAuthSession browser(
      [&](const QUrl& page) {
        launched << page;
        // Loading the page runs in the background and the launcher returns at once, like a real
        // browser start. The session can then begin to wait before the callback comes in.
        runAndForget(secondStart(page));
        return true;
      },
      &inbox);
  SocialLoginController controller(SocialProvider::linkedin, auth, [&]() -> WebAuthSession& { return browser; });
  LogCapture log;
  QSignalSpy finished(&controller, &SocialLoginController::finished);
  awaitTask(controller.startAuth());
  ASSERT_EQ(finished.count(), 1) << controller.error().value_or("").toStdString();
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  EXPECT_EQ(launched.size(), 1);
  EXPECT_EQ(auth.signedInUserId(), 42);
  // Neither the callback nor the code, state or tokens reached the log.
  EXPECT_FALSE(log.contains("code-")) << log.all().toStdString();
  EXPECT_FALSE(log.contains(queryValue(launched.at(0), "state")));
  EXPECT_FALSE(log.contains(*auth.token()));
}

TEST_F(SocialLoginTest, SystemBrowserSessionFailuresAndSupersededAttempts) {
  AuthCallbackInbox inbox;
  // A launcher that returns false reports that no browser was started, and the attempt fails with
  // an ordinary error, not as a cancellation.
  BrowserAuthSession refused([](const QUrl&) { return false; }, &inbox);
  EXPECT_THROW(awaitTask(refused.authenticate(QUrl("https://a.example.com/login-mobile/"), "tidewick")),
               std::runtime_error);

  // The launcher succeeds but no callback follows, so the attempt has to end by itself after 300
  // ms.
  BrowserAuthSession browser([](const QUrl&) { return true; }, &inbox, 300ms);
  EXPECT_THROW(awaitTask(browser.authenticate(QUrl("https://a.example.com/"), "tidewick")), std::runtime_error);

  // Both attempts wait on the same session and inbox. The later one takes over: it gets the
  // delivered callback, while the earlier one ends as cancelled, which a controller treats as
  // closing without an error message.
  auto first = browser.authenticate(QUrl("https://a.example.com/1"), "tidewick");
  auto second = browser.authenticate(QUrl("https://a.example.com/2"), "tidewick");
  inbox.deliver(QUrl("https://elsewhere.example.com/?code=1"));  // another scheme: ignored
  inbox.deliver(QUrl("tidewick://auth?code=2&state=s"));
  EXPECT_EQ(awaitTask(std::move(second)), QUrl("tidewick://auth?code=2&state=s"));
  EXPECT_THROW(awaitTask(std::move(first)), WebAuthCancelled);
}
