// The steel coil report: the document of an "All coils" job of 1,000 coils
// without photos, and the whole request of a 100-coil job with 6 stored
// photos per coil (600 photos of 2000 x 1500 pixels) beside the photo loader
// alone on the same photos, which is most of the assembly's work.
//
// Memory: the whole export (assembly, filling, saving) of a job of 100 and
// of 600 photos of 4000 x 3000 pixels, as a phone camera takes them, twice in
// a row, with the peak resident memory reached and how far it rose above the
// process's size before an export. Run one size per process for clean
// figures:
//   bench_steel_coil_report --benchmark_filter='ExportMemory/600'

#include "bench_support.h"
#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/blocks/particulars_section.h"
#include "core/export/engine/report_engine.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/images/qt_image_compressor.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/report/steel_coil_report_assembler.h"
#include "modules/steel_coil/v2/report/steel_coil_template_builder.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "platform/ini_preferences_store.h"
#include "platform/platform_registry.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <optional>

namespace {

using namespace tw;

void BM_BuildAllCoilsDocument(benchmark::State& state) {
  const int coils = static_cast<int>(state.range(0));
  coil::SteelCoilDocumentInputs in;
  in.branding = CompanyBranding{QStringLiteral("Harbour Marine Surveys"), QStringLiteral("1 Quay Road\nRotterdam"),
                                QStringLiteral("+31 10 555 0100"), QStringLiteral("ops@harbour.example"),
                                QStringLiteral("harbour.example")};
  in.vesselName = QStringLiteral("MV Nordic Star");
  in.holdCount = 7;
  in.particularRows = particularRowsFor(std::nullopt);
  in.lexicon = coil::reportLexiconFor(SurveyType::discharging);
  for (int i = 1; i <= coils; ++i) {
    const QString id = QStringLiteral("BC-%1").arg(100000 + i);
    const bool damaged = i % 4 == 0;
    const QString issues = damaged ? QStringLiteral("Light surface rust — Fresh from seawater ingress\nDented edge")
                                   : QStringLiteral("No damage recorded");
    if (damaged) in.damageSummary << coil::DamageSummaryRow{id, QStringLiteral("CR STEEL COIL"), issues};
    in.pieceList << coil::PieceListBlock{id, QStringLiteral("CR STEEL COIL"), issues, {}};
  }
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray docx = coil::SteelCoilTemplateBuilder(1000).build(in);
    bytes = docx.size();
    benchmark::DoNotOptimize(docx);
  }
  state.counters["docx_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_BuildAllCoilsDocument)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(2);

QByteArray photoJpeg(int seed) {
  QImage image(2000, 1500, QImage::Format_RGB32);
  image.fill(QColor::fromHsv((seed * 70) % 360, 120, 200));
  QPainter painter(&image);
  QRandomGenerator random(static_cast<quint32>(seed));
  for (int i = 0; i < 200; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate()));
    painter.drawEllipse(QPointF(random.bounded(2000), random.bounded(1500)), random.bounded(20, 200),
                        random.bounded(20, 200));
  }
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

// A real database with the steel coil module's tables, its repositories and
// a company profile, in a temporary documents folder.
struct CoilServices {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> database;
  std::unique_ptr<JobIdentity> identity;
  std::unique_ptr<VesselDetailsRepository> particulars;
  std::unique_ptr<PhotoStorageService> storage;
  std::unique_ptr<ReportGenerationsRepository> reports;
  std::unique_ptr<coil::CoilRepository> coils;
  std::unique_ptr<JobPhotosRepository> jobPhotos;
  std::unique_ptr<IniPreferencesStore> preferences;
  std::unique_ptr<CompanyConfigService> company;

  CoilServices() {
    use();
    PlatformRegistry::instance().add<ImageCompressor>(std::make_shared<QtImageCompressor>());
    database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("tidewick_desktop.db")));
    database->registerModule(std::make_shared<coil::CoilDatabaseModule>());
    database->initialize();
    // Each job of the run gets its own identity: the table keeps them unique.
    identity = std::make_unique<JobIdentity>([n = 0]() mutable { return QStringLiteral("bench-uuid-%1").arg(++n); },
                                             [] { return std::optional<long long>(); });
    particulars = std::make_unique<VesselDetailsRepository>(*database);
    storage = std::make_unique<PhotoStorageService>();
    coils = std::make_unique<coil::CoilRepository>(*database, *storage);
    jobPhotos = std::make_unique<JobPhotosRepository>(*database, *storage);
    reports = std::make_unique<ReportGenerationsRepository>(*database, *storage);
    preferences = std::make_unique<IniPreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
    IniPreferencesStore* prefs = preferences.get();
    company = std::make_unique<CompanyConfigService>(CompanyConfigService::Options{
        [prefs]() -> PreferencesStore& { return *prefs; }, [this] { return dir.path(); }});
  }

  // The documents folder of the program is this fixture's.
  void use() { qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(dir.path())); }

  // A barcode job of five holds under the given name.
  coil::Job createJob(const QString& name) {
    coil::JobRepository jobs(*database, *identity, *particulars, *storage, *reports);
    coil::JobFields fields;
    fields.name = name;
    fields.vessel = QStringLiteral("MV Nordic Star");
    fields.date = QDate(2025, 3, 5);
    fields.holdCount = 5;
    return jobs.createJob(fields, coil::JobMode::barcode, VesselDetails(0));
  }

  coil::SteelCoilReportSources sources() {
    return coil::SteelCoilReportSources{*coils,         *jobPhotos, *particulars, *company, PhotoLoader::instance(),
                                        Clock::system()};
  }
};

// A 100-coil job whose coils each hold 6 label photos.
struct CoilJobFixture : CoilServices {
  static constexpr int kCoils = 100;
  static constexpr int kPhotosPerCoil = 6;

  std::optional<coil::Job> job;
  QStringList paths;  // in the order the report loads them

  CoilJobFixture() {
    job = createJob(QStringLiteral("Bench"));
    QList<QByteArray> distinct;
    for (int seed = 0; seed < 6; ++seed) distinct << photoJpeg(seed);
    for (int c = 1; c <= kCoils; ++c) {
      const coil::Coil created = coils->createCoil(job->id, QStringLiteral("BC-%1").arg(c));
      for (int p = 0; p < kPhotosPerCoil; ++p) {
        const QString relative = QStringLiteral("photos/%1/coils/%2/photo_%3.jpg").arg(job->id).arg(created.id).arg(p);
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile file(dir.filePath(relative));
        file.open(QIODevice::WriteOnly);
        file.write(distinct[(c + p) % distinct.size()]);
        coils->addPhoto(created.id, relative, coil::CoilPhotoType::label);
        paths << relative;
      }
    }
  }
};

CoilJobFixture& fixture() {
  static CoilJobFixture f;
  return f;
}

void BM_LoaderAloneOnTheReportPhotos(benchmark::State& state) {
  CoilJobFixture& f = fixture();
  for (auto _ : state) {
    const auto photos = bench::runTask(PhotoLoader::instance().loadResizedBatch(f.paths));
    if (photos.size() != f.paths.size() || !photos.last()) state.SkipWithError("a photo did not load");
    benchmark::DoNotOptimize(photos);
  }
  state.counters["photos"] = static_cast<double>(f.paths.size());
}
BENCHMARK(BM_LoaderAloneOnTheReportPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AssembleAllCoilsReport(benchmark::State& state) {
  CoilJobFixture& f = fixture();
  for (auto _ : state) {
    const ReportRequest request = bench::runTask(
        coil::buildSteelCoilReportRequest(*f.job, CoilJobFixture::kCoils, {}, coil::CoilReportScope::allCoils,
                                          25000.0 * CoilJobFixture::kCoils, f.sources()));
    if (request.imageFiles.size() != static_cast<std::size_t>(f.paths.size())) state.SkipWithError("photos missing");
    benchmark::DoNotOptimize(request);
  }
  state.counters["photos"] = static_cast<double>(f.paths.size());
}
BENCHMARK(BM_AssembleAllCoilsReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Jobs of camera-sized coil photos, one job per photo count; every stored
// photo is a hard link to one of six distinct pictures, so 600 photos take
// the disk of six.
struct ExportFixture : CoilServices {
  static constexpr int kPhotosPerCoil = 6;

  QStringList pictures;  // absolute paths of the six distinct pictures
  std::map<int, coil::Job> jobs;
  qint64 pictureBytes = 0;

  ExportFixture() {
    pictures = bench::writeCameraPictures(dir.filePath(QStringLiteral("pictures")), 6);
    for (const QString& picture : pictures) pictureBytes += QFileInfo(picture).size();
  }

  // A job whose coils hold `photos` label photos, 6 per coil.
  const coil::Job& jobWith(int photos) {
    if (const auto found = jobs.find(photos); found != jobs.end()) return found->second;
    const coil::Job job = createJob(QStringLiteral("Bench %1").arg(photos));
    for (int placed = 0, c = 1; placed < photos; ++c) {
      const coil::Coil created = coils->createCoil(job.id, QStringLiteral("BC-%1").arg(c));
      for (int p = 0; p < kPhotosPerCoil && placed < photos; ++p, ++placed) {
        const QString relative = QStringLiteral("photos/%1/coils/%2/photo_%3.jpg").arg(job.id).arg(created.id).arg(p);
        bench::linkPicture(pictures[placed % pictures.size()], dir.filePath(relative));
        coils->addPhoto(created.id, relative, coil::CoilPhotoType::label);
      }
    }
    return jobs.emplace(photos, job).first->second;
  }
};

ExportFixture& exportFixture() {
  static ExportFixture f;
  return f;
}

void BM_ExportMemory(benchmark::State& state) {
  ExportFixture& f = exportFixture();
  f.use();
  const int photos = static_cast<int>(state.range(0));
  const coil::Job& job = f.jobWith(photos);
  const int coilCount = (photos + ExportFixture::kPhotosPerCoil - 1) / ExportFixture::kPhotosPerCoil;
  ReportEngine engine(*f.reports);
  bench::measureExportMemory(state, [&] {
    ReportRequest request = bench::runTask(coil::buildSteelCoilReportRequest(
        job, coilCount, {}, coil::CoilReportScope::allCoils, 25000.0 * coilCount, f.sources()));
    return bench::runTask(engine.generate(std::move(request))).savedPath();
  });
  state.counters["photos"] = photos;
  state.counters["photo_MB"] = static_cast<double>(f.pictureBytes) / 6.0 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExportMemory)->Arg(100)->Arg(600)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// Saving the assembled 600-photo report alone: filled and written into the
// report file as it is made (the program's engine), and, beside it, filled
// in memory and then written.
void BM_SaveReport(benchmark::State& state) {
  ExportFixture& f = exportFixture();
  f.use();
  const bool streamed = state.range(0) == 1;
  const coil::Job& job = f.jobWith(600);
  const int coilCount = 100;
  const ReportRequest request = bench::runTask(coil::buildSteelCoilReportRequest(
      job, coilCount, {}, coil::CoilReportScope::allCoils, 25000.0 * coilCount, f.sources()));
  ReportEngine engine = streamed ? ReportEngine(*f.reports) : ReportEngine(*f.reports, &render);
  double growthMb = 0;
  for (auto _ : state) {
    const long long baseline = bench::resetPeak();
    const ReportResult saved = bench::runTask(engine.generate(request));
    growthMb = std::max(growthMb, bench::peakGrowthMb(baseline));
    QFile::remove(saved.savedPath());
  }
  state.counters["growth_MB"] = growthMb;
  state.SetLabel(streamed ? "written as it is made" : "filled in memory");
}
BENCHMARK(BM_SaveReport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QGuiApplication>(argc, argv); }
