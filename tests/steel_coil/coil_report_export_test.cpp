// The steel coil report export from the job card on a real database with
// real report files: the vessel guard, the cap of saved reports, the job
// figures over every coil, the status texts, the scope dialog, the past
// reports sheet, the save step's outcomes and a failing build; the saved
// report read back.

#include "coil_test_support.h"
#include "core/async/tasks.h"
#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/models/report_request.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/photos/job_photos_repository.h"
#include "docx_checks.h"
#include "modules/steel_coil/v2/report/steel_coil_report_assembler.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"
#include "modules/steel_coil/v2/screens/coil_job_card_screen.h"
#include "modules/steel_coil/v2/screens/coil_report_export_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "past_reports_sheet_checks.h"
#include "report_docx_reader.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/status_progress_dialog.h"
#include "shell/kit_dialog.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

using coil::CoilReportExportController;
using coil::CoilReportScope;

class CoilReportExportTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  void SetUp() override {
    CompanyConfig profile;
    profile.companyName = QStringLiteral("Survey Co");
    awaitTask(company.save(profile));
  }
  void TearDown() override {
    shell.reset();
    processEvents();
  }
  coil::Job makeJob(const QString& vessel = QStringLiteral("MV Orion")) {
    coil::JobFields fields;
    fields.name = QStringLiteral("Berth 7");
    fields.vessel = vessel;
    fields.date = QDate(2024, 5, 1);
    return jobs.createJob(fields, coil::JobMode::data, VesselDetails(0));
  }
  coil::Coil addCoil(long long jobId, std::optional<double> netMass, bool damaged = false) {
    coil::Coil made = coils.createCoil(jobId, QStringLiteral("C%1").arg(++coilNumber));
    coil::CoilFields fields;
    fields.barcode = made.barcode;
    fields.netMassKg = netMass;
    if (damaged) fields.issues = {{QStringLiteral("RUST_LIGHT"), std::nullopt}};
    coils.updateCoilFields(made.id, fields);
    return made;
  }
  void savedReports(long long jobId, const QString& module, int count) {
    for (int i = 0; i < count; ++i) {
      ReportGeneration row;
      row.serverId = QStringLiteral("saved-%1").arg(++savedRows);
      row.jobId = jobId;
      row.moduleType = module;
      row.generatedAt = clock->now();
      row.filePath = QStringLiteral("reports/job_%1/r%2.docx").arg(jobId).arg(i);
      row.fileBytesSize = 10;
      row.surveyType = QStringLiteral("loading");
      reports.create(row);
    }
  }
  CoilReportExportController* makeExporter() {
    CoilReportExportController::Services services;
    services.database = database.get();
    services.reports = &reports;
    services.engine = &engine;
    services.company = &company;
    services.assemble = [this](coil::Job job, int pieces, std::function<void(QString)> progress, CoilReportScope scope,
                               std::optional<double> weightKg) -> QCoro::Task<ReportRequest> {
      assembled.push_back({pieces, weightKg, scope});
      if (failBuild) throw std::runtime_error("template missing");
      coil::SteelCoilReportSources sources{coils, jobPhotos, particulars, company, PhotoLoader::instance(), clock};
      return coil::buildSteelCoilReportRequest(std::move(job), pieces, std::move(progress), scope, weightKg, sources);
    };
    return new CoilReportExportController(services);
  }
  coil::JobCardScreen* openCard(const coil::Job& job) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kCoilJob, [this](const RouteContext&) {
      auto* card = new coil::CoilJobCardController(*database, storage, importer, [] { return true; });
      return new coil::JobCardScreen(card, makeExporter());
    });
    useRoutes(std::move(table));
    return open<coil::JobCardScreen>(QString(routes::kCoilJob), QVariant::fromValue(job));
  }
  void clickExport() {
    QTest::mouseClick(find<QWidget>("exportReportRow"), Qt::LeftButton);
    processEvents();
  }
  // Answers the scope dialog, then waits for the export's notice.
  void answerScope(bool allCoils) {
    auto* dialog = topDialog<KitDialog>(nav());
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->objectName(), QStringLiteral("reportScopeDialog"));
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("damagedOnlyRadioButton"))->isChecked());
    if (allCoils) dialog->findChild<QRadioButton*>(QStringLiteral("allCoilsRadioButton"))->setChecked(true);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("exportButton")), Qt::LeftButton);
  }
  void waitForNotice(const QString& prefix) {
    waitUntil([&] { return noticeText() && noticeText()->startsWith(prefix); });
  }

  struct Assembled {
    int pieces;
    std::optional<double> weightKg;
    CoilReportScope scope;
  };
  std::vector<Assembled> assembled;
  bool failBuild = false;
  int coilNumber = 0;
  int savedRows = 0;
  coil::CoilRepository coils{*database, storage};
  JobPhotosRepository jobPhotos{*database, storage};
  CompanyConfigService company;
  ReportEngine engine{reports};
  coil::BulkImportService importer{*database, storage};
};

TEST_F(CoilReportExportTest, GuardsTheVesselAndTheCapOfThisModuleOnly) {
  coil::Job blank;
  blank.vessel = QStringLiteral("   ");
  EXPECT_EQ(CoilReportExportController::vesselRefusal(blank),
            QStringLiteral("Add a vessel name to the job before exporting."));
  EXPECT_EQ(CoilReportExportController::vesselRefusal(makeJob()), std::nullopt);

  const coil::Job job = makeJob();
  std::unique_ptr<CoilReportExportController> exporter(makeExporter());
  savedReports(job.id, QStringLiteral("steel_coil"), 49);
  savedReports(job.id, QStringLiteral("hold_condition"), 5);
  EXPECT_FALSE(exporter->capReached(job.id));
  savedReports(job.id, QStringLiteral("steel_coil"), 1);
  EXPECT_TRUE(exporter->capReached(job.id));
  EXPECT_TRUE(exporter->begin());
  EXPECT_FALSE(exporter->begin());
  exporter->end();
  EXPECT_TRUE(exporter->begin());
}

TEST_F(CoilReportExportTest, FiguresCoverEveryCoilWhateverTheScope) {
  const coil::Job job = makeJob();
  std::unique_ptr<CoilReportExportController> exporter(makeExporter());
  EXPECT_EQ(exporter->figures(job.id).coilCount, 0);
  addCoil(job.id, std::nullopt, true);
  EXPECT_EQ(exporter->figures(job.id).totalNetMassKg, std::nullopt);
  addCoil(job.id, 12500.0);
  addCoil(job.id, 8000.0);
  const auto figures = exporter->figures(job.id);
  EXPECT_EQ(figures.coilCount, 3);
  EXPECT_EQ(figures.totalNetMassKg, 20500.0);

  QStringList statuses;
  const QString path = awaitTask(exporter->generate(job, CoilReportScope::damagedOnly, [&](const QString& status) {
                         statuses << status;
                       })).savedPath();
  ASSERT_EQ(assembled.size(), 1u);
  EXPECT_EQ(assembled[0].pieces, 3);
  EXPECT_EQ(assembled[0].weightKg, 20500.0);
  EXPECT_EQ(assembled[0].scope, CoilReportScope::damagedOnly);
  EXPECT_EQ(statuses, (QStringList{QStringLiteral("Loading photos…"), QStringLiteral("Building document…"),
                                   QStringLiteral("Saving file…")}));
  EXPECT_EQ(reports.countForJob(job.id, QStringLiteral("steel_coil")), 1);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  const ReadBack doc = readBack(saved);
  ASSERT_TRUE(doc.xml);
  EXPECT_TRUE(doc.paragraph(QStringLiteral("BL of Quantity: 3 pcs / 20.500 MT")));
  expectOpensInWordProcessor(saved, QStringLiteral("exported steel coil report"));
}

TEST_F(CoilReportExportTest, AStoredMassNoCoilCanHaveStaysOutOfTheTotal) {
  // A stored mass no coil can have (1e308 kg, negative) stays out of the total.
  const coil::Job job = makeJob();
  std::unique_ptr<CoilReportExportController> exporter(makeExporter());
  addCoil(job.id, 12500.0);
  addCoil(job.id, 1e308);
  addCoil(job.id, -40.0);
  const auto figures = exporter->figures(job.id);
  EXPECT_EQ(figures.coilCount, 3);
  EXPECT_EQ(figures.totalNetMassKg, 12500.0);
}

TEST_F(CoilReportExportTest, AVesselOfSpacesIsRefusedWithANotice) {
  openCard(makeJob(QStringLiteral("   ")));
  processEvents();
  clickExport();
  EXPECT_EQ(noticeText(), QStringLiteral("Add a vessel name to the job before exporting."));
  EXPECT_EQ(topDialog<KitDialog>(nav()), nullptr);
}

TEST_F(CoilReportExportTest, AnExportSavesReportsAndTheScopeStartsOnDamagedOnly) {
  const coil::Job job = makeJob();
  const coil::Coil coil = addCoil(job.id, 12000.0, true);
  QImage label(1600, 1200, QImage::Format_RGB32);
  label.fill(Qt::darkYellow);
  const QString labelPath = QStringLiteral("photos/%1/coils/%2/label.jpg").arg(job.id).arg(coil.id);
  QDir().mkpath(QFileInfo(env.path(labelPath)).path());
  ASSERT_TRUE(label.save(env.path(labelPath), "JPEG"));
  coils.addPhoto(coil.id, labelPath, coil::CoilPhotoType::label);
  auto* screen = openCard(job);
  processEvents();

  // Cancelled save dialog: the report is saved and listed all the same.
  clickExport();
  // A second click while the first export runs starts nothing.
  runAndForget(screen->handleExportReport());
  processEvents();
  answerScope(true);
  waitForNotice(QStringLiteral("Report exported"));
  EXPECT_EQ(noticeText(), QStringLiteral("Report exported"));
  ASSERT_EQ(assembled.size(), 1u);
  EXPECT_EQ(assembled[0].scope, CoilReportScope::allCoils);
  EXPECT_EQ(reports.countForJob(job.id, QStringLiteral("steel_coil")), 1);
  EXPECT_EQ(topDialog<KitDialog>(nav()), nullptr) << "the progress dialog closed";
  // The label photo is in the saved report, re-encoded as the loader makes it.
  const ReportGeneration saved = reports.listForJob(job.id, QStringLiteral("steel_coil"))[0];
  QFile savedFile(reports.absolutePathFor(saved));
  ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(test::partData(test::readPackage(savedFile.readAll()), "word/media/image1000.jpg") ==
              awaitTask(PhotoLoader::instance().loadResized(labelPath)));

  // A copy that cannot be written keeps its own notice.
  env.platform().fileDialogs->nextSaveFile.push_back(env.scratchDir() + QStringLiteral("/no/such/folder/x.docx"));
  clickExport();
  answerScope(false);
  waitForNotice(QStringLiteral("Could not save the file: "));
  processEvents();
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not save the file: ")));

  // A good copy: "Report exported" follows "Saved to".
  const QString copy = env.scratchDir() + QStringLiteral("/copy.docx");
  env.platform().fileDialogs->nextSaveFile.push_back(copy);
  clickExport();
  answerScope(false);
  waitForNotice(QStringLiteral("Report exported"));
  EXPECT_TRUE(QFile::exists(copy));
  EXPECT_EQ(reports.countForJob(job.id, QStringLiteral("steel_coil")), 3);
  EXPECT_EQ(env.platform().fileDialogs->calls.last().title, QStringLiteral("Inspection Report"));
}

TEST_F(CoilReportExportTest, AFailingBuildClosesTheProgressAndSaysWhy) {
  const coil::Job job = makeJob();
  openCard(job);
  processEvents();
  failBuild = true;
  clickExport();
  answerScope(false);
  waitForNotice(QStringLiteral("Report generation failed: "));
  EXPECT_EQ(noticeText(), QStringLiteral("Report generation failed: template missing"));
  processEvents();
  EXPECT_EQ(topDialog<KitDialog>(nav()), nullptr);
  EXPECT_EQ(reports.countForJob(job.id, QStringLiteral("steel_coil")), 0);
}

TEST_F(CoilReportExportTest, AtTheCapManageReportsLetsOneGoAndTheNextExportPasses) {
  const coil::Job job = makeJob();
  savedReports(job.id, QStringLiteral("steel_coil"), 50);
  openCard(job);
  processEvents();
  clickExport();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Export limit reached"),
                             QStringLiteral("You have 50 saved reports for this job. Delete one or more to make room "
                                            "for a new export."),
                             QStringLiteral("Manage Reports"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            ConfirmAnswer::Confirm));
  processEvents();
  auto* sheet = topDialog<KitDialog>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->objectName(), QStringLiteral("pastReportsSheet"));
  auto* list = sheet->findChild<PastExportsList*>();
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->config().embedded);
  EXPECT_EQ(list->config().moduleType, QStringLiteral("steel_coil"));
  awaitTask(reports.deleteGeneration(reports.listForJob(job.id, QStringLiteral("steel_coil")).front()));
  QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("closeSheetButton")), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(topDialog<KitDialog>(nav()), nullptr);

  clickExport();
  auto* scope = topDialog<KitDialog>(nav());
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->objectName(), QStringLiteral("reportScopeDialog"));
  QTest::mouseClick(scope->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(assembled.empty());
}

TEST_F(CoilReportExportTest, ThePastReportsSheetShowsItsEmptyText) {
  openCard(makeJob());
  processEvents();
  QTest::mouseClick(find<QWidget>("pastReportsRow"), Qt::LeftButton);
  processEvents();
  auto* sheet = topDialog<KitDialog>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Past Reports"));
  EXPECT_EQ(sheet->findChild<PastExportsList*>()->config().emptyText,
            QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one."));
  EXPECT_LE(sheet->height(), shell->height() * 85 / 100 + 1);
}

// At the smallest window the "Past Reports" sheet is as tall as what it
// lists: the empty text, one report or three whole without a scroll bar and
// no room to spare; forty reports stop at 85 % of the window and scroll.
TEST_F(CoilReportExportTest, ThePastReportsSheetTakesTheHeightOfItsRows) {
  for (const int count : {0, 1, 3, 40}) {
    SCOPED_TRACE(count);
    const coil::Job job = makeJob(QStringLiteral("MV Orion %1").arg(count));
    for (int i = 0; i < count; ++i) {
      ReportGeneration row;
      row.serverId = QStringLiteral("sheet-%1-%2").arg(count).arg(i);
      row.jobId = job.id;
      row.moduleType = QStringLiteral("steel_coil");
      row.generatedAt = clock->now() - std::chrono::hours(i);
      row.filePath = QStringLiteral("reports/job_%1/MV_Orion_2024-05-0%2_Report.docx").arg(job.id).arg(i % 9 + 1);
      if (i >= 9) row.filePath.replace(QStringLiteral("_Report"), QStringLiteral("_Report_%1").arg(i));
      QDir().mkpath(QFileInfo(env.path(row.filePath)).absolutePath());
      QFile file(env.path(row.filePath));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(1572864 / (i + 1), 'r'));
      file.close();
      row.fileBytesSize = file.size();
      row.surveyType = QStringLiteral("loading");
      reports.create(row);
    }
    openCard(job);
    shell->resize(1000, 700);
    processEvents();
    QTest::mouseClick(find<QWidget>("pastReportsRow"), Qt::LeftButton);
    processEvents();
    auto* sheet = topDialog<KitDialog>(nav());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->objectName(), QStringLiteral("pastReportsSheet"));
    EXPECT_TRUE(
        pastReportsSheetFits(sheet, shell->window(), count, count < 40 ? SheetRows::whole : SheetRows::scrolling));
    if (count == 1 || count == 3) {
      saveScreenShots(shell.get(), QStringLiteral("coil_past_reports_sheet_%1").arg(count));
      shell->resize(1000, 700);
      processEvents();
      EXPECT_TRUE(pastReportsSheetFits(sheet, shell->window(), count, SheetRows::whole))
          << "after the window was resized";
    }
    QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("closeSheetButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topDialog<KitDialog>(nav()) == nullptr; }));
  }
}

// Pictures of the card, the limit dialog and the past reports sheet at both
// window sizes; only when TW_SCREENSHOT_DIR names a folder.
TEST_F(CoilReportExportTest, CardLimitAndPastReportsShots) {
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  const coil::Job job = makeJob();
  savedReports(job.id, QStringLiteral("steel_coil"), 50);
  auto* card = openCard(job);
  ASSERT_TRUE(card);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("card_coil_job_card"));
  clickExport();
  saveScreenShots(shell.get(), QStringLiteral("card_coil_limit"));
  ASSERT_TRUE(expectConfirm({QStringLiteral("Export limit reached"),
                             QStringLiteral("You have 50 saved reports for this job. Delete one or more to make room "
                                            "for a new export."),
                             QStringLiteral("Manage Reports"), QStringLiteral("Cancel"), QStringLiteral("filled")},
                            ConfirmAnswer::Confirm));
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("card_coil_past_reports"));
  topDialog<KitDialog>(nav())->dismiss();
  processEvents();
  runAndForget(card->toggleComplete());
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("card_coil_complete_question"));
}

}  // namespace
}  // namespace tw::test
