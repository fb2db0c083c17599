// The extraction client over real HTTP against the extraction and account
// server doubles.

#include "core/extraction/cloud_extraction_client.h"
#include "extraction_test_support.h"
#include "log_capture.h"
#include "qt_printers.h"

#include <QImage>
#include <QRegularExpression>
#include <QTcpServer>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;
using Kind = ExtractionFailureKind;

namespace {

// The general text comes with more than one kind: Kind::other throughout, and Kind::serverError
// when a 200 reply says success is false without a usable error text. Comparing the message alone
// would therefore not tell these cases apart.
const QString kOtherMessage = QStringLiteral("OCR failed. Try rescanning or enter manually.");

// Compares kind and user message but leaves debugDetail to the caller, because its text differs
// from case to case. The checks are EXPECTs, so a mismatch does not stop a caller's loop from
// running its remaining cases.
void expectFailure(const ExtractionResult& result, Kind kind, const QString& message) {
  EXPECT_FALSE(result.extracted.has_value());
  EXPECT_EQ(result.kind, kind);
  EXPECT_EQ(result.userMessage, message);
}

// Bytes that do not decode give a null image, whose size equals none of the expected sizes, so a
// broken upload fails the size comparison without a separate check.
QImage decoded(const std::string& bytes) { return QImage::fromData(QByteArray::fromStdString(bytes), "JPEG"); }

using ClientTest = ExtractionTest;

}  // namespace

// A token provider may answer with no value or with an empty string; both must end as signedOut
// before the client does any work.
TEST_F(ClientTest, WithoutATokenNothingIsSentOrWritten) {
  const QString photo = writePhoto();
  for (const std::optional<QString>& held : {std::optional<QString>(), std::optional<QString>(QString())}) {
    SCOPED_TRACE(held ? "empty token" : "no token");
    CloudExtractionClient::Config c = config();
    // The lambda copies held, so the config does not depend on the loop variable.
    c.tokenProvider = [held]() { return held; };
    const ExtractionResult result = extract(photo, c);
    expectFailure(result, Kind::signedOut, QStringLiteral("Sign in to use cloud OCR."));
    EXPECT_EQ(result.debugDetail, QStringLiteral("No access token in memory — user signed out."));
  }
  EXPECT_TRUE(extraction.uploads().empty());
  // An empty temp folder shows that the token is checked before the photo is re-encoded, since no
  // converted copy was left behind.
  EXPECT_EQ(QDir(AppPaths::tempRoot()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Both uses: the photo goes re-encoded, bounded to the use's longest side,
// as the one "image" part of a well-formed multipart body with the token.
TEST_F(ClientTest, UploadsTheReencodedPhotoAndAnswersTheExtractedObject) {
  const QString photo = writePhoto();
  struct Use {
    const char* path;
    int maxDimension;
    QSize expected;
  };
  // The longest side is set to the limit and the other follows the photo's shape. Both sizes agree
  // with a 3:2 photo: 1600 × 2/3 = 1066.7 gives 1067, and 1280 × 2/3 = 853.3 gives 853.
  const Use uses[] = {{CloudExtractionClient::kParticularsPath, 1600, QSize(1600, 1067)},
                      {CloudExtractionClient::kLabelPath, 1280, QSize(1280, 853)}};
  // Each path answers with a different object, so a request sent to the wrong path would show up
  // in the returned data as well as in the upload's path.
  extraction.setExtracted(ExtractionServerDouble::kParticularsPath, R"({"vessel_name":"Nordic Star","dwt":52000})");
  extraction.setExtracted(ExtractionServerDouble::kLabelPath, R"({"coil_id":"C-1"})");
  for (const Use& use : uses) {
    SCOPED_TRACE(use.path);
    const ExtractionResult result = extract(photo, config(30s, use.path, use.maxDimension));
    // This has to be an ASSERT: the code below dereferences result.extracted, which holds nothing
    // after a failure.
    ASSERT_TRUE(result.succeeded()) << result.debugDetail.value_or(QString()).toStdString();
    EXPECT_EQ(result.kind, std::nullopt);
    EXPECT_EQ(result.userMessage, std::nullopt);
    EXPECT_EQ(result.debugDetail, std::nullopt);
    if (std::string(use.path) == CloudExtractionClient::kParticularsPath) {
      // The comparison is on the dumped text, so it also pins the order of the keys: vessel_name
      // stays before dwt, as in the reply, and is not sorted behind it.
      EXPECT_EQ(dumpJson(*result.extracted), R"({"vessel_name":"Nordic Star","dwt":52000})");
    } else {
      EXPECT_EQ(dumpJson(*result.extracted), R"({"coil_id":"C-1"})");
    }

    const ExtractionServerDouble::Upload upload = extraction.uploads().back();
    EXPECT_EQ(upload.path, use.path);
    EXPECT_EQ(upload.problem, "");
    EXPECT_EQ(upload.partCount, 1u);
    EXPECT_EQ(upload.partName, "image");
    EXPECT_EQ(upload.contentType, "image/jpeg");
    // The pattern is anchored at both ends, so nothing of the photo's own file name may appear in
    // the name of a re-encoded upload.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ocr_upload_\\d{16}\\.jpg$"))
                    .match(QString::fromStdString(upload.fileName))
                    .hasMatch())
        << upload.fileName;
    EXPECT_EQ(upload.token, token().toStdString());
    EXPECT_EQ(decoded(upload.bytes).size(), use.expected);
  }
  EXPECT_EQ(extraction.uploads().size(), 2u);
}

// The photo the re-encoder cannot read goes as it is, under its own name and
// still labelled a JPEG; a photo that cannot be read at all is reported.
TEST_F(ClientTest, UnreadablePhotosGoUnconvertedOrFail) {
  const QString odd = env.scratchDir() + QStringLiteral("/label scan.heic");
  QFile file(odd);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image the re-encoder can read");
  // Closing flushes the buffered bytes to disk; without it the client could read an empty or
  // partial file.
  file.close();
  ASSERT_TRUE(extract(odd).succeeded());
  const auto upload = extraction.uploads().back();
  EXPECT_EQ(upload.problem, "");
  EXPECT_EQ(upload.fileName, "label scan.heic");
  EXPECT_EQ(upload.contentType, "image/jpeg");
  EXPECT_EQ(upload.bytes, "not an image the re-encoder can read");

  // Capture starts after the first photo, which also fails to re-encode, so the log lines checked
  // below can come only from the missing file.
  LogCapture log;
  // A missing file fails twice: the re-encoder cannot read it, which logs the fallback to the
  // original, and then the original cannot be read either. The failure is reported from that
  // second step.
  const ExtractionResult missing = extract(env.scratchDir() + QStringLiteral("/gone.jpg"));
  expectFailure(missing, Kind::other, kOtherMessage);
  EXPECT_TRUE(missing.debugDetail->contains(QStringLiteral("gone.jpg")));
  EXPECT_TRUE(log.contains(QStringLiteral("OCR compress failed: "))) << log.all().toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(" — uploading original")));
  // Still the one upload from the first photo: the missing file failed before any request went
  // out.
  EXPECT_EQ(extraction.uploads().size(), 1u);
}

// A refused token is refreshed once through the account service, and the
// request goes once more, rebuilt from the same file, with the new token.
TEST_F(ClientTest, UnauthorizedRefreshesOnceAndResends) {
  const QString photo = writePhoto();
  // Taken before the extraction, because token() returns the refreshed token afterwards.
  const std::string oldToken = token().toStdString();
  // The client still holds its old token and is not told that it expired; it learns this from the
  // 401 reply.
  accounts.expireAccessTokens();
  LogCapture log;
  const ExtractionResult result = extract(photo);
  ASSERT_TRUE(result.succeeded()) << result.debugDetail.value_or(QString()).toStdString();
  const auto uploads = extraction.uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].token, oldToken);
  EXPECT_FALSE(uploads[0].authorized);
  EXPECT_EQ(uploads[1].token, token().toStdString());
  EXPECT_NE(uploads[1].token, oldToken);
  EXPECT_TRUE(uploads[1].authorized);
  EXPECT_EQ(uploads[1].problem, "");
  // Equal names and bytes show that the second request reuses the re-encoded file of the first.
  // Another conversion would be expected to get a new numbered name.
  EXPECT_EQ(uploads[1].fileName, uploads[0].fileName);
  EXPECT_EQ(uploads[1].bytes, uploads[0].bytes);
  EXPECT_EQ(accounts.count("POST", AccountServerDouble::kRefreshPath), 1u);
  // Covers the old and new access tokens and the refresh token. The capture was opened before the
  // extraction, so it spans the refused request, the refresh and the resend.
  for (const std::string& secret : {oldToken, token().toStdString(), accounts.currentRefreshToken(7)}) {
    EXPECT_FALSE(log.contains(QString::fromStdString(secret)));
  }
}

TEST_F(ClientTest, UnauthorizedAfterRefreshOrWithoutOneIsAnExpiredSession) {
  const QString photo = writePhoto();
  const QString expired = QStringLiteral("Session expired. Sign in again to use cloud OCR.");

  // The refresh succeeds but the server refuses the new token too: two sends.
  accounts.expireAccessTokens();
  // The expired token is refused without using up this scripted reply, so the reply meets the
  // second send, made with the new token. That is why the detail below reads "Token revoked", the
  // text of the last refusal.
  extraction.script(ExtractionServerDouble::kParticularsPath,
                    HttpResponseScript::json(401, R"({"success":false,"error":"Token revoked"})"));
  const ExtractionResult twice = extract(photo);
  expectFailure(twice, Kind::authExpired, expired);
  EXPECT_EQ(twice.debugDetail, QStringLiteral("HTTP 401: Token revoked"));
  EXPECT_EQ(extraction.uploads().size(), 2u);
  EXPECT_EQ(accounts.count("POST", AccountServerDouble::kRefreshPath), 1u);

  // The refresh is refused: the account is signed out and nothing is resent.
  extraction.http().clearLog();
  accounts.expireAccessTokens();
  // Both kinds of token must be invalid here: the expired access token brings the 401 that starts
  // a refresh, and the revoked refresh token makes that refresh fail.
  accounts.revokeRefreshTokens();
  const ExtractionResult once = extract(photo);
  expectFailure(once, Kind::authExpired, expired);
  EXPECT_EQ(once.debugDetail, QStringLiteral("HTTP 401: Invalid or expired token"));
  EXPECT_EQ(extraction.count(ExtractionServerDouble::kParticularsPath), 1u);
  // The account server's log was not cleared between the two parts, so this total is one refresh
  // from each, while the upload count above covers the second part alone.
  EXPECT_EQ(accounts.count("POST", AccountServerDouble::kRefreshPath), 2u);
  EXPECT_FALSE(auth->isSignedIn());
}

TEST_F(ClientTest, StatusesOtherThan200) {
  const QString photo = writePhoto();
  // 12 characters of opening tags, 4974 of filler and 14 of closing tags make 5000, far beyond the
  // 200 that the debug detail quotes before it puts an ellipsis.
  const std::string html = "<html><body>" + std::string(4974, 'x') + "</body></html>";
  ASSERT_EQ(html.size(), 5000u);
  struct Case {
    int status;
    std::string body;
    Kind kind;
    QString message;
    QString detail;
    // How often the scripted reply is served. A 401 needs two, since the client refreshes its
    // token and sends again; with one, the resend would not meet the scripted refusal.
    int times = 1;
  };
  // The server's error text is used when the body is an object with a string under "error"; a
  // number, an array or another key makes the detail quote the raw body instead. Among these
  // statuses 500 and 502 count as serverError, while 501 and 503 fall to other. Only 502 puts the
  // server's text into the user message.
  const Case cases[] = {
      {400, R"({"error":"Image too small"})", Kind::badRequest, "OCR rejected the image. Try re-capturing.",
       "HTTP 400: Image too small"},
      // Refused again after the refresh.
      {401, R"({"error":"Expired"})", Kind::authExpired, "Session expired. Sign in again to use cloud OCR.",
       "HTTP 401: Expired", 2},
      {403, R"({"error":"Quota exceeded"})", Kind::other, kOtherMessage, "HTTP 403: Quota exceeded"},
      {404, "", Kind::other, kOtherMessage, "HTTP 404 (body: )"},
      {500, R"({"error":42})", Kind::serverError, "OCR service unavailable. Try again later.",
       R"(HTTP 500 (body: {"error":42}))"},
      {500, html, Kind::serverError, "OCR service unavailable. Try again later.",
       QStringLiteral("HTTP 500 (body: ") + QString::fromStdString(html.substr(0, 200)) + QChar(0x2026) + ")"},
      {501, R"(["error"])", Kind::other, kOtherMessage, R"(HTTP 501 (body: ["error"]))"},
      {502, R"({"error":"upstream timeout"})", Kind::serverError,
       "OCR service error (upstream timeout). Try again in a moment.", "HTTP 502: upstream timeout"},
      {502, "Bad gateway", Kind::serverError, "OCR service error. Try again in a moment.",
       "HTTP 502 (body: Bad gateway)"},
      {503, R"({"message":"maintenance"})", Kind::other, kOtherMessage,
       R"(HTTP 503 (body: {"message":"maintenance"}))"},
      // A redirect is a status like any other: not followed.
      {302, "", Kind::other, kOtherMessage, "HTTP 302 (body: )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 40));
    HttpResponseScript script = HttpResponseScript::json(c.status, c.body);
    // The redirect points at the account double, whose log would record a client that followed it.
    // Both GET and POST are counted afterwards because following a 302 may change the method.
    if (c.status == 302) script.headers.emplace_back("Location", accounts.baseUrl().toStdString() + "/elsewhere");
    extraction.script(ExtractionServerDouble::kParticularsPath, script, c.times);
    const ExtractionResult result = extract(photo);
    expectFailure(result, c.kind, c.message);
    EXPECT_EQ(result.debugDetail, c.detail);
  }
  // Nothing followed the redirect.
  EXPECT_EQ(accounts.http().count("POST", "/elsewhere") + accounts.http().count("GET", "/elsewhere"), 0u);
}

TEST_F(ClientTest, RepliesOf200ThatAreNotTheExpectedJson) {
  const QString photo = writePhoto();
  struct Case {
    std::string body;
    Kind kind;
    QString message;
    QString detail;  // empty: only checked not to be empty
  };
  // Success must be the JSON value true, so the string "true" fails, and extracted must be an
  // object, so a missing field and an array fail alike. Valid JSON of the wrong shape gives
  // badResponse, while text that does not parse, including an invalid UTF-8 byte inside a string,
  // gives other.
  const Case cases[] = {
      {R"(["success",true])", Kind::badResponse, "OCR returned unexpected data. Try rescanning.",
       R"(Response body was not a JSON object: ["success",true])"},
      {R"({"success":false,"error":"Blurred photo"})", Kind::serverError, "OCR failed: Blurred photo",
       R"(success=false, body={"success":false,"error":"Blurred photo"})"},
      {R"({"success":false})", Kind::serverError, kOtherMessage, R"(success=false, body={"success":false})"},
      {R"({"success":false,"error":""})", Kind::serverError, kOtherMessage,
       R"(success=false, body={"success":false,"error":""})"},
      {R"({"success":"true","extracted":{}})", Kind::serverError, kOtherMessage,
       R"(success=false, body={"success":"true","extracted":{}})"},
      {R"({"success":true})", Kind::badResponse, "OCR returned no data. Try rescanning.",
       R"(Missing or malformed `extracted` field, body={"success":true})"},
      {R"({"success":true,"extracted":[1]})", Kind::badResponse, "OCR returned no data. Try rescanning.",
       R"(Missing or malformed `extracted` field, body={"success":true,"extracted":[1]})"},
      {"<html>Service</html>", Kind::other, kOtherMessage, ""},
      {"", Kind::other, kOtherMessage, ""},
      {"{\"success\":true,\"extracted\":{\"flag\":\"\xff\"}}", Kind::other, kOtherMessage, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    extraction.script(ExtractionServerDouble::kParticularsPath, HttpResponseScript::json(200, c.body));
    LogCapture log;
    const ExtractionResult result = extract(photo);
    expectFailure(result, c.kind, c.message);
    // These rows are the bodies that do not parse. The wording of the parse error is not pinned,
    // but it must be present and must appear in the log in the same words.
    if (c.detail.isEmpty()) {
      ASSERT_TRUE(result.debugDetail.has_value());
      EXPECT_FALSE(result.debugDetail->isEmpty());
      EXPECT_TRUE(log.contains(QStringLiteral("[OCR] Caught exception: ") + *result.debugDetail))
          << log.all().toStdString();
    } else {
      EXPECT_EQ(result.debugDetail, c.detail);
    }
  }
}

// A reply larger than the bound is cut there and then cannot parse.
TEST_F(ClientTest, RepliesAreReadUpToTheBound) {
  const QString photo = writePhoto();
  // Spaces are legal JSON between tokens, so the full reply would parse and succeed. The padding
  // alone fills the bound, which pushes the closing brace past the cut.
  const std::string padding(size_t(CloudExtractionClient::kMaxReplyBytes), ' ');
  extraction.script(ExtractionServerDouble::kParticularsPath,
                    HttpResponseScript::json(200, R"({"success":true,"extracted":{})" + padding + "}"));
  const ExtractionResult cut = extract(photo);
  expectFailure(cut, Kind::other, kOtherMessage);

  // Here the object is complete before the padding, yet its error text is not used: the detail
  // quotes the body. The quote is the 13 characters of the object plus 187 spaces, 200 in all,
  // followed by the ellipsis.
  extraction.script(ExtractionServerDouble::kParticularsPath,
                    HttpResponseScript::json(500, R"({"error":"x"})" + padding));
  const ExtractionResult cutError = extract(photo);
  expectFailure(cutError, Kind::serverError, "OCR service unavailable. Try again later.");
  EXPECT_EQ(cutError.debugDetail,
            QStringLiteral("HTTP 500 (body: {\"error\":\"x\"}") + QString(187, ' ') + QChar(0x2026) + ")");
}

// The time-out bounds the whole exchange: before the headers and in the
// middle of the body alike.
TEST_F(ClientTest, TimeOutBeforeTheHeadersAndInTheBody) {
  const QString photo = writePhoto();
  HttpResponseScript late = HttpResponseScript::json(200, R"({"success":true,"extracted":{}})");
  late.delayBeforeHeadersMs = 5000;
  HttpResponseScript stalled = late;
  // The copy inherits the 5 s delay, which must be cleared so that this reply sends its headers at
  // once and stalls after 10 bytes of the body.
  stalled.delayBeforeHeadersMs = 0;
  stalled.stallAfterBytes = 10;
  stalled.stallMs = 5000;
  for (const HttpResponseScript& script : {late, stalled}) {
    SCOPED_TRACE(script.stallAfterBytes ? "stall in the body" : "no headers");
    extraction.script(ExtractionServerDouble::kParticularsPath, script);
    LogCapture log;
    // The server answers in full after 5 s: a time-out failure is the client's own limit at work.
    const ExtractionResult result = extract(photo, config(1500ms));
    expectFailure(result, Kind::timeout, QStringLiteral("OCR request timed out. Check connection and retry."));
    // The limit of 1500 ms is reported in whole seconds, rounded down to 1.
    EXPECT_EQ(result.debugDetail, QStringLiteral("TimeoutException after 1s"));
    EXPECT_TRUE(log.contains(QStringLiteral("[OCR] Caught exception: TimeoutException — "))) << log.all().toStdString();
  }
}

TEST_F(ClientTest, ConnectionFailures) {
  const QString photo = writePhoto();
  // A loopback port nobody listens on.
  QString refusedBase;
  {
    // The system picks a free port for the probe. Leaving the block closes it, so a later
    // connection to that port is refused; the number has to be read while the probe still listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    refusedBase = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
  }
  // The connection closes half-way through the reply.
  HttpResponseScript dropped = HttpResponseScript::json(200, R"({"success":true,"extracted":{}})");
  // The request itself arrives in full and is recorded as an upload; the connection breaks during
  // the answer.
  dropped.dropAfterBytes = 5;
  extraction.script(ExtractionServerDouble::kParticularsPath, dropped);

  struct Case {
    QString endpoint;
    Kind kind;
    QString message;
  };
  // All five rows share Kind::network and differ in the message. A host that cannot be resolved
  // reads as having no internet (.invalid is reserved and never resolves), a refused connection or
  // disallowed scheme as an unreachable service, and a connection lost during the reply as a
  // network error.
  const Case cases[] = {
      {refusedBase + "/particulars/extract", Kind::network, "OCR service unreachable. Try again in a moment."},
      {"https://extraction.example.invalid/particulars/extract", Kind::network,
       "No internet connection. Check network and try again."},
      // Plain http off loopback is refused before anything is sent.
      {"http://extraction.example.com/particulars/extract", Kind::network,
       "OCR service unreachable. Try again in a moment."},
      {"ftp://127.0.0.1/particulars/extract", Kind::network, "OCR service unreachable. Try again in a moment."},
      {extraction.baseUrl() + "/particulars/extract", Kind::network, "Network error. Check connection and retry."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint.toStdString());
    CloudExtractionClient::Config cfg = config(10s);
    cfg.endpoint = c.endpoint;
    LogCapture log;
    const ExtractionResult result = extract(photo, cfg);
    expectFailure(result, c.kind, c.message);
    ASSERT_TRUE(result.debugDetail.has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("[OCR] Caught exception: ") + *result.debugDetail))
        << log.all().toStdString();
    // Neither the log nor the detail may carry the access token, even when the failure text
    // describes the request.
    EXPECT_FALSE(log.contains(token()));
    EXPECT_FALSE(result.debugDetail->contains(token()));
  }
  // Only the dropped request reached a server.
  EXPECT_EQ(extraction.uploads().size(), 1u);
}
