// Pictures of the hold condition screens for a person to look at: run with
// TW_SCREENSHOT_DIR set and each case saves the window at 1280 x 820 and at
// 1000 x 700 as PNG files there. Skipped otherwise.

#include <QLineEdit>
#include "app/navigator_camera_launcher.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/uuid_generator.h"
#include "core/widgets/camera_screen_base.h"
#include "fake_camera.h"
#include "hc_screen_support.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"
#include "modules/hold_condition/screens/hc_area_controller.h"
#include "modules/hold_condition/screens/hc_area_screen.h"
#include "modules/hold_condition/screens/hc_create_job_controller.h"
#include "modules/hold_condition/screens/hc_create_job_screen.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"
#include "modules/hold_condition/screens/hc_finding_screen.h"
#include "modules/hold_condition/screens/hc_home_controller.h"
#include "modules/hold_condition/screens/hc_home_screen.h"
#include "modules/hold_condition/screens/hc_job_card_controller.h"
#include "modules/hold_condition/screens/hc_job_card_screen.h"
#include "modules/hold_condition/screens/hc_past_jobs_controller.h"
#include "modules/hold_condition/screens/hc_past_jobs_screen.h"
#include "modules/hold_condition/screens/hc_recommendations_screen.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/widgets/particulars_form_section.h"

#include "core/async/tasks.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

class HcScreenshots : public HcScreenTest {
 protected:
  void SetUp() override {
    dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
    HcScreenTest::SetUp();
    QDir().mkpath(dir);
    jobId = addJob();
  }
  RouteTable table() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/coil/job/photos/bucket"),
                               QStringLiteral("/particulars")});
    t.add(routes::kHoldConditionArea, [this](const RouteContext&) {
      return new HcAreaScreen(new HcAreaController(database, storage, *crashLogger, signedInCheck()));
    });
    t.add(routes::kHoldConditionNew, [this](const RouteContext&) {
      return new HcCreateJobScreen(new HcCreateJobController(database, identity, clock, *crashLogger));
    });
    t.add(routes::kHoldConditionJob, [this](const RouteContext&) {
      auto* c = new HcJobCardController(database, storage, identity, *crashLogger, signedInCheck(), clock);
      HcReportTools tools;
      tools.reports = &shotReports;
      c->setReportTools(tools);
      return new HcJobCardScreen(c);
    });
    t.add(routes::kHoldConditionRecommendations, [this](const RouteContext&) {
      return new HcRecommendationsScreen(new HcRecommendationsController(database, *crashLogger, signedInCheck()));
    });
    t.add(routes::kHoldCondition, [this](const RouteContext&) {
      return new HcHomeScreen(new HcHomeController(database, identity, *crashLogger, signedInCheck()));
    });
    t.add(routes::kHoldConditionPastJobs, [this](const RouteContext&) {
      return new HcPastJobsScreen(new HcPastJobsController(database, identity, *crashLogger));
    });
    t.add(routes::kHoldConditionPastJob, [this](const RouteContext&) {
      return new HcPastJobDetailScreen(new HcPastJobDetailController(database, identity, *crashLogger), &shotReports);
    });
    t.add(routes::kHoldConditionFinding, [this](const RouteContext&) {
      return new HcFindingScreen(new HcFindingController(database, cameraStorage, *crashLogger));
    });
    return t;
  }
  // Saves the window at both sizes.
  void shoot(const QString& name) {
    for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
      shell->resize(size);
      processEvents(6);
      QTest::qWait(150);
      processEvents(3);
      QPixmap picture = shell->window()->grab();
      // A dialog or sheet is a window of its own: drawn over the main one.
      if (QDialog* dialog = topDialog(nav())) {
        QMetaObject::invokeMethod(dialog, "show");
        processEvents(3);
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 80));
        painter.drawPixmap(dialog->geometry().topLeft() - shell->window()->geometry().topLeft(), dialog->grab());
      }
      picture.save(QStringLiteral("%1/%2_%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height()));
    }
  }
  HcFinding finding(const HcArea& area, HcSeverity severity, const char* type, HcSubComponent component,
                    std::optional<HcPosition> position, std::optional<long long> from, std::optional<long long> to,
                    HcActionRequired action) {
    HcFindingValues v;
    v.damageTypeId = QString::fromLatin1(type);
    v.severity = severity;
    v.subComponent = component;
    v.position = position;
    v.frameFrom = from;
    v.frameTo = to;
    v.actionRequired = action;
    clock->advance(std::chrono::seconds(1));
    return findings.createFinding(area.id, v);
  }
  QString dir;
  long long jobId = 0;
  ReportGenerationsRepository shotReports{database, storage};
};

TEST_F(HcScreenshots, FindingFormWithPhotosAndTheDamageTypePicker) {
  const HcArea area = addArea(jobId, HcAreaType::hold, 3);
  HcFinding f = finding(area, HcSeverity::significant, "corrosion_general", HcSubComponent::shellPlating,
                        HcPosition::port, 12, 15, HcActionRequired::repairNextPort);
  camera->shots = 4;
  awaitTask(cameraStorage.captureMultipleAndSave(nullptr, QStringLiteral("photos/%1/hcf_%2").arg(jobId).arg(f.id)));
  QStringList paths = QDir(env.path(QStringLiteral("photos/%1/hcf_%2").arg(jobId).arg(f.id))).entryList(QDir::Files);
  for (QString& p : paths) p = QStringLiteral("photos/%1/hcf_%2/").arg(jobId).arg(f.id) + p;
  findings.insertPhotos(f.id, paths);
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcFindingScreen>(routes::kHoldConditionFinding,
                                                      QVariant::fromValue(HcFindingScreenArgs{jobId, area, f}));
  ASSERT_TRUE(screen);
  shoot(QStringLiteral("finding_form"));
  runAndForget(screen->pickDamageType());
  processEvents();
  shoot(QStringLiteral("finding_damage_type_picker"));
}

// "Add Photo" on a finding: the camera page of a computer without a camera,
// and of one with a camera, each offering "Choose photos…".
TEST_F(HcScreenshots, FindingPhotoChoiceWithAndWithoutACamera) {
  const HcArea area = addArea(jobId, HcAreaType::hold, 3);
  const HcFinding f = finding(area, HcSeverity::moderate, "corrosion_general", HcSubComponent::shellPlating,
                              HcPosition::port, 12, 15, HcActionRequired::monitor);
  PhotoStorageService pagesStorage(std::make_shared<NavigatorCameraLauncher>());
  RouteTable t = table();
  t.add(routes::kHoldConditionFinding, [&pagesStorage, this](const RouteContext&) {
    return new HcFindingScreen(new HcFindingController(database, pagesStorage, *crashLogger));
  });
  useRoutes(std::move(t));
  for (const bool withCamera : {false, true}) {
    if (withCamera) {
      QImage frame(1280, 720, QImage::Format_RGB32);
      frame.fill(QColor(70, 80, 90));
      env.platform().camera->previewFrames = {frame};
    } else {
      env.platform().camera->cameras.clear();
    }
    auto* screen = ScreenFixture::open<HcFindingScreen>(routes::kHoldConditionFinding,
                                                        QVariant::fromValue(HcFindingScreenArgs{jobId, area, f}));
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("addPhotoButton")), Qt::LeftButton);
    CameraScreenBase* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      page = nav().currentRoute() ? qobject_cast<CameraScreenBase*>(nav().currentRoute()->widget()) : nullptr;
      return page != nullptr;
    }));
    ASSERT_TRUE(
        waitUntil([&] { return page->controller()->state() == (withCamera ? CamState::ready : CamState::error); }));
    shoot(withCamera ? QStringLiteral("finding_camera_choose_photos")
                     : QStringLiteral("finding_no_camera_choose_photos"));
    page->goBack();
    ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldConditionFinding; }));
    nav().pop();
    processEvents();
    env.platform().camera->cameras = FakeCameraService().cameras;
  }
}

TEST_F(HcScreenshots, AreaWithThreeFindings) {
  HcArea area = addArea(jobId, HcAreaType::hold, 2);
  areas.updateGradeAndNotes(area.id, HcOverallGrade::poor,
                            QStringLiteral("Heavy scale on the tank top; ladders sound."));
  finding(area, HcSeverity::minor, "corrosion_general", HcSubComponent::tankTop, std::nullopt, std::nullopt,
          std::nullopt, HcActionRequired::monitor);
  const HcFinding mid = finding(area, HcSeverity::moderate, "deform_denting", HcSubComponent::shellPlating,
                                HcPosition::fwdPort, 40, 44, HcActionRequired::repairNextDryDock);
  findings.insertPhotos(mid.id, {QStringLiteral("photos/x/a.jpg")});
  finding(area, HcSeverity::critical, "fracture_bracket", HcSubComponent::hatchCoaming, HcPosition::aft, 7,
          std::nullopt, HcActionRequired::immediate);
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcAreaScreen>(routes::kHoldConditionArea, QVariant::fromValue(area)));
  shoot(QStringLiteral("area_three_findings"));
}

TEST_F(HcScreenshots, CreateFormWithParticularsOpen) {
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcCreateJobScreen>(routes::kHoldConditionNew);
  ASSERT_TRUE(screen);
  screen->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("On-hire Antwerp"));
  screen->findChild<QLineEdit*>(QStringLiteral("vesselLineEdit"))->setText(QStringLiteral("MV Northern Star"));
  screen->findChild<ParticularsFormSection*>()->setExpanded(true);
  shoot(QStringLiteral("create_job_particulars_open"));
}

TEST_F(HcScreenshots, JobCardOfFiveHoldsAndTheHoldNumberDialog) {
  VesselParticulars p;
  p.imoNumber = QStringLiteral("9321483");
  p.flag = QStringLiteral("Malta");
  p.yearBuilt = 2011;
  p.dwt = 56789.5;
  const HcJob job = createJob(5, QStringLiteral("Off-hire Rotterdam"), HcSurveyPurpose::offHire,
                              QStringLiteral("MV Northern Star"), VesselDetails(0, p));
  const auto list = areas.listAreasForJob(job.id);
  areas.updateGradeAndNotes(list[0].id, HcOverallGrade::good, QString());
  areas.updateGradeAndNotes(list[1].id, HcOverallGrade::poor,
                            QStringLiteral("Heavy scale on tank top, ladder rungs bent"));
  areas.updateGradeAndNotes(list[2].id, std::nullopt, QStringLiteral("Not yet inspected"));
  areas.updateGradeAndNotes(list[3].id, HcOverallGrade::fair, QString());
  useRoutes(table());
  auto* screen = ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job));
  ASSERT_TRUE(screen);
  shoot(QStringLiteral("job_card_five_holds"));
  runAndForget([](HcJobCardScreen* s) -> QCoro::Task<> { co_await s->pickHoldNumber(); }(screen));
  processEvents();
  shoot(QStringLiteral("hold_number_dialog"));
}

TEST_F(HcScreenshots, RecommendationsListSheetAndPastReports) {
  const HcJob job = createJob(3, QStringLiteral("Recs"), HcSurveyPurpose::onHire, QStringLiteral("MV Lark"));
  const auto list = areas.listAreasForJob(job.id);
  finding(list[0], HcSeverity::critical, "fracture_plating_crack", HcSubComponent::shellPlating, HcPosition::port, 22,
          24, HcActionRequired::repairBeforeSailing);
  finding(list[1], HcSeverity::significant, "hatch_seal_deterioration", HcSubComponent::hatchSeal, std::nullopt,
          std::nullopt, std::nullopt, HcActionRequired::repairNextPort);
  HcRecommendationRepository recs(database);
  recs.generateFromFindings(job.id);
  recs.create(job.id, HcRecommendationPriority::low, QStringLiteral("Touch up paint on the hatch coaming stays."),
              QDate(2026, 6, 30));
  useRoutes(table());
  auto* screen =
      ScreenFixture::open<HcRecommendationsScreen>(routes::kHoldConditionRecommendations, QVariant::fromValue(job));
  ASSERT_TRUE(screen);
  shoot(QStringLiteral("recommendations_list"));
  runAndForget(screen->add());
  processEvents();
  shoot(QStringLiteral("recommendation_sheet"));
  topDialog(nav())->reject();
  processEvents();

  ReportGenerationsRepository& reports = shotReports;
  for (int i = 0; i < 3; ++i) {
    ReportGeneration g;
    g.serverId = UuidGenerator::generate();
    g.jobId = job.id;
    g.moduleType = QStringLiteral("hold_condition");
    g.generatedAt = clock->now();
    g.filePath = QStringLiteral("reports/job_%1/MV_Lark_2025-03-07_Hold_Condition_Report_%2.docx").arg(job.id).arg(i);
    g.fileBytesSize = 1500000 + i * 1000;
    g.surveyType = QStringLiteral("on_hire");
    reports.create(g);
    clock->advance(std::chrono::minutes(7));
  }
  auto* card = ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job));
  ASSERT_TRUE(card);
  runAndForget(card->showPastReports());
  processEvents(6);
  shoot(QStringLiteral("past_reports_sheet"));
}

TEST_F(HcScreenshots, HomePastJobsAndDetail) {
  db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {jobId});  // the fixture's bare row
  createJob(5, QStringLiteral("Off-hire Santos"), HcSurveyPurpose::offHire, QStringLiteral("Ardent"));
  createJob(3, QStringLiteral("Pre-loading check"), HcSurveyPurpose::preLoading, QStringLiteral("MV Northern Star"));
  const HcJob done = createJob(4, QStringLiteral("On-hire Antwerp"), HcSurveyPurpose::onHire, QStringLiteral("Lark"));
  db().execute(QStringLiteral("UPDATE jobs SET status = 'completed', completed_at = '2026-03-07T10:00:00.000Z' WHERE "
                              "id = ?"),
               {done.id});
  useRoutes(table());
  ASSERT_TRUE(ScreenFixture::open<HcHomeScreen>(routes::kHoldCondition));
  shoot(QStringLiteral("home_with_jobs"));
  ASSERT_TRUE(ScreenFixture::open<HcPastJobsScreen>(routes::kHoldConditionPastJobs));
  shoot(QStringLiteral("past_jobs"));
  ASSERT_TRUE(ScreenFixture::open<HcPastJobDetailScreen>(routes::kHoldConditionPastJob,
                                                         QVariant::fromValue(*jobs().jobById(done.id))));
  shoot(QStringLiteral("past_job_detail"));
}

TEST_F(HcScreenshots, JobCardCompletedAndTheReportLimitDialog) {
  const HcJob job = createJob(2, QStringLiteral("Limit"), HcSurveyPurpose::onHire, QStringLiteral("MV Lark"));
  useRoutes(table());
  auto* card = ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(job));
  ASSERT_TRUE(card);
  runAndForget(card->showCapReached());
  processEvents();
  shoot(QStringLiteral("card_limit_dialog"));
  topDialog(nav())->reject();
  processEvents();
  runAndForget(card->toggleComplete());
  processEvents();
  shoot(QStringLiteral("card_complete_question"));
}

}  // namespace
}  // namespace tw::test
