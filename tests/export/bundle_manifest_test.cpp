// The manifest: its exact text, reading back, and every check of parsing and
// validation in the order the format fixes; the bundle errors' messages and
// text forms.

#include "bundle_fixture.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_manifest.h"
#include "core/utils/time_stamps.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace tw;

namespace {

TimePoint at(const char* iso) { return *parseIsoTime(iso); }

Json validJob() {
  return JobBundleManifest::job(QStringLiteral("2.3.0+41"), at("2025-01-31T10:15:00.123456Z"), 7, QStringLiteral("u-1"),
                                QStringLiteral("draft_survey"))
      .toJson();
}

Json validBackup() {
  BundleJobSummary s{QStringLiteral("u-1"), QStringLiteral("stowage"),   QStringLiteral("Job"),
                     std::nullopt,          QStringLiteral("Rotterdam"), QStringLiteral("2025-01-31")};
  return JobBundleManifest::backup(QStringLiteral("2.3.0+41"), at("2025-01-31T10:15:00Z"), std::nullopt, {s}).toJson();
}

TEST(BundleManifest, JobManifestTextAndReadBack) {
  const JobBundleManifest written =
      JobBundleManifest::job(QStringLiteral("1.4.2+57"), at("2025-01-31T10:15:00.123456Z"), std::nullopt,
                             QStringLiteral("u-1"), QStringLiteral("stowage"));
  EXPECT_EQ(written.toJsonString(),
            "{\n"
            "  \"format_version\": 1,\n"
            "  \"schema_version\": 39,\n"
            "  \"app_version\": \"1.4.2+57\",\n"
            "  \"exported_at\": \"2025-01-31T10:15:00.123456Z\",\n"
            "  \"exported_by\": null,\n"
            "  \"kind\": \"job\",\n"
            "  \"module\": \"stowage\",\n"
            "  \"job_uuid\": \"u-1\"\n"
            "}");
  const JobBundleManifest read = JobBundleManifest::parse(written.toJsonString());
  read.validate();
  EXPECT_EQ(read.kind(), BundleKind::job);
  EXPECT_EQ(read.exportedAt(), written.exportedAt());
  EXPECT_EQ(read.exportedBy(), std::nullopt);
  EXPECT_EQ(read.module(), QStringLiteral("stowage"));
  EXPECT_EQ(read.jobUuid(), QStringLiteral("u-1"));
  EXPECT_EQ(read.jobs(), nullptr);
}

TEST(BundleManifest, BackupManifestListsItsJobsAndAnEmptyOneIsValid) {
  const Json backup = validBackup();
  EXPECT_EQ(
      dumpJson(backup["jobs"]),
      R"([{"job_uuid":"u-1","module":"stowage","name":"Job","vessel":null,"port":"Rotterdam","date":"2025-01-31"}])");
  EXPECT_FALSE(backup.contains("module"));
  EXPECT_FALSE(backup.contains("job_uuid"));
  const JobBundleManifest read = JobBundleManifest::fromJson(backup);
  ASSERT_NE(read.jobs(), nullptr);
  EXPECT_EQ(read.jobs()->at(0).port, QStringLiteral("Rotterdam"));
  EXPECT_EQ(read.jobs()->at(0).vessel, std::nullopt);

  const JobBundleManifest empty =
      JobBundleManifest::backup(QStringLiteral("2.3.0+41"), at("2025-01-31T10:15:00Z"), 42, {});
  EXPECT_EQ(dumpJson(empty.toJson()["jobs"]), "[]");
  const JobBundleManifest emptyRead = JobBundleManifest::parse(empty.toJsonString());
  EXPECT_NO_THROW(emptyRead.validate());
  EXPECT_EQ(emptyRead.exportedBy(), 42);
}

struct Expected {
  enum Kind { passes, format, tooNew, corrupt } kind;
  QString detail;  // format and corrupt: the detail (corrupt: its start)
};

struct Case {
  const char* what;
  std::function<Json()> manifest;  // null: text is used instead
  std::string text;
  Expected expected;
};

Json with(Json j, const char* key, Json value) {
  j[key] = std::move(value);
  return j;
}
Json without(Json j, std::initializer_list<const char*> keys) {
  for (const char* key : keys) j.erase(key);
  return j;
}

TEST(BundleManifest, ParseAndValidateCases) {
  const std::vector<Case> cases = {
      {"valid job", [] { return validJob(); }, {}, {Expected::passes, {}}},
      {"valid backup", [] { return validBackup(); }, {}, {Expected::passes, {}}},
      {"schema 12 passes", [] { return with(validJob(), "schema_version", 12); }, {}, {Expected::passes, {}}},
      {"format 0",
       [] { return with(validJob(), "format_version", 0); },
       {},
       {Expected::format, QStringLiteral("format_version 0 is not valid")}},
      {"format -3",
       [] { return with(validJob(), "format_version", -3); },
       {},
       {Expected::format, QStringLiteral("format_version -3 is not valid")}},
      {"format 2",
       [] { return with(validJob(), "format_version", 2); },
       {},
       {Expected::tooNew, QStringLiteral("2/39")}},
      {"schema 40",
       [] { return with(validJob(), "schema_version", 40); },
       {},
       {Expected::tooNew, QStringLiteral("1/40")}},
      {"format 2 with an unknown kind",
       [] { return with(with(validJob(), "format_version", 2), "kind", "parcel"); },
       {},
       {Expected::format, QStringLiteral("unknown kind \"parcel\"")}},
      {"format as text",
       [] { return with(validJob(), "format_version", "1"); },
       {},
       {Expected::format, QStringLiteral("manifest.format_version is not an integer")}},
      {"format as real",
       [] { return with(validJob(), "format_version", 1.0); },
       {},
       {Expected::format, QStringLiteral("manifest.format_version is not an integer")}},
      {"schema as real",
       [] { return with(validJob(), "schema_version", 39.5); },
       {},
       {Expected::format, QStringLiteral("manifest.schema_version is not an integer")}},
      {"no exported_at and no kind",
       [] {
         return without(validJob(), {"exported_at", "kind"});
       },
       {},
       {Expected::format, QStringLiteral("manifest.exported_at is missing")}},
      {"exported_at not text",
       [] { return with(validJob(), "exported_at", 5); },
       {},
       {Expected::format, QStringLiteral("manifest.exported_at is not a string")}},
      {"exported_at yesterday",
       [] { return with(validJob(), "exported_at", "yesterday"); },
       {},
       {Expected::format, QStringLiteral("exported_at \"yesterday\" is not a date")}},
      {"exported_by text",
       [] { return with(validJob(), "exported_by", "7"); },
       {},
       {Expected::format, QStringLiteral("exported_by is not an integer")}},
      {"exported_by absent", [] { return without(validJob(), {"exported_by"}); }, {}, {Expected::passes, {}}},
      {"jobs not a list",
       [] { return with(validBackup(), "jobs", Json::object()); },
       {},
       {Expected::format, QStringLiteral("jobs is not a list")}},
      {"jobs item not an object",
       [] { return with(validBackup(), "jobs", Json::array({5})); },
       {},
       {Expected::format, QStringLiteral("jobs[] item is not an object")}},
      {"jobs item without date",
       [] {
         Json j = validBackup();
         j["jobs"][0].erase("date");
         return j;
       },
       {},
       {Expected::format, QStringLiteral("jobs[].date is missing")}},
      {"jobs item without name (checked before date)",
       [] {
         Json j = validBackup();
         j["jobs"][0].erase("name");
         j["jobs"][0].erase("date");
         return j;
       },
       {},
       {Expected::format, QStringLiteral("jobs[].name is missing")}},
      {"jobs item vessel a number",
       [] {
         Json j = validBackup();
         j["jobs"][0]["vessel"] = 3;
         return j;
       },
       {},
       {Expected::format, QStringLiteral("jobs[].vessel is not a string")}},
      {"kind jobs",
       [] { return with(validJob(), "kind", "jobs"); },
       {},
       {Expected::format, QStringLiteral("unknown kind \"jobs\"")}},
      {"kind a number",
       [] { return with(validJob(), "kind", 3); },
       {},
       {Expected::format, QStringLiteral("unknown kind \"3\"")}},
      {"module empty",
       [] { return with(validJob(), "module", ""); },
       {},
       {Expected::format, QStringLiteral("job manifest has no module")}},
      {"module a number",
       [] { return with(validJob(), "module", 1); },
       {},
       {Expected::format, QStringLiteral("manifest.module is not a string")}},
      {"job_uuid null",
       [] { return with(validJob(), "job_uuid", nullptr); },
       {},
       {Expected::format, QStringLiteral("job manifest has no job_uuid")}},
      {"backup without jobs",
       [] { return without(validBackup(), {"jobs"}); },
       {},
       {Expected::format, QStringLiteral("backup manifest has no jobs list")}},
      {"not JSON",
       nullptr,
       "{\"format_version\": 1,",
       {Expected::corrupt, QStringLiteral("manifest.json is not JSON: ")}},
      {"not an object", nullptr, "[1, 2]", {Expected::format, QStringLiteral("manifest.json is not an object")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = c.manifest ? dumpJsonPretty(c.manifest()) : c.text;
    try {
      JobBundleManifest::parse(text).validate();
      EXPECT_EQ(c.expected.kind, Expected::passes) << "passed";
    } catch (const BundleFormatError& e) {
      EXPECT_EQ(c.expected.kind, Expected::format) << e.what();
      EXPECT_EQ(e.detail(), c.expected.detail);
      EXPECT_EQ(e.message(), QStringLiteral("This job file has an unexpected layout: ") + c.expected.detail);
      EXPECT_EQ(e.text(), QStringLiteral("BundleFormatError: ") + c.expected.detail);
    } catch (const BundleTooNewError& e) {
      EXPECT_EQ(c.expected.kind, Expected::tooNew) << e.what();
      EXPECT_EQ(QStringLiteral("%1/%2").arg(e.formatVersion()).arg(e.schemaVersion()), c.expected.detail);
    } catch (const BundleCorruptError& e) {
      EXPECT_EQ(c.expected.kind, Expected::corrupt) << e.what();
      EXPECT_TRUE(e.detail().startsWith(c.expected.detail)) << e.what();
      EXPECT_GT(e.detail().size(), c.expected.detail.size()) << "the reader's description follows";
      EXPECT_EQ(e.text(), QStringLiteral("BundleCorruptError: This file is not a valid Tidewick job file or is "
                                         "damaged. (") +
                              e.detail() + QLatin1Char(')'));
    }
  }
}

// Members are checked in a fixed order: with everything missing, each added
// member moves the report on to the next one.
TEST(BundleManifest, MissingMembersReportInCheckOrder) {
  const Json full = validJob();
  const std::vector<std::pair<const char*, QString>> order = {
      {"exported_at", QStringLiteral("manifest.exported_at is missing")},
      {"format_version", QStringLiteral("manifest.format_version is missing")},
      {"schema_version", QStringLiteral("manifest.schema_version is missing")},
      {"app_version", QStringLiteral("manifest.app_version is missing")},
      {"kind", QStringLiteral("unknown kind \"null\"")},
      {"module", QStringLiteral("job manifest has no module")},
      {"job_uuid", QStringLiteral("job manifest has no job_uuid")},
  };
  Json partial = Json::object();
  for (const auto& [key, detail] : order) {
    SCOPED_TRACE(key);
    try {
      JobBundleManifest::fromJson(partial).validate();
      ADD_FAILURE() << "passed";
    } catch (const BundleFormatError& e) {
      EXPECT_EQ(e.detail(), detail);
    }
    partial[key] = full[key];
  }
  EXPECT_NO_THROW(JobBundleManifest::fromJson(partial).validate());
}

TEST(BundleErrors, MessagesAndTextForms) {
  const BundleTooNewError tooNew(2, 41);
  EXPECT_EQ(tooNew.message(), QStringLiteral("This file was made by a newer Tidewick. Update Tidewick first."));
  EXPECT_STREQ(tooNew.what(), "BundleTooNewError: format 2, schema 41");

  const BundleModuleUnavailableError unavailable(QStringLiteral("coil"));
  EXPECT_EQ(unavailable.message(),
            QStringLiteral("This job is from a module (coil) that is not available on this app."));
  EXPECT_STREQ(unavailable.what(), "BundleModuleUnavailableError: coil");

  const BundleCorruptError corrupt(QStringLiteral("no file at /x"));
  EXPECT_STREQ(corrupt.what(),
               "BundleCorruptError: This file is not a valid Tidewick job file or is damaged. (no file at /x)");
  const JobBundleError& base = corrupt;
  EXPECT_EQ(base.message(), QStringLiteral("This file is not a valid Tidewick job file or is damaged."));
}

}  // namespace
