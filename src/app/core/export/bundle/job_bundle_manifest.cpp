#include "core/export/bundle/job_bundle_manifest.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/utils/time_stamps.h"

namespace tw {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The members a manifest may hold; any other is dropped while parsing.
const std::initializer_list<std::string_view> kManifestMembers = {"format_version", "schema_version", "app_version",
                                                                  "exported_at",    "exported_by",    "kind",
                                                                  "module",         "job_uuid",       "jobs"};

bool absentOrNull(const Json* value) { return value == nullptr || value->is_null(); }

QString requiredText(const Json& object, const char* key, const QString& place) {
  const Json* value = member(object, key);
  if (absentOrNull(value))
    throw BundleFormatError(place + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is missing"));
  if (!value->is_string()) {
    throw BundleFormatError(place + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is not a string"));
  }
  return q(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& place) {
  const Json* value = member(object, key);
  if (absentOrNull(value)) return std::nullopt;
  if (!value->is_string()) {
    throw BundleFormatError(place + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is not a string"));
  }
  return q(value->get<std::string>());
}

long long requiredInteger(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (absentOrNull(value))
    throw BundleFormatError(QStringLiteral("manifest.") + QLatin1String(key) + QStringLiteral(" is missing"));
  const std::optional<long long> number = jsonInt(object, key);
  if (!number) {
    throw BundleFormatError(QStringLiteral("manifest.") + QLatin1String(key) + QStringLiteral(" is not an integer"));
  }
  return *number;
}

Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

}  // namespace

QString bundleKindName(BundleKind kind) {
  return kind == BundleKind::job ? QStringLiteral("job") : QStringLiteral("backup");
}

BundleKind parseBundleKind(const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "job") return BundleKind::job;
    if (text == "backup") return BundleKind::backup;
  }
  throw BundleFormatError(QStringLiteral("unknown kind \"") + jsonValueText(value) + QLatin1Char('"'));
}

BundleJobSummary BundleJobSummary::fromJson(const Json& object) {
  const QString place = QStringLiteral("jobs[]");
  BundleJobSummary summary;
  summary.jobUuid = requiredText(object, "job_uuid", place);
  summary.module = requiredText(object, "module", place);
  summary.name = requiredText(object, "name", place);
  summary.vessel = optionalText(object, "vessel", place);
  summary.port = optionalText(object, "port", place);
  summary.date = requiredText(object, "date", place);
  return summary;
}

Json BundleJobSummary::toJson() const {
  Json object = Json::object();
  object["job_uuid"] = jobUuid.toStdString();
  object["module"] = module.toStdString();
  object["name"] = name.toStdString();
  object["vessel"] = optionalTextJson(vessel);
  object["port"] = optionalTextJson(port);
  object["date"] = date.toStdString();
  return object;
}

JobBundleManifest JobBundleManifest::job(QString appVersion, TimePoint exportedAt, std::optional<long long> exportedBy,
                                         QString jobUuid, QString module) {
  JobBundleManifest m;
  m.appVersion_ = std::move(appVersion);
  m.exportedAt_ = exportedAt;
  m.exportedBy_ = exportedBy;
  m.kind_ = BundleKind::job;
  m.module_ = std::move(module);
  m.jobUuid_ = std::move(jobUuid);
  return m;
}

JobBundleManifest JobBundleManifest::backup(QString appVersion, TimePoint exportedAt,
                                            std::optional<long long> exportedBy, std::vector<BundleJobSummary> jobs) {
  JobBundleManifest m;
  m.appVersion_ = std::move(appVersion);
  m.exportedAt_ = exportedAt;
  m.exportedBy_ = exportedBy;
  m.kind_ = BundleKind::backup;
  m.jobs_ = std::make_shared<const std::vector<BundleJobSummary>>(std::move(jobs));
  return m;
}

namespace {

// Parses with the bounds of bundle JSON; a number out of range is a format
// fault, any other a corrupt entry.
template <typename Input>
Json parseManifestJson(Input& input) {
  try {
    return parseJson(input, bundleJsonLimits(kManifestMembers));
  } catch (const JsonParseError& e) {
    if (e.fault() == JsonFault::numberOutOfRange) {
      throw BundleFormatError(QStringLiteral("manifest.json holds a number out of range: ") +
                              QString::fromUtf8(e.what()));
    }
    throw BundleCorruptError(QStringLiteral("manifest.json is not JSON: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

JobBundleManifest JobBundleManifest::parse(std::string_view text) {
  const Json value = parseManifestJson(text);
  if (!value.is_object()) throw BundleFormatError(QStringLiteral("manifest.json is not an object"));
  return fromJson(value);
}

JobBundleManifest JobBundleManifest::parse(std::istream& in) {
  const Json value = parseManifestJson(in);
  if (!value.is_object()) throw BundleFormatError(QStringLiteral("manifest.json is not an object"));
  return fromJson(value);
}

JobBundleManifest JobBundleManifest::fromJson(const Json& object) {
  const QString place = QStringLiteral("manifest");
  JobBundleManifest m;

  const QString exportedAt = requiredText(object, "exported_at", place);
  const std::optional<TimePoint> time = parseIsoTime(exportedAt.toStdString());
  if (!time)
    throw BundleFormatError(QStringLiteral("exported_at \"") + exportedAt + QStringLiteral("\" is not a date"));
  m.exportedAt_ = *time;

  const Json* exportedBy = member(object, "exported_by");
  if (!absentOrNull(exportedBy)) {
    const std::optional<long long> id = jsonInt(object, "exported_by");
    if (!id) throw BundleFormatError(QStringLiteral("exported_by is not an integer"));
    m.exportedBy_ = id;
  }

  const Json* jobs = member(object, "jobs");
  if (!absentOrNull(jobs)) {
    if (!jobs->is_array()) throw BundleFormatError(QStringLiteral("jobs is not a list"));
    std::vector<BundleJobSummary> summaries;
    summaries.reserve(jobs->size());
    for (const Json& item : *jobs) {
      if (!item.is_object()) throw BundleFormatError(QStringLiteral("jobs[] item is not an object"));
      summaries.push_back(BundleJobSummary::fromJson(item));
    }
    m.jobs_ = std::make_shared<const std::vector<BundleJobSummary>>(std::move(summaries));
  }

  m.formatVersion_ = requiredInteger(object, "format_version");
  m.schemaVersion_ = requiredInteger(object, "schema_version");
  m.appVersion_ = requiredText(object, "app_version", place);
  const Json* kind = member(object, "kind");
  m.kind_ = parseBundleKind(kind ? *kind : Json(nullptr));
  m.module_ = optionalText(object, "module", place);
  m.jobUuid_ = optionalText(object, "job_uuid", place);
  return m;
}

Json JobBundleManifest::toJson() const {
  Json object = Json::object();
  object["format_version"] = formatVersion_;
  object["schema_version"] = schemaVersion_;
  object["app_version"] = appVersion_.toStdString();
  object["exported_at"] = isoUtc(exportedAt_);
  object["exported_by"] = exportedBy_ ? Json(*exportedBy_) : Json(nullptr);
  object["kind"] = bundleKindName(kind_).toStdString();
  if (kind_ == BundleKind::job) {
    object["module"] = optionalTextJson(module_);
    object["job_uuid"] = optionalTextJson(jobUuid_);
  } else {
    Json list = Json::array();
    if (jobs_) {
      for (const BundleJobSummary& summary : *jobs_) list.push_back(summary.toJson());
    }
    object["jobs"] = std::move(list);
  }
  return object;
}

std::string JobBundleManifest::toJsonString() const { return dumpJsonPretty(toJson()); }

const JobBundleManifest& JobBundleManifest::validate() const {
  if (formatVersion_ > kFormatVersion || schemaVersion_ > kSchemaVersion) {
    throw BundleTooNewError(formatVersion_, schemaVersion_);
  }
  if (formatVersion_ <= 0) {
    throw BundleFormatError(QStringLiteral("format_version %1 is not valid").arg(formatVersion_));
  }
  if (kind_ == BundleKind::job) {
    if (!module_ || module_->isEmpty()) throw BundleFormatError(QStringLiteral("job manifest has no module"));
    if (!jobUuid_ || jobUuid_->isEmpty()) throw BundleFormatError(QStringLiteral("job manifest has no job_uuid"));
  } else if (!jobs_) {
    throw BundleFormatError(QStringLiteral("backup manifest has no jobs list"));
  }
  return *this;
}

}  // namespace tw
