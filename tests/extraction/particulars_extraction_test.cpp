// Particulars read from the extraction server's reply: mapping, the IMO check
// digit, the plausibility checks, and the three sentences a failure becomes.

#include "core/extraction/particulars_extraction.h"
#include "core/auth/server_settings.h"
#include "core/extraction/particulars_cloud_client.h"
#include "extraction_test_support.h"
#include "qt_printers.h"

#include <cmath>
#include <limits>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

QSet<QString> flags(std::initializer_list<const char*> names) {
  QSet<QString> set;
  for (const char* name : names) set.insert(QString::fromLatin1(name));
  return set;
}

ParticularsExtraction fromJson(const char* text) { return mapParticularsPayload(*tryParseJson(text)); }

}  // namespace

TEST(ImoNumber, CheckDigitLengthAndRange) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"9074729", true},       // 7·9 + 6·0 + 5·7 + 4·4 + 3·7 + 2·2 = 139
      {"9074728", false},      // another seventh digit
      {"9074720", false},      //
      {"5000005", true},       // the lowest range, 35 → 5
      {"9999993", true},       // 243 → 3
      {"4999997", false},      // check digit right, below 5000000
      {"1234567", false},      // check digit right, below 5000000
      {"IMO 9074729", false},  // the digits behind "IMO "
      {"907472", false},       //
      {"90747290", false},     //
      {" 907472", false},      //
      {"+907472", false},      //
      {"907472a", false},      //
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidImoNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
  }
  // Digits of other scripts are not decimal digits here.
  EXPECT_FALSE(isValidImoNumber(QStringLiteral("９０７４７２９")));
}

TEST(ParticularsPayload, ReadsEachKeyByItsType) {
  const ParticularsExtraction read = fromJson(R"({
    "vessel_name": "  Nordic Star ", "imo_number": "9074729", "call_sign": "  ", "flag": 12,
    "classification": "DNV", "owner": null, "year_built": 2004.9,
    "loa": "189.9", "lbp": 182, "beam": 32.26, "depth_moulded": 18.1, "gross_tonnage": 31000,
    "net_tonnage": 18000.5, "dwt": true, "summer_draft": [12.8], "lightship": {"t": 9000},
    "unknown": "ignored"})");
  EXPECT_EQ(read.vesselName, "Nordic Star");
  EXPECT_EQ(read.imoNumber, "9074729");
  EXPECT_EQ(read.callSign, std::nullopt);  // blank
  EXPECT_EQ(read.flag, std::nullopt);      // a number is not text
  EXPECT_EQ(read.classification, "DNV");
  EXPECT_EQ(read.owner, std::nullopt);
  EXPECT_EQ(read.yearBuilt, 2004);
  EXPECT_EQ(read.loa, std::nullopt);  // digits in a string are not a number
  EXPECT_EQ(read.lbp, 182.0);
  EXPECT_EQ(read.beam, 32.26);
  EXPECT_EQ(read.depthMoulded, 18.1);
  EXPECT_EQ(read.grossTonnage, 31000.0);
  EXPECT_EQ(read.netTonnage, 18000.5);
  EXPECT_EQ(read.dwt, std::nullopt);
  EXPECT_EQ(read.summerDraft, std::nullopt);
  EXPECT_EQ(read.lightship, std::nullopt);
  EXPECT_TRUE(read.flaggedFields.isEmpty());

  EXPECT_EQ(fromJson("{}"), ParticularsExtraction{});
}

TEST(ParticularsPayload, YearBuiltIsTruncatedOrNone) {
  struct Case {
    Json value;
    std::optional<long long> year;
  };
  const Case cases[] = {
      {Json(1998), 1998},
      {Json(1998.99), 1998},
      {Json(-0.5), 0},
      {Json(-1950.7), -1950},
      {Json(9223372036854775807LL), 9223372036854775807LL},
      {Json(18446744073709551615ULL), std::nullopt},
      {Json(9.3e18), std::nullopt},
      {Json(-9.3e18), std::nullopt},
      {Json(1e300), std::nullopt},
      {Json(std::numeric_limits<double>::infinity()), std::nullopt},
      {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {Json("1998"), std::nullopt},
  };
  for (const Case& c : cases) {
    Json payload = Json::object();
    payload["year_built"] = c.value;
    EXPECT_EQ(mapParticularsPayload(payload).yearBuilt, c.year) << dumpJson(payload);
  }
}

// A reasonable bulk carrier that passes every check.
ParticularsExtraction plausible() {
  ParticularsExtraction e;
  e.vesselName = QStringLiteral("Nordic Star");
  e.imoNumber = QStringLiteral("9074729");
  e.yearBuilt = 2004;
  e.loa = 189.9;
  e.lbp = 182.0;
  e.beam = 32.26;
  e.depthMoulded = 18.1;
  e.grossTonnage = 31000;
  e.netTonnage = 18000;
  e.dwt = 52000;
  e.summerDraft = 12.8;
  e.lightship = 9000;
  return e;
}

TEST(ValidateParticulars, PlausibleValuesPassUnchanged) { EXPECT_EQ(validateParticulars(plausible()), plausible()); }

TEST(ValidateParticulars, InvalidImoNumbersAreRemovedNotFlagged) {
  for (const char* imo : {"9074728", "1234567", "IMO 9074729"}) {
    ParticularsExtraction e = plausible();
    e.imoNumber = QString::fromLatin1(imo);
    const ParticularsExtraction checked = validateParticulars(e);
    EXPECT_EQ(checked.imoNumber, std::nullopt) << imo;
    EXPECT_TRUE(checked.flaggedFields.isEmpty()) << imo;
    e.imoNumber.reset();
    EXPECT_EQ(checked, e) << imo;
  }
}

// Each cross-check at equality and one unit off; a failed check flags both
// fields and keeps both values.
TEST(ValidateParticulars, CrossChecks) {
  using Setter = void (*)(ParticularsExtraction&, double, double);
  struct Case {
    const char* name;
    Setter set;
    double first;
    double second;
    QSet<QString> flagged;
  };
  const Setter tonnage = [](ParticularsExtraction& e, double a, double b) { e.grossTonnage = a, e.netTonnage = b; };
  const Setter weights = [](ParticularsExtraction& e, double a, double b) { e.lightship = a, e.dwt = b; };
  const Setter lengths = [](ParticularsExtraction& e, double a, double b) { e.loa = a, e.lbp = b; };
  const Setter loaBeam = [](ParticularsExtraction& e, double a, double b) { e.loa = a, e.beam = b, e.lbp.reset(); };
  const Setter depth = [](ParticularsExtraction& e, double a, double b) { e.depthMoulded = a, e.summerDraft = b; };
  const Case cases[] = {
      {"gross = net", tonnage, 20000, 20000, {}},
      {"gross 1 below net", tonnage, 19999, 20000, flags({"grossTonnage", "netTonnage"})},
      {"lightship = dwt", weights, 8000, 8000, flags({"lightship", "dwt"})},
      {"lightship 1 below dwt", weights, 7999, 8000, {}},
      {"loa = lbp", lengths, 180, 180, flags({"loa", "lbp"})},
      {"loa 1 above lbp", lengths, 181, 180, {}},
      {"loa = beam", loaBeam, 32, 32, flags({"loa", "beam"})},
      {"loa 1 above beam", loaBeam, 33, 32, {}},
      {"depth = draft", depth, 12, 12, flags({"depthMoulded", "summerDraft"})},
      {"depth 1 above draft", depth, 13, 12, {}},
  };
  for (const Case& c : cases) {
    ParticularsExtraction e = plausible();
    c.set(e, c.first, c.second);
    const ParticularsExtraction checked = validateParticulars(e);
    EXPECT_EQ(checked.flaggedFields, c.flagged) << c.name;
    e.flaggedFields = c.flagged;
    EXPECT_EQ(checked, e) << c.name;  // values kept
  }
}

// Each range at its bounds (passing) and beyond them (flagged), one field at
// a time so no cross-check joins in.
TEST(ValidateParticulars, Ranges) {
  struct Case {
    const char* field;
    double low;
    double high;
    double step;
  };
  const Case cases[] = {
      {"yearBuilt", 1950, 2035, 1},
      {"grossTonnage", 50, 500000, 1},
      {"netTonnage", 50, 500000, 1},
      {"dwt", 100, 900000, 1},
      {"lightship", 100, 300000, 1},
      {"summerDraft", 1, 30, 0.5},
      {"loa", 20, 500, 1},
      {"lbp", 15, 490, 1},
      {"beam", 3, 75, 1},
      {"depthMoulded", 2, 45, 1},
  };
  const auto only = [](const QString& field, double value) {
    ParticularsExtraction e;
    if (field == "yearBuilt") e.yearBuilt = static_cast<long long>(value);
    if (field == "grossTonnage") e.grossTonnage = value;
    if (field == "netTonnage") e.netTonnage = value;
    if (field == "dwt") e.dwt = value;
    if (field == "lightship") e.lightship = value;
    if (field == "summerDraft") e.summerDraft = value;
    if (field == "loa") e.loa = value;
    if (field == "lbp") e.lbp = value;
    if (field == "beam") e.beam = value;
    if (field == "depthMoulded") e.depthMoulded = value;
    return e;
  };
  for (const Case& c : cases) {
    const QString field = QString::fromLatin1(c.field);
    for (const auto& [value, flagged] : {std::pair{c.low, false}, std::pair{c.high, false},
                                         std::pair{c.low - c.step, true}, std::pair{c.high + c.step, true}}) {
      const ParticularsExtraction e = only(field, value);
      const ParticularsExtraction checked = validateParticulars(e);
      EXPECT_EQ(checked.flaggedFields, flagged ? QSet<QString>{field} : QSet<QString>{}) << c.field << " " << value;
      EXPECT_EQ(validateParticulars(e).yearBuilt, e.yearBuilt);
    }
  }
  // A huge year is flagged, not wrapped.
  ParticularsExtraction huge;
  huge.yearBuilt = std::numeric_limits<long long>::max();
  EXPECT_EQ(validateParticulars(huge).flaggedFields, flags({"yearBuilt"}));
  // Values that are not finite numbers are out of every range, and kept.
  for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e308}) {
    ParticularsExtraction e;
    e.loa = odd;
    e.grossTonnage = odd;
    const ParticularsExtraction checked = validateParticulars(e);
    EXPECT_EQ(checked.flaggedFields, flags({"loa", "grossTonnage"})) << odd;
    EXPECT_EQ(std::isnan(*checked.loa), std::isnan(odd));
  }
}

TEST(ValidateParticulars, FlagsAreASetAndKeepEarlierOnes) {
  ParticularsExtraction e;
  e.summerDraft = 0.5;
  e.depthMoulded = 0.4;
  e.flaggedFields = flags({"owner"});
  const ParticularsExtraction checked = validateParticulars(e);
  EXPECT_EQ(checked.flaggedFields, flags({"owner", "summerDraft", "depthMoulded"}));
  EXPECT_EQ(checked.summerDraft, 0.5);
  EXPECT_EQ(checked.depthMoulded, 0.4);

  // A text "loa" gives no value and so no flag, even beside a short beam.
  EXPECT_TRUE(validateParticulars(fromJson(R"({"loa":"189.9","beam":32})")).flaggedFields.isEmpty());
}

namespace {

class ParticularsClientTest : public ExtractionTest {
 protected:
  ParticularsCloudClient client(std::chrono::milliseconds timeout = 30s) {
    ParticularsCloudClient::Options options;
    options.timeout = timeout;
    options.baseUrl = [this]() { return extraction.baseUrl(); };
    options.tokenProvider = [this]() { return auth->token(); };
    options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
    return ParticularsCloudClient(options);
  }
};

}  // namespace

TEST_F(ParticularsClientTest, AnswersTheCheckedExtraction) {
  extraction.setExtracted(ExtractionServerDouble::kParticularsPath,
                          R"({"vessel_name":"Nordic Star","imo_number":"9074728","loa":189.9,"lbp":190,)"
                          R"("year_built":2004.6,"dwt":52000})");
  const ParticularsCloudResult result = awaitTask(client().extract(writePhoto()));
  ASSERT_TRUE(result.extraction.has_value());
  EXPECT_EQ(result.message, std::nullopt);
  ParticularsExtraction expected;
  expected.vesselName = QStringLiteral("Nordic Star");
  expected.loa = 189.9;
  expected.lbp = 190;
  expected.yearBuilt = 2004;
  expected.dwt = 52000;
  expected.flaggedFields = flags({"loa", "lbp"});
  EXPECT_EQ(*result.extraction, expected);
  const auto upload = extraction.uploads().back();
  EXPECT_EQ(upload.path, ExtractionServerDouble::kParticularsPath);
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(upload.bytes)).size(), QSize(1600, 1067));
}

// Every failure becomes one of three sentences.
TEST_F(ParticularsClientTest, FailuresCollapseIntoThreeSentences) {
  const QString photo = writePhoto();
  const QString connection = QStringLiteral("Extraction needs a connection — fields can be entered manually.");
  HttpResponseScript late = HttpResponseScript::json(200, R"({"success":true,"extracted":{}})");
  late.delayBeforeHeadersMs = 4000;
  const std::pair<HttpResponseScript, QString> replies[] = {
      {HttpResponseScript::json(400, R"({"error":"Too dark"})"), connection},
      {HttpResponseScript::json(503, ""), connection},
      {HttpResponseScript::json(200, "[]"), connection},
      {late, connection},
  };
  for (const auto& [reply, message] : replies) {
    SCOPED_TRACE(reply.status);
    extraction.script(ExtractionServerDouble::kParticularsPath, reply);
    const ParticularsCloudResult result = awaitTask(client(1s).extract(photo));
    EXPECT_EQ(result.extraction, std::nullopt);
    EXPECT_EQ(result.message, message);
  }

  // The token is refused and cannot be refreshed: the session has expired.
  accounts.expireAccessTokens();
  accounts.revokeRefreshTokens();
  const ParticularsCloudResult expired = awaitTask(client().extract(photo));
  EXPECT_EQ(expired.message, QStringLiteral("Session expired. Sign in again to use cloud OCR."));
  // Now signed out.
  const ParticularsCloudResult signedOut = awaitTask(client().extract(photo));
  EXPECT_EQ(signedOut.message, QStringLiteral("Sign in to use cloud OCR."));
  EXPECT_EQ(signedOut.extraction, std::nullopt);
}

// By default the endpoint is the configured extraction server's.
TEST_F(ParticularsClientTest, DefaultAddressIsTheExtractionSetting) {
  EXPECT_EQ(ServerSettings::extractionBaseUrl(), QStringLiteral("https://extract.tidewick.app"));
  qputenv("TIDEWICK_EXTRACTION_BASE_URL", extraction.baseUrl().toUtf8() + "/");
  ParticularsCloudClient::Options options;
  options.tokenProvider = [this]() { return auth->token(); };
  options.tokenRefresher = [this]() { return auth->refreshAccessToken(); };
  const ParticularsCloudResult result = awaitTask(ParticularsCloudClient(options).extract(writePhoto()));
  qunsetenv("TIDEWICK_EXTRACTION_BASE_URL");
  EXPECT_TRUE(result.extraction.has_value()) << result.message.value_or(QString()).toStdString();
  EXPECT_EQ(extraction.count(ExtractionServerDouble::kParticularsPath), 1u);
}
