#include "modules/hold_condition/report/hc_report_assembly.h"

#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/report_text.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/report/hc_template_builder.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <vector>

namespace tw {
namespace {

constexpr qsizetype kGroupCap = 6;
constexpr qsizetype kParticularsCap = 1;

// One group of the report's photos: its stored paths (already cut to the
// group's cap), the alias prefix and the caption of the n-th photo that
// loaded. aliases is filled once the photos are loaded.
struct PhotoGroup {
  QStringList paths;
  QString prefix;
  std::function<QString(int)> caption;
  QStringList aliases;
  QString where;  // where the surveyor finds the photos, for a photo left out
};

// The paths of the first `cap` photos of a job photo bucket, oldest first.
QStringList bucketPaths(JobPhotosRepository& photos, long long jobId, const QString& category, qsizetype cap) {
  QStringList paths;
  for (const JobPhoto& photo : photos.photosForBucket(jobId, category)) {
    if (paths.size() == cap) break;
    paths << photo.filepath;
  }
  return paths;
}

struct BuiltDocument {
  QByteArray bytes;
  std::exception_ptr error;
};

// Runs on a worker thread; an exception travels back to the caller's thread.
BuiltDocument buildDocument(const HcDocumentInputs& inputs) {
  try {
    return {HcTemplateBuilder(1000).build(inputs), nullptr};
  } catch (...) {
    return {{}, std::current_exception()};
  }
}

}  // namespace

namespace HcPhotoLabel {
QString vessel(int n) { return QStringLiteral("Vessel_") + QString::number(n); }
QString particulars(int n) { return QStringLiteral("Particulars_") + QString::number(n); }
QString area(const QString& label, int n) { return label + QLatin1Char('_') + QString::number(n); }
}  // namespace HcPhotoLabel

QString hcReportDateText(const QDate& date) {
  return QStringLiteral("%1/%2/%3")
      .arg(date.day(), 2, 10, QLatin1Char('0'))
      .arg(date.month(), 2, 10, QLatin1Char('0'))
      .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QCoro::Task<ReportRequest> buildHoldConditionReportRequest(HcJob job, HcReportProgress onProgress) {
  return buildHoldConditionReportRequest(std::move(job), std::move(onProgress), HcReportServices());
}

QCoro::Task<ReportRequest> buildHoldConditionReportRequest(HcJob job, HcReportProgress onProgress,
                                                           HcReportServices services) {
  const QString vessel = job.vessel.value_or(QString()).trimmed();
  if (vessel.isEmpty()) {
    throw std::invalid_argument(
        "buildHoldConditionReportRequest requires a non-empty job.vessel \u2014 caller must guard.");
  }
  const QString port = job.port.value_or(QString()).trimmed();

  AppDatabase& database = services.database ? *services.database : AppDatabase::instance();
  CompanyConfigService& company = services.company ? *services.company : CompanyConfigService::instance();
  PhotoLoader& loader = services.photoLoader ? *services.photoLoader : PhotoLoader::instance();
  const std::shared_ptr<Clock> clock = services.clock ? services.clock : Clock::current();

  const CompanyConfig profile = co_await company.load();
  HcDocumentInputs inputs;
  inputs.branding.companyName = profile.companyName;
  inputs.branding.address = profile.address;
  inputs.branding.phone = profile.phone;
  inputs.branding.email = profile.email;
  inputs.branding.website = profile.website;
  inputs.logoBytes = co_await company.readLogoBytes();

  VesselDetailsRepository vesselDetails(database);
  HcJobRepository jobs(database, JobIdentity::shared(), vesselDetails);
  HcAreaRepository areaRepository(database);
  HcFindingRepository findingRepository(database);
  HcRecommendationRepository recommendationRepository(database);
  JobPhotosRepository jobPhotos(database);

  inputs.particularRows = particularRowsFor(jobs.vesselDetailsForJob(job.id));

  // The groups in the order they are numbered: vessel, particulars, then per
  // area each finding's group followed by the area's own.
  std::vector<PhotoGroup> groups;
  groups.push_back({bucketPaths(jobPhotos, job.id, QString::fromLatin1(hc::kVesselPhotoCategory), kGroupCap),
                    QStringLiteral("vessel_photo"),
                    &HcPhotoLabel::vessel,
                    {},
                    QStringLiteral("Vessel Photos")});
  groups.push_back({bucketPaths(jobPhotos, job.id, QString::fromLatin1(hc::kParticularsPhotoCategory), kParticularsCap),
                    QStringLiteral("particulars_photo"),
                    &HcPhotoLabel::particulars,
                    {},
                    QStringLiteral("Vessel Particulars")});

  struct AreaEntry {
    HcArea area;
    std::vector<HcFinding> findings;
    QStringList damageLabels;
    std::size_t firstGroup = 0;  // the first finding's group; the area's follows the findings'
  };
  std::vector<AreaEntry> areaEntries;
  const std::vector<HcArea> areas = areaRepository.listAreasForJob(job.id);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    AreaEntry entry{areas[i], findingRepository.listFindingsForArea(areas[i].id), {}, groups.size()};
    const QString areaPrefix = QStringLiteral("a") + QString::number(i + 1);
    const QString areaLabel = entry.area.displayLabel();
    for (std::size_t j = 0; j < entry.findings.size(); ++j) {
      const HcFinding& finding = entry.findings[j];
      const QString damage = hcDamageTypeById(finding.damageTypeId).label;
      entry.damageLabels << damage;
      QStringList paths;
      for (const HcFindingPhoto& photo : findingRepository.listPhotosForFinding(finding.id)) {
        if (paths.size() == kGroupCap) break;
        paths << photo.filepath;
      }
      groups.push_back({paths,
                        areaPrefix + QStringLiteral("_f") + QString::number(j + 1) + QStringLiteral("_photo"),
                        [damage](int n) { return HcPhotoLabel::area(damage, n); },
                        {},
                        areaLabel + QStringLiteral(", ") + damage});
    }
    groups.push_back({bucketPaths(jobPhotos, job.id, hc::areaPhotoCategory(entry.area.id), kGroupCap),
                      areaPrefix + QStringLiteral("_area_photo"),
                      [areaLabel](int n) { return HcPhotoLabel::area(areaLabel, n); },
                      {},
                      areaLabel + QStringLiteral(" Photos")});
    areaEntries.push_back(std::move(entry));
  }

  QStringList allPaths;
  for (const PhotoGroup& group : groups) allPaths += group.paths;

  if (onProgress) onProgress(QStringLiteral("Loading photos\u2026"));
  // Each photo goes to a file as soon as it is loaded; the request carries
  // the files to the report engine, which reads them as it writes the report.
  QList<std::optional<SpooledPhoto>> loaded = co_await loader.loadResizedBatchToFiles(allPaths);

  // Numbers each group's photos that loaded, from 1, without gaps; those that
  // did not are named in the notice after the export.
  ReportImageFiles images;
  QStringList photosLeftOut;
  qsizetype position = 0;
  for (PhotoGroup& group : groups) {
    for (qsizetype k = 0; k < group.paths.size(); ++k, ++position) {
      if (position >= loaded.size() || !loaded[position]) {
        photosLeftOut << photoLeftOutText(group.paths[k], group.where);
        continue;
      }
      SpooledPhoto& photo = *loaded[position];
      const int n = static_cast<int>(group.aliases.size()) + 1;
      const QString alias = group.prefix + QLatin1Char('_') + QString::number(n);
      images.emplace_back(alias, std::move(photo.file));
      inputs.captions.insert(alias, group.caption(n));
      if (photo.pixelSize) {
        inputs.photoDimensions.insert(alias, PixelSize{photo.pixelSize->width(), photo.pixelSize->height()});
      }
      group.aliases << alias;
    }
  }
  loaded.clear();

  for (const AreaEntry& entry : areaEntries) {
    HcAreaBlock block;
    block.areaLabel = entry.area.displayLabel();
    if (entry.area.overallGrade) block.gradeLabel = entry.area.overallGrade->labelText();
    block.notes = entry.area.notes;
    for (std::size_t j = 0; j < entry.findings.size(); ++j) {
      const HcFinding& finding = entry.findings[j];
      block.findings << HcFindingBlock{entry.damageLabels[static_cast<qsizetype>(j)],
                                       finding.locationLabel(),
                                       finding.severity.labelText(),
                                       finding.extent.labelText(),
                                       finding.actionRequired.labelText(),
                                       finding.notes,
                                       groups[entry.firstGroup + j].aliases};
    }
    block.areaPhotoAliases = groups[entry.firstGroup + entry.findings.size()].aliases;
    inputs.areas << block;
  }

  for (const HcRecommendation& r : recommendationRepository.listForJob(job.id)) {
    inputs.recommendations << HcRecommendationRow{
        r.priority.labelText(), r.text, r.dueBy ? std::optional<QString>(hcReportDateText(*r.dueBy)) : std::nullopt};
  }

  inputs.vesselName = vessel;
  inputs.holdCount = job.holdCount;
  inputs.purpose = job.purpose;
  inputs.vesselPhotoAliases = groups[0].aliases;
  inputs.particularsPhotoAliases = groups[1].aliases;

  QFuture<BuiltDocument> building = QtConcurrent::run(&buildDocument, std::move(inputs));
  BuiltDocument document = co_await building;
  if (document.error) std::rethrow_exception(document.error);

  // One local date and time, taken once the document is built, for the
  // report date and the file name.
  const QDate today = hc::localDate(clock->now());

  const QString reference = job.name.trimmed();
  ReportRequest request;
  request.templateBytes = std::move(document.bytes);
  request.textValues = Json::object();
  request.textValues["reference"] = reference.isEmpty() ? std::string("-") : reference.toStdString();
  request.textValues["report_date"] = hcReportDateText(today).toStdString();
  request.textValues["vessel"] = vessel.toStdString();
  request.textValues["port"] = port.isEmpty() ? std::string("-") : port.toStdString();
  request.textValues["survey_date"] = hcReportDateText(job.date).toStdString();
  request.imageFiles = std::move(images);
  request.photosLeftOut = photosLeftOut;
  request.fileName =
      reportFileStem(vessel) + QLatin1Char('_') + hc::dateText(today) + QStringLiteral("_Hold_Condition_Report.docx");
  request.jobId = job.id;
  request.moduleType = QString::fromLatin1(hc::kReportModuleType);
  request.surveyType = job.purpose.codeText();
  co_return request;
}

}  // namespace tw
