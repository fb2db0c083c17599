#include "sync_server_double.h"

#include "account_server_double.h"
#include "core/utils/json.h"
#include "core/utils/time_stamps.h"
#include "docx_checks.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>

#include <zip.h>

#include <algorithm>

namespace tw::test {
namespace {

using BundleJob = SyncServerDouble::BundleJob;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::optional<long long> decimal(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::stoll(text);
}

HttpResponseScript jsonReply(int status, const Json& body) { return HttpResponseScript::json(status, dumpJson(body)); }

HttpResponseScript errorReply(int status, const char* error, const std::string& detail) {
  Json body = Json::object();
  body["error"] = error;
  body["detail"] = detail;
  return jsonReply(status, body);
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

std::string encodeLabel(const std::string& label) {
  return QUrl::toPercentEncoding(QString::fromStdString(label), "!*'()").toStdString();
}

// The label as the device meant it; the header itself when it is not valid
// percent-encoded UTF-8.
std::optional<std::string> decodeLabel(const std::string& header) {
  if (header.empty()) return std::nullopt;
  const QByteArray raw = QByteArray::fromStdString(header);
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    if (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      return header;
    }
    i += 2;
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(bytes);
  if (utf8.hasError()) return header;
  return text.toStdString();
}

std::optional<std::string> readEntry(zip_t* archive, const char* name) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive, name, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return std::nullopt;
  zip_file_t* file = zip_fopen(archive, name, 0);
  if (!file) return std::nullopt;
  std::string content(static_cast<size_t>(stat.size), '\0');
  const zip_int64_t read = zip_fread(file, content.data(), stat.size);
  zip_fclose(file);
  if (read != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
  return content;
}

// The job a bundle holds, or none when the bytes are not a zip with a JSON
// object as "manifest.json".
std::optional<BundleJob> readBundle(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  std::optional<BundleJob> job;
  const std::optional<std::string> manifestText = readEntry(archive, "manifest.json");
  const std::optional<Json> manifest = manifestText ? tryParseJson(*manifestText) : std::nullopt;
  if (manifest && manifest->is_object()) {
    job.emplace();
    const std::optional<std::string> jobText = readEntry(archive, "job.json");
    const std::optional<Json> document = jobText ? tryParseJson(*jobText) : std::nullopt;
    if (document && document->is_object() && document->contains("core") && (*document)["core"].is_object()) {
      const Json& core = (*document)["core"];
      if (core.contains("jobs") && core["jobs"].is_array() && !core["jobs"].empty() && core["jobs"][0].is_object()) {
        const Json& row = core["jobs"][0];
        job->vessel = jsonString(row, "vessel");
        job->port = jsonString(row, "port");
        job->date = jsonString(row, "date");
      }
    }
  }
  zip_close(archive);
  return job;
}

Json recordJson(const SyncServerDouble::Record& record) {
  Json object = Json::object();
  object["job_uuid"] = record.jobUuid;
  object["version"] = record.version;
  object["hash"] = record.hash;
  object["updated_at"] = isoUtc(record.updatedAt);
  object["vessel"] = optionalText(record.vessel);
  object["port"] = optionalText(record.port);
  object["job_date"] = optionalText(record.jobDate);
  object["device_label"] = optionalText(record.deviceLabel);
  object["deleted_at"] = record.deletedAt ? Json(isoUtc(*record.deletedAt)) : Json(nullptr);
  return object;
}

// 409 for an upload from the wrong version: the copy's fields, at version 0
// when the server holds no live copy.
HttpResponseScript conflictReply(const SyncServerDouble::Record* record) {
  Json body = Json::object();
  body["error"] = "conflict";
  body["detail"] = "the server holds another version";
  if (!record) {
    body["version"] = 0;
    return jsonReply(409, body);
  }
  const Json fields = recordJson(*record);
  body["version"] = record->deletedAt ? 0 : record->version;
  for (const char* key : {"hash", "updated_at", "device_label", "deleted_at"}) body[key] = fields[key];
  return jsonReply(409, body);
}

void setHeader(HttpResponseScript& reply, const std::string& name, std::optional<std::string> value) {
  std::erase_if(reply.headers, [&](const auto& header) { return lower(header.first) == lower(name); });
  if (value) reply.headers.emplace_back(name, *value);
}

std::optional<std::string> header(const HttpResponseScript& reply, const std::string& name) {
  for (const auto& [key, value] : reply.headers) {
    if (lower(key) == lower(name)) return value;
  }
  return std::nullopt;
}

}  // namespace

SyncServerDouble::Fault SyncServerDouble::Fault::status(int status, std::string jsonBody) {
  return answer(HttpResponseScript::json(status, std::move(jsonBody)));
}

SyncServerDouble::Fault SyncServerDouble::Fault::answer(HttpResponseScript script) {
  return {Kind::answer, std::move(script), 0};
}

SyncServerDouble::Fault SyncServerDouble::Fault::nonJsonConflict() {
  return answer(HttpResponseScript::text(409, "<html><body>409 Conflict</body></html>", "text/html"));
}

bool SyncServerDouble::Gate::held() const {
  std::lock_guard lock(mutex_);
  return held_ && !released_;
}

bool SyncServerDouble::Gate::released() const {
  std::lock_guard lock(mutex_);
  return released_;
}

void SyncServerDouble::Gate::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void SyncServerDouble::Gate::wait() {
  std::unique_lock lock(mutex_);
  held_ = true;
  changed_.wait(lock, [this]() { return released_; });
}

SyncServerDouble::SyncServerDouble(const AccountServerDouble& accounts)
    : SyncServerDouble([&accounts](const std::string& token) { return accounts.userForAccessToken(token); }) {}

SyncServerDouble::SyncServerDouble(TokenCheck tokens) : tokens_(std::move(tokens)), clock_(Clock::system()) {
  server_.setFallback([this](const HttpRequestRecord& request) { return serve(request); });
}

SyncServerDouble::~SyncServerDouble() {
  std::vector<std::shared_ptr<Gate>> gates;
  {
    std::lock_guard lock(mutex_);
    gates = allGates_;
  }
  for (const auto& gate : gates) gate->release();
  server_.stop();
}

std::string SyncServerDouble::jobPath(const std::string& jobUuid) {
  return std::string(kJobsPath) + "/" + encodeLabel(jobUuid);
}

void SyncServerDouble::setClock(std::shared_ptr<Clock> clock) {
  std::lock_guard lock(mutex_);
  clock_ = clock ? std::move(clock) : Clock::system();
}

void SyncServerDouble::setRetention(std::chrono::seconds retention) {
  std::lock_guard lock(mutex_);
  retention_ = retention;
}

void SyncServerDouble::setMaxBundleBytes(long long bytes) {
  std::lock_guard lock(mutex_);
  maxBundleBytes_ = bytes;
}

TimePoint SyncServerDouble::now() const { return clock_->now(); }

void SyncServerDouble::purge(long long userId) {
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) return;
  const TimePoint cutoff = now() - retention_;
  std::erase_if(it->second.records,
                [&](const Record& record) { return record.deletedAt && *record.deletedAt <= cutoff; });
}

SyncServerDouble::Record* SyncServerDouble::find(long long userId, const std::string& jobUuid) {
  auto it = accounts_.find(userId);
  if (it == accounts_.end()) return nullptr;
  for (Record& record : it->second.records) {
    if (record.jobUuid == jobUuid) return &record;
  }
  return nullptr;
}

std::vector<SyncServerDouble::Record> SyncServerDouble::records(long long userId) {
  std::lock_guard lock(mutex_);
  purge(userId);
  const auto it = accounts_.find(userId);
  return it == accounts_.end() ? std::vector<Record>() : it->second.records;
}

std::optional<SyncServerDouble::Record> SyncServerDouble::record(long long userId, const std::string& jobUuid) {
  for (Record& record : records(userId)) {
    if (record.jobUuid == jobUuid) return std::move(record);
  }
  return std::nullopt;
}

SyncServerDouble::Record& SyncServerDouble::store(long long userId, const std::string& jobUuid, std::string bytes,
                                                  std::string hash, std::optional<std::string> deviceLabel,
                                                  std::optional<BundleJob> job) {
  Record* record = find(userId, jobUuid);
  if (!record) {
    auto& list = accounts_[userId].records;
    list.push_back(Record{});
    record = &list.back();
    record->jobUuid = jobUuid;
  }
  if (!job) job = readBundle(bytes);
  record->version += 1;
  record->bytes = std::move(bytes);
  record->hash = std::move(hash);
  record->deviceLabel = std::move(deviceLabel);
  record->updatedAt = now();
  record->deletedAt.reset();
  record->vessel = job ? job->vessel : std::nullopt;
  record->port = job ? job->port : std::nullopt;
  record->jobDate = job ? job->date : std::nullopt;
  history_[{userId, jobUuid}].push_back(*record);
  return *record;
}

long long SyncServerDouble::uploadFromOtherDevice(long long userId, const std::string& jobUuid, std::string bytes,
                                                  std::string hash, std::optional<std::string> deviceLabel) {
  std::lock_guard lock(mutex_);
  purge(userId);
  return store(userId, jobUuid, std::move(bytes), std::move(hash), std::move(deviceLabel), std::nullopt).version;
}

bool SyncServerDouble::deleteFromOtherDevice(long long userId, const std::string& jobUuid) {
  std::lock_guard lock(mutex_);
  purge(userId);
  Record* record = find(userId, jobUuid);
  if (!record || record->deletedAt) return false;
  record->deletedAt = now();
  return true;
}

long long SyncServerDouble::bumpVersion(long long userId, const std::string& jobUuid) {
  std::lock_guard lock(mutex_);
  purge(userId);
  Record* record = find(userId, jobUuid);
  if (!record) return 0;
  record->version += 1;
  record->updatedAt = now();
  return record->version;
}

void SyncServerDouble::injectFault(const std::string& method, const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) faults_[{method, path}].push_back(fault);
}

std::shared_ptr<SyncServerDouble::Gate> SyncServerDouble::holdNext(const std::string& method, const std::string& path,
                                                                   Hold hold) {
  auto gate = std::make_shared<Gate>();
  std::lock_guard lock(mutex_);
  gates_[{method, path}].push_back(HeldRequest{hold, gate});
  allGates_.push_back(gate);
  return gate;
}

void SyncServerDouble::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void SyncServerDouble::releaseGates() {
  std::vector<std::shared_ptr<Gate>> gates;
  {
    std::lock_guard lock(mutex_);
    gates = allGates_;
    gates_.clear();
  }
  for (const auto& gate : gates) gate->release();
}

std::vector<SyncServerDouble::Record> SyncServerDouble::history(long long userId, const std::string& jobUuid) {
  std::lock_guard lock(mutex_);
  const auto it = history_.find({userId, jobUuid});
  return it == history_.end() ? std::vector<Record>() : it->second;
}

std::vector<SyncServerDouble::Event> SyncServerDouble::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void SyncServerDouble::note(Event event) { events_.push_back(std::move(event)); }

std::optional<SyncServerDouble::Fault> SyncServerDouble::takeFault(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (const std::string& where : {path, std::string(kAnyPath)}) {
    for (const std::string& key : {method, std::string()}) {
      auto it = faults_.find({key, where});
      if (it != faults_.end() && !it->second.empty()) {
        Fault fault = it->second.front();
        it->second.pop_front();
        return fault;
      }
    }
  }
  return std::nullopt;
}

std::shared_ptr<SyncServerDouble::Gate> SyncServerDouble::takeGate(const std::string& method, const std::string& path,
                                                                   Hold hold) {
  std::lock_guard lock(mutex_);
  for (const std::string& where : {path, std::string(kAnyPath)}) {
    auto it = gates_.find({method, where});
    if (it == gates_.end() || it->second.empty() || it->second.front().hold != hold) continue;
    auto gate = it->second.front().gate;
    it->second.pop_front();
    return gate;
  }
  return nullptr;
}

HttpResponseScript SyncServerDouble::serve(const HttpRequestRecord& request) {
  if (auto gate = takeGate(request.method, request.path, Hold::beforeHandling)) gate->wait();
  const std::optional<Fault> fault = takeFault(request.method, request.path);
  if (fault && fault->kind == Fault::Kind::answer) return fault->script;
  if (fault && fault->kind == Fault::Kind::refuse) {
    HttpResponseScript dropped;
    dropped.dropBeforeHeaders = true;
    return dropped;
  }

  const std::string authorization = request.header("Authorization");
  const std::string bearer = "Bearer ";
  const std::string token = authorization.rfind(bearer, 0) == 0 ? authorization.substr(bearer.size()) : std::string();
  const std::optional<long long> userId = token.empty() ? std::nullopt : tokens_(token);
  if (!userId) return errorReply(401, "unauthorized", "missing or unknown bearer token");

  HttpResponseScript reply;
  {
    std::lock_guard lock(mutex_);
    purge(*userId);
    reply = handle(*userId, request, token);
  }
  if (fault) spoil(reply, *fault);
  if (auto gate = takeGate(request.method, request.path, Hold::afterHandling)) gate->wait();
  return reply;
}

HttpResponseScript SyncServerDouble::handle(long long userId, const HttpRequestRecord& request,
                                            const std::string& token) {
  const std::string& method = request.method;
  const std::string& path = request.path;
  if (path == kJobsPath) {
    if (method != "GET") return errorReply(405, "method_not_allowed", method);
    Event listing{Event::Kind::listing, token, {}, 0, {}};
    if (auto it = accounts_.find(userId); it != accounts_.end()) {
      for (const Record& record : it->second.records) {
        if (!record.deletedAt) listing.listed[record.jobUuid] = record.version;
      }
    }
    note(std::move(listing));
    return list(userId);
  }
  if (path == kMePath) {
    if (method != "DELETE") return errorReply(405, "method_not_allowed", method);
    accounts_.erase(userId);
    return HttpResponseScript::text(204, "");
  }
  const std::string prefix = std::string(kJobsPath) + "/";
  if (path.rfind(prefix, 0) != 0) return errorReply(404, "not_found", "no such resource");
  std::string rest = path.substr(prefix.size());
  const std::string restoreSuffix = "/restore";
  const bool restoring = rest.size() > restoreSuffix.size() &&
                         rest.compare(rest.size() - restoreSuffix.size(), restoreSuffix.size(), restoreSuffix) == 0;
  if (restoring) rest.resize(rest.size() - restoreSuffix.size());
  if (rest.empty() || rest.find('/') != std::string::npos) return errorReply(404, "not_found", "no such resource");
  const std::string jobUuid = QByteArray::fromPercentEncoding(QByteArray::fromStdString(rest)).toStdString();
  if (method == "GET" && !restoring) return get(userId, jobUuid);
  HttpResponseScript reply;
  Event::Kind kind = Event::Kind::stored;
  if (restoring && method == "POST") {
    reply = restore(userId, jobUuid);
    kind = Event::Kind::restored;
  } else if (!restoring && method == "PUT") {
    reply = put(userId, jobUuid, request);
  } else if (!restoring && method == "DELETE") {
    reply = remove(userId, jobUuid);
    kind = Event::Kind::deleted;
  } else {
    return errorReply(405, "method_not_allowed", method);
  }
  if (reply.status / 100 == 2) {
    const Record* record = find(userId, jobUuid);
    note(Event{kind, token, jobUuid, record ? record->version : 0, {}});
  }
  return reply;
}

HttpResponseScript SyncServerDouble::list(long long userId) {
  Json jobs = Json::array();
  if (auto it = accounts_.find(userId); it != accounts_.end()) {
    for (const Record& record : it->second.records) jobs.push_back(recordJson(record));
  }
  Json body = Json::object();
  body["jobs"] = jobs;
  return jsonReply(200, body);
}

HttpResponseScript SyncServerDouble::put(long long userId, const std::string& jobUuid,
                                         const HttpRequestRecord& request) {
  if (lower(request.header("Content-Type")) != "application/zip") {
    return errorReply(415, "unsupported_media_type", "Content-Type must be application/zip");
  }
  const std::optional<long long> expected = decimal(request.header("X-Expected-Version"));
  if (!expected) return errorReply(400, "bad_request", "X-Expected-Version must be a decimal number");
  const std::string hash = request.header("X-Content-Hash");
  if (hash.empty()) return errorReply(400, "bad_request", "X-Content-Hash is missing");
  if (!request.hasHeader("Content-Length")) return errorReply(411, "length_required", "Content-Length is missing");
  const std::optional<long long> length = decimal(request.header("Content-Length"));
  if (!length || *length != static_cast<long long>(request.body.size())) {
    return errorReply(400, "bad_request", "Content-Length does not match the body");
  }
  if (*length > maxBundleBytes_) return errorReply(413, "too_large", "the bundle is over the size limit");
  const std::optional<BundleJob> job = readBundle(request.body);
  if (!job) return errorReply(422, "bad_bundle", "the body is not a job bundle");

  const Record* current = find(userId, jobUuid);
  const bool created = !current;
  if (!current && *expected != 0) return conflictReply(nullptr);
  if (current && current->deletedAt && *expected != 0 && *expected != current->version) return conflictReply(current);
  if (current && !current->deletedAt && *expected != current->version) return conflictReply(current);

  const Record& stored = store(userId, jobUuid, request.body, hash, decodeLabel(request.header("X-Device-Label")), job);
  Json body = Json::object();
  body["job_uuid"] = stored.jobUuid;
  body["version"] = stored.version;
  body["hash"] = stored.hash;
  body["updated_at"] = isoUtc(stored.updatedAt);
  return jsonReply(created ? 201 : 200, body);
}

HttpResponseScript SyncServerDouble::get(long long userId, const std::string& jobUuid) {
  const Record* record = find(userId, jobUuid);
  if (!record || record->deletedAt) return errorReply(404, "not_found", "no such job");
  HttpResponseScript reply;
  reply.status = 200;
  reply.body = record->bytes;
  reply.headers = {{"Content-Type", "application/zip"},
                   {"X-Version", std::to_string(record->version)},
                   {"X-Content-Hash", record->hash}};
  if (record->deviceLabel) reply.headers.emplace_back("X-Device-Label", encodeLabel(*record->deviceLabel));
  return reply;
}

HttpResponseScript SyncServerDouble::remove(long long userId, const std::string& jobUuid) {
  Record* record = find(userId, jobUuid);
  if (!record || record->deletedAt) return errorReply(404, "not_found", "no such job");
  record->deletedAt = now();
  return HttpResponseScript::text(204, "");
}

HttpResponseScript SyncServerDouble::restore(long long userId, const std::string& jobUuid) {
  Record* record = find(userId, jobUuid);
  if (!record) return errorReply(404, "not_found", "no such job");
  if (!record->deletedAt) {
    Json body = Json::object();
    body["error"] = "not_deleted";
    body["detail"] = "the job is not deleted";
    body["version"] = record->version;
    return jsonReply(409, body);
  }
  record->deletedAt.reset();
  return jsonReply(200, recordJson(*record));
}

void SyncServerDouble::spoil(HttpResponseScript& reply, const Fault& fault) {
  const size_t half = reply.body.size() / 2;
  auto rewriteVersion = [&reply](bool asText) {
    std::optional<Json> body = tryParseJson(reply.body);
    if (body && body->is_object() && body->contains("version")) {
      if (asText) {
        (*body)["version"] = "v" + dumpJson((*body)["version"]);
      } else {
        body->erase("version");
      }
      reply.body = dumpJson(*body);
    }
  };
  switch (fault.kind) {
    case Fault::Kind::answer:
    case Fault::Kind::refuse: break;
    case Fault::Kind::lostReply: reply.dropBeforeHeaders = true; break;
    case Fault::Kind::delay: reply.delayBeforeHeadersMs = fault.ms; break;
    case Fault::Kind::stallMidBody:
      reply.stallAfterBytes = half;
      reply.stallMs = fault.ms;
      break;
    case Fault::Kind::dropMidBody: reply.dropAfterBytes = half; break;
    case Fault::Kind::missingVersion:
      setHeader(reply, "X-Version", std::nullopt);
      rewriteVersion(false);
      break;
    case Fault::Kind::textVersion:
      if (auto version = header(reply, "X-Version")) setHeader(reply, "X-Version", "v" + *version);
      rewriteVersion(true);
      break;
    case Fault::Kind::brokenLabel: setHeader(reply, "X-Device-Label", "Deck%20tablet%20%E2%98"); break;
  }
}

std::string SyncServerDouble::makeBundle(const BundleFields& fields) {
  Json manifest = Json::object();
  manifest["format_version"] = 1;
  manifest["kind"] = "job";
  manifest["module"] = "draft_survey";
  manifest["job_uuid"] = fields.jobUuid;
  Json row = Json::object();
  row["job_uuid"] = fields.jobUuid;
  row["name"] = fields.name;
  row["vessel"] = optionalText(fields.vessel);
  row["port"] = optionalText(fields.port);
  row["date"] = fields.date;
  Json document = Json::object();
  document["core"] = Json::object();
  document["core"]["jobs"] = Json::array({row});
  document["module"] = Json::object();
  std::vector<std::pair<std::string, QByteArray>> files = {
      {"manifest.json", QByteArray::fromStdString(dumpJsonPretty(manifest))},
      {"job.json", QByteArray::fromStdString(dumpJsonPretty(document))}};
  if (!fields.padding.empty()) files.emplace_back("photos/padding.bin", QByteArray::fromStdString(fields.padding));
  return makeZip(files, true).toStdString();
}

}  // namespace tw::test
