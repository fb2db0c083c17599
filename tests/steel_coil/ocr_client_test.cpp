// The label reader over real HTTP against the extraction and account server
// doubles: the nine label keys, wrong-kind values, every failure of the
// extraction client, a signed-out account and a refused token.

#include "core/auth/auth_service.h"
#include "extraction/extraction_test_support.h"
#include "log_capture.h"
#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"

#include <QImage>

#include <cmath>
#include <limits>
#include <ostream>

namespace tw::coil {

void PrintTo(const OcrResult& r, std::ostream* os) {
  auto text = [](const std::optional<QString>& t) { return t ? '"' + t->toStdString() + '"' : std::string("none"); };
  auto number = [](const std::optional<double>& n) { return n ? std::to_string(*n) : std::string("none"); };
  *os << "{" << r.status.codeText().toStdString() << " coilId=" << text(r.coilId) << " net=" << number(r.netMassKg)
      << " gross=" << number(r.grossMassKg) << " product=" << text(r.productType)
      << " manufacturer=" << text(r.manufacturer) << " specification=" << text(r.specification)
      << " size=" << text(r.sizeMm) << " coating=" << text(r.coatingCode) << " heat=" << text(r.heatNumber)
      << " message=" << text(r.message) << " detail=" << text(r.detail) << "}";
}

}  // namespace tw::coil

using namespace tw;
using namespace tw::coil;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLabel = ExtractionServerDouble::kLabelPath;

// Every label field read; the caller clears or changes what a case needs.
OcrResult fullLabel() {
  OcrResult r;
  r.status = CaptureStatus::success;
  r.coilId = QStringLiteral("CL-4471");
  r.netMassKg = 950.0;
  r.grossMassKg = 1012.5;
  r.productType = QStringLiteral("HR coil");
  r.manufacturer = QString();
  r.specification = QStringLiteral("S235JR");
  r.sizeMm = QStringLiteral("2.0 x 1250");
  r.coatingCode = QString();
  r.heatNumber = QStringLiteral("H-88");
  return r;
}

const std::string kFullLabel =
    R"({"coil_id":"CL-4471","net_mass_kg":950,"gross_mass_kg":1012.5,"product_type":"HR coil",)"
    R"("manufacturer":"","specification":"S235JR","size_mm":"2.0 x 1250","coating_code":"","heat_number":"H-88"})";

void expectFailed(const OcrResult& result, const QString& message) {
  EXPECT_EQ(result.status, CaptureStatus::failed);
  EXPECT_EQ(result.message, message);
  ASSERT_TRUE(result.detail.has_value());
  EXPECT_FALSE(result.detail->isEmpty());
  // Nothing partly filled comes back with a failure.
  OcrResult bare = OcrResult::failure(result.message, result.detail);
  EXPECT_EQ(result, bare);
}

class OcrClientTest : public ExtractionTest {
 protected:
  // The label endpoint is found through the extraction server setting.
  OcrClientTest() {
    platform<PreferencesStore>().setString(QStringLiteral("extraction_base_url"), extraction.baseUrl());
  }

  CloudOcrClient client(std::chrono::milliseconds timeout = CloudOcrClient::kTimeout) {
    CloudOcrClient::Options options;
    options.timeout = timeout;
    options.tokenProvider = [this]() { return auth->token(); };
    options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
    return CloudOcrClient(options);
  }

  OcrResult read(const QString& photo, std::chrono::milliseconds timeout = CloudOcrClient::kTimeout) {
    return awaitTask(client(timeout).extract(photo));
  }
};

TEST_F(OcrClientTest, ReadsTheNineLabelKeys) {
  const QString photo = writePhoto(QStringLiteral("label.jpg"));
  struct Case {
    const char* name;
    std::string extracted;
    OcrResult expected;
  };
  OcrResult noHeat = fullLabel();
  noHeat.status = CaptureStatus::partial;
  noHeat.heatNumber.reset();
  OcrResult nothing;
  nothing.status = CaptureStatus::partial;
  OcrResult reals = fullLabel();
  reals.netMassKg = 24350.75;
  reals.grossMassKg = 12000.0;
  std::string withoutHeat = kFullLabel;
  withoutHeat.replace(withoutHeat.find(R"(,"heat_number":"H-88")"), 21, "");
  std::string nullHeat = kFullLabel;
  nullHeat.replace(nullHeat.find(R"("H-88")"), 6, "null");
  std::string realMasses = kFullLabel;
  realMasses.replace(realMasses.find("950"), 3, "24350.75");
  realMasses.replace(realMasses.find("1012.5"), 6, "1.2e4");
  const Case cases[] = {
      {"all nine, some empty texts", kFullLabel, fullLabel()},
      {"heat number missing", withoutHeat, noHeat},
      {"heat number null", nullHeat, noHeat},
      {"nothing read", "{}", nothing},
      {"reals and an exponent, an unknown key ignored",
       realMasses.substr(0, realMasses.size() - 1) + R"(,"confidence":0.93})", reals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extraction.scriptExtracted(kLabel, c.extracted);
    EXPECT_EQ(read(photo), c.expected);
  }

  // Each went to the label endpoint as the one "image" part, bounded to the
  // label upload's longest side, with the bearer token.
  const auto uploads = extraction.uploads();
  ASSERT_EQ(uploads.size(), std::size(cases));
  for (const auto& upload : uploads) {
    EXPECT_EQ(upload.path, kLabel);
    EXPECT_EQ(upload.problem, "");
    EXPECT_EQ(upload.partName, "image");
    EXPECT_EQ(upload.authorization, "Bearer " + token().toStdString());
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(upload.bytes), "JPEG").size(), QSize(1280, 853));
  }
}

// A value of the wrong kind makes the whole reading fail; nothing of the
// other keys comes back.
TEST_F(OcrClientTest, WrongKindValuesFail) {
  const QString photo = writePhoto(QStringLiteral("label.jpg"));
  const std::pair<std::string, QString> cases[] = {
      {R"({"coil_id":12345})", QStringLiteral("\"coil_id\" holds number where text is expected")},
      {R"({"net_mass_kg":"950"})", QStringLiteral("\"net_mass_kg\" holds string where a number is expected")},
      {R"({"gross_mass_kg":true})", QStringLiteral("\"gross_mass_kg\" holds boolean where a number is expected")},
      {R"({"size_mm":["2.0"]})", QStringLiteral("\"size_mm\" holds array where text is expected")},
      {kFullLabel.substr(0, kFullLabel.size() - 1) + R"(,"heat_number":{"n":"H-88"}})",
       QStringLiteral("\"heat_number\" holds object where text is expected")},
  };
  for (const auto& [extracted, detail] : cases) {
    SCOPED_TRACE(extracted);
    extraction.scriptExtracted(kLabel, extracted);
    const OcrResult result = read(photo);
    expectFailed(result, QStringLiteral("OCR returned unexpected data. Try rescanning."));
    EXPECT_EQ(result.detail, detail);
  }

  // JSON text cannot carry an infinite number, but the reply object can.
  Json infinite = Json::parse(kFullLabel);
  infinite["net_mass_kg"] = std::numeric_limits<double>::infinity();
  const OcrResult result = OcrResult::fromExtracted(infinite);
  expectFailed(result, OcrResult::kUnexpectedDataMessage);
  EXPECT_EQ(result.detail, QStringLiteral("\"net_mass_kg\" holds a non-finite number"));
}

// Every failure of the extraction client comes back failed with its message
// and detail; the default sentence stands in when it gave none.
TEST_F(OcrClientTest, ExtractionFailuresComeBackFailed) {
  const QString photo = writePhoto(QStringLiteral("label.jpg"));
  const QString kDefault = QStringLiteral("OCR failed. Try rescanning or enter manually.");
  HttpResponseScript late = HttpResponseScript::json(200, R"({"success":true,"extracted":{}})");
  late.delayBeforeHeadersMs = 4000;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString message;
    QString detail;  // empty: only checked not to be empty
  };
  const Case cases[] = {
      {"400", [&] { extraction.script(kLabel, HttpResponseScript::json(400, R"({"error":"Image too small"})")); },
       "OCR rejected the image. Try re-capturing.", "HTTP 400: Image too small"},
      {"401 also after the refresh",
       [&] { extraction.script(kLabel, HttpResponseScript::json(401, R"({"error":"Expired"})"), 2); },
       "Session expired. Sign in again to use cloud OCR.", "HTTP 401: Expired"},
      {"500", [&] { extraction.script(kLabel, HttpResponseScript::json(500, "")); },
       "OCR service unavailable. Try again later.", "HTTP 500 (body: )"},
      {"502", [&] { extraction.script(kLabel, HttpResponseScript::json(502, R"({"error":"upstream"})")); },
       "OCR service error (upstream). Try again in a moment.", "HTTP 502: upstream"},
      {"refused with an error", [&] { extraction.scriptRefusal(kLabel, "Label out of frame"); },
       "OCR failed: Label out of frame", R"(success=false, body={"success":false,"error":"Label out of frame"})"},
      {"refused without one", [&] { extraction.scriptRefusal(kLabel, std::nullopt); }, kDefault,
       R"(success=false, body={"success":false})"},
      {"not JSON", [&] { extraction.script(kLabel, HttpResponseScript::text(200, "<html>busy</html>")); }, kDefault,
       ""},
      {"a JSON array", [&] { extraction.script(kLabel, HttpResponseScript::json(200, R"([{"coil_id":"C"}])")); },
       "OCR returned unexpected data. Try rescanning.", R"(Response body was not a JSON object: [{"coil_id":"C"}])"},
      {"no extracted object", [&] { extraction.script(kLabel, HttpResponseScript::json(200, R"({"success":true})")); },
       "OCR returned no data. Try rescanning.", R"(Missing or malformed `extracted` field, body={"success":true})"},
      {"too late", [&] { extraction.script(kLabel, late); }, "OCR request timed out. Check connection and retry.",
       "TimeoutException after 1s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    LogCapture log;
    const OcrResult result = read(photo, 1500ms);
    expectFailed(result, c.message);
    if (!c.detail.isEmpty()) {
      EXPECT_EQ(result.detail, c.detail);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("[OCR] Label reading failed: ") + result.detail.value_or(QString())))
        << log.all().toStdString();
    EXPECT_FALSE(log.contains(token()));
  }

  // Results the client never produces over the wire: without a message.
  ExtractionResult silent;
  silent.debugDetail = QStringLiteral("detail");
  EXPECT_EQ(CloudOcrClient::resultFrom(silent).message, kDefault);
  silent.userMessage = QString();
  EXPECT_EQ(CloudOcrClient::resultFrom(silent).message, kDefault);
  EXPECT_EQ(CloudOcrClient::resultFrom(silent).detail, QStringLiteral("detail"));
}

// The shared instance reads the account service's held token: nobody is
// signed in there, so nothing is sent.
TEST_F(OcrClientTest, SignedOutSendsNothing) {
  const QString photo = writePhoto(QStringLiteral("label.jpg"));
  ASSERT_FALSE(AuthService::instance().isSignedIn());
  EXPECT_EQ(CloudOcrClient::instance().options().timeout, 30s);
  const OcrResult shared = awaitTask(CloudOcrClient::instance().extract(photo));
  expectFailed(shared, QStringLiteral("Sign in to use cloud OCR."));

  awaitTask(auth->logout());
  expectFailed(read(photo), QStringLiteral("Sign in to use cloud OCR."));
  EXPECT_TRUE(extraction.uploads().empty());
}

// A refused token is refreshed once and the label sent once more with the
// new one; no token reaches the log.
TEST_F(OcrClientTest, RefusedTokenIsRefreshedOnceAndResent) {
  const QString photo = writePhoto(QStringLiteral("label.jpg"));
  const std::string oldToken = token().toStdString();
  accounts.expireAccessTokens();
  extraction.scriptExtracted(kLabel, kFullLabel);
  LogCapture log;
  EXPECT_EQ(read(photo), fullLabel());
  const auto uploads = extraction.uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].authorization, "Bearer " + oldToken);
  EXPECT_FALSE(uploads[0].authorized);
  EXPECT_EQ(uploads[1].authorization, "Bearer " + token().toStdString());
  EXPECT_TRUE(uploads[1].authorized);
  EXPECT_NE(uploads[1].token, oldToken);
  EXPECT_EQ(uploads[1].bytes, uploads[0].bytes);
  EXPECT_EQ(accounts.count("POST", AccountServerDouble::kRefreshPath), 1u);
  for (const std::string& secret : {oldToken, token().toStdString()}) {
    EXPECT_FALSE(log.contains(QString::fromStdString(secret)));
  }
}

}  // namespace
