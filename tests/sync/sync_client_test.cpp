// The sync server client over real HTTP against the sync server double, with
// the account service and its double behind the token and the refresh.

#include "core/sync/sync_client.h"
#include "account_server_double.h"
#include "core/auth/auth_service.h"
#include "core/sync/sync_errors.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"
#include "sync_server_double.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

constexpr long long kUser = 7;
const std::string kUuid = "5f0c1d2e-3a4b-4c5d-8e9f-0a1b2c3d4e5f";

struct Expected {
  std::string kind;  // "" for a failure that is not a sync error
  QString detail;
};

// The failure a task ends with, or null when it succeeds.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
  try {
    awaitTask(std::move(task));
  } catch (const TaskTimeout&) {
    throw;
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void expectFailure(std::exception_ptr failure, const Expected& expected) {
  ASSERT_TRUE(failure) << "succeeded; expected " << expected.kind;
  try {
    std::rethrow_exception(failure);
  } catch (const SyncException& error) {
    EXPECT_EQ(error.kind(), expected.kind);
    EXPECT_EQ(error.detail(), expected.detail);
    EXPECT_EQ(QString::fromStdString(error.what()), QString::fromStdString(expected.kind) + ": " + expected.detail);
  } catch (const SyncReplyFormatError& error) {
    EXPECT_EQ(expected.kind, "") << error.what();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "unexpected failure: " << error.what();
  }
}

class SyncClientTest : public TidewickTest {
 protected:
  SyncClientTest() {
    accounts.addUser({kUser, "mara", "mara@example.com", "s3cret pass", "Mara Quist"});
    EXPECT_EQ(awaitTask(auth.login("mara", "s3cret pass")), std::nullopt);
    sync.http().clearLog();
    accounts.http().clearLog();
  }

  SyncClient::Options options() {
    SyncClient::Options o;
    o.baseUrl = sync.baseUrl();
    o.tokenProvider = [this]() { return auth.token(); };
    o.refresher = [this]() { return auth.refreshAccessToken(); };
    o.timeout = 2500ms;
    o.bundleTimeout = 2500ms;
    return o;
  }

  QString writeFile(const QString& name, const std::string& bytes) {
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
    return path;
  }

  static std::string readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
  }

  std::string bundle(const std::string& uuid = kUuid) {
    return SyncServerDouble::makeBundle(
        {uuid, "Discharge", std::string("Ocean Star"), std::string("Rotterdam"), "2024-05-01", ""});
  }

  std::string bearer() const { return "Bearer " + auth.token().value_or(QString()).toStdString(); }

  AccountServerDouble accounts;
  SyncServerDouble sync{accounts};
  AuthService auth{AuthService::Options{{}, [this]() { return accounts.baseUrl(); }}};
  SyncClient client{options()};
};

}  // namespace

TEST_F(SyncClientTest, WithoutATokenNothingIsSent) {
  const QString file = writeFile("up.twjob", bundle());
  for (const std::optional<QString>& token : {std::optional<QString>(), std::optional<QString>(QString())}) {
    SyncClient::Options o = options();
    o.tokenProvider = [token]() { return token; };
    SyncClient signedOut(o);
    const Expected notSignedIn{"SyncUnauthorized", "not signed in"};
    expectFailure(failureOf(signedOut.listJobs()), notSignedIn);
    expectFailure(failureOf(signedOut.putJob(QString::fromStdString(kUuid), file, "h", "Deck", 0)), notSignedIn);
    expectFailure(failureOf(signedOut.downloadJob(QString::fromStdString(kUuid), env.scratchDir() + "/down.twjob")),
                  notSignedIn);
    expectFailure(failureOf(signedOut.deleteJob(QString::fromStdString(kUuid))), notSignedIn);
    expectFailure(failureOf(signedOut.restoreJob(QString::fromStdString(kUuid))), notSignedIn);
    expectFailure(failureOf(signedOut.deleteMe()), notSignedIn);
  }
  EXPECT_TRUE(sync.requests().empty());
  EXPECT_FALSE(QFileInfo::exists(env.scratchDir() + "/down.twjob"));
}

// A refused token is refreshed once and the request sent once more; never a
// third time.
TEST_F(SyncClientTest, RefusedTokenLadder) {
  struct Case {
    const char* name;
    int refusals;
    bool refreshFails;
    std::optional<Expected> failure;
    size_t syncRequests;
  };
  const Case cases[] = {
      {"refused once, refreshed", 1, false, std::nullopt, 2},
      {"refused after the refresh too", 2, false, Expected{"SyncUnauthorized", "refused after refresh"}, 2},
      {"refresh answered false", 1, true, Expected{"SyncUnauthorized", "session expired"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync.http().clearLog();
    accounts.http().clearLog();
    const std::string firstToken = bearer();
    sync.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::unauthorized(), c.refusals);
    if (c.refreshFails) accounts.failNext(AccountServerDouble::kRefreshPath, HttpResponseScript::json(500, "{}"));
    const std::exception_ptr failure = failureOf(client.listJobs());
    if (c.failure) {
      expectFailure(failure, *c.failure);
    } else {
      EXPECT_FALSE(failure);
    }
    EXPECT_EQ(sync.count("GET", SyncServerDouble::kJobsPath), c.syncRequests);
    EXPECT_EQ(accounts.count("POST", AccountServerDouble::kRefreshPath), 1u);
    const auto requests = sync.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().header("Authorization"), firstToken);
    if (requests.size() == 2) {
      EXPECT_EQ(requests.back().header("Authorization"), bearer());
      EXPECT_NE(bearer(), firstToken);
    }
  }
  sync.clearFaults();
}

// An upload resent after a refresh reads the file again from its start.
TEST_F(SyncClientTest, UploadResentAfterRefreshSendsTheWholeFileAgain) {
  const std::string bytes = bundle();
  const QString file = writeFile("up.twjob", bytes);
  const std::string path = SyncServerDouble::jobPath(kUuid);
  sync.injectFault("PUT", path, SyncServerDouble::Fault::unauthorized());
  const PushResult result = awaitTask(client.putJob(QString::fromStdString(kUuid), file, "hash-1", "Deck", 0));
  EXPECT_EQ(result.version, 1);
  const auto requests = sync.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.body, bytes);
    EXPECT_EQ(request.header("Content-Length"), std::to_string(bytes.size()));
  }
  EXPECT_EQ(sync.record(kUser, kUuid)->bytes, bytes);
}

// Qt's HTTP layer sends a request again by itself when the connection closes
// before the answer begins; an upload the server may already have stored
// goes out once and fails as offline, on a new connection and on one kept
// alive from an earlier request alike.
TEST_F(SyncClientTest, AnUploadWhoseAnswerIsLostIsSentOnce) {
  using Fault = SyncServerDouble::Fault;
  const std::string bytes = bundle();
  const QString file = writeFile("up.twjob", bytes);
  const std::string path = SyncServerDouble::jobPath(kUuid);
  struct Case {
    const char* name;
    bool keptAlive;
    Fault fault;
    long long storedVersion;  // 0: nothing stored
  };
  const std::vector<Case> cases = {
      {"AnswerLostOnANewConnection", false, Fault::lostReply(), 1},
      {"AnswerLostOnAKeptAliveConnection", true, Fault::lostReply(), 2},
      {"DroppedBeforeHandling", true, Fault::refuse(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long long before = sync.record(kUser, kUuid) ? sync.record(kUser, kUuid)->version : 0;
    if (c.keptAlive) awaitTask(client.listJobs());
    sync.http().clearLog();
    sync.injectFault("PUT", path, c.fault);
    const std::exception_ptr failure =
        failureOf(client.putJob(QString::fromStdString(kUuid), file, "hash-1", "Deck", before));
    ASSERT_TRUE(failure) << "the upload succeeded";
    try {
      std::rethrow_exception(failure);
    } catch (const SyncOffline& error) {
      EXPECT_TRUE(error.detail().startsWith(QString::fromStdString("PUT " + path + ": ")))
          << error.detail().toStdString();
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(sync.count("PUT", path), 1u);
    ASSERT_EQ(sync.record(kUser, kUuid).has_value(), c.storedVersion > 0);
    if (c.storedVersion > 0) {
      EXPECT_EQ(sync.record(kUser, kUuid)->version, c.storedVersion);
    }
  }
  sync.clearFaults();
  // The next upload, from the version the lost answer would have given, goes through.
  EXPECT_EQ(awaitTask(client.putJob(QString::fromStdString(kUuid), file, "hash-1", "Deck", 2)).version, 3);
}

TEST_F(SyncClientTest, ErrorRepliesMapToTheirKinds) {
  // A second server stands where a redirect points: it must never be asked.
  HttpTestServer elsewhere;
  struct Case {
    const char* name;
    HttpResponseScript reply;
    Expected expected;
  };
  HttpResponseScript redirect = HttpResponseScript::json(302, "{}");
  redirect.headers.emplace_back("Location", elsewhere.baseUrl().toStdString() + "/v1/jobs");
  const Case cases[] = {
      {"404", HttpResponseScript::json(404, R"({"error":"not_found"})"), {"SyncNotFound", "not found"}},
      {"409 not_deleted with a version",
       HttpResponseScript::json(409, R"({"error":"not_deleted","version":4})"),
       {"SyncNotDeleted", "job is not deleted"}},
      {"409 version clash",
       HttpResponseScript::json(409, R"({"error":"conflict","version":5,"hash":"abc","device_label":"Bridge"})"),
       {"SyncConflict", "conflict at server version 5"}},
      {"409 not JSON",
       HttpResponseScript::text(409, "<html>Conflict</html>", "text/html"),
       {"SyncConflict", "conflict at server version 0"}},
      {"409 JSON array", HttpResponseScript::json(409, "[1]"), {"SyncConflict", "conflict at server version 0"}},
      {"413", HttpResponseScript::json(413, "{}"), {"SyncTooLarge", "bundle too large"}},
      {"422 without a detail",
       HttpResponseScript::json(422, R"({"error":"bad_bundle"})"),
       {"SyncBadBundle", "bad bundle"}},
      {"422 with a detail",
       HttpResponseScript::json(422, R"({"error":"bad_bundle","detail":"zip is damaged"})"),
       {"SyncBadBundle", "zip is damaged"}},
      {"500 empty", HttpResponseScript::text(500, ""), {"SyncServerError", "HTTP 500"}},
      {"403 is no sign-in matter",
       HttpResponseScript::json(403, R"({"error":"forbidden","detail":"plan expired"})"),
       {"SyncServerError", "plan expired"}},
      {"402 with a null detail",
       HttpResponseScript::json(402, R"({"error":null,"detail":null})"),
       {"SyncServerError", "HTTP 402"}},
      {"unexpected 2xx", HttpResponseScript::json(202, R"({"jobs":[]})"), {"SyncServerError", "HTTP 202"}},
      {"3xx is not followed", redirect, {"SyncServerError", "HTTP 302"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::answer(c.reply));
    const std::exception_ptr failure = failureOf(client.listJobs());
    expectFailure(failure, c.expected);
    try {
      std::rethrow_exception(failure);
    } catch (const SyncConflict& conflict) {
      if (conflict.version == 5) {
        EXPECT_EQ(conflict.hash, "abc");
        EXPECT_EQ(conflict.device_label, "Bridge");
        EXPECT_EQ(conflict.updated_at, std::nullopt);
      } else {
        EXPECT_EQ(conflict.hash, std::nullopt);
      }
    } catch (const SyncServerError& error) {
      EXPECT_EQ(error.status, c.reply.status);
      EXPECT_EQ(error.error, c.reply.status == 403 ? std::optional<QString>("forbidden") : std::nullopt);
    } catch (...) {
    }
    // The token never shows in what the caller sees.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()).find(auth.token()->toStdString()), std::string::npos);
    }
  }
  EXPECT_EQ(sync.count("GET", SyncServerDouble::kJobsPath), std::size(cases));
  EXPECT_TRUE(elsewhere.requests().empty());
}

// Fields of the wrong type make the reply malformed: the failure is not a
// sync error. Listings skip elements that are not objects.
TEST_F(SyncClientTest, ListingShapes) {
  sync.injectFault("GET", SyncServerDouble::kJobsPath,
                   SyncServerDouble::Fault::status(
                       200, R"({"jobs":[3,"x",{"job_uuid":"a-1","version":2,"vessel":"Ocean Star","port":null,)"
                            R"("job_date":"2024-05-01","device_label":"Bridge","deleted_at":"2024-06-01T10:00:00Z",)"
                            R"("hash":"h","updated_at":null}]})"));
  const std::vector<RemoteJob> jobs = awaitTask(client.listJobs());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0], (RemoteJob{"a-1", 2, QString("Ocean Star"), std::nullopt, QString("2024-05-01"), QString("Bridge"),
                                QString("2024-06-01T10:00:00Z")}));

  struct Case {
    const char* name;
    int status;
    std::string body;
    Expected expected;
  };
  const Expected malformed{"", ""};
  const Expected noArray{"SyncServerError", "listing has no jobs array"};
  const Case cases[] = {
      {"version as text", 200, R"({"jobs":[{"job_uuid":"a","version":"3"}]})", malformed},
      {"version as a real", 200, R"({"jobs":[{"job_uuid":"a","version":3.5}]})", malformed},
      {"no job_uuid", 200, R"({"jobs":[{"version":3}]})", malformed},
      {"job_uuid as a number", 200, R"({"jobs":[{"job_uuid":5,"version":3}]})", malformed},
      {"hash as a number", 200, R"({"jobs":[{"job_uuid":"a","version":1,"hash":7}]})", malformed},
      {"vessel as an object", 200, R"({"jobs":[{"job_uuid":"a","version":1,"vessel":{}}]})", malformed},
      {"error code as a number", 404, R"({"error":12})", malformed},
      {"conflict version as text", 409, R"({"version":"5"})", malformed},
      {"no jobs array", 200, R"({"items":[]})", noArray},
      {"jobs not an array", 200, R"({"jobs":{}})", noArray},
      {"not an object", 200, R"([])", noArray},
      {"not JSON", 200, "<html></html>", noArray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::status(c.status, c.body));
    expectFailure(failureOf(client.listJobs()), c.expected);
  }
}

TEST_F(SyncClientTest, UploadRequestAndReplies) {
  const std::string bytes = bundle();
  const QString file = writeFile("up.twjob", bytes);
  const QString uuid = QString::fromStdString(kUuid);
  const std::string path = SyncServerDouble::jobPath(kUuid);

  // Created on the server: 201 with an integer version.
  EXPECT_EQ(awaitTask(client.putJob(uuid, file, "hash-1", "Mara's tablet", 0)).version, 1);
  auto request = sync.requests().back();
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/v1/jobs/" + kUuid);
  EXPECT_EQ(request.header("Authorization"), bearer());
  EXPECT_EQ(request.header("Content-Type"), "application/zip");
  EXPECT_EQ(request.header("X-Expected-Version"), "0");
  EXPECT_EQ(request.header("X-Content-Hash"), "hash-1");
  EXPECT_EQ(request.header("X-Device-Label"), "Mara's%20tablet");
  EXPECT_EQ(request.header("Content-Length"), std::to_string(bytes.size()));
  EXPECT_EQ(request.body, bytes);
  EXPECT_EQ(sync.record(kUser, kUuid)->deviceLabel, "Mara's tablet");
  EXPECT_EQ(sync.record(kUser, kUuid)->vessel, "Ocean Star");

  // An empty label sends no header; the expected version goes as decimal.
  EXPECT_EQ(awaitTask(client.putJob(uuid, file, "hash-2", "", 1)).version, 2);
  request = sync.requests().back();
  EXPECT_FALSE(request.hasHeader("X-Device-Label"));
  EXPECT_EQ(request.header("X-Expected-Version"), "1");

  // Scripted replies: 201 with version 7; 200 with the version as text.
  sync.injectFault("PUT", path, SyncServerDouble::Fault::status(201, R"({"version":7,"job_uuid":"x","hash":null})"));
  EXPECT_EQ(awaitTask(client.putJob(uuid, file, "h", "Deck", 2)).version, 7);
  sync.injectFault("PUT", path, SyncServerDouble::Fault::textVersion());
  const std::exception_ptr textVersion = failureOf(client.putJob(uuid, file, "hash-3", "Deck", 2));
  expectFailure(textVersion, {"SyncServerError", "PUT reply has no version"});
  try {
    std::rethrow_exception(textVersion);
  } catch (const SyncServerError& error) {
    EXPECT_EQ(error.status, 200);
  } catch (...) {
  }
  sync.injectFault("PUT", path, SyncServerDouble::Fault::status(200, R"({"version":8,"hash":8})"));
  expectFailure(failureOf(client.putJob(uuid, file, "h", "Deck", 3)), {"", ""});

  // A clash with the server's copy carries its fields.
  const std::exception_ptr clash = failureOf(client.putJob(uuid, file, "hash-4", "Deck", 1));
  expectFailure(clash, {"SyncConflict", "conflict at server version 3"});
  try {
    std::rethrow_exception(clash);
  } catch (const SyncConflict& conflict) {
    EXPECT_EQ(conflict.hash, "hash-3");
    EXPECT_EQ(conflict.device_label, "Deck");
    EXPECT_EQ(conflict.deleted_at, std::nullopt);
    EXPECT_TRUE(conflict.updated_at.has_value());
  } catch (...) {
  }

  // Job UUIDs are encoded as a URI component on the way and decoded by the server.
  const std::string odd = "job 1/ä'(x)";
  EXPECT_EQ(awaitTask(client.putJob(QString::fromStdString(odd), file, "h", "", 0)).version, 1);
  EXPECT_EQ(sync.requests().back().target, "/v1/jobs/job%201%2F%C3%A4'(x)");
  EXPECT_TRUE(sync.record(kUser, odd).has_value());

  // A missing file is the caller's failure, not a sync error, and sends nothing.
  const size_t before = sync.requests().size();
  EXPECT_THROW(awaitTask(client.putJob(uuid, env.scratchDir() + "/missing.twjob", "h", "", 3)), std::runtime_error);
  EXPECT_EQ(sync.requests().size(), before);
}

TEST_F(SyncClientTest, RequestsWithoutBodyCarryOnlyTheToken) {
  sync.uploadFromOtherDevice(kUser, kUuid, bundle(), "h", std::nullopt);
  EXPECT_TRUE(awaitTask(client.listJobs()).size() == 1);
  awaitTask(client.deleteJob(QString::fromStdString(kUuid)));
  const RemoteJob restored = awaitTask(client.restoreJob(QString::fromStdString(kUuid)));
  EXPECT_EQ(restored.job_uuid, QString::fromStdString(kUuid));
  EXPECT_EQ(restored.deleted_at, std::nullopt);
  awaitTask(client.deleteMe());
  EXPECT_TRUE(sync.records(kUser).empty());

  const auto requests = sync.requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {{"GET", "/v1/jobs"},
                                                          {"DELETE", "/v1/jobs/" + kUuid},
                                                          {"POST", "/v1/jobs/" + kUuid + "/restore"},
                                                          {"DELETE", "/v1/me"}};
  for (size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(expected[i].first + " " + expected[i].second);
    EXPECT_EQ(requests[i].method, expected[i].first);
    EXPECT_EQ(requests[i].target, expected[i].second);
    EXPECT_EQ(requests[i].header("Authorization"), bearer());
    EXPECT_TRUE(requests[i].body.empty());
    for (const char* name : {"Content-Type", "X-Expected-Version", "X-Content-Hash", "X-Device-Label"}) {
      EXPECT_FALSE(requests[i].hasHeader(name)) << name;
    }
  }
  // Deleting what is gone, and restoring a live job.
  expectFailure(failureOf(client.deleteJob(QString::fromStdString(kUuid))), {"SyncNotFound", "not found"});
  sync.uploadFromOtherDevice(kUser, kUuid, bundle(), "h", std::nullopt);
  expectFailure(failureOf(client.restoreJob(QString::fromStdString(kUuid))), {"SyncNotDeleted", "job is not deleted"});
  sync.injectFault("POST", SyncServerDouble::jobPath(kUuid) + "/restore",
                   SyncServerDouble::Fault::answer(HttpResponseScript::text(200, "restored")));
  expectFailure(failureOf(client.restoreJob(QString::fromStdString(kUuid))),
                {"SyncServerError", "restore reply is not JSON"});
}

TEST_F(SyncClientTest, DownloadWritesTheFileAndReadsItsHeaders) {
  const std::string bytes = bundle();
  sync.uploadFromOtherDevice(kUser, kUuid, bytes, "h", std::string("Bridge ☃ tablet"));
  sync.bumpVersion(kUser, kUuid);
  // The folder does not exist yet; an older file in the way is replaced.
  const QString target = env.scratchDir() + "/nested/deeper/" + QString::fromStdString(kUuid) + ".twjob";
  DownloadedBundle downloaded = awaitTask(client.downloadJob(QString::fromStdString(kUuid), target));
  EXPECT_EQ(downloaded.version, 2);
  EXPECT_EQ(downloaded.device_label, QStringLiteral("Bridge ☃ tablet"));
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(sync.requests().back().target, "/v1/jobs/" + kUuid);

  writeFile("older.twjob", std::string(bytes.size() * 3, 'x'));
  downloaded = awaitTask(client.downloadJob(QString::fromStdString(kUuid), env.scratchDir() + "/older.twjob"));
  EXPECT_EQ(readFile(env.scratchDir() + "/older.twjob"), bytes);

  // A label that is not valid percent-encoded UTF-8 is kept as sent.
  sync.injectFault("GET", SyncServerDouble::jobPath(kUuid), SyncServerDouble::Fault::brokenLabel());
  downloaded = awaitTask(client.downloadJob(QString::fromStdString(kUuid), target));
  EXPECT_EQ(downloaded.device_label, QStringLiteral("Deck%20tablet%20%E2%98"));

  // No label header gives none.
  sync.uploadFromOtherDevice(kUser, kUuid, bytes, "h", std::nullopt);
  downloaded = awaitTask(client.downloadJob(QString::fromStdString(kUuid), target));
  EXPECT_EQ(downloaded.device_label, std::nullopt);
  EXPECT_EQ(downloaded.version, 3);
}

// Every failed download leaves no file behind.
TEST_F(SyncClientTest, FailedDownloadsLeaveNoFile) {
  const std::string bytes =
      SyncServerDouble::makeBundle({kUuid, "Job", {}, {}, "2024-05-01", std::string(400000, 'p')});
  sync.uploadFromOtherDevice(kUser, kUuid, bytes, "h", std::string("Deck"));
  const std::string path = SyncServerDouble::jobPath(kUuid);
  HttpResponseScript huge = HttpResponseScript::text(200, "tiny", "application/zip");
  huge.headers.emplace_back("Content-Length", "300000000");
  huge.headers.emplace_back("X-Version", "4");
  using Fault = SyncServerDouble::Fault;
  struct Case {
    const char* name;
    Fault fault;
    Expected expected;
    bool detailIsPrefix = false;
  };
  const Case cases[] = {
      {"no X-Version", Fault::missingVersion(), {"SyncServerError", "download has no X-Version"}},
      {"X-Version as text", Fault::textVersion(), {"SyncServerError", "download has no X-Version"}},
      {"stalled mid-body", Fault::stallMidBody(6000), {"SyncOffline", "download timed out"}},
      {"dropped mid-body", Fault::dropMidBody(), {"SyncOffline", "download failed: "}, true},
      {"over the size bound", Fault::answer(huge), {"SyncServerError", "download too large"}},
      {"not found", Fault::status(404, R"({"error":"not_found"})"), {"SyncNotFound", "not found"}},
  };
  const QString target = env.scratchDir() + "/down/" + QString::fromStdString(kUuid) + ".twjob";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's fault stays for the network stack's own silent resends of a
    // GET whose connection closed (more of them on a loaded machine), so the
    // fault is what the client meets, not a clean copy on a resend.
    sync.clearFaults();
    sync.injectFault("GET", path, c.fault, 10);
    const std::exception_ptr failure = failureOf(client.downloadJob(QString::fromStdString(kUuid), target));
    if (c.detailIsPrefix) {
      ASSERT_TRUE(failure) << "succeeded; expected a failure";
      try {
        std::rethrow_exception(failure);
      } catch (const SyncOffline& error) {
        EXPECT_TRUE(error.detail().startsWith(c.expected.detail)) << error.detail().toStdString();
        EXPECT_GT(error.detail().size(), c.expected.detail.size());
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
      }
    } else {
      expectFailure(failure, c.expected);
    }
    EXPECT_FALSE(QFileInfo::exists(target));
  }
}

TEST_F(SyncClientTest, TimeOutsAndUnreachableServers) {
  using Fault = SyncServerDouble::Fault;
  // No headers within the time-out: the method and path, and the attempt is abandoned.
  sync.injectFault("GET", SyncServerDouble::kJobsPath, Fault::delay(6000));
  expectFailure(failureOf(client.listJobs()), {"SyncOffline", "GET /v1/jobs timed out"});
  const QString file = writeFile("up.twjob", bundle());
  sync.injectFault("PUT", SyncServerDouble::jobPath(kUuid), Fault::delay(6000));
  expectFailure(failureOf(client.putJob(QString::fromStdString(kUuid), file, "h", "", 0)),
                {"SyncOffline", QString::fromStdString("PUT /v1/jobs/" + kUuid + " timed out")});

  // The reply body stalls or breaks off.
  HttpResponseScript longListing = HttpResponseScript::json(200, R"({"jobs":[)" + std::string(100000, ' ') + "]}");
  longListing.stallAfterBytes = 1000;
  longListing.stallMs = 6000;
  sync.injectFault("GET", SyncServerDouble::kJobsPath, Fault::answer(longListing));
  expectFailure(failureOf(client.listJobs()), {"SyncOffline", "reading the reply timed out"});
  longListing.stallAfterBytes.reset();
  longListing.dropAfterBytes = 1000;
  sync.injectFault("GET", SyncServerDouble::kJobsPath, Fault::answer(longListing));
  std::exception_ptr failure = failureOf(client.listJobs());
  try {
    std::rethrow_exception(failure);
  } catch (const SyncOffline& error) {
    EXPECT_TRUE(error.detail().startsWith("reading the reply failed: ")) << error.detail().toStdString();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }

  // A JSON reply announced above the bound is refused before it is read.
  HttpResponseScript huge = HttpResponseScript::json(200, R"({"jobs":[]})");
  huge.headers.emplace_back("Content-Length", std::to_string(SyncClient::kMaxReplyBytes + 1));
  sync.injectFault("GET", SyncServerDouble::kJobsPath, Fault::answer(huge));
  expectFailure(failureOf(client.listJobs()), {"SyncServerError", "reply too large"});

  // The connection closes before any answer (Qt may resend an idempotent request once).
  sync.injectFault("GET", SyncServerDouble::kJobsPath, Fault::refuse(), 3);
  failure = failureOf(client.listJobs());
  try {
    std::rethrow_exception(failure);
  } catch (const SyncOffline& error) {
    EXPECT_TRUE(error.detail().startsWith("GET /v1/jobs: ")) << error.detail().toStdString();
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  sync.clearFaults();

  // Plain http to a host that is not loopback is refused before anything is sent.
  SyncClient::Options remote = options();
  remote.baseUrl = QStringLiteral("http://sync.example.com");
  SyncClient refused(remote);
  expectFailure(failureOf(refused.listJobs()), {"SyncOffline", "GET /v1/jobs: server address refused"});
}

TEST(SyncClientEncoding, ComponentsAndLabels) {
  const std::pair<QString, QByteArray> encoded[] = {
      {"Mara's tablet", "Mara's%20tablet"},
      {"a-b_c.d!e~f*g'h(i)j", "a-b_c.d!e~f*g'h(i)j"},
      {"ä☃", "%C3%A4%E2%98%83"},
      {"/?#&+=%", "%2F%3F%23%26%2B%3D%25"},
  };
  for (const auto& [text, expected] : encoded) {
    EXPECT_EQ(SyncClient::encodeComponent(text), expected) << text.toStdString();
    EXPECT_EQ(SyncClient::decodeLabel(expected), text) << expected.toStdString();
  }
  EXPECT_EQ(SyncClient::jobPath("a b"), "/v1/jobs/a%20b");
  const std::pair<QByteArray, std::optional<QString>> decoded[] = {
      {"", std::nullopt},
      {"plain", QString("plain")},
      {"%E2%98", QString("%E2%98")},  // cut multi-byte sequence
      {"100%", QString("100%")},      // an escape without its digits
      {"%zz", QString("%zz")},        // not hexadecimal
      {"%FF%FE", QString("%FF%FE")},  // bytes that are not UTF-8
      {"%41%42", QString("AB")},      // escapes of plain letters
      {"+", QString("+")},            // a plus is not a blank
  };
  for (const auto& [header, expected] : decoded) {
    EXPECT_EQ(SyncClient::decodeLabel(header), expected) << header.toStdString();
  }
}

// The address comes from the "sync_base_url" preference, and the environment
// variable wins over it; by default it is the production server over https.
TEST_F(SyncClientTest, BaseAddressFromTheSettings) {
  auto clientFromSettings = [this]() {
    SyncClient::Options o = options();
    o.baseUrl.reset();
    return std::make_unique<SyncClient>(o);
  };
  qunsetenv("TIDEWICK_SYNC_BASE_URL");
  EXPECT_EQ(clientFromSettings()->baseUrl(), "https://sync.tidewick.app");
  platform<PreferencesStore>().setString("sync_base_url", sync.baseUrl() + "/");
  auto fromPreference = clientFromSettings();
  EXPECT_EQ(fromPreference->baseUrl(), sync.baseUrl());
  EXPECT_TRUE(awaitTask(fromPreference->listJobs()).empty());
  EXPECT_EQ(sync.count("GET", SyncServerDouble::kJobsPath), 1u);

  qputenv("TIDEWICK_SYNC_BASE_URL", "https://sync.example.com");
  EXPECT_EQ(clientFromSettings()->baseUrl(), "https://sync.example.com");
  qunsetenv("TIDEWICK_SYNC_BASE_URL");
}
