// The recently deleted list against the real engine and the sync server
// double: loading, failing offline and retrying, the cards' texts, and each
// restore outcome.

#include "features/settings/recently_deleted_controller.h"
#include "features/settings/recently_deleted_screen.h"
#include "qt_printers.h"
#include "sync_devices.h"

#include <QLabel>
#include <QPushButton>

using namespace tw;
using namespace tw::test;

namespace {

class RecentlyDeletedTest : public TwoDevicesTest {
 protected:
  RecentlyDeletedTest() { a->join(); }

  // A job uploaded and then deleted in the cloud; its UUID.
  QString deletedJob(const std::string& uuid, const std::string& vessel, std::optional<std::string> port = {},
                     std::string date = "2024-05-01") {
    server.uploadFromOtherDevice(
        kSyncUser, uuid,
        SyncServerDouble::makeBundle(
            {uuid, "Job", vessel.empty() ? std::nullopt : std::optional(vessel), std::move(port), std::move(date), ""}),
        "h", std::string("Office PC"));
    server.deleteFromOtherDevice(kSyncUser, uuid);
    return QString::fromStdString(uuid);
  }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
};

TEST_F(RecentlyDeletedTest, EmptyThenOfflineWithRetry) {
  RecentlyDeletedController controller(&a->engine);
  EXPECT_TRUE(controller.loading());
  awaitTask(controller.load());
  EXPECT_FALSE(controller.loading());
  EXPECT_TRUE(controller.jobs().empty());
  EXPECT_FALSE(controller.loadError());

  deletedJob("u-1", "MV Star");
  server.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::refuse(), 4);
  awaitTask(controller.retry());
  EXPECT_EQ(controller.loadError(), QStringLiteral("You're offline — connect and try again"));
  server.clearFaults();
  server.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::status(500));
  awaitTask(controller.retry());
  EXPECT_TRUE(controller.loadError()->startsWith(QStringLiteral("Couldn't reach the cloud (")));
  awaitTask(controller.retry());
  EXPECT_FALSE(controller.loadError());
  ASSERT_EQ(controller.jobs().size(), 1u);
}

TEST_F(RecentlyDeletedTest, CardTexts) {
  const TimePoint now = *parseIsoTime("2024-06-01T12:00:00");
  RemoteJob bare;
  bare.job_uuid = QStringLiteral("u");
  bare.vessel = QStringLiteral("  ");
  bare.deleted_at = QStringLiteral("2024-05-20T10:00:00");
  EXPECT_EQ(RecentlyDeletedController::titleOf(bare), QStringLiteral("Untitled job"));
  EXPECT_EQ(RecentlyDeletedController::detailOf(bare, now), QString());
  EXPECT_EQ(RecentlyDeletedController::deletedOf(bare, now), QStringLiteral("Deleted 20 May"));
  RemoteJob full = bare;
  full.vessel = QStringLiteral(" MV Star ");
  full.port = QStringLiteral(" Santos ");
  full.job_date = QStringLiteral("2023-12-30");
  EXPECT_EQ(RecentlyDeletedController::titleOf(full), QStringLiteral("MV Star"));
  EXPECT_EQ(RecentlyDeletedController::detailOf(full, now), QStringLiteral("Santos · 30 Dec 2023"));
  full.job_date = QStringLiteral("not a date");
  EXPECT_EQ(RecentlyDeletedController::detailOf(full, now), QStringLiteral("Santos"));
  EXPECT_EQ(RecentlyDeletedController::dateText(std::nullopt, now), QString());
}

TEST_F(RecentlyDeletedTest, EachRestoreOutcome) {
  const QString restored = deletedJob("u-restored", "MV Star", std::string("Santos"));
  const QString back = deletedJob("u-back", "MV Back");
  const QString gone = deletedJob("u-gone", "MV Gone");
  const QString offline = deletedJob("u-offline", "");
  RecentlyDeletedController controller(&a->engine);
  awaitTask(controller.load());
  ASSERT_EQ(controller.jobs().size(), 4u);

  const size_t listings = server.count("GET", SyncServerDouble::kJobsPath);
  EXPECT_EQ(awaitTask(controller.restore(restored)), QStringLiteral("Restored — it will appear shortly"));
  EXPECT_FALSE(controller.isRestoring(restored));
  EXPECT_FALSE(record(restored)->deletedAt);
  // A sync was started to bring it here.
  ASSERT_TRUE(
      waitUntil([&] { return server.count("GET", SyncServerDouble::kJobsPath) > listings && a->engine.isIdle(); }));

  // Another device brought it back meanwhile; another removed it for good.
  server.uploadFromOtherDevice(
      kSyncUser, back.toStdString(),
      SyncServerDouble::makeBundle({back.toStdString(), "Job", std::nullopt, std::nullopt, "2024-05-01", ""}), "h",
      std::nullopt);
  EXPECT_EQ(awaitTask(controller.restore(back)), QStringLiteral("This job is already back"));
  server.injectFault("POST", SyncServerDouble::jobPath(gone.toStdString()) + "/restore",
                     SyncServerDouble::Fault::status(404, R"({"error":"not_found"})"));
  EXPECT_EQ(awaitTask(controller.restore(gone)), QStringLiteral("This job is no longer in the cloud"));

  server.injectFault("POST", SyncServerDouble::jobPath(offline.toStdString()) + "/restore",
                     SyncServerDouble::Fault::refuse(), 4);
  QCoro::Task<std::optional<QString>> running = controller.restore(offline);
  EXPECT_TRUE(controller.isRestoring(offline));
  EXPECT_EQ(awaitTask(controller.restore(offline)), std::nullopt);  // a second click does nothing
  EXPECT_EQ(awaitTask(std::move(running)), QStringLiteral("You're offline — connect and try again"));
  EXPECT_FALSE(controller.isRestoring(offline));
  ASSERT_EQ(controller.jobs().size(), 1u);
  EXPECT_EQ(controller.jobs()[0].job_uuid, offline);
}

TEST_F(RecentlyDeletedTest, TheScreenShowsCardsAndRestores) {
  deletedJob("u-1", "");
  RecentlyDeletedScreen screen(&a->engine);
  screen.resize(640, 480);
  screen.show();
  ASSERT_TRUE(waitUntil([&] { return !screen.controller()->loading(); }));
  const auto* title = screen.findChild<QLabel*>(QStringLiteral("jobTitleLabel"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("Untitled job"));
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  auto* button = screen.findChild<QPushButton*>(QStringLiteral("restoreButton"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text(), QStringLiteral("Restore"));
  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("POST", SyncServerDouble::jobPath("u-1") + "/restore");
  button->click();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  // The list is drawn again; the old button goes with the old list.
  const auto restoringButton = [&]() -> QPushButton* {
    for (QPushButton* b : screen.findChildren<QPushButton*>(QStringLiteral("restoreButton"))) {
      if (b->text() == QStringLiteral("Restoring…")) return b;
    }
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return restoringButton() != nullptr; }));
  EXPECT_FALSE(restoringButton()->isEnabled());
  gate->release();
  ASSERT_TRUE(waitUntil([&] { return screen.controller()->jobs().empty(); }));
  ASSERT_TRUE(waitUntil([&] { return screen.findChild<QLabel*>(QStringLiteral("emptyLabel")) != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
}

}  // namespace
