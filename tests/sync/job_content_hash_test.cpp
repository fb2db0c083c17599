// Content hash and fingerprint of job documents: the canonical text, the
// sync columns left out, and what two devices' copies of one job have in
// common.

#include "core/sync/job_content_hash.h"
#include "core/utils/json.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QRegularExpression>

#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

using namespace tw;

namespace {

// Checks the two digests of a job document. canonicalJson() writes it as compact text with sorted
// keys and without the job row's sync columns, and compute() hashes that text; fingerprint() goes
// further and removes what differs between devices, such as local ids, row order and photo
// folders. Expected results come from fixed texts, from a slow but simple reference built here,
// and from pairs of documents that must agree or differ. The documents are parsed from literals or
// built from a Copy, which describes one device's view of a job.
Json parse(const char* text) { return Json::parse(text); }

// ------------------------------------------------------------ canonical text

struct CanonicalCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and made of
  // letters and digits.
  const char* name;
  const char* document;
  const char* canonical;
};

class JobContentHashCanonicalTest : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(JobContentHashCanonicalTest, CompactSortedTextWithoutTheJobRowsSyncColumns) {
  const CanonicalCase& c = GetParam();
  const Json document = parse(c.document);
  // Kept to show that the sync columns are left out of the text and not removed from the caller's
  // document.
  const Json before = document;
  EXPECT_EQ(JobContentHash::canonicalJson(document), std::string(c.canonical));
  EXPECT_EQ(document, before);  // the input stays as it was
}

// In the first case job 1 loses its id, owner and cloud columns but keeps job_uuid, while job 2
// and the survey keep their id and cloud columns. The next four cases have no first job row to
// strip: core is missing or is a list, the job list is empty, or it starts with the number 7. In
// that last one the row after the 7 keeps its id, so the search doesn't move on to the next row.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobContentHashCanonicalTest,
    ::testing::Values(
        CanonicalCase{"SyncColumnsOfTheFirstJobRowOnly",
                      R"({"module": {"ds_surveys": [{"id": 4, "job_id": 1, "cloud_hash": "kept"}]},
                          "core": {"jobs": [{"id": 1, "name": "Job", "owner_user_id": 7, "cloud_version": 3,
                                             "cloud_synced_at": "2025-01-01T00:00:00.000Z", "cloud_hash": "h",
                                             "cloud_error": null, "job_uuid": "u-1"},
                                            {"id": 2, "cloud_version": 1}],
                                   "vessel_details": [], "job_photos": []}})",
                      R"({"core":{"job_photos":[],"jobs":[{"job_uuid":"u-1","name":"Job"},{"cloud_version":1,"id":2}],)"
                      R"("vessel_details":[]},"module":{"ds_surveys":[{"cloud_hash":"kept","id":4,"job_id":1}]}})"},
        CanonicalCase{"NoCore", R"({"module": {"t": [{"id": 1, "cloud_hash": "x"}]}})",
                      R"({"module":{"t":[{"cloud_hash":"x","id":1}]}})"},
        CanonicalCase{"CoreNotAMap", R"({"core": [{"jobs": [{"id": 1}]}], "a": 1})",
                      R"({"a":1,"core":[{"jobs":[{"id":1}]}]})"},
        CanonicalCase{"EmptyJobs", R"({"core": {"jobs": [], "job_photos": [{"id": 3}]}})",
                      R"({"core":{"job_photos":[{"id":3}],"jobs":[]}})"},
        CanonicalCase{"FirstJobNotARow", R"({"core": {"jobs": [7, {"id": 1}]}})", R"({"core":{"jobs":[7,{"id":1}]}})"},
        // UTF-16 order: upper case before lower case, U+1F600 (a surrogate
        // pair) before U+FF5E although its UTF-8 bytes sort after.
        CanonicalCase{"KeyOrder",
                      "{\"b\": 1, \"\xEF\xBD\x9E\": 2, \"\xF0\x9F\x98\x80\": 3, \"\xC3\xA9\": 4, \"B\": 5, "
                      "\"_\": 6, \"1\": 7, \"a\": {\"y\": 8, \"Y\": 9}, \"ab\": 10, \"a\xC3\xA9\": 11}",
                      "{\"1\":7,\"B\":5,\"_\":6,\"a\":{\"Y\":9,\"y\":8},\"ab\":10,\"a\xC3\xA9\":11,\"b\":1,"
                      "\"\xC3\xA9\":4,\"\xF0\x9F\x98\x80\":3,\"\xEF\xBD\x9E\":2}"},
        // Reals keep their fraction or exponent, integers stay integers,
        // texts are escaped as the bundle writer escapes them.
        CanonicalCase{"NumbersAndTexts",
                      "{\"r\": [2.0, 12.5, 1e-7, -0.25, 1.025, 58000.5, 3, -4, 0], "
                      "\"s\": \"quote\\\" back\\\\ nl\\n ctl\\u0001 \xC3\xA9\", \"n\": null, \"l\": [[], {}]}",
                      "{\"l\":[[],{}],\"n\":null,\"r\":[2.0,12.5,1e-07,-0.25,1.025,58000.5,3,-4,0],"
                      "\"s\":\"quote\\\" back\\\\ nl\\n ctl\\u0001 \xC3\xA9\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobContentHashTest, ComputeIsTheSha256OfTheCanonicalText) {
  // SHA-256 of "{}".
  EXPECT_EQ(JobContentHash::compute(Json::object()),
            QStringLiteral("44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"));
  // The same document without the id must give the same hash below, since both have the canonical
  // text {"core":{"jobs":[{"name":"x"}]}}.
  const QString hash = JobContentHash::compute(parse(R"({"core": {"jobs": [{"id": 1, "name": "x"}]}})"));
  // 32 bytes of digest make 64 hex digits, and they must be in lower case for hashes to be
  // compared as plain text.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch()) << hash.toStdString();
  // The job row's id is a sync column: only the rest counts.
  EXPECT_EQ(hash, JobContentHash::compute(parse(R"({"core": {"jobs": [{"name": "x"}]}})")));
}

// Rebuilds by hand the text that the fingerprint hashes, so a change to its form shows up even if
// it would treat all devices alike.
TEST(JobContentHashTest, FingerprintIsTheSha256OfTheDocumentOfSortedRowTexts) {
  // Row texts sort by their characters: '"' before '1'. Texts that need
  // escaping at both levels: inside a row text and when the
  // row text becomes a string of the outer document.
  const Json document = parse(
      "{\"module\": {\"t\": [{\"id\": 2, \"v\": \"quote\\\" back\\\\ ctl\\u0001 del\x7f \xC3\xA9\"},"
      " {\"id\": 1, \"v\": 1.0}], \"n\": 3, \"u\": [{\"v\": \"\xEF\xBD\x9E\"}, {\"v\": \"\xF0\x9F\x98\x80\"}]},"
      " \"core\": {\"jobs\": [{\"id\": 9, \"cloud_hash\": \"x\", \"name\": \"J\"}]}, \"z\": [2, 1]}");
  // The ids are gone, each row has become a JSON text, and the texts of a table are sorted. The
  // job row also loses cloud_hash, leaving {"name":"J"}. The list z stands outside any group, so
  // it holds no table rows and keeps its order 2, 1; the plain number n stays as it is too.
  const Json expected = {
      {"core", {{"jobs", Json::array({R"({"name":"J"})"})}}},
      {"module",
       {{"n", 3},
        {"t", Json::array({"{\"v\":\"quote\\\" back\\\\ ctl\\u0001 del\x7f \xC3\xA9\"}", R"({"v":1.0})"})},
        // U+1F600 sorts before U+FF5E in UTF-16 order, after it in byte order.
        {"u", Json::array({"{\"v\":\"\xF0\x9F\x98\x80\"}", "{\"v\":\"\xEF\xBD\x9E\"}"})}}},
      {"z", Json::array({2, 1})}};
  // Dumping escapes the row texts a second time: a quote inside a value, already written as
  // backslash and quote, gets a backslash for each of the two.
  const std::string text = dumpJson(expected);
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex();
  EXPECT_EQ(JobContentHash::fingerprint(document), QString::fromLatin1(digest)) << text;
}

// ------------------------------------------------------------ against a sorted copy

// The canonical text the straightforward way: a sorted copy of the whole
// document, keys compared as UTF-16 strings, dumped as the bundle writer
// dumps.
Json sortedCopy(const Json& value, const Json* skipRow) {
  // skipRow is the address of the one row that loses its sync columns, or null when there is none.
  // It is passed down unchanged through the whole recursion.
  if (value.is_object()) {
    // Pairs the decoded key, used for comparing, with a pointer to the value in the source, so
    // nothing is copied before the order is known.
    std::vector<std::pair<QString, const Json*>> members;
    // The original bytes of the keys are kept beside the decoded ones. A key with broken UTF-8
    // doesn't survive the trip through QString, so the copy must be written with these.
    std::vector<const std::string*> names;
    for (auto it = value.begin(); it != value.end(); ++it) {
      members.emplace_back(QString::fromUtf8(it.key()), &it.value());
      names.push_back(&it.key());
    }
    // Sorting a list of positions instead of the members keeps both vectors in step: position k
    // means the same member in each.
    std::vector<size_t> order(members.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // QString compares UTF-16 units, which is the order wanted. The stable sort leaves keys that
    // decode to the same string in their source order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].first < members[b].first; });
    // Members go in already sorted, and the reference holds only as long as Json keeps that order
    // when it is dumped.
    Json copy = Json::object();
    for (const size_t k : order) {
      const std::string& name = *names[k];
      const bool syncColumn = name == "id" || name == "owner_user_id" || name == "cloud_version" ||
                              name == "cloud_hash" || name == "cloud_synced_at" || name == "cloud_error";
      // Compares addresses and not contents, so an equal second job row, or an object nested in
      // the job row, keeps its columns of these names.
      if (&value == skipRow && syncColumn) continue;
      copy[name] = sortedCopy(*members[k].second, skipRow);
    }
    return copy;
  }
  if (value.is_array()) {
    Json copy = Json::array();
    // The element must be taken by reference. A copy would have another address, the job row would
    // no longer match skipRow, and its sync columns would stay in.
    for (const Json& element : value) copy.push_back(sortedCopy(element, skipRow));
    return copy;
  }
  return value;
}

std::string referenceText(const Json& document) {
  // Stays null if the document has no first job row, and then nothing is left out.
  const Json* jobRow = nullptr;
  // The checks run from the outside in, and each one guards the access after it: a const document
  // may not be asked for a missing key or for the first element of an empty list.
  if (document.is_object() && document.contains("core") && document["core"].is_object() &&
      document["core"].contains("jobs") && document["core"]["jobs"].is_array() && !document["core"]["jobs"].empty() &&
      document["core"]["jobs"][0].is_object()) {
    // Points into the document itself, which sortedCopy() then walks by reference, so the
    // addresses can match.
    jobRow = &document["core"]["jobs"][0];
  }
  return dumpJson(sortedCopy(document, jobRow));
}

TEST(JobContentHashTest, CanonicalTextAndHashMatchASortedCopyOfTheDocument) {
  // Keys around the point where UTF-16 and UTF-8 order part. U+10000 is the pair D800 DC00 and
  // U+10FFFF is DBFF DFFF, so both sort after U+D7FF but before U+E000. In UTF-8 they start with
  // F0 and F4 and would come after EE and EF. The keys beginning with b repeat the clash behind a
  // common prefix, and the empty key must come first.
  const Json keyOrder = {{"b", 1},
                         {"\xEF\xBF\xBF", 2},      // U+FFFF
                         {"\xF0\x90\x80\x80", 3},  // U+10000, a surrogate pair
                         {"\xEE\x80\x80", 4},      // U+E000
                         {"\xF4\x8F\xBF\xBF", 5},  // U+10FFFF
                         {"\xED\x9F\xBF", 6},      // U+D7FF
                         {"\xEF\xBD\x9E", 7},      // U+FF5E
                         {"\xF0\x9F\x98\x80", 8},  // U+1F600
                         {"\xC3\xA9", 9},          // U+00E9
                         {"", 10},
                         {"B", 11},
                         {"ba", 12},
                         {"b\xEE\x80\x80", 13},
                         {"b\xF0\x90\x80\x80", 14},
                         {"~", 15},
                         {"\x7F", 16}};
  // Used twice in one list below: the first copy loses its six sync columns, the second keeps
  // them.
  Json jobRow = {{"id", 9},
                 {"name", "Job"},
                 {"owner_user_id", 7},
                 {"cloud_version", 3},
                 {"cloud_hash", "h"},
                 {"cloud_synced_at", "2025-01-01T00:00:00.000Z"},
                 {"cloud_error", nullptr},
                 // A nested object of the job row keeps its members of those names.
                 {"extra", {{"id", 1}, {"cloud_hash", "kept"}}}};
  // The edges of each number type. 9223372036854775808 is one more than the largest signed value,
  // so it fits only the unsigned type; 5e-324 and 1.7976931348623157e308 are the smallest and
  // largest positive doubles; 2.0 and -0.0 must not turn into integers.
  const Json numbers = Json::array({0,
                                    -1,
                                    std::numeric_limits<long long>::min(),
                                    std::numeric_limits<long long>::max(),
                                    std::numeric_limits<unsigned long long>::max(),
                                    9223372036854775808ULL,
                                    0.1,
                                    1e21,
                                    1e-7,
                                    -0.0,
                                    0.0,
                                    2.0,
                                    5e-324,
                                    1.7976931348623157e308,
                                    123456789.125,
                                    -1.5e-300,
                                    1234.567,
                                    true,
                                    false,
                                    nullptr});
  // Keys need the same escaping as values, so quotes, backslashes and control characters occur in
  // both. Broken UTF-8, again in values and in a key, must come out the same from the code under
  // test and from the reference.
  const Json texts = {
      {"escapes", "quote\" back\\ slash/ \b\f\n\r\t"},
      {"controls", std::string("nul\0 \x01 \x1F \x7F end", 16)},
      {"utf8", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF"},
      {"invalid", "lone \xFF, cut \xC3, overlong \xC0\xAF, surrogate \xED\xA0\x80 end"},
      {"key \"quoted\"\\\n", "plain"},
      {"say \"hi\"", 3},
      {"back\\slash", 4},
      {"\x01\x1F", 1},
      {"bad\xFF", 2},
  };
  // Steps of 0.25 mix whole and broken reals: row 4 holds 1.0, row 5 holds 1.25. v is added before
  // k, so the rows have to be sorted as well.
  Json many = Json::array();
  for (int i = 0; i < 5000; ++i) many.push_back({{"v", i * 0.25}, {"k", std::to_string(i)}});

  // Empty, NotAnObject and Scalar have no job row at all. KeyOrder, Numbers and Texts place the
  // same content inside the job row and outside it, so a difference in how the two are written
  // would show.
  const std::vector<std::pair<const char*, Json>> cases = {
      {"Empty", Json::object()},
      {"NotAnObject", Json::array({{{"b", 1}, {"a", 2}}, 3})},
      {"Scalar", Json("text")},
      {"KeyOrder", {{"core", {{"jobs", Json::array({keyOrder})}}}, {"m", keyOrder}}},
      {"JobRowSyncColumns",
       {{"module", {{"ds_surveys", Json::array({{{"id", 4}, {"cloud_hash", "kept"}, {"job_id", 9}}})}}},
        {"core", {{"jobs", Json::array({jobRow, jobRow})}, {"job_photos", Json::array()}}}}},
      {"Nested",
       {{"z", Json::array({Json::array(), Json::object(),
                           Json::array({Json::array({{{"y", 1}, {"x", {{"b", 2}, {"a", 3}}}}})})})},
        {"a", {{"c", {{"e", Json::array({1, {{"g", 2}, {"f", 3}}})}, {"d", Json::object()}}}}}}},
      {"Numbers", {{"core", {{"jobs", Json::array({{{"id", 1}, {"values", numbers}}})}}}, {"n", numbers}}},
      {"Texts", {{"core", {{"jobs", Json::array({texts})}}}, {"t", texts}}},
      // More text than the digest takes in one block, in small and large pieces.
      {"Large",
       {{"many", many},
        {"long", std::string(40000, 'x') + "\n" + std::string(20000, 'y')},
        {std::string(10000, 'k'), 1},
        {std::string(20000, 'l'), 2}}},
  };
  for (const auto& [name, document] : cases) {
    SCOPED_TRACE(name);
    // Worked out once, then used for both checks: the text itself, whose mismatch can be read in
    // the output, and the digest.
    const std::string expected = referenceText(document);
    EXPECT_EQ(JobContentHash::canonicalJson(document), expected);
    // Hashes the reference text and not the output of canonicalJson(), so compute() is checked on
    // its own, however it feeds the text to the digest.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(expected), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(JobContentHash::compute(document), QString::fromLatin1(digest));
  }
}

// ------------------------------------------------------------ two devices

// One job as a device holds it: its local ids, row order, photo folders and
// sync columns are its own; everything else is the job's.
struct Copy {
  // The defaults describe device A. kDeviceB fills the fields by position, so a field added or
  // moved here must be matched there.
  long long job = 1;
  long long surveyA = 10;  // the initial survey
  long long surveyB = 11;  // the final survey
  // Photos, deductibles and log entries are numbered from here; the job and the surveys have ids
  // of their own because other rows refer to them.
  long long firstId = 100;
  bool reversed = false;
  // File names are appended directly, so the folder must end with its separator.
  const char* photoFolder = "photos/1/job/general/";
  bool backslashes = false;
  long long cloudVersion = 3;
  const char* cloudHash = "hash-a";
  long long owner = 7;
};

Json rows(std::vector<Json> list, bool reversed) {
  // The rows already have their ids when they are turned round, so this changes their order and
  // not which id a row has.
  if (reversed) std::reverse(list.begin(), list.end());
  return Json(std::move(list));
}

// Builds the document of one job as the given device would hold it. The values written as
// constants, among them the server ids, are what two copies have in common.
Json document(const Copy& c) {
  // Counts on through the tables in the order written, which braced lists guarantee: from 100 the
  // photos get 100 and 101, the deductibles 102 and 103, the log entries 104 and 105.
  long long next = c.firstId;
  std::string folder = c.photoFolder;
  if (c.backslashes) std::replace(folder.begin(), folder.end(), '/', '\\');
  Json job = {{"id", c.job},
              {"name", "Pacific Dawn discharge"},
              {"cargo_type", "draft_survey"},
              {"hold_count", 5},
              {"job_uuid", "4f1c-job"},
              {"owner_user_id", c.owner},
              {"cloud_version", c.cloudVersion},
              {"cloud_synced_at", "2025-03-01T10:00:00.000Z"},
              {"cloud_hash", c.cloudHash},
              {"cloud_error", nullptr}};
  Json core = {{"jobs", Json::array({job})},
               {"vessel_details", Json::array({{{"job_id", c.job}, {"server_id", "vd-1"}, {"dwt", 58000.5}}})},
               {"job_photos", rows({{{"id", next++},
                                     {"job_id", c.job},
                                     {"category", "general"},
                                     {"filepath", folder + "hatch.jpg"},
                                     {"caption", nullptr}},
                                    {{"id", next++},
                                     {"job_id", c.job},
                                     {"category", "general"},
                                     {"filepath", folder + "deck.jpg"},
                                     {"caption", "Deck"}}},
                                   c.reversed)}};
  // Both kinds of reference occur here. Deductibles point to a survey by its local id, and the log
  // has one entry that names a survey and one that names the job, each with null in the other
  // column. Surveys carry a server_id, through which their references can be compared across
  // devices.
  Json module = {{"ds_job_data", Json::array({{{"job_id", c.job}, {"server_id", "jd-1"}, {"table_density", 1.025}}})},
                 {"ds_surveys", rows({{{"id", c.surveyA},
                                       {"server_id", "s-initial"},
                                       {"job_id", c.job},
                                       {"kind", "initial"},
                                       {"sequence", 0},
                                       {"draft_fwd_p", 5.0}},
                                      {{"id", c.surveyB},
                                       {"server_id", "s-final"},
                                       {"job_id", c.job},
                                       {"kind", "final"},
                                       {"sequence", 1000000},
                                       {"draft_fwd_p", 9.125}}},
                                     c.reversed)},
                 {"ds_deductibles", rows({{{"id", next++},
                                           {"server_id", "d-1"},
                                           {"survey_id", c.surveyA},
                                           {"category", "ballast"},
                                           {"total_mt", 1200.0}},
                                          {{"id", next++},
                                           {"server_id", "d-2"},
                                           {"survey_id", c.surveyB},
                                           {"category", "ballast"},
                                           {"total_mt", 300.5}}},
                                         c.reversed)},
                 {"ds_entry_log", rows({{{"id", next++},
                                         {"survey_id", c.surveyA},
                                         {"job_id", nullptr},
                                         {"field_key", "Draft fwd P"},
                                         {"new_value", "5.0"}},
                                        {{"id", next++},
                                         {"survey_id", nullptr},
                                         {"job_id", c.job},
                                         {"field_key", "Account"},
                                         {"new_value", "Grain Co"}}},
                                       c.reversed)}};
  return Json{{"core", core}, {"module", module}};
}

const Copy kDeviceA;
// Differs from device A in all ten fields, so the comparison of the two covers every local
// difference at once.
const Copy kDeviceB{42, 77, 78, 900, true, "photos/42/job/general/", true, 9, "hash-b", 8};

// Returns a reference into the document, so the cases can change a row in place. The index counts
// rows in device A's order: survey 0 is the initial one, survey 1 the final one.
Json& row(Json& doc, const char* group, const char* table, size_t index) { return doc[group][table][index]; }

TEST(JobContentHashTest, TwoDevicesCopiesShareTheFingerprintNotTheHash) {
  const Json a = document(kDeviceA);
  const Json b = document(kDeviceB);
  EXPECT_EQ(JobContentHash::fingerprint(a), JobContentHash::fingerprint(b));
  EXPECT_NE(JobContentHash::compute(a), JobContentHash::compute(b));

  // Each difference of a device alone.
  struct Case {
    const char* name;
    std::function<void(Copy&)> change;
    // Tells whether the content hash stays the same as well; the fingerprint has to stay the same
    // in each case.
    bool sameHash;
  };
  // A new row order changes the hash because canonicalJson() sorts keys but leaves lists as they
  // are, while the fingerprint sorts the rows. Changing the job's id to 2 changes the hash
  // although the job row's own id is left out, because the other rows repeat it as job_id. The
  // last case touches nothing but the version, hash and owner of the job row, so even the content
  // hash is unaffected.
  const std::vector<Case> cases = {
      {"RowIds", [](Copy& c) { c.firstId = 500; }, false},
      {"SurveyIds", [](Copy& c) { c.surveyA = 20, c.surveyB = 21; }, false},
      {"RowOrder", [](Copy& c) { c.reversed = true; }, false},
      {"PhotoFolder", [](Copy& c) { c.photoFolder = "elsewhere/"; }, false},
      {"Backslashes", [](Copy& c) { c.backslashes = true; }, false},
      {"JobRowIdAndSyncColumns", [](Copy& c) { c.job = 2, c.cloudVersion = 0, c.cloudHash = "", c.owner = 1; }, false},
      {"SyncColumnsOnly", [](Copy& c) { c.cloudVersion = 12, c.cloudHash = "other", c.owner = 99; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the defaults each time, so a case differs from device A by its own change alone.
    Copy copy;
    c.change(copy);
    const Json changed = document(copy);
    EXPECT_EQ(JobContentHash::fingerprint(changed), JobContentHash::fingerprint(a));
    EXPECT_EQ(JobContentHash::compute(changed) == JobContentHash::compute(a), c.sameHash);
  }
}

// The counterpart of the test above: a change to the job's real content must not be lost among the
// local details that the fingerprint ignores.
TEST(JobContentHashTest, AnyOtherDifferenceChangesBothDigests) {
  const Json a = document(kDeviceA);
  // RealBecomesInteger turns 5.0 into 5, which is equal as a number but not as text. The
  // deductible moves from survey 10 to 11, so its reference leads to s-final instead of s-initial.
  // ExtraRow repeats a row exactly, so equal rows must be counted and not merged. ExtraColumn adds
  // a null, which is not the same as having no column. A cloud_hash on a survey counts as content,
  // because sync columns are special on the job row alone.
  const std::vector<std::pair<const char*, std::function<void(Json&)>>> cases = {
      {"JobName", [](Json& d) { row(d, "core", "jobs", 0)["name"] = "Other"; }},
      {"JobUuid", [](Json& d) { row(d, "core", "jobs", 0)["job_uuid"] = "other"; }},
      {"CloudColumnOfAnotherRow", [](Json& d) { row(d, "module", "ds_surveys", 0)["cloud_hash"] = "x"; }},
      {"VesselServerId", [](Json& d) { row(d, "core", "vessel_details", 0)["server_id"] = "vd-2"; }},
      {"PhotoFileName", [](Json& d) { row(d, "core", "job_photos", 0)["filepath"] = "photos/1/job/general/x.jpg"; }},
      {"PhotoCaption", [](Json& d) { row(d, "core", "job_photos", 0)["caption"] = "Hatch"; }},
      {"RealBecomesInteger", [](Json& d) { row(d, "module", "ds_surveys", 0)["draft_fwd_p"] = 5; }},
      {"DraughtValue", [](Json& d) { row(d, "module", "ds_surveys", 1)["draft_fwd_p"] = 9.126; }},
      {"DeductibleMovedToTheOtherSurvey", [](Json& d) { row(d, "module", "ds_deductibles", 0)["survey_id"] = 11; }},
      {"EntryLogValue", [](Json& d) { row(d, "module", "ds_entry_log", 1)["new_value"] = "Grain Ltd"; }},
      {"ExtraRow", [](Json& d) { d["module"]["ds_deductibles"].push_back(row(d, "module", "ds_deductibles", 0)); }},
      {"ExtraColumn", [](Json& d) { row(d, "module", "ds_job_data", 0)["lbp"] = nullptr; }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // A fresh copy for each case, as the change edits the document in place.
    Json changed = a;
    change(changed);
    EXPECT_NE(JobContentHash::fingerprint(changed), JobContentHash::fingerprint(a));
    EXPECT_NE(JobContentHash::compute(changed), JobContentHash::compute(a));
  }
}

// ------------------------------------------------------------ references

std::string fingerprintOf(const char* text) { return JobContentHash::fingerprint(parse(text)).toStdString(); }

// A local id in a column such as survey_id means nothing on another device. The fingerprint
// replaces it with the server id of the row it points to, and drops it when no single row can be
// found.
TEST(JobContentHashTest, ReferencesResolveOnlyToOneTableWithServerIds) {
  struct Case {
    const char* name;
    const char* left;
    const char* right;
    bool same;
  };
  // In the first case survey_id 1 and survey_id 9 both lead to the server id s, so the two sides
  // agree. In AmbiguousIsDropped id 1 exists in surveys and in ds_surveys, so the column goes and
  // the row equals one without it. Integers alone are treated as local ids: null, "1" and 1.0 stay
  // as content. For jobs, job_uuid serves as the server id. A photo path is cut to its file name
  // in job_photos but stays whole in fx_files, and list elements that are no rows are kept and
  // sorted.
  const std::vector<Case> cases = {
      {"ResolvedToTheSameServerId", R"({"m": {"ds_surveys": [{"id": 1, "server_id": "s"}], "t": [{"survey_id": 1}]}})",
       R"({"m": {"ds_surveys": [{"id": 9, "server_id": "s"}], "t": [{"survey_id": 9}]}})", true},
      {"ResolvedAcrossGroups",
       R"({"core": {"surveys": [{"id": 1, "server_id": "s"}]}, "m": {"t": [{"survey_id": 1}]}})",
       R"({"core": {"surveys": [{"id": 2, "server_id": "s"}]}, "m": {"t": [{"survey_id": 2}]}})", true},
      {"AmbiguousIsDropped",
       R"({"m": {"surveys": [{"id": 1, "server_id": "a"}], "ds_surveys": [{"id": 1, "server_id": "b"}],
                 "t": [{"survey_id": 1, "v": 1}]}})",
       R"({"m": {"surveys": [{"id": 1, "server_id": "a"}], "ds_surveys": [{"id": 1, "server_id": "b"}],
                 "t": [{"v": 1}]}})",
       true},
      {"UnknownIdIsDropped", R"({"m": {"ds_surveys": [{"id": 1, "server_id": "s"}], "t": [{"survey_id": 5}]}})",
       R"({"m": {"ds_surveys": [{"id": 1, "server_id": "s"}], "t": [{}]}})", true},
      {"NoTableIsDropped", R"({"m": {"t": [{"job_id": 1, "v": 1}]}})", R"({"m": {"t": [{"job_id": 2, "v": 1}]}})",
       true},
      {"RowsWithoutServerIdAreNotIndexed",
       R"({"core": {"jobs": [{"id": 1}, {"id": 2, "job_uuid": "u"}]}, "m": {"t": [{"job_id": 2}]}})",
       R"({"core": {"jobs": [{"id": 1}, {"id": 3, "job_uuid": "u"}]}, "m": {"t": [{"job_id": 3}]}})", true},
      {"NullReferenceIsKept", R"({"m": {"t": [{"survey_id": null}]}})", R"({"m": {"t": [{}]}})", false},
      {"TextReferenceIsKept", R"({"m": {"t": [{"survey_id": "1"}]}})", R"({"m": {"t": [{"survey_id": "2"}]}})", false},
      {"RealReferenceIsKept", R"({"m": {"t": [{"survey_id": 1.0}]}})", R"({"m": {"t": [{"survey_id": 2.0}]}})", false},
      {"TextIdIsKept", R"({"m": {"t": [{"id": "a"}]}})", R"({"m": {"t": [{"id": "b"}]}})", false},
      {"IntegerIdIsDropped", R"({"m": {"t": [{"id": 1, "v": 2}]}})", R"({"m": {"t": [{"id": 7, "v": 2}]}})", true},
      {"FilepathOfAnotherTableStaysWhole", R"({"m": {"fx_files": [{"filepath": "a/b.jpg"}]}})",
       R"({"m": {"fx_files": [{"filepath": "c/b.jpg"}]}})", false},
      {"PhotoFilepathSlashAndBackslash", R"({"m": {"job_photos": [{"filepath": "photos/1/a.jpg"}]}})",
       R"({"m": {"job_photos": [{"filepath": "C:\\data\\photos\\2\\a.jpg"}]}})", true},
      {"JobRowOwnerIsASyncColumn", R"({"core": {"jobs": [{"id": 1, "owner_user_id": 3, "name": "n"}]}})",
       R"({"core": {"jobs": [{"id": 2, "name": "n"}]}})", true},
      {"NonRowElementsKept", R"({"m": {"t": [1, "x", null]}})", R"({"m": {"t": [null, "x", 1]}})", true},
      {"NonListEntriesKept", R"({"m": {"t": 1}, "v": 2})", R"({"m": {"t": 2}, "v": 2})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the outcome with the expectation, so the test fails both when equal documents
    // differ and when different ones agree.
    EXPECT_EQ(fingerprintOf(c.left) == fingerprintOf(c.right), c.same);
  }
}

}  // namespace
