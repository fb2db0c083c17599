// Two devices of one account through random scenarios, each from a seed so
// that a failing one can be run again alone. Surveyors create, edit, delete
// and restore jobs (from the cloud's deleted jobs, or from a bundle file saved
// earlier) while uploads are dropped before any answer, a device's listing,
// upload or download is held (before or after the server acts on it) while
// the surveyors and the other device work — a delete of the very job on its
// way included — and both devices sync at once. After good cycles on both until nothing more is sent:
//  - both devices and the server hold the same jobs with the same content;
//  - no edit is lost: every change a device logged, unless that device
//    deleted the job afterwards, is in the job's log — or its survey lost a
//    merge to a copy edited later on the other device (an edit that reached
//    the cloud before its own device deleted the job);
//  - nothing is doubled: no log row, survey or job twice;
//  - a deleted job stays deleted unless another device made an edit the
//    deleting device never saw, or it was restored afterwards;
//  - a restore is not undone by a delete made before it on the same device.
// Two outcomes the protocol cannot prevent are counted, not failed: a delete
// sent on a listing that an upload of the other device overtook, and a delete
// queued on the other device before a restore (the restored copy lists as
// it did before it was deleted).
//
// The suite runs a short seeded series; TIDEWICK_SYNC_SCENARIOS=N runs N
// scenarios from seed TIDEWICK_SYNC_SEED (default 1), e.g. several shards of a
// long run side by side.

#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/sync/sync_errors.h"
#include "core/sync/sync_store.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "sync_devices.h"

#include <QDir>
#include <QSet>

#include <array>
#include <functional>
#include <random>
#include <set>

using namespace tw;
using namespace tw::test;

namespace {

constexpr int kCiScenarios = 10;

// One logged change: the job, the entry-log row as text, the survey it
// belongs to, who made it and when (step).
struct LoggedEdit {
  QString jobUuid;
  QString row;
  QString survey;
  int device = 0;
  int step = 0;
};

struct LocalDelete {
  QString jobUuid;
  int device = 0;
  int step = 0;
  QSet<QString> seen;       // the log rows the deleting device's copy held
  size_t serverEvents = 0;  // how many server events came before it
};

// A job saved to a bundle file by a device.
struct SavedBundle {
  QString jobUuid;
  int device = 0;
  QString path;
  int step = 0;
};

// A job restored from the cloud's deleted jobs, or brought back from a file.
struct Restore {
  QString jobUuid;
  int device = 0;
  int step = 0;
  size_t serverEvents = 0;           // how many server events came before it ended
  std::optional<int> fileSavedStep;  // from a file: when the file was saved
};

// What one scenario came to.
struct ScenarioOutcome {
  QStringList problems;  // broken properties
  QStringList limits;    // outcomes the protocol cannot prevent
  QStringList trace;     // the steps, for reading a failure
  int faults = 0;        // dropped uploads, held listings, syncs at once
};

// The entry-log rows of a job as "field|old|new|at|label" with the server
// id of their survey, newest last.
std::vector<std::pair<QString, QString>> logOf(SyncDevice& device, long long jobId) {
  std::vector<std::pair<QString, QString>> rows;
  for (const DbRow& row : device.db().query(
           QStringLiteral("SELECT l.field_key, l.old_value, l.new_value, l.changed_at, l.device_label, s.server_id "
                          "FROM ds_entry_log l LEFT JOIN ds_surveys s ON s.id = l.survey_id WHERE l.job_id = ?1 OR "
                          "s.job_id = ?1 ORDER BY l.id"),
           {jobId})) {
    QStringList parts;
    for (const char* column : {"field_key", "old_value", "new_value", "changed_at", "device_label"}) {
      parts << row.asText(QString::fromLatin1(column)).value_or(QStringLiteral("null"));
    }
    rows.emplace_back(parts.join(QLatin1Char('|')), row.asText(QStringLiteral("server_id")).value_or(QString()));
  }
  return rows;
}

QStringList surveysOf(SyncDevice& device, long long jobId) {
  QStringList ids;
  for (const DbRow& row :
       device.db().query(QStringLiteral("SELECT server_id FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})) {
    ids << row.asText(QStringLiteral("server_id")).value_or(QString());
  }
  return ids;
}

std::vector<long long> jobIdsOf(SyncDevice& device) {
  std::vector<long long> ids;
  for (const DbRow& row : device.db().query(QStringLiteral("SELECT id FROM jobs ORDER BY id"))) {
    ids.push_back(*row.asInt(QStringLiteral("id")));
  }
  return ids;
}

class RandomSyncScenario {
 public:
  RandomSyncScenario(unsigned seed, const QString& root, AccountServerDouble& accounts)
      : random_(seed), root_(root), server_(accounts) {
    SyncDeviceSettings settings;
    // Generous limits: a held listing or a busy machine never turns into a
    // time-out the scenario did not ask for.
    settings.timeout = std::chrono::seconds(30);
    devices_[0] = std::make_unique<SyncDevice>(QStringLiteral("Deck laptop"), root + QStringLiteral("/a"), accounts,
                                               server_, clock_, settings);
    devices_[1] = std::make_unique<SyncDevice>(QStringLiteral("Office PC"), root + QStringLiteral("/b"), accounts,
                                               server_, clock_, settings);
  }

  ScenarioOutcome run() {
    for (auto& device : devices_) device->join();
    noteTokens();
    // Two jobs known to both, each with a logged survey.
    for (int i = 0; i < 2; ++i) {
      const long long job = createJob(0);
      addSurvey(0, job);
    }
    sync(0);
    sync(1);
    const int steps = 5 + pick(8);
    for (int i = 0; i < steps; ++i) step(false);
    settle();
    check();
    return std::move(outcome_);
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool chance(int percent) { return pick(100) < percent; }
  SyncDevice& dev(int d) { return *devices_[size_t(d)]; }
  QString name(int d) { return dev(d).name; }
  void trace(const QString& line) { outcome_.trace << QStringLiteral("%1. %2").arg(++stepNo_).arg(line); }

  void noteTokens() {
    for (int d = 0; d < 2; ++d) {
      if (const auto& token = dev(d).auth.token()) tokens_[size_t(d)].insert(token->toStdString());
    }
  }

  std::optional<long long> anyJob(int d) {
    const std::vector<long long> ids = jobIdsOf(dev(d));
    if (ids.empty()) return std::nullopt;
    return ids[size_t(pick(int(ids.size())))];
  }

  void recordEdit(int d, long long job) {
    const auto rows = logOf(dev(d), job);
    if (rows.empty()) return;
    edits_.push_back(LoggedEdit{dev(d).uuidOf(job), rows.back().first, rows.back().second, d, stepNo_});
  }

  long long createJob(int d) {
    const long long job = dev(d).createJob(QStringLiteral("Job %1").arg(++jobs_), QStringLiteral("MV Star"));
    trace(name(d) + QStringLiteral(" creates ") + dev(d).uuidOf(job).left(8));
    return job;
  }
  void addSurvey(int d, long long job) {
    dev(d).addSurvey(job, 1 + pick(900) / 100.0);
    trace(name(d) + QStringLiteral(" adds a survey to ") + dev(d).uuidOf(job).left(8));
    recordEdit(d, job);
  }
  void editDraft(int d, long long job) {
    const std::optional<DbRow> survey = dev(d).db().queryFirst(
        QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ? ORDER BY random() LIMIT 1"), {job});
    if (!survey) return addSurvey(d, job);
    dev(d).setDraft(*survey->asInt(QStringLiteral("id")), 1 + pick(900) / 100.0);
    trace(name(d) + QStringLiteral(" edits a draught of ") + dev(d).uuidOf(job).left(8));
    recordEdit(d, job);
  }
  void edit(int d) {
    const std::optional<long long> job = anyJob(d);
    if (!job) {
      addSurvey(d, createJob(d));
      return;
    }
    if (chance(65)) {
      editDraft(d, *job);
    } else {
      addSurvey(d, *job);
    }
  }
  void deleteJob(int d) {
    std::optional<long long> job = anyJob(d);
    if (!job) return edit(d);
    // Often one the other device has deleted too, its delete not yet sent.
    for (const QString& uuid : SyncStore::pendingDeletes(dev(1 - d).db())) {
      if (const std::optional<long long> same = dev(d).idOf(uuid); same && chance(40)) job = same;
    }
    deleteJobNamed(d, *job);
  }
  void deleteJobNamed(int d, long long job) {
    LocalDelete deletion{dev(d).uuidOf(job), d, 0, {}};
    for (const auto& [row, survey] : logOf(dev(d), job)) deletion.seen.insert(row);
    dev(d).deleteJob(job);
    trace(name(d) + QStringLiteral(" deletes ") + deletion.jobUuid.left(8));
    deletion.step = stepNo_;
    deletion.serverEvents = server_.events().size();
    deletes_.push_back(std::move(deletion));
  }
  void sync(int d) {
    trace(name(d) + QStringLiteral(" syncs"));
    dev(d).sync();
    noteTokens();
  }
  void restore(int d, bool syncAfter) {
    const std::vector<RemoteJob> deleted = awaitTask(dev(d).engine.recentlyDeleted());
    if (deleted.empty()) return sync(d);
    QString uuid = deleted[size_t(pick(int(deleted.size())))].job_uuid;
    // Often one this device deleted too and has not sent yet.
    for (const RemoteJob& job : deleted) {
      if (SyncStore::isDeletePending(dev(d).db(), job.job_uuid) && chance(60)) uuid = job.job_uuid;
    }
    bool restored = true;
    try {
      awaitTask(dev(d).engine.restore(uuid));
    } catch (const SyncNotDeleted&) {
    } catch (const SyncNotFound&) {
      restored = false;
    }
    trace(name(d) + QStringLiteral(" restores ") + uuid.left(8) + (restored ? QString() : QStringLiteral(" (gone)")));
    if (restored) restores_.push_back(Restore{uuid, d, stepNo_, server_.events().size(), std::nullopt});
    // The screen asks for a sync once the restore is through.
    if (syncAfter) sync(d);
  }
  void syncWithDroppedUpload(int d) {
    server_.injectFault("PUT", SyncServerDouble::kAnyPath, SyncServerDouble::Fault::refuse());
    trace(name(d) + QStringLiteral(" syncs; its first upload is dropped before any answer"));
    dev(d).sync();
    server_.clearFaults();
    noteTokens();
    ++outcome_.faults;
  }
  // A surveyor saves a job to a bundle file, to bring it back later.
  void saveBundle(int d) {
    const std::optional<long long> job = anyJob(d);
    if (!job) return edit(d);
    const QString path = root_ + QStringLiteral("/saved_%1.twjob").arg(saved_.size());
    awaitTask(dev(d).writer().exportJob(*job, path));
    saved_.push_back(SavedBundle{dev(d).uuidOf(*job), d, path, 0});
    trace(name(d) + QStringLiteral(" saves ") + saved_.back().jobUuid.left(8) + QStringLiteral(" to a file"));
    saved_.back().step = stepNo_;
  }
  // ... and brings it back from that file once it is gone from the device.
  void importSaved(int d) {
    for (const SavedBundle& bundle : saved_) {
      if (bundle.device != d || dev(d).idOf(bundle.jobUuid)) continue;
      JobBundleImporter importer(dev(d).bundleCollaborators());
      awaitTask(importer.importFile(bundle.path, [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> {
        co_return ExistingJobDecision::skip;
      }));
      trace(name(d) + QStringLiteral(" brings ") + bundle.jobUuid.left(8) + QStringLiteral(" back from its file"));
      restores_.push_back(Restore{bundle.jobUuid, d, stepNo_, server_.events().size(), bundle.step});
      return;
    }
    saveBundle(d);
  }

  // The device's next download of a job waits at the server while surveyors
  // work, the downloaded job's own surveyor included.
  void syncWithHeldDownload(int d) {
    const std::vector<SyncServerDouble::Record> records = server_.records(kSyncUser);
    if (records.empty()) return sync(d);
    const std::string uuid = records[size_t(pick(int(records.size())))].jobUuid;
    const std::shared_ptr<SyncServerDouble::Gate> gate = server_.holdNext("GET", SyncServerDouble::jobPath(uuid));
    trace(name(d) + QStringLiteral(" syncs; a download of ") + QString::fromStdString(uuid).left(8) +
          QStringLiteral(" is held"));
    syncWhileHeld(d, gate, 0, QStringLiteral("the download is released"), [&] {
      if (const std::optional<long long> job = dev(d).idOf(QString::fromStdString(uuid)); job && chance(60)) {
        deleteJobNamed(d, *job);
      }
    });
  }

  // The device syncs while one of its requests waits at the gate. Once it
  // waits (a sync may end without making that request), `whileHeld` runs,
  // then surveyors and the other device work for a few steps, and the gate
  // opens.
  void syncWhileHeld(int d, const std::shared_ptr<SyncServerDouble::Gate>& gate, int fewestSteps,
                     const QString& released, const std::function<void()>& whileHeld) {
    bool done = false;
    auto flagged = [](QCoro::Task<> task, bool* finished) -> QCoro::Task<> {
      co_await std::move(task);
      *finished = true;
    };
    QCoro::Task<> running = flagged(dev(d).engine.syncNow(), &done);
    waitUntil([&] { return done || gate->held(); }, std::chrono::seconds(20));
    if (gate->held()) {
      whileHeld();
      const int inner = fewestSteps + pick(3);
      for (int i = 0; i < inner; ++i) step(true, d);
      trace(released);
    }
    server_.releaseGates();
    awaitTask(std::move(running));
    noteTokens();
    ++outcome_.faults;
  }

  void syncBothAtOnce() {
    trace(QStringLiteral("both sync at once"));
    QCoro::Task<> first = dev(0).engine.syncNow();
    QCoro::Task<> second = dev(1).engine.syncNow();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    noteTokens();
    ++outcome_.faults;
  }
  // The device's listing waits at the server while surveyors and the other
  // device work; its cycle then goes on with what the listing says.
  void syncWithHeldListing(int d) {
    const bool stale = chance(50);
    const std::shared_ptr<SyncServerDouble::Gate> gate =
        server_.holdNext("GET", SyncServerDouble::kJobsPath,
                         stale ? SyncServerDouble::Hold::afterHandling : SyncServerDouble::Hold::beforeHandling);
    trace(name(d) + QStringLiteral(" syncs; its listing is held") +
          (stale ? QStringLiteral(" after it was taken") : ""));
    syncWhileHeld(d, gate, 1, name(d) + QStringLiteral("'s listing is released"), [] {});
  }

  // The device's next upload waits at the server (before or after it is
  // stored) while surveyors work, the uploaded job's own surveyor included.
  void syncWithHeldUpload(int d) {
    const bool stored = chance(50);
    const std::shared_ptr<SyncServerDouble::Gate> gate =
        server_.holdNext("PUT", SyncServerDouble::kAnyPath,
                         stored ? SyncServerDouble::Hold::afterHandling : SyncServerDouble::Hold::beforeHandling);
    trace(name(d) + QStringLiteral(" syncs; its next upload is held") + (stored ? QStringLiteral(" once stored") : ""));
    syncWhileHeld(d, gate, 1, name(d) + QStringLiteral("'s upload is released"), [&] {
      // Often the surveyor deletes the very job on its way.
      if (!chance(50)) return;
      QString uploading;
      for (const HttpRequestRecord& request : server_.requests()) {
        if (request.method == "PUT") uploading = QString::fromStdString(request.path).section(QLatin1Char('/'), -1);
      }
      if (const std::optional<long long> job = dev(d).idOf(uploading)) deleteJobNamed(d, *job);
    });
  }

  // One random step; inside a held listing of device `busy`, that device
  // does not sync again (its request would wait behind the held cycle).
  void step(bool inner, int busy = -1) {
    const int d = pick(2);
    const int roll = pick(100);
    if (roll < 28) return edit(d);
    if (roll < 31) return (void)addSurvey(d, createJob(d));
    if (roll < 43) return deleteJob(d);
    if (roll < 47) return saveBundle(d);
    if (roll < 51) return importSaved(d);
    if (inner) {
      // The other device of a held request works in full.
      const int free = busy < 0 ? d : 1 - busy;
      if (roll < 75) return sync(free);
      return restore(free, true);
    }
    if (roll < 58) return sync(d);
    if (roll < 63) return syncWithDroppedUpload(d);
    if (roll < 70) return syncWithHeldListing(d);
    if (roll < 76) return syncWithHeldUpload(d);
    if (roll < 82) return syncWithHeldDownload(d);
    if (roll < 89) return syncBothAtOnce();
    return restore(d, true);
  }

  size_t serverWrites() const {
    size_t writes = 0;
    for (const SyncServerDouble::Event& event : server_.events()) {
      writes += event.kind == SyncServerDouble::Event::Kind::listing ? 0 : 1;
    }
    return writes;
  }

  // Good cycles on both, in turn, until a round sends nothing.
  void settle() {
    server_.clearFaults();
    server_.releaseGates();
    trace(QStringLiteral("settling"));
    for (int round = 0; round < 8; ++round) {
      const size_t before = serverWrites();
      dev(0).sync();
      dev(1).sync();
      noteTokens();
      if (round > 0 && serverWrites() == before) return;
    }
    outcome_.problems << QStringLiteral("still sending after eight rounds of good cycles");
  }

  bool presentAtEnd(const QString& uuid) { return dev(0).idOf(uuid).has_value(); }

  // A delete of the job deleted a version stored by another device after the
  // deleting device's last listing: the listing was overtaken by that upload.
  bool deleteOvertookAnUpload(const QString& uuid) {
    const std::string job = uuid.toStdString();
    std::map<std::string, std::map<std::string, long long>> lastListing;  // token -> listed
    std::map<long long, std::string> storedBy;                            // version -> token
    for (const SyncServerDouble::Event& event : server_.events()) {
      if (event.kind == SyncServerDouble::Event::Kind::listing) {
        lastListing[event.token] = event.listed;
      } else if (event.jobUuid == job && event.kind == SyncServerDouble::Event::Kind::stored) {
        storedBy[event.version] = event.token;
      } else if (event.jobUuid == job && event.kind == SyncServerDouble::Event::Kind::deleted) {
        const auto listed = lastListing[event.token].find(job);
        const long long seen = listed == lastListing[event.token].end() ? 0 : listed->second;
        for (auto it = storedBy.upper_bound(seen); it != storedBy.end() && it->first <= event.version; ++it) {
          if (deviceOfToken(it->second) != deviceOfToken(event.token)) return true;
        }
      }
    }
    return false;
  }

  int deviceOfToken(const std::string& token) const {
    for (int d = 0; d < 2; ++d) {
      if (tokens_[size_t(d)].count(token)) return d;
    }
    return -1;
  }

  // The server deleted the job after the restore at the request of the other
  // device, whose delete was made before the restore.
  bool restoreMetAnEarlierDeleteOfTheOther(const Restore& restore) {
    const std::vector<SyncServerDouble::Event> events = server_.events();
    for (size_t i = restore.serverEvents; i < events.size(); ++i) {
      const SyncServerDouble::Event& event = events[i];
      if (event.kind != SyncServerDouble::Event::Kind::deleted || event.jobUuid != restore.jobUuid.toStdString()) {
        continue;
      }
      const int by = deviceOfToken(event.token);
      if (by == restore.device) return false;
      for (const LocalDelete& deletion : deletes_) {
        if (deletion.jobUuid == restore.jobUuid && deletion.device == by && deletion.step < restore.step) return true;
      }
      return false;
    }
    return false;
  }

  // A bundle's job document as the devices' fingerprints read it.
  std::optional<Json> documentOf(const std::string& bytes) {
    const QString path = root_ + QStringLiteral("/server_copy.twjob");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    try {
      std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
      const BundleJobJson job = awaitTask(reader->readJobJson());
      reader->close();
      return JobContentHash::documentOf(job);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  // The maker deleted the job after the edit: the edit went with its own
  // delete, and a copy revived by the other device's edit need not hold it —
  // unless a restore since brought the edit back: from the cloud when it had
  // reached it, from a file saved after it.
  bool withdrawn(const LoggedEdit& edit) {
    const LocalDelete* deletion = deleteAfter(edit);
    if (!deletion) return false;
    return std::none_of(restores_.begin(), restores_.end(), [&](const Restore& restore) {
      if (restore.jobUuid != edit.jobUuid || restore.step < deletion->step) return false;
      return restore.fileSavedStep ? *restore.fileSavedStep > edit.step
                                   : rowsStoredBefore(edit.jobUuid, SIZE_MAX).contains(edit.row);
    });
  }
  const LocalDelete* deleteAfter(const LoggedEdit& edit) const {
    for (const LocalDelete& deletion : deletes_) {
      if (deletion.jobUuid == edit.jobUuid && deletion.device == edit.device && deletion.step > edit.step) {
        return &deletion;
      }
    }
    return nullptr;
  }

  // The job's entry-log rows in every version the server stored before the
  // first `events` server events.
  const QSet<QString>& rowsStoredBefore(const QString& uuid, size_t events) {
    const auto key = std::make_pair(uuid, events);
    if (const auto known = storedRows_.find(key); known != storedRows_.end()) return known->second;
    QSet<QString>& rows = storedRows_[key];
    QSet<long long> versions;
    const std::vector<SyncServerDouble::Event> all = server_.events();
    for (size_t i = 0; i < std::min(events, all.size()); ++i) {
      if (all[i].kind == SyncServerDouble::Event::Kind::stored && all[i].jobUuid == uuid.toStdString()) {
        versions.insert(all[i].version);
      }
    }
    for (const SyncServerDouble::Record& stored : server_.history(kSyncUser, uuid.toStdString())) {
      if (!versions.contains(stored.version)) continue;
      const std::optional<Json> document = documentOf(stored.bytes);
      if (!document || !document->contains("module") || !(*document)["module"].contains("ds_entry_log")) continue;
      for (const Json& row : (*document)["module"]["ds_entry_log"]) {
        QStringList parts;
        for (const char* column : {"field_key", "old_value", "new_value", "changed_at", "device_label"}) {
          const auto it = row.find(column);
          if (it == row.end() || it->is_null()) {
            parts << QStringLiteral("null");
          } else {
            parts << QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
          }
        }
        rows.insert(parts.join(QLatin1Char('|')));
      }
    }
    return rows;
  }

  // The edit took part in the job's life: its maker kept the job, or it
  // reached the cloud before its maker's delete.
  bool tookPart(const LoggedEdit& edit) {
    const LocalDelete* deletion = deleteAfter(edit);
    return !deletion || rowsStoredBefore(edit.jobUuid, deletion->serverEvents).contains(edit.row);
  }

  // A later edit of the other device that took part: a merge may have let
  // its copy win as a whole over the edit's survey.
  bool outdone(const LoggedEdit& edit) {
    return std::any_of(edits_.begin(), edits_.end(), [&](const LoggedEdit& later) {
      return later.jobUuid == edit.jobUuid && later.device != edit.device && later.step > edit.step && tookPart(later);
    });
  }

  void check() {
    SyncDevice& a = dev(0);
    SyncDevice& b = dev(1);
    auto problem = [this](const QString& text) { outcome_.problems << text; };

    // Agreement.
    for (int d = 0; d < 2; ++d) {
      if (dev(d).state.phase() != SyncPhase::idle) problem(name(d) + QStringLiteral(" is not idle"));
      for (const char* table : {"sync_dirty", "sync_pending_deletes"}) {
        if (dev(d).count(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table))) != 0) {
          problem(name(d) + QStringLiteral(" keeps rows in ") + QLatin1String(table));
        }
      }
      if (dev(d).count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE cloud_error IS NOT NULL")) != 0) {
        problem(name(d) + QStringLiteral(" keeps a sync error"));
      }
    }
    const auto prints = a.fingerprints();
    if (prints != b.fingerprints()) problem(QStringLiteral("the devices hold different jobs"));
    std::map<QString, QString> serverPrints;
    for (const SyncServerDouble::Record& record : server_.records(kSyncUser)) {
      if (record.deletedAt) continue;
      const std::optional<Json> document = documentOf(record.bytes);
      serverPrints[QString::fromStdString(record.jobUuid)] =
          document ? JobContentHash::fingerprint(*document) : QStringLiteral("unreadable");
    }
    if (prints != serverPrints) problem(QStringLiteral("the server holds other jobs than the devices"));

    // Nothing doubled.
    QSet<QString> names;
    for (const DbRow& row : a.db().query(QStringLiteral("SELECT name FROM jobs"))) {
      const QString jobName = row.asText(QStringLiteral("name")).value_or(QString());
      if (names.contains(jobName)) problem(QStringLiteral("job ") + jobName + QStringLiteral(" is there twice"));
      names.insert(jobName);
    }
    for (const long long job : jobIdsOf(a)) {
      QSet<QString> rows;
      for (const auto& [row, survey] : logOf(a, job)) {
        if (rows.contains(row)) problem(QStringLiteral("log row twice: ") + row);
        rows.insert(row);
      }
      const QStringList surveys = surveysOf(a, job);
      if (QSet<QString>(surveys.begin(), surveys.end()).size() != surveys.size()) {
        problem(QStringLiteral("a survey twice in ") + a.uuidOf(job).left(8));
      }
    }

    // No lost edit.
    for (const LoggedEdit& edit : edits_) {
      const std::optional<long long> job = a.idOf(edit.jobUuid);
      if (withdrawn(edit)) continue;
      const QString what = edit.row + QStringLiteral(" of ") + edit.jobUuid.left(8);
      if (!job) {
        // Gone with a delete: by its maker, or by a device that had seen it.
        const bool deletedKnowingIt = std::any_of(deletes_.begin(), deletes_.end(), [&](const LocalDelete& d) {
          return d.jobUuid == edit.jobUuid &&
                 ((d.device == edit.device && d.step > edit.step) || d.seen.contains(edit.row));
        });
        // Or its survey went in a merge first, and then the job.
        if (deletedKnowingIt || outdone(edit)) continue;
        if (deleteOvertookAnUpload(edit.jobUuid)) {
          outcome_.limits << QStringLiteral("a delete overtook the upload of ") + what;
        } else {
          problem(QStringLiteral("edit lost with its job: ") + what);
        }
        continue;
      }
      QSet<QString> rows;
      for (const auto& [row, survey] : logOf(a, *job)) rows.insert(row);
      if (rows.contains(edit.row)) continue;
      if (surveysOf(a, *job).contains(edit.survey)) {
        problem(QStringLiteral("edit lost: ") + what);
        continue;
      }
      // Its survey went: only a merge with a copy edited later elsewhere may do that.
      if (!outdone(edit)) problem(QStringLiteral("survey lost with its edit: ") + what);
    }

    // Deletes and restores.
    std::map<QString, const LocalDelete*> lastDelete;
    for (const LocalDelete& deletion : deletes_) lastDelete[deletion.jobUuid] = &deletion;
    for (const auto& [uuid, deletion] : lastDelete) {
      if (!presentAtEnd(uuid)) continue;
      const bool restored = std::any_of(restores_.begin(), restores_.end(),
                                        [&](const Restore& r) { return r.jobUuid == uuid && r.step > deletion->step; });
      const bool unseen = std::any_of(edits_.begin(), edits_.end(), [&](const LoggedEdit& edit) {
        return edit.jobUuid == uuid && edit.device != deletion->device && !deletion->seen.contains(edit.row) &&
               !withdrawn(edit);
      });
      if (!restored && !unseen) problem(QStringLiteral("deleted job came back: ") + uuid.left(8));
    }
    for (const Restore& restore : restores_) {
      if (presentAtEnd(restore.jobUuid)) continue;
      const bool deletedLater = std::any_of(deletes_.begin(), deletes_.end(), [&](const LocalDelete& d) {
        return d.jobUuid == restore.jobUuid && d.step > restore.step;
      });
      if (deletedLater) continue;
      if (restoreMetAnEarlierDeleteOfTheOther(restore)) {
        outcome_.limits << QStringLiteral("a delete queued before the restore of ") + restore.jobUuid.left(8) +
                               QStringLiteral(" on the other device");
      } else {
        problem(QStringLiteral("restore undone: ") + restore.jobUuid.left(8));
      }
    }

    // Temporary bundles never outlive their step.
    for (int d = 0; d < 2; ++d) {
      if (!QDir(root_ + (d == 0 ? QStringLiteral("/a") : QStringLiteral("/b")) + QStringLiteral("/tmp/cloud_sync"))
               .isEmpty()) {
        problem(name(d) + QStringLiteral(" left temporary bundles"));
      }
    }
  }

  std::mt19937 random_;
  QString root_;
  EditClock clock_;
  SyncServerDouble server_;
  std::array<std::unique_ptr<SyncDevice>, 2> devices_;
  std::array<std::set<std::string>, 2> tokens_;
  std::vector<LoggedEdit> edits_;
  std::vector<LocalDelete> deletes_;
  std::vector<Restore> restores_;
  std::vector<SavedBundle> saved_;
  std::map<std::pair<QString, size_t>, QSet<QString>> storedRows_;
  ScenarioOutcome outcome_;
  int stepNo_ = 0;
  int jobs_ = 0;
};

class SyncRandomScenariosTest : public TidewickTest {
 protected:
  SyncRandomScenariosTest() { accounts.addUser({kSyncUser, "mara", "mara@example.com", "s3cret pass", "Mara Quist"}); }
  AccountServerDouble accounts;
};

TEST_F(SyncRandomScenariosTest, DevicesAgreeAndNoEditDeleteOrRestoreIsLost) {
  const int count = qEnvironmentVariableIsSet("TIDEWICK_SYNC_SCENARIOS")
                        ? qEnvironmentVariableIntValue("TIDEWICK_SYNC_SCENARIOS")
                        : kCiScenarios;
  const unsigned first = qEnvironmentVariableIsSet("TIDEWICK_SYNC_SEED")
                             ? unsigned(qEnvironmentVariableIntValue("TIDEWICK_SYNC_SEED"))
                             : 1u;
  int failed = 0;
  int faults = 0;
  int limits = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned seed = first + unsigned(i);
    ScenarioOutcome outcome;
    QStringList syncLog;
    {
      LogCapture log;
      {
        RandomSyncScenario scenario(seed, env.scratchDir() + QStringLiteral("/s%1").arg(seed), accounts);
        outcome = scenario.run();
      }
      syncLog = log.withTag(QStringLiteral("[Sync]"));
    }
    QDir(env.scratchDir() + QStringLiteral("/s%1").arg(seed)).removeRecursively();
    faults += outcome.faults;
    limits += int(!outcome.limits.isEmpty());
    if (!outcome.problems.isEmpty()) {
      ++failed;
      ADD_FAILURE() << "seed " << seed << ":\n  " << outcome.problems.join(QStringLiteral("\n  ")).toStdString()
                    << "\nsteps:\n  " << outcome.trace.join(QStringLiteral("\n  ")).toStdString() << "\nsync log:\n  "
                    << syncLog.join(QStringLiteral("\n  ")).toStdString();
    }
  }
  std::printf("[ scenarios] %d from seed %u, %d faults, %d with an outcome the protocol allows, %d failed\n", count,
              first, faults, limits, failed);
}

}  // namespace
