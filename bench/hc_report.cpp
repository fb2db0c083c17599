// Writing the hold condition report document: 20 areas of 10 findings each,
// every finding and area with notes, 30 recommendations and no photos (the
// body, the tables and the packing). Target: under 50 ms.
//
// Memory: the whole export (assembly, filling, saving) of a job whose areas
// hold 4 findings of 6 photos and 6 area photos each, photos of 4000 x 3000
// pixels: 2 areas (60 photos) and 10 areas (300 photos), twice in a row,
// with the peak resident memory reached and how far it rose above the
// process's size before an export. Run one size per process for clean
// figures:
//   bench_hc_report --benchmark_filter='ExportMemory/10'

#include "bench_support.h"
#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/engine/report_engine.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/images/qt_image_compressor.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/report/hc_report_assembly.h"
#include "modules/hold_condition/report/hc_template_builder.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/hold_condition/repository/hold_condition_database_module.h"
#include "platform/image_compressor.h"
#include "platform/ini_preferences_store.h"
#include "platform/platform_registry.h"

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

tw::HcDocumentInputs largeJob(int areaCount, int findingsPerArea) {
  tw::HcDocumentInputs in;
  in.vesselName = QStringLiteral("Ocean Star");
  in.holdCount = 7;
  in.purpose = tw::HcSurveyPurpose::offHire;
  in.particularRows = tw::particularRowsFor(std::nullopt);
  in.branding.companyName = QStringLiteral("Harbour Surveys");
  in.branding.address = QStringLiteral("Quay 1\n3011 Rotterdam");
  in.branding.website = QStringLiteral("www.survey.example");
  for (int a = 0; a < areaCount; ++a) {
    tw::HcAreaBlock area;
    area.areaLabel = QStringLiteral("Hold %1").arg(a + 1);
    area.gradeLabel = QStringLiteral("Fair");
    area.notes = QStringLiteral("Scale on tank top & lower hopper\n\nLadder rungs bent at frame %1").arg(a * 10);
    for (int f = 0; f < findingsPerArea; ++f) {
      area.findings << tw::HcFindingBlock{QStringLiteral("Pitting corrosion"),
                                          QStringLiteral("Port - Tank Top - Fr %1-%2").arg(f).arg(f + 4),
                                          QStringLiteral("Significant"),
                                          QStringLiteral("General"),
                                          QStringLiteral("Repair at Next Port"),
                                          QStringLiteral("Pits up to 3 mm deep\nCoating broken down around <pits>"),
                                          {}};
    }
    in.areas << area;
  }
  for (int r = 0; r < 30; ++r) {
    in.recommendations << tw::HcRecommendationRow{
        QStringLiteral("High"),
        QStringLiteral("Renew coating in hold %1\nRe-inspect after repair").arg(r % areaCount + 1),
        QStringLiteral("30/09/2025")};
  }
  return in;
}

void BM_HcTemplateBuild(benchmark::State& state) {
  const tw::HcDocumentInputs in = largeJob(20, static_cast<int>(state.range(0)));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray docx = tw::HcTemplateBuilder().build(in);
    bytes = docx.size();
    benchmark::DoNotOptimize(docx.constData());
  }
  state.counters["docx_KB"] = static_cast<double>(bytes) / 1024.0;
  state.SetLabel("20 areas x 10 findings, no photos");
}
BENCHMARK(BM_HcTemplateBuild)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Hold condition jobs of camera-sized photos on a real database, one per area
// count; every stored photo is a hard link to one of six distinct pictures.
struct HcExportFixture {
  static constexpr int kFindingsPerArea = 4;
  static constexpr int kPhotosPerGroup = 6;

  QTemporaryDir dir;
  std::unique_ptr<tw::AppDatabase> database;
  std::unique_ptr<tw::JobIdentity> identity;
  std::unique_ptr<tw::PhotoStorageService> storage;
  std::unique_ptr<tw::ReportGenerationsRepository> reports;
  std::unique_ptr<tw::VesselDetailsRepository> particulars;
  std::unique_ptr<tw::IniPreferencesStore> preferences;
  std::unique_ptr<tw::CompanyConfigService> company;
  QStringList pictures;
  std::map<int, tw::HcJob> jobs;
  int placed = 0;

  HcExportFixture() {
    use();
    tw::PlatformRegistry::instance().add<tw::ImageCompressor>(std::make_shared<tw::QtImageCompressor>());
    database = std::make_unique<tw::AppDatabase>(dir.filePath(QStringLiteral("tidewick_desktop.db")));
    database->registerModule(std::make_shared<tw::HoldConditionDatabaseModule>());
    database->initialize();
    identity = std::make_unique<tw::JobIdentity>([n = 0]() mutable { return QStringLiteral("bench-uuid-%1").arg(++n); },
                                                 [] { return std::optional<long long>(); });
    storage = std::make_unique<tw::PhotoStorageService>();
    reports = std::make_unique<tw::ReportGenerationsRepository>(*database, *storage);
    particulars = std::make_unique<tw::VesselDetailsRepository>(*database);
    preferences = std::make_unique<tw::IniPreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
    tw::IniPreferencesStore* prefs = preferences.get();
    company = std::make_unique<tw::CompanyConfigService>(tw::CompanyConfigService::Options{
        [prefs]() -> tw::PreferencesStore& { return *prefs; }, [this] { return dir.path(); }});
    pictures = tw::bench::writeCameraPictures(dir.filePath(QStringLiteral("pictures")), 6);
  }

  void use() { qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(dir.path())); }

  // A stored photo at the relative path: a link to the next picture.
  QString photo(const QString& relative) {
    tw::bench::linkPicture(pictures[placed++ % pictures.size()], dir.filePath(relative));
    return relative;
  }

  // A job of `areaCount` areas (holds and the main deck), each with its
  // findings' photos and its own.
  const tw::HcJob& jobWith(int areaCount) {
    if (const auto found = jobs.find(areaCount); found != jobs.end()) return found->second;
    tw::HcJobRepository jobRepository(*database, *identity, *particulars, *storage, *reports);
    tw::HcJobValues values;
    values.name = QStringLiteral("Bench %1").arg(areaCount);
    values.vessel = QStringLiteral("Ocean Star");
    values.port = QStringLiteral("Rotterdam");
    values.date = QDate(2025, 3, 1);
    values.holdCount = areaCount - 1;
    const tw::HcJob job = jobRepository.createJob(values, tw::VesselDetails(0));
    tw::HcAreaRepository areas(*database, *storage);
    tw::HcFindingRepository findings(*database, *storage);
    tw::JobPhotosRepository jobPhotos(*database, *storage);
    for (const tw::HcArea& area : areas.listAreasForJob(job.id)) {
      for (int f = 0; f < kFindingsPerArea; ++f) {
        tw::HcFindingValues finding;
        finding.damageTypeId = QStringLiteral("corrosion_general");
        finding.severity = tw::HcSeverity::significant;
        const tw::HcFinding created = findings.createFinding(area.id, finding);
        QStringList paths;
        for (int p = 0; p < kPhotosPerGroup; ++p) {
          paths << photo(tw::hc::findingPhotoFolder(job.id, created.id) + QStringLiteral("/photo_%1.jpg").arg(p));
        }
        findings.insertPhotos(created.id, paths);
      }
      const QString category = tw::hc::areaPhotoCategory(area.id);
      for (int p = 0; p < kPhotosPerGroup; ++p) {
        jobPhotos.insertPhoto(job.id, category,
                              photo(QStringLiteral("photos/%1/job/%2/photo_%3.jpg").arg(job.id).arg(category).arg(p)));
      }
    }
    return jobs.emplace(areaCount, job).first->second;
  }
};

HcExportFixture& hcExportFixture() {
  static HcExportFixture f;
  return f;
}

void BM_ExportMemory(benchmark::State& state) {
  HcExportFixture& f = hcExportFixture();
  f.use();
  const int areaCount = static_cast<int>(state.range(0));
  const tw::HcJob& job = f.jobWith(areaCount);
  tw::ReportEngine engine(*f.reports);
  tw::HcReportServices services;
  services.database = f.database.get();
  services.company = f.company.get();
  services.photoLoader = &tw::PhotoLoader::instance();
  services.clock = tw::Clock::system();
  tw::bench::measureExportMemory(state, [&] {
    tw::ReportRequest request = tw::bench::runTask(tw::buildHoldConditionReportRequest(job, {}, services));
    return tw::bench::runTask(engine.generate(std::move(request))).savedPath();
  });
  state.counters["photos"] = areaCount * (HcExportFixture::kFindingsPerArea + 1) * HcExportFixture::kPhotosPerGroup;
}
BENCHMARK(BM_ExportMemory)->Arg(2)->Arg(10)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QGuiApplication>(argc, argv); }
