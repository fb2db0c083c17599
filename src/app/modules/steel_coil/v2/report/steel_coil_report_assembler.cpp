#include "modules/steel_coil/v2/report/steel_coil_report_assembler.h"

#include "core/company/company_config_service.h"
#include "core/export/blocks/particulars_section.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/report_text.h"
#include "core/photos/job_photos_repository.h"
#include "core/utils/number_text.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/report/steel_coil_template_builder.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/utils/issue_labels.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tw::coil {
namespace {

struct PhotoBucket {
  QStringList paths;  // already capped
  QString prefix;
  PhotoBucketKind kind;
  long long number;
};

QStringList firstPaths(const QList<JobPhoto>& photos, int cap) {
  QStringList paths;
  for (const JobPhoto& photo : photos) {
    if (paths.size() == cap) break;
    paths << photo.filepath;
  }
  return paths;
}

// Label photos first, then the others, each group in its stored order.
QStringList coilPhotoPaths(const QList<CoilPhoto>& photos) {
  QStringList paths;
  for (const bool labels : {true, false}) {
    for (const CoilPhoto& photo : photos) {
      if (paths.size() == kReportPhotosPerBucket) return paths;
      if ((photo.photoType == CoilPhotoType::label) == labels) paths << photo.filepath;
    }
  }
  return paths;
}

QDate localToday(const Clock& clock) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime().date();
}

Json text(const QString& s) { return s.toStdString(); }

}  // namespace

QCoro::Task<ReportRequest> buildSteelCoilReportRequest(Job job, int pieces, std::function<void(QString)> progress,
                                                       CoilReportScope scope, std::optional<double> weightKg,
                                                       SteelCoilReportSources sources) {
  const QString vessel = job.vessel.value_or(QString()).trimmed();
  if (vessel.isEmpty()) {
    throw std::invalid_argument("buildSteelCoilReportRequest requires a non-empty job.vessel — caller must guard.");
  }
  const QString port = job.port.value_or(QString()).trimmed();
  // A weight that is not a positive finite number prints the placeholder.
  const bool weightMissing = !weightKg || !std::isfinite(*weightKg) || *weightKg <= 0;
  const QDate today = localToday(*sources.clock);

  const CompanyConfig profile = co_await sources.company.load();
  const std::optional<QByteArray> logo = co_await sources.company.readLogoBytes();
  const CompanyBranding branding{profile.companyName, profile.address, profile.phone, profile.email, profile.website};

  const QList<ParticularRow> particularRows = particularRowsFor(sources.particulars.forJob(job.id));

  // A stored hold count below 1 reaches the builder, which refuses it.
  const int holds = std::max(job.holdCount, 0);
  QList<PhotoBucket> buckets;
  for (int h = 1; h <= holds; ++h) {
    const QString category = QStringLiteral("hold_") + QString::number(h);
    buckets << PhotoBucket{firstPaths(sources.jobPhotos.photosForBucket(job.id, category), kReportPhotosPerBucket),
                           QStringLiteral("hold") + QString::number(h) + QStringLiteral("_photo"),
                           PhotoBucketKind::hold, h};
  }
  buckets << PhotoBucket{
      firstPaths(sources.jobPhotos.photosForBucket(job.id, QStringLiteral("general")), kReportPhotosPerBucket),
      QStringLiteral("general_photo"), PhotoBucketKind::general, 0};
  buckets << PhotoBucket{firstPaths(sources.jobPhotos.photosForBucket(job.id, QStringLiteral("coil_particulars")), 1),
                         QStringLiteral("particulars_photo"), PhotoBucketKind::particulars, 0};
  const qsizetype firstCoilBucket = buckets.size();

  const QList<Coil> damaged = sources.coils.listReportableCoilsForJob(job.id);
  QList<Coil> pieceCoils;
  if (scope == CoilReportScope::damagedOnly) {
    pieceCoils = damaged;
  } else {
    for (const auto& [coil, photoCount] : sources.coils.listCoilsForJob(job.id)) pieceCoils << coil;
    std::stable_sort(pieceCoils.begin(), pieceCoils.end(),
                     [](const Coil& a, const Coil& b) { return a.sequenceNum < b.sequenceNum; });
  }
  for (const Coil& coil : pieceCoils) {
    buckets << PhotoBucket{coilPhotoPaths(sources.coils.listPhotosForCoil(coil.id)),
                           QStringLiteral("coil_") + QString::number(coil.sequenceNum) + QStringLiteral("_photo"),
                           PhotoBucketKind::coil, coil.sequenceNum};
  }

  if (progress) progress(QStringLiteral("Loading photos…"));
  QStringList allPaths;
  for (const PhotoBucket& bucket : buckets) allPaths << bucket.paths;
  // Each photo goes to a file as soon as it is loaded; the request carries
  // the files to the report engine, which reads them as it writes the report.
  QList<std::optional<SpooledPhoto>> loaded = co_await sources.photoLoader.loadResizedBatchToFiles(allPaths);
  if (loaded.size() != allPaths.size()) throw std::logic_error("The photo loader answered for other photos.");

  ReportRequest request;
  SteelCoilDocumentInputs doc;
  QList<QStringList> bucketAliases;
  qsizetype next = 0;
  for (const PhotoBucket& bucket : buckets) {
    QStringList aliases;
    for (qsizetype i = 0; i < bucket.paths.size(); ++i) {
      std::optional<SpooledPhoto>& photo = loaded[next++];
      if (!photo) {
        // Left out of the report; the notice after the export names it.
        request.photosLeftOut << photoLeftOutText(bucket.paths[i], folderSegment(bucket.kind, bucket.number));
        continue;
      }
      const QString n = QString::number(aliases.size() + 1);
      const QString alias = bucket.prefix + QLatin1Char('_') + n;
      aliases << alias;
      doc.captions.insert(alias, folderSegment(bucket.kind, bucket.number) + QLatin1Char('_') + n);
      if (photo->pixelSize)
        doc.photoSizes.insert(alias, PixelSize{photo->pixelSize->width(), photo->pixelSize->height()});
      request.imageFiles.emplace_back(alias, std::move(photo->file));
    }
    bucketAliases << aliases;
  }
  loaded.clear();

  for (const Coil& coil : damaged) {
    doc.damageSummary << DamageSummaryRow{coilIdLabel(coil), coilProductLabel(coil),
                                          reportIssuesText(coil.issues, coil.silverNitrateTest)};
  }
  for (qsizetype i = 0; i < pieceCoils.size(); ++i) {
    const Coil& coil = pieceCoils[i];
    QString issues = reportIssuesText(coil.issues, coil.silverNitrateTest);
    if (issues.isEmpty()) issues = QStringLiteral("No damage recorded");
    doc.pieceList << PieceListBlock{coilIdLabel(coil), coilProductLabel(coil), issues,
                                    bucketAliases[firstCoilBucket + i]};
  }

  doc.branding = branding;
  doc.logoBytes = logo;
  doc.vesselName = vessel;
  doc.holdCount = job.holdCount;
  doc.holdPhotoAliases = bucketAliases.mid(0, holds);
  doc.generalPhotoAliases = bucketAliases[holds];
  doc.particularsPhotoAliases = bucketAliases[holds + 1];
  doc.particularRows = particularRows;
  doc.lexicon = reportLexiconFor(job.surveyType);
  doc.weightMissing = weightMissing;
  request.templateBytes = SteelCoilTemplateBuilder(1000).build(doc);

  Json values = Json::object();
  values["vessel"] = text(vessel);
  values["port"] = text(port.isEmpty() ? QStringLiteral("-") : port);
  values["report_date"] = text(today.toString(QStringLiteral("dd/MM/yyyy")));
  const QString reference = job.name.trimmed();
  values["reference"] = text(reference.isEmpty() ? QStringLiteral("-") : reference);
  values["bl_pieces"] = text(QString::number(pieces));
  if (!weightMissing) values["bl_weight_mt"] = groupedFixedText(*weightKg / 1000.0, 3);
  request.textValues = std::move(values);
  request.fileName = reportFileStem(vessel) + QLatin1Char('_') + today.toString(QStringLiteral("yyyy-MM-dd")) +
                     QStringLiteral("_Report.docx");
  request.jobId = job.id;
  request.moduleType = QStringLiteral("steel_coil");
  request.surveyType = surveyTypeCode(job.surveyType);
  co_return request;
}

QCoro::Task<ReportRequest> buildSteelCoilReportRequest(Job job, int pieces, std::function<void(QString)> progress,
                                                       CoilReportScope scope, std::optional<double> weightKg) {
  CoilRepository coils;
  JobPhotosRepository jobPhotos;
  VesselDetailsRepository particulars;
  SteelCoilReportSources sources{
      coils, jobPhotos, particulars, CompanyConfigService::instance(), PhotoLoader::instance(), Clock::current()};
  ReportRequest request = co_await buildSteelCoilReportRequest(std::move(job), pieces, std::move(progress), scope,
                                                               weightKg, std::move(sources));
  co_return request;
}

}  // namespace tw::coil
