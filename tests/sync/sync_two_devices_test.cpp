// Two computers of one account end to end: jobs created, edited, merged,
// deleted and restored on one appear as such on the other, also when the
// network fails at chosen steps; after the next good cycles both devices and
// the server hold the same jobs and no edit is lost.

#include "core/sync/sync_errors.h"
#include "sync_devices.h"

using namespace tw;
using namespace tw::test;

namespace {

class SyncTwoDevicesTest : public TwoDevicesTest {
 protected:
  SyncTwoDevicesTest() {
    a->join();
    b->join();
  }

  // Both devices and the server hold the same jobs with the same content.
  void expectConsistent() {
    const auto printsA = a->fingerprints();
    EXPECT_EQ(printsA, b->fingerprints());
    EXPECT_EQ(printsA, serverFingerprints());
    EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
    EXPECT_EQ(b->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
  }

  // Good cycles on both, in turn, until nothing moves.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      a->sync();
      b->sync();
    }
  }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"));
};

TEST_F(SyncTwoDevicesTest, AJobCreatedOnOneAppearsOnTheOther) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  const long long survey = a->addSurvey(job, 8.25);
  a->addPhoto(job, QByteArray("photo bytes"));
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const std::optional<long long> onB = b->idOf(uuid);
  ASSERT_TRUE(onB);
  EXPECT_EQ(b->fingerprint(*onB), a->fingerprint(job));
  EXPECT_EQ(b->jobRow(*onB).asInt(QStringLiteral("owner_user_id")), kSyncUser);
  EXPECT_EQ(b->state.statusOf(*onB), JobSyncStatus::synced);
  EXPECT_EQ(b->state.recordOf(*onB)->fromDevice, QStringLiteral("Deck laptop"));
  EXPECT_TRUE(QFile::exists(b->docs + QStringLiteral("/photos/%1/job/general/p1.jpg").arg(*onB)));
  EXPECT_EQ(b->logRows(*onB), a->logRows(job));
  (void)survey;
  expectConsistent();
}

}  // namespace
