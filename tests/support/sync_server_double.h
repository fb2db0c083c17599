#pragma once
// A stand-in for the sync server on 127.0.0.1, speaking its protocol over
// real HTTP, with the rules a real server keeps:
//  - every request needs a bearer token the account double issued (401);
//  - per account, one record per job UUID: version, bytes, the content hash
//    as received, the decoded device label, update and deletion times, and
//    the vessel, port and date of the job the bundle holds;
//  - PUT checks its headers and Content-Length (400, 411, 415), refuses a
//    body over the size limit (413) or one that is not a job bundle zip (422),
//    creates at expected version 0, moves a live copy on only from its own
//    version (409 with the copy's fields otherwise; version 0 when no live
//    copy exists), and revives a deleted copy;
//  - GET streams the bytes with X-Version, X-Device-Label and X-Content-Hash;
//    DELETE marks a live copy deleted, restore brings it back (409
//    "not_deleted" for a live one), DELETE /v1/me drops the whole account;
//  - deleted copies are kept for a retention time on an injectable clock and
//    then forgotten.
// Tests act as another device of the account without HTTP, inject faults
// per path or for any path (the next N answers), hold a request at a gate
// (before or after it is handled) until they release it, and read the
// request log (raw targets, headers, bodies), every version stored and what
// the server did at whose request.
//
// Requests are served on the test server's threads, so replies reach the
// program through its event loop as they would from a real server.

#include "core/utils/clock.h"
#include "http_test_server.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

class AccountServerDouble;

class SyncServerDouble {
 public:
  static constexpr const char* kJobsPath = "/v1/jobs";
  static constexpr const char* kMePath = "/v1/me";
  static constexpr long long kDefaultMaxBundleBytes = 64LL * 1024 * 1024;
  static constexpr std::chrono::hours kDefaultRetention{24 * 30};

  // The user a bearer token belongs to, or none for a refused token.
  using TokenCheck = std::function<std::optional<long long>(const std::string& token)>;

  struct Record {
    std::string jobUuid;
    long long version = 0;
    std::string bytes;
    std::string hash;  // as received
    std::optional<std::string> deviceLabel;
    TimePoint updatedAt{};
    std::optional<TimePoint> deletedAt;
    std::optional<std::string> vessel;
    std::optional<std::string> port;
    std::optional<std::string> jobDate;
  };

  // How the next answers of a path go wrong.
  struct Fault {
    enum class Kind {
      answer,          // this answer instead; the request has no effect
      refuse,          // connection closed before any answer; no effect
      lostReply,       // handled, then closed before the answer
      delay,           // handled, the answer waits `ms` before its headers
      stallMidBody,    // handled, the body stops halfway for `ms`
      dropMidBody,     // handled, the connection closes halfway through the body
      missingVersion,  // handled, the answer carries no version
      textVersion,     // handled, the version comes as text
      brokenLabel,     // handled, X-Device-Label ends in a cut UTF-8 sequence
    };
    Kind kind = Kind::answer;
    HttpResponseScript script;
    int ms = 0;

    static Fault status(int status, std::string jsonBody = "{}");
    static Fault unauthorized() { return status(401, R"({"error":"unauthorized"})"); }
    static Fault answer(HttpResponseScript script);
    static Fault nonJsonConflict();
    static Fault refuse() { return {Kind::refuse, {}, 0}; }
    static Fault lostReply() { return {Kind::lostReply, {}, 0}; }
    static Fault delay(int ms) { return {Kind::delay, {}, ms}; }
    static Fault stallMidBody(int ms) { return {Kind::stallMidBody, {}, ms}; }
    static Fault dropMidBody() { return {Kind::dropMidBody, {}, 0}; }
    static Fault missingVersion() { return {Kind::missingVersion, {}, 0}; }
    static Fault textVersion() { return {Kind::textVersion, {}, 0}; }
    static Fault brokenLabel() { return {Kind::brokenLabel, {}, 0}; }
  };

  // Where a gate holds its request: before the server handles it (the
  // answer then reflects the state at release), or after (the answer is
  // decided on arrival and delivered, stale, at release).
  enum class Hold { beforeHandling, afterHandling };

  // Holds one request until the test releases it.
  class Gate {
   public:
    bool held() const;      // a request waits at the gate
    bool released() const;  // released (the request, if any, went on)
    void release();

   private:
    friend class SyncServerDouble;
    void wait();
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
  };

  explicit SyncServerDouble(const AccountServerDouble& accounts);
  explicit SyncServerDouble(TokenCheck tokens);
  ~SyncServerDouble();  // releases every gate, then stops the server
  SyncServerDouble(const SyncServerDouble&) = delete;
  SyncServerDouble& operator=(const SyncServerDouble&) = delete;

  QString baseUrl() const { return server_.baseUrl(); }
  HttpTestServer& http() { return server_; }
  std::vector<HttpRequestRecord> requests() const { return server_.requests(); }
  size_t count(const std::string& method, const std::string& path) const { return server_.count(method, path); }
  // "/v1/jobs/<uuid>" with the UUID percent-encoded.
  static std::string jobPath(const std::string& jobUuid);

  // The server's own rules.
  void setClock(std::shared_ptr<Clock> clock);
  void setRetention(std::chrono::seconds retention);
  void setMaxBundleBytes(long long bytes);

  // The account's records as the server holds them now (expired deleted
  // copies already forgotten), in the order they were first stored.
  std::vector<Record> records(long long userId);
  std::optional<Record> record(long long userId, const std::string& jobUuid);

  // Another device of the account, acting without HTTP. Each answers the
  // record's new version.
  // Creates the record (version 1), changes it, or revives a deleted copy.
  long long uploadFromOtherDevice(long long userId, const std::string& jobUuid, std::string bytes, std::string hash,
                                  std::optional<std::string> deviceLabel);
  // Marks a live copy deleted; false when there is none.
  bool deleteFromOtherDevice(long long userId, const std::string& jobUuid);
  // A new version with the same bytes (as after an upload that changed
  // nothing the test looks at); 0 when there is no record.
  long long bumpVersion(long long userId, const std::string& jobUuid);

  // The next `times` requests of method and path (method "" for any, path
  // kAnyPath for any) go wrong this way, oldest fault first; a fault for the
  // exact path is taken before one for any path.
  static constexpr const char* kAnyPath = "*";
  void injectFault(const std::string& method, const std::string& path, Fault fault, int times = 1);
  // The next request of method and path (kAnyPath for any) waits at the
  // returned gate.
  std::shared_ptr<Gate> holdNext(const std::string& method, const std::string& path, Hold hold = Hold::beforeHandling);
  void clearFaults();
  // Releases every gate, held or still waiting for its request (which then
  // holds nothing).
  void releaseGates();

  // Every version the server stored of a job, oldest first (kept also after
  // the record was deleted or forgotten).
  std::vector<Record> history(long long userId, const std::string& jobUuid);

  // What the server did, in order: each listing with the versions it showed,
  // each stored upload, delete and restore with the version it concerned, and
  // the bearer token of the request (which tells the devices apart).
  struct Event {
    enum class Kind { listing, stored, deleted, restored };
    Kind kind = Kind::listing;
    std::string token;
    std::string jobUuid;  // empty for a listing
    long long version = 0;
    std::map<std::string, long long> listed;  // live jobs of a listing by UUID
  };
  std::vector<Event> events() const;

  // A small zip shaped like a job bundle ("manifest.json" and a "job.json"
  // whose job row carries the name, vessel, port and date). The server reads
  // the job's fields from it; it is not meant to be imported.
  struct BundleFields {
    std::string jobUuid;
    std::string name = "Job";
    std::optional<std::string> vessel;
    std::optional<std::string> port;
    std::string date = "2024-05-01";
    std::string padding;  // extra bytes stored in the zip, for size tests
  };
  static std::string makeBundle(const BundleFields& fields);

  // The job fields the server reads from a bundle's "job.json".
  struct BundleJob {
    std::optional<std::string> vessel;
    std::optional<std::string> port;
    std::optional<std::string> date;
  };

 private:
  struct Account {
    std::vector<Record> records;
  };

  HttpResponseScript serve(const HttpRequestRecord& request);
  HttpResponseScript handle(long long userId, const HttpRequestRecord& request, const std::string& token);
  HttpResponseScript list(long long userId);
  HttpResponseScript put(long long userId, const std::string& jobUuid, const HttpRequestRecord& request);
  HttpResponseScript get(long long userId, const std::string& jobUuid);
  HttpResponseScript remove(long long userId, const std::string& jobUuid);
  HttpResponseScript restore(long long userId, const std::string& jobUuid);
  static void spoil(HttpResponseScript& reply, const Fault& fault);

  TimePoint now() const;
  void purge(long long userId);
  Record* find(long long userId, const std::string& jobUuid);
  // Stores bytes as the record's next version (created, changed or revived).
  // The job's fields are read from the bytes unless given.
  Record& store(long long userId, const std::string& jobUuid, std::string bytes, std::string hash,
                std::optional<std::string> deviceLabel, std::optional<BundleJob> job);
  std::optional<Fault> takeFault(const std::string& method, const std::string& path);
  std::shared_ptr<Gate> takeGate(const std::string& method, const std::string& path, Hold hold);
  void note(Event event);

  TokenCheck tokens_;
  mutable std::mutex mutex_;
  std::shared_ptr<Clock> clock_;
  std::chrono::seconds retention_ = kDefaultRetention;
  long long maxBundleBytes_ = kDefaultMaxBundleBytes;
  std::map<long long, Account> accounts_;
  std::map<std::pair<std::string, std::string>, std::deque<Fault>> faults_;
  struct HeldRequest {
    Hold hold;
    std::shared_ptr<Gate> gate;
  };
  std::map<std::pair<std::string, std::string>, std::deque<HeldRequest>> gates_;
  std::vector<std::shared_ptr<Gate>> allGates_;
  std::map<std::pair<long long, std::string>, std::vector<Record>> history_;
  std::vector<Event> events_;

  HttpTestServer server_;  // last: stops (joins its threads) before the state above goes
};

}  // namespace tw::test
