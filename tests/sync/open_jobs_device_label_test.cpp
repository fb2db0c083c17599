// The open-editor registry and the device label: balanced and unbalanced
// leaves, the last-leave action, and the label's trimming, fallback and
// one-time read.

#include "core/sync/device_label.h"
#include "core/sync/open_jobs.h"
#include "log_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tw;

namespace {

using OpenJobsTest = test::TidewickTest;

TEST_F(OpenJobsTest, EditorsCountPerJobAndTheLastLeaveActs) {
  OpenJobs jobs;
  QList<long long> lastLeaves;
  jobs.setOnLastLeave([&](long long id) { lastLeaves << id; });

  jobs.enter(7);
  jobs.enter(7);
  jobs.enter(8);
  jobs.leave(7);
  EXPECT_TRUE(jobs.isOpen(7));
  EXPECT_TRUE(lastLeaves.isEmpty());

  jobs.leave(7);
  EXPECT_FALSE(jobs.isOpen(7));
  EXPECT_TRUE(jobs.isOpen(8));
  EXPECT_EQ(lastLeaves, QList<long long>{7});

  // Opened again after the last leave, it counts from one.
  jobs.enter(7);
  jobs.leave(7);
  EXPECT_EQ(lastLeaves, (QList<long long>{7, 7}));
}

TEST_F(OpenJobsTest, AnUnbalancedLeaveIsLoggedAndIgnored) {
  OpenJobs jobs;
  int calls = 0;
  jobs.setOnLastLeave([&](long long) { ++calls; });
  jobs.enter(3);

  test::LogCapture log;
  jobs.leave(4);
  EXPECT_TRUE(log.contains(QStringLiteral("[Sync] unbalanced leave of job 4 ignored"))) << log.all().toStdString();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(jobs.isOpen(3));
  EXPECT_FALSE(jobs.isOpen(4));

  // Without an action the last leave just closes the job.
  jobs.setOnLastLeave(nullptr);
  jobs.leave(3);
  EXPECT_FALSE(jobs.isOpen(3));
}

TEST_F(OpenJobsTest, TwoRegistriesAreIndependent) {
  OpenJobs deviceA;
  OpenJobs deviceB;
  deviceA.enter(1);
  EXPECT_TRUE(deviceA.isOpen(1));
  EXPECT_FALSE(deviceB.isOpen(1));
}

QString repeated(const QString& text, int times) { return text.repeated(times); }

const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");  // U+1F600, two UTF-16 units

struct TrimCase {
  const char* name;
  QString input;
  QString expected;
};

class DeviceLabelTrimTest : public test::TidewickTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(DeviceLabelTrimTest, CutsAtSixtyFourCodePoints) {
  EXPECT_EQ(DeviceLabel::trim(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceLabelTrimTest,
    ::testing::Values(
        TrimCase{"BlanksAtBothEnds", QStringLiteral(" \t Office PC \n"), QStringLiteral("Office PC")},
        TrimCase{"ExactlySixtyFour", repeated(QStringLiteral("a"), 64), repeated(QStringLiteral("a"), 64)},
        // 64 code points, 128 UTF-16 units: kept whole.
        TrimCase{"SixtyFourEmoji", repeated(kGrin, 64), repeated(kGrin, 64)},
        // 70 characters: the cut ends in blanks, which go.
        TrimCase{"SeventyWithBlanksAtTheCut",
                 repeated(QStringLiteral("x"), 62) + QStringLiteral("  ") + repeated(QStringLiteral("y"), 6),
                 repeated(QStringLiteral("x"), 62)},
        // The 64th code point is an emoji: its surrogate pair stays together.
        TrimCase{"EmojiAtTheCut", repeated(QStringLiteral("a"), 63) + repeated(kGrin, 7),
                 repeated(QStringLiteral("a"), 63) + kGrin},
        TrimCase{"EmojiAndBlankAtTheCut", repeated(kGrin, 63) + QStringLiteral(" tail"), repeated(kGrin, 63)},
        TrimCase{"BlankOnly", QStringLiteral("   "), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct LabelCase {
  const char* name;
  std::optional<QString> computerName;  // none: the read fails
  QString label;
  bool logsFailure;
};

class DeviceLabelGetTest : public test::TidewickTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(DeviceLabelGetTest, ReadsTheNameOnceAndCachesTheLabel) {
  const LabelCase& c = GetParam();
  int reads = 0;
  DeviceLabel label([&]() -> QString {
    ++reads;
    if (reads > 1) return QStringLiteral("a later name");
    if (!c.computerName) throw std::runtime_error("no host name service");
    return *c.computerName;
  });
  EXPECT_EQ(label.cached(), std::nullopt);

  test::LogCapture log;
  EXPECT_EQ(test::awaitTask(label.get()), c.label);
  EXPECT_EQ(label.cached(), c.label);
  EXPECT_EQ(log.contains(QStringLiteral("[DeviceLabel] lookup failed: no host name service")), c.logsFailure)
      << log.all().toStdString();

  EXPECT_EQ(test::awaitTask(label.get()), c.label);
  EXPECT_EQ(reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLabelGetTest,
                         ::testing::Values(LabelCase{"Named", QStringLiteral("  Survey Laptop "),
                                                     QStringLiteral("Survey Laptop"), false},
                                           LabelCase{"Blank", QStringLiteral(" \t "), QStringLiteral("Linux"), false},
                                           LabelCase{"Empty", QString(), QStringLiteral("Linux"), false},
                                           LabelCase{"ReadFails", std::nullopt, QStringLiteral("Linux"), true},
                                           LabelCase{"Long", repeated(kGrin, 70), repeated(kGrin, 64), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenJobsTest, DefaultLabelReadsThePlatformsComputerName) {
  env.platform().deviceInfo->name = QStringLiteral("Chart Room");
  DeviceLabel label;
  EXPECT_EQ(test::awaitTask(label.get()), QStringLiteral("Chart Room"));
  env.platform().deviceInfo->name = QStringLiteral("Renamed");
  EXPECT_EQ(test::awaitTask(label.get()), QStringLiteral("Chart Room"));
}

}  // namespace
