// The sync texts: status words, the last-sync label across days, years, a
// wrong clock and a daylight-saving night, the phase line, and the sentence
// for each stored error code.

#include "core/sync/sync_texts.h"
#include "core/utils/app_paths.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

using namespace tw;

namespace {

// Runs the test in a time zone of its choice.
class Zone {
 public:
  // Keeps the old TZ value and whether it was set at all before overwriting it, since qgetenv
  // returns an empty array both for an unset variable and for an empty one.
  explicit Zone(const char* tz) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", tz);
    // The C library caches the zone rules, so they are reloaded after the variable changes;
    // otherwise local-time conversions could go on using the previous zone.
    tzset();
  }
  // Puts the environment back as the constructor found it, so the chosen zone does not leak into
  // later tests in the same process.
  ~Zone() {
    if (had_) {
      qputenv("TZ", saved_);
    } else {
      // An unset TZ means the system's zone, while an empty one does not, so a variable that was
      // absent has to be removed rather than written back as empty.
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray saved_;
  bool had_;
};

// Reads the wall-clock values in the zone in force at the moment of the call, so a Zone must exist
// first. Under Europe/Amsterdam, local(2026, 3, 10, 9, 5) is 08:05 UTC, because winter time there
// is one hour ahead.
TimePoint local(int y, int m, int d, int h, int min) {
  const QDateTime t(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
  return TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

struct LastSyncedCase {
  const char* name;
  TimePoint time;
  TimePoint now;
  const char* expected;
};

TEST(SyncTextsTest, LastSyncedLabel) {
  // Declared before the table because the local() calls in it depend on the zone, and kept alive
  // until the labels have been compared.
  const Zone zone("Europe/Amsterdam");
  // The day word follows calendar dates, not elapsed hours: 23:59 against 00:01 is two minutes
  // apart and still "yesterday". The year is shown when it differs from the year of now, in either
  // direction, and a future time gets a plain date.
  const LastSyncedCase cases[] = {
      {"today", local(2026, 3, 10, 9, 5), local(2026, 3, 10, 17, 0), "today 09:05"},
      {"yesterday late", local(2026, 3, 9, 23, 59), local(2026, 3, 10, 0, 1), "yesterday 23:59"},
      {"two days", local(2026, 3, 8, 18, 40), local(2026, 3, 10, 8, 0), "8 Mar 18:40"},
      {"earlier this year", local(2026, 1, 3, 7, 15), local(2026, 6, 1, 12, 0), "3 Jan 07:15"},
      {"previous year", local(2025, 12, 31, 23, 10), local(2026, 1, 2, 9, 0), "31 Dec 2025 23:10"},
      {"future", local(2026, 3, 12, 8, 0), local(2026, 3, 10, 8, 0), "12 Mar 08:00"},
      {"future next year", local(2027, 1, 1, 8, 0), local(2026, 12, 31, 8, 0), "1 Jan 2027 08:00"},
      // The clocks go forward in the night of 29 March: 23 hours apart, yet yesterday.
      {"across summer time", local(2026, 3, 28, 12, 30), local(2026, 3, 29, 12, 0), "yesterday 12:30"},
      // And back on 25 October: 25 hours apart, still yesterday.
      {"across winter time", local(2026, 10, 24, 23, 30), local(2026, 10, 25, 23, 0), "yesterday 23:30"},
  };
  for (const LastSyncedCase& c : cases)
    EXPECT_EQ(lastSyncedLabel(c.time, c.now), QString::fromUtf8(c.expected)) << c.name;
}

TEST(SyncTextsTest, PhaseLine) {
  // A POSIX zone string with a zero offset and no daylight-saving rule, so it needs no zone
  // database and the times below equal UTC.
  const Zone zone("UTC0");
  const TimePoint now = local(2026, 3, 10, 17, 0);
  // Disabled sync gives no line at all, even though a last-sync time is passed in.
  EXPECT_EQ(syncPhaseLine(SyncPhase::disabled, now, now), std::nullopt);
  EXPECT_EQ(syncPhaseLine(SyncPhase::idle, std::nullopt, now), QStringLiteral("Not synced yet"));
  // For the same day the line shows the bare time, without the "today" that lastSyncedLabel puts
  // in front; the next case shows that "yesterday" is kept.
  EXPECT_EQ(syncPhaseLine(SyncPhase::idle, local(2026, 3, 10, 9, 5), now), QStringLiteral("Last synced 09:05"));
  EXPECT_EQ(syncPhaseLine(SyncPhase::idle, local(2026, 3, 9, 9, 5), now),
            QStringLiteral("Last synced yesterday 09:05"));
  EXPECT_EQ(syncPhaseLine(SyncPhase::syncing, std::nullopt, now), QStringLiteral("Syncing…"));
  // Offline and signed out also receive a time here, and their texts leave it out.
  EXPECT_EQ(syncPhaseLine(SyncPhase::offline, now, now), QStringLiteral("Offline — will sync when connected"));
  EXPECT_EQ(syncPhaseLine(SyncPhase::signedOut, now, now), QStringLiteral("Sign in to sync"));
}

TEST(SyncTextsTest, StatusTexts) {
  EXPECT_EQ(syncStatusText(JobSyncStatus::synced), QStringLiteral("Synced"));
  EXPECT_EQ(syncStatusText(JobSyncStatus::waiting), QStringLiteral("Waiting to sync"));
  EXPECT_EQ(syncStatusText(JobSyncStatus::syncing), QStringLiteral("Syncing…"));
  EXPECT_EQ(syncStatusText(JobSyncStatus::error), QStringLiteral("Not synced — tap for details"));
  EXPECT_EQ(syncStatusText(JobSyncStatus::conflictResolved), QStringLiteral("Synced — changes merged"));
}

TEST(SyncTextsTest, ErrorReasons) {
  // Pairs a stored code with its sentence. A suffix after a colon does not change the result:
  // "too_large:9f2c" reads the same as "too_large". The code "offline", an empty string and no
  // code at all give no sentence. The folder sentence takes its place name from AppPaths, so the
  // expectation follows the machine the test runs on.
  const struct {
    std::optional<QString> stored;
    std::optional<QString> reason;
  } cases[] = {
      {QStringLiteral("too_large"), QStringLiteral("This job is too big to sync (over 30 MB of photos).")},
      {QStringLiteral("too_large:9f2c"), QStringLiteral("This job is too big to sync (over 30 MB of photos).")},
      {QStringLiteral("bad_bundle:9f2c"),
       QStringLiteral("The cloud could not read this job. It will try again after your next change; if it keeps "
                      "failing, export the job as a backup.")},
      {QStringLiteral("server_error"),
       QStringLiteral("The cloud did not respond properly. It will try again shortly.")},
      {QStringLiteral("conflict"),
       QStringLiteral("This job was changed on another device at the same time. It will try again shortly.")},
      {QStringLiteral("pull_failed"),
       QStringLiteral("Could not fetch the latest copy of this job. It will try again shortly.")},
      {QStringLiteral("export_failed"),
       QStringLiteral("Could not prepare this job for the cloud. It will try again after your next change.")},
      {QStringLiteral("no_private_folder"),
       QStringLiteral("Could not prepare this job for the cloud: Tidewick could not make a private folder for its "
                      "temporary files in %1. It will try again shortly.")
           .arg(AppPaths::tempRootPlace())},
      {QStringLiteral("offline"), std::nullopt},
      {QString(), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(syncErrorReason(c.stored), c.reason) << c.stored.value_or("<none>").toStdString();
}

}  // namespace
