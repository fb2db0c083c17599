// The sync server double's own rules, so that the sync engine's tests can
// trust it: versions, revival, restore, retention, account deletion, request
// checks, the gate and a lost reply. Driven through the real client and,
// for malformed requests, through plain HTTP.

#include "sync_server_double.h"
#include "core/auth/server_request.h"
#include "core/sync/sync_client.h"
#include "core/sync/sync_errors.h"
#include "core/utils/time_stamps.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QFile>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

constexpr long long kMara = 1;
constexpr long long kOlek = 2;
const std::string kUuid = "0b6f3c1a-7d2e-4f5a-9b8c-1d2e3f4a5b6c";

class SyncServerDoubleTest : public TidewickTest {
 protected:
  SyncServerDoubleTest() { server.setClock(clock); }

  static std::optional<long long> userOf(const std::string& token) {
    if (token == "token-mara") return kMara;
    if (token == "token-olek") return kOlek;
    return std::nullopt;
  }

  std::unique_ptr<SyncClient> clientFor(QString token) {
    SyncClient::Options o;
    o.baseUrl = server.baseUrl();
    o.tokenProvider = [token]() { return std::optional<QString>(token); };
    o.refresher = []() -> QCoro::Task<bool> { co_return false; };
    o.timeout = 2s;
    o.bundleTimeout = 2s;
    return std::make_unique<SyncClient>(o);
  }

  QString bundleFile(const std::string& vessel) {
    const QString path = env.scratchDir() + "/" + QString::fromStdString(vessel) + ".twjob";
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes =
        SyncServerDouble::makeBundle({kUuid, "Load", vessel, std::string("Santos"), "2024-07-09", ""});
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
  }

  long long put(long long expected, const std::string& vessel = "Ocean Star", const QString& label = "Deck") {
    return awaitTask(mara->putJob(QString::fromStdString(kUuid), bundleFile(vessel),
                                  "hash-" + QString::fromStdString(vessel), label, expected))
        .version;
  }

  // The conflict an upload meets, or none when it succeeds.
  std::optional<SyncConflict> clash(long long expected) {
    try {
      put(expected);
    } catch (const SyncConflict& conflict) {
      return conflict;
    }
    return std::nullopt;
  }

  std::vector<RemoteJob> listing() { return awaitTask(mara->listJobs()); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(*parseIsoTime("2024-07-10T09:00:00Z"));
  SyncServerDouble server{&SyncServerDoubleTest::userOf};
  std::unique_ptr<SyncClient> mara = clientFor("token-mara");
  std::unique_ptr<SyncClient> olek = clientFor("token-olek");
};

}  // namespace

TEST_F(SyncServerDoubleTest, VersionRules) {
  std::optional<SyncConflict> conflict = clash(3);  // nothing stored yet
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->version, 0);
  EXPECT_EQ(put(0), 1);
  EXPECT_EQ(server.http().requests().back().body.size(), server.record(kMara, kUuid)->bytes.size());

  conflict = clash(0);  // a second creation meets the live copy
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->version, 1);
  EXPECT_EQ(conflict->hash, "hash-Ocean Star");
  EXPECT_EQ(conflict->device_label, "Deck");
  EXPECT_EQ(conflict->updated_at, QString::fromStdString(isoUtc(clock->now())));
  EXPECT_EQ(put(1, "Ocean Star II", "Mara's laptop"), 2);

  // Another device moves it on; this one's upload from version 2 now clashes.
  clock->advance(1h);
  EXPECT_EQ(server.uploadFromOtherDevice(
                kMara, kUuid,
                SyncServerDouble::makeBundle({kUuid, "Load", std::string("Sea Lark"), std::nullopt, "2024-07-10", ""}),
                "other-hash", std::string("Galley")),
            3);
  EXPECT_EQ(server.bumpVersion(kMara, kUuid), 4);
  conflict = clash(2);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->version, 4);
  EXPECT_EQ(conflict->device_label, "Galley");
  EXPECT_EQ(conflict->deleted_at, std::nullopt);

  const std::vector<RemoteJob> jobs = listing();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], (RemoteJob{QString::fromStdString(kUuid), 4, QString("Sea Lark"), std::nullopt,
                                QString("2024-07-10"), QString("Galley"), std::nullopt}));
  // Each account sees only its own jobs.
  EXPECT_TRUE(awaitTask(olek->listJobs()).empty());
  EXPECT_EQ(server.bumpVersion(kOlek, kUuid), 0);
}

TEST_F(SyncServerDoubleTest, DeleteReviveAndRestore) {
  EXPECT_EQ(put(0), 1);
  awaitTask(mara->deleteJob(QString::fromStdString(kUuid)));
  std::vector<RemoteJob> jobs = listing();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].version, 1);
  EXPECT_EQ(jobs[0].deleted_at, QString::fromStdString(isoUtc(clock->now())));
  EXPECT_THROW(awaitTask(mara->downloadJob(QString::fromStdString(kUuid), env.scratchDir() + "/d.twjob")),
               SyncNotFound);
  EXPECT_THROW(awaitTask(mara->deleteJob(QString::fromStdString(kUuid))), SyncNotFound);

  // No live copy: a clash reports version 0 with the deletion time.
  const std::optional<SyncConflict> conflict = clash(7);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->version, 0);
  EXPECT_TRUE(conflict->deleted_at.has_value());

  // Revived from expected 0 and from the deleted copy's own version; numbering goes on.
  EXPECT_EQ(put(0), 2);
  EXPECT_EQ(listing()[0].deleted_at, std::nullopt);
  EXPECT_TRUE(server.deleteFromOtherDevice(kMara, kUuid));
  EXPECT_FALSE(server.deleteFromOtherDevice(kMara, kUuid));
  EXPECT_EQ(put(2), 3);

  // Restore brings a deleted copy back at its version; a live one is refused.
  awaitTask(mara->deleteJob(QString::fromStdString(kUuid)));
  const RemoteJob restored = awaitTask(mara->restoreJob(QString::fromStdString(kUuid)));
  EXPECT_EQ(restored.version, 3);
  EXPECT_EQ(restored.deleted_at, std::nullopt);
  EXPECT_EQ(restored.vessel, "Ocean Star");
  EXPECT_THROW(awaitTask(mara->restoreJob(QString::fromStdString(kUuid))), SyncNotDeleted);
  EXPECT_THROW(awaitTask(mara->restoreJob("never-stored")), SyncNotFound);
}

TEST_F(SyncServerDoubleTest, DeletedCopiesAreKeptForTheRetentionTime) {
  server.setRetention(std::chrono::hours(1));
  EXPECT_EQ(put(0), 1);
  awaitTask(mara->deleteJob(QString::fromStdString(kUuid)));
  clock->advance(59min);
  EXPECT_EQ(listing().size(), 1u);
  clock->advance(1min);
  EXPECT_TRUE(listing().empty());
  EXPECT_EQ(server.record(kMara, kUuid), std::nullopt);
  EXPECT_THROW(awaitTask(mara->restoreJob(QString::fromStdString(kUuid))), SyncNotFound);
  // Forgotten entirely: an upload creates it afresh.
  EXPECT_EQ(put(0), 1);
  // Live copies never expire.
  clock->advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(listing().size(), 1u);
}

TEST_F(SyncServerDoubleTest, DeletingTheAccountLeavesOtherAccounts) {
  EXPECT_EQ(put(0), 1);
  EXPECT_EQ(server.uploadFromOtherDevice(kOlek, kUuid, "not checked here", "h", std::nullopt), 1);
  awaitTask(mara->deleteMe());
  EXPECT_TRUE(listing().empty());
  EXPECT_EQ(awaitTask(olek->listJobs()).size(), 1u);
}

// Requests a real server would refuse before it looks at versions.
TEST_F(SyncServerDoubleTest, RequestChecks) {
  server.setMaxBundleBytes(4096);
  const QByteArray zip =
      QByteArray::fromStdString(SyncServerDouble::makeBundle({kUuid, "Load", {}, {}, "2024-07-09", ""}));
  const QByteArray big = QByteArray::fromStdString(
      SyncServerDouble::makeBundle({kUuid, "Load", {}, {}, "2024-07-09", std::string(5000, 'p')}));
  using Headers = QList<std::pair<QByteArray, QByteArray>>;
  const Headers good = {{"Authorization", "Bearer token-mara"},
                        {"Content-Type", "application/zip"},
                        {"X-Expected-Version", "0"},
                        {"X-Content-Hash", "h"}};
  auto without = [&](const QByteArray& name) {
    Headers headers = good;
    headers.removeIf([&](const auto& header) { return header.first == name; });
    return headers;
  };
  auto with = [&](const QByteArray& name, const QByteArray& value) {
    Headers headers = without(name);
    headers.append({name, value});
    return headers;
  };
  struct Case {
    const char* name;
    QByteArray verb;
    std::string path;
    Headers headers;
    QByteArray body;
    int status;
  };
  const std::string job = SyncServerDouble::jobPath(kUuid);
  const Case cases[] = {
      {"no token", "GET", "/v1/jobs", {}, {}, 401},
      {"unknown token", "GET", "/v1/jobs", {{"Authorization", "Bearer token-nobody"}}, {}, 401},
      {"not a bearer", "GET", "/v1/jobs", {{"Authorization", "token-mara"}}, {}, 401},
      {"no content type", "PUT", job, without("Content-Type"), zip, 415},
      {"no expected version", "PUT", job, without("X-Expected-Version"), zip, 400},
      {"expected version as text", "PUT", job, with("X-Expected-Version", "one"), zip, 400},
      {"no content hash", "PUT", job, without("X-Content-Hash"), zip, 400},
      {"over the size limit", "PUT", job, good, big, 413},
      {"not a zip", "PUT", job, good, "PK but not really", 422},
      {"unknown path", "GET", "/v2/jobs", good, {}, 404},
      {"nested job path", "GET", job + "/photos", good, {}, 404},
      {"wrong method", "POST", "/v1/jobs", good, {}, 405},
      {"accepted", "PUT", job, good, zip, 201},
  };
  QNetworkAccessManager network;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerRequest request;
    request.base = server.baseUrl();
    request.path = QString::fromStdString(c.path);
    request.verb = c.verb;
    request.headers = c.headers;
    request.body = c.body;
    request.limit = 5s;
    const ServerReply reply = awaitTask(sendServerRequest(network, std::move(request)));
    ASSERT_TRUE(reply.answered) << reply.failure.toStdString();
    EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
  }
  // Only the accepted upload was stored.
  ASSERT_EQ(server.records(kMara).size(), 1u);
  EXPECT_EQ(server.records(kMara)[0].version, 1);
}

// A held request is handled only when released, after what happened meanwhile.
TEST_F(SyncServerDoubleTest, GateHoldsARequestUntilReleased) {
  EXPECT_EQ(put(0), 1);
  auto gate = server.holdNext("PUT", SyncServerDouble::jobPath(kUuid));
  const QString file = bundleFile("Ocean Star");
  std::optional<long long> version;
  std::exception_ptr failure;
  auto upload = [&]() -> QCoro::Task<> {
    try {
      version = (co_await mara->putJob(QString::fromStdString(kUuid), file, "h", "Deck", 1)).version;
    } catch (...) {
      failure = std::current_exception();
    }
  };
  auto running = upload();
  ASSERT_TRUE(waitUntil([&]() { return gate->held(); }));
  EXPECT_EQ(server.uploadFromOtherDevice(kMara, kUuid, "bytes", "other", std::string("Galley")), 2);
  processEvents();
  EXPECT_FALSE(version || failure);
  gate->release();
  ASSERT_TRUE(waitUntil([&]() { return version || failure; }));
  EXPECT_THROW(std::rethrow_exception(failure), SyncConflict);
  EXPECT_EQ(server.record(kMara, kUuid)->version, 2);
}

// A reply lost after the server stored the upload: the client sees the
// server unreachable, yet the version moved on.
TEST_F(SyncServerDoubleTest, LostReplyAfterTheUploadWasStored) {
  // Qt resends a request whose connection closed before the answer once.
  server.injectFault("PUT", SyncServerDouble::jobPath(kUuid), SyncServerDouble::Fault::lostReply(), 2);
  EXPECT_THROW(put(0), SyncOffline);
  server.clearFaults();
  EXPECT_EQ(server.record(kMara, kUuid)->version, 1);
  const std::optional<SyncConflict> conflict = clash(0);
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->version, 1);
}
