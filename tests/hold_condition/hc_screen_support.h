#pragma once
// The surroundings of the hold condition screen tests: the module's database
// with its repositories, a camera that hands out prepared shots, a crash log
// in the scratch folder, a sign-in switch and a shell to open the screens in.

#include "core/auth/sign_in_gate.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/logging/crash_logger.h"
#include "core/storage/camera_screen_launcher.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "hc_test_support.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "screen_fixture.h"

#include <QImage>

#include <memory>

namespace tw::test {

// Hands out fresh temporary JPEG shots instead of showing a camera screen;
// no shots means the surveyor left the camera without one.
class ScriptedCamera final : public CameraScreenLauncher {
 public:
  explicit ScriptedCamera(QString folder) : folder_(std::move(folder)) {}
  QCoro::Task<std::optional<QString>> captureSingle(QObject*, bool) override {
    ++captures;
    std::optional<QString> shot;
    if (shots > 0) {
      --shots;
      shot = writeShot();
    }
    co_return shot;
  }
  QCoro::Task<QStringList> captureMultiple(QObject*, bool) override {
    ++captures;
    QStringList taken;
    for (; shots > 0; --shots) taken << writeShot();
    co_return taken;
  }
  int shots = 0;  // shots the next capture returns (one for a single shot)
  int captures = 0;

 private:
  QString writeShot() {
    const QString path = folder_ + QStringLiteral("/capture_%1.jpg").arg(++written_);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x60 + written_ * 20 % 150, 0x90));
    image.save(path, "JPG");
    return path;
  }
  QString folder_;
  int written_ = 0;
};

class HcScreenTest : public HoldConditionTest, protected ScreenFixture {
 protected:
  void SetUp() override {
    HoldConditionTest::SetUp();
    crashLogger = std::make_unique<CrashLogger>(env.scratchDir() + QStringLiteral("/logs"), clock);
    awaitTask(crashLogger->init());
  }
  void TearDown() override {
    shell.reset();
    processEvents();
    HoldConditionTest::TearDown();
  }

  SignedInCheck signedInCheck() {
    return [this] { return signedIn; };
  }
  HcArea addArea(long long jobId, HcAreaType type = HcAreaType::hold, std::optional<long long> number = 1) {
    return areas.createArea(jobId, type, number);
  }
  // Every crash log file's text, joined.
  QString crashLogText() {
    QString text;
    for (const LogFileEntry& entry : awaitTask(crashLogger->listLogs()))
      text += awaitTask(crashLogger->readLog(entry.name));
    return text;
  }
  // Makes every insert into the table fail inside the database.
  void failInsertsInto(const char* table) {
    db().execute(QStringLiteral("CREATE TRIGGER fail_insert_%1 BEFORE INSERT ON %1 "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                     .arg(QLatin1String(table)));
  }
  void failUpdatesOf(const char* table) {
    db().execute(QStringLiteral("CREATE TRIGGER fail_update_%1 BEFORE UPDATE ON %1 "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                     .arg(QLatin1String(table)));
  }
  // A job written the way the create form writes it.
  HcJob createJob(int holds, const QString& name = QStringLiteral("Survey"),
                  HcSurveyPurpose purpose = HcSurveyPurpose::condition, const QString& vessel = QString(),
                  std::optional<VesselDetails> particulars = std::nullopt) {
    HcJobValues v;
    v.name = name;
    v.vessel = vessel;
    v.port = QStringLiteral("Rotterdam");
    v.date = QDate(2025, 3, 7);
    v.holdCount = holds;
    v.purpose = purpose;
    return jobs().createJob(v, particulars.value_or(VesselDetails(0)));
  }
  HcJobRepository jobs() { return HcJobRepository(database, identity, vesselDetails); }
  DbRow jobRow(long long id) { return *db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id}); }
  QString currentRouteName() const { return nav().currentRoute() ? nav().currentRoute()->name() : QString(); }

  bool signedIn = true;
  JobIdentity identity{[] { return UuidGenerator::generate(); }, [] { return std::optional<long long>(7); }};
  VesselDetailsRepository vesselDetails{database};
  std::shared_ptr<ScriptedCamera> camera = std::make_shared<ScriptedCamera>(env.scratchDir());
  PhotoStorageService cameraStorage{camera};
  std::unique_ptr<CrashLogger> crashLogger;
};

}  // namespace tw::test
