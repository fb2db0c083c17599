// The camera screens driven offscreen over the fake camera: the start and its
// panels, the flash cycle, single and multi-shot captures with their
// temporary files, deleting shots, failures, and storing shots through the
// photo store.

#include "core/storage/photo_storage_service.h"
#include "core/utils/app_paths.h"
#include "core/widgets/camera_capture_screen.h"
#include "core/widgets/camera_widgets.h"
#include "core/widgets/multi_shot_camera_screen.h"
#include "image_bytes.h"
#include "photo_test_support.h"
#include "platform/platform_registry.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace tw;
using tw::test::awaitTask;
using tw::test::waitUntil;

namespace {

class CameraScreensTest : public tw::test::TidewickTest {
 protected:
  tw::test::FakeCameraService& camera() { return *env.platform().camera; }

  template <typename Screen>
  std::unique_ptr<Screen> open(bool highResolution = false) {
    auto screen = std::make_unique<Screen>(highResolution);
    screen->resize(800, 600);
    screen->show();
    return screen;
  }

  static bool ready(CameraScreenBase& s) { return s.controller()->state() == CamState::ready; }

  template <typename T>
  static T* child(QWidget& s, const char* name) {
    T* found = s.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  static void click(QWidget& s, const char* name) {
    auto* button = child<QAbstractButton>(s, name);
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  QStringList tempFiles(const QString& prefix) const {
    return QDir(AppPaths::tempRoot()).entryList({prefix + "*"}, QDir::Files);
  }

  QDialog* deleteDialog() {
    QDialog* found = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "deleteShotDialog" && w->isVisible()) found = static_cast<QDialog*>(w);
      }
      return found != nullptr;
    });
    return found;
  }
};

TEST_F(CameraScreensTest, StartsOnTheBackCameraAndShowsThePreview) {
  auto screen = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  ASSERT_EQ(camera().controllers.size(), 1u);
  EXPECT_EQ(camera().controllers[0]->camera().id, "back0");
  EXPECT_EQ(camera().controllers[0]->preset(), ResolutionPreset::high);
  EXPECT_EQ(camera().controllers[0]->flashModes, QList<FlashMode>{FlashMode::off});
  EXPECT_EQ(child<QStackedWidget>(*screen, "cameraBodyStackedWidget")->currentWidget()->objectName(),
            "readyPageWidget");
  EXPECT_FALSE(child<CameraPreviewWidget>(*screen, "cameraPreviewWidget")->frame().isNull());
  EXPECT_TRUE(child<QToolButton>(*screen, "flashButton")->isVisible());

  // With only a front camera, that one; high resolution asks for the largest size.
  camera().cameras = {CameraDescription{"front0", "Front", LensDirection::front},
                      CameraDescription{"usb1", "USB", LensDirection::external}};
  auto front = open<MultiShotCameraScreen>(/*highResolution=*/true);
  ASSERT_TRUE(waitUntil([&] { return ready(*front); }));
  EXPECT_EQ(camera().controllers[1]->camera().id, "front0");
  EXPECT_EQ(camera().controllers[1]->preset(), ResolutionPreset::max);
}

TEST_F(CameraScreensTest, PanelsForRefusedPermissionAndMissingOrFailingCameras) {
  camera().permission = CameraPermission::denied;
  auto denied = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return denied->controller()->state() == CamState::denied; }));
  EXPECT_EQ(child<QLabel>(*denied, "permissionHeadingLabel")->text(), "Camera permission needed");
  EXPECT_EQ(child<QLabel>(*denied, "permissionTextLabel")->text(),
            "Enable camera access in Settings to capture photos.");
  EXPECT_FALSE(child<QPushButton>(*denied, "openSettingsButton")->isVisible());  // Linux: no settings page
  EXPECT_FALSE(child<QToolButton>(*denied, "flashButton")->isVisible());
  EXPECT_TRUE(camera().controllers.empty());

  camera().settingsPage = true;
  camera().permission = CameraPermission::permanentlyDenied;
  auto withSettings = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return withSettings->controller()->state() == CamState::denied; }));
  click(*withSettings, "openSettingsButton");
  EXPECT_EQ(camera().openSettingsCalls, 1);
  EXPECT_EQ(withSettings->controller()->state(), CamState::denied);
  EXPECT_FALSE(child<QPushButton>(*withSettings, "doneButton")->isVisible());

  struct Case {
    const char* what;
    std::function<void(tw::test::FakeCameraService&)> setUp;
    const char* text;
  };
  const Case cases[] = {
      {"no camera", [](auto& c) { c.cameras.clear(); }, "No camera available on this device"},
      {"start error", [](auto& c) { c.initializeError = CameraError("CameraAccessDenied", "Camera is in use"); },
       "Camera is in use"},
      {"start error without text", [](auto& c) { c.initializeError = CameraError("cameraError"); },
       "Camera failed to start"},
      {"no permission service", [](auto& c) { c.failPermissionRequest = true; }, "Camera failed to start"},
  };
  for (const Case& c : cases) {
    *env.platform().camera = tw::test::FakeCameraService();
    c.setUp(camera());
    auto screen = open<CameraCaptureScreen>();
    ASSERT_TRUE(waitUntil([&] { return screen->controller()->state() == CamState::error; })) << c.what;
    EXPECT_EQ(child<QLabel>(*screen, "errorLabel")->text(), c.text) << c.what;
    for (const auto& made : camera().controllers) EXPECT_TRUE(made->disposed()) << c.what;
  }

  PlatformRegistry::instance().clear();  // a host without any camera service
  auto none = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return none->controller()->state() == CamState::error; }));
  EXPECT_EQ(child<QLabel>(*none, "errorLabel")->text(), "No camera available on this device");
  click(*none, "backButton");
  EXPECT_EQ(none->resultPath(), std::nullopt);
}

TEST_F(CameraScreensTest, FlashCyclesAndTheIconFollowsEvenWhenRefused) {
  camera().refuseFlash = true;
  tw::test::LogCapture log;
  auto screen = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  auto* flash = child<QToolButton>(*screen, "flashButton");
  QStringList shown{flash->property("flashMode").toString()};
  for (int i = 0; i < 3; ++i) {
    click(*screen, "flashButton");
    shown << flash->property("flashMode").toString();
  }
  EXPECT_EQ(shown, QStringList({"off", "auto", "always", "off"}));
  tw::test::processEvents();
  EXPECT_EQ(camera().controllers[0]->flashModes,
            QList<FlashMode>({FlashMode::off, FlashMode::autoFlash, FlashMode::always, FlashMode::off}));
  EXPECT_EQ(log.lines().filter("[Camera]"),
            QStringList({"[Camera] setFlashMode(auto) failed: setFlashModeFailed no flash on this camera",
                         "[Camera] setFlashMode(always) failed: setFlashModeFailed no flash on this camera"}));

  // The selected mode is applied again before the shot.
  click(*screen, "flashButton");
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return screen->isFinished(); }));
  EXPECT_EQ(camera().controllers[0]->flashModes.mid(4), QList<FlashMode>({FlashMode::autoFlash, FlashMode::autoFlash}));
}

TEST_F(CameraScreensTest, SingleShotClosesWithItsCaptureFile) {
  auto screen = open<CameraCaptureScreen>();
  QVariantList emitted;
  QObject::connect(screen.get(), &CameraScreenBase::finished, [&](const QVariant& v) { emitted << v; });
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  camera().holdCaptures();
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return screen->controller()->busy(); }));
  EXPECT_TRUE(child<ShutterButton>(*screen, "shutterButton")->isBusy());
  QTest::mouseClick(child<ShutterButton>(*screen, "shutterButton"), Qt::LeftButton);  // ignored while busy
  camera().releaseCaptures();
  ASSERT_TRUE(waitUntil([&] { return screen->isFinished(); }));

  EXPECT_EQ(camera().pictures, 1);
  ASSERT_EQ(emitted.size(), 1);
  const std::optional<QString> path = screen->resultPath();
  ASSERT_TRUE(path);
  EXPECT_EQ(QFileInfo(*path).absolutePath(), AppPaths::tempRoot());
  EXPECT_TRUE(QFileInfo(*path).fileName().startsWith("capture_"));
  EXPECT_TRUE(QFileInfo(*path).fileName().endsWith(".jpg"));
  EXPECT_TRUE(tw::test::isJpeg(tw::test::readFile(*path)));
  EXPECT_TRUE(tempFiles("fake_camera_").isEmpty());  // the camera's own file is gone
  EXPECT_TRUE(camera().controllers[0]->disposed());
}

TEST_F(CameraScreensTest, BackWithoutAShotLeavesNoFileAndACaptureFailureKeepsTheScreen) {
  tw::test::NoticeCapture notices;
  camera().captureError = CameraError("captureFailure", "Sensor busy");
  auto screen = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(notices.texts, QStringList({"Capture failed: Sensor busy"}));
  EXPECT_FALSE(screen->isFinished());
  EXPECT_FALSE(screen->controller()->busy());

  camera().captureError = CameraError("cameraException");  // no description: the code
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return notices.texts.size() == 2; }));
  EXPECT_EQ(notices.texts[1], "Capture failed: cameraException");

  click(*screen, "backButton");
  EXPECT_TRUE(screen->isFinished());
  EXPECT_EQ(screen->resultPath(), std::nullopt);
  EXPECT_TRUE(camera().controllers[0]->disposed());
  EXPECT_TRUE(tempFiles("capture_").isEmpty());
}

TEST_F(CameraScreensTest, ClosingDuringTheStartDisposesTheNewCamera) {
  camera().initializeDelay = std::chrono::milliseconds(50);
  auto screen = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return !camera().controllers.empty(); }));
  click(*screen, "backButton");
  ASSERT_TRUE(waitUntil([&] { return camera().controllers[0]->disposed(); }));
  tw::test::processEvents();
  EXPECT_EQ(screen->controller()->state(), CamState::initialising);

  // Torn down outright while starting: the camera is still released.
  auto gone = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return camera().controllers.size() == 2; }));
  gone.reset();
  ASSERT_TRUE(waitUntil([&] { return camera().controllers[1]->disposed(); }));
}

TEST_F(CameraScreensTest, MultiShotCountsDeletesAndReturnsShotsInOrder) {
  auto screen = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  auto* done = child<QPushButton>(*screen, "doneButton");
  EXPECT_EQ(done->text(), "Done");
  EXPECT_FALSE(child<QScrollArea>(*screen, "thumbStripScrollArea")->isVisible());

  for (int i = 1; i <= 3; ++i) {
    click(*screen, "shutterButton");
    ASSERT_TRUE(waitUntil([&] { return screen->controller()->shots().size() == i && !screen->controller()->busy(); }));
  }
  EXPECT_EQ(done->text(), "Done (3)");
  EXPECT_TRUE(child<QScrollArea>(*screen, "thumbStripScrollArea")->isVisible());
  const QStringList shots = screen->controller()->shots();
  tw::test::processEvents();
  QList<QToolButton*> thumbs = screen->findChildren<QToolButton*>("thumbButton");
  ASSERT_EQ(thumbs.size(), 3);

  // "Cancel" keeps the shot and its file.
  QTest::mouseClick(thumbs[1], Qt::LeftButton);
  QDialog* dialog = deleteDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitleLabel")->text(), "Delete this photo?");
  QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
  tw::test::processEvents();
  EXPECT_EQ(screen->controller()->shots(), shots);
  EXPECT_TRUE(QFileInfo::exists(shots[1]));

  // "Delete" removes the file and the thumbnail at once.
  QTest::mouseClick(thumbs[1], Qt::LeftButton);
  dialog = deleteDialog();
  ASSERT_TRUE(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>("deleteButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->controller()->shots().size() == 2; }));
  EXPECT_FALSE(QFileInfo::exists(shots[1]));
  EXPECT_EQ(done->text(), "Done (2)");
  tw::test::processEvents();
  EXPECT_EQ(screen->findChildren<QToolButton*>("thumbButton").size(), 2);

  click(*screen, "doneButton");
  ASSERT_TRUE(screen->isFinished());
  EXPECT_EQ(screen->resultPaths(), QStringList({shots[0], shots[2]}));
  for (const QString& shot : screen->resultPaths()) EXPECT_TRUE(QFileInfo::exists(shot));
}

// "Choose photos…" in the title bar of a working camera, and on the panels
// of a refused or missing one: the picked files become shots, copied to
// "capture_" files so the photo store can own them; the picked files stay.
TEST_F(CameraScreensTest, ChosenPhotosCloseTheScreenAsShotsWouldAndTheirFilesStay) {
  tw::test::FakeFileDialogs& files = *env.platform().fileDialogs;
  const QString a = tw::test::writeJpeg(env.scratchDir() + "/Pictures/a.jpg", QSize(64, 48));
  const QString b = tw::test::writeJpeg(env.scratchDir() + "/Pictures/b.jpg", QSize(48, 64));

  // Multi-shot with a camera: one shot, then two files; all three, in order.
  auto multi = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*multi); }));
  click(*multi, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return multi->controller()->shots().size() == 1 && !multi->controller()->busy(); }));
  const QString shot = multi->controller()->shots().first();
  click(*multi, "titleChoosePhotosButton");  // cancelled: nothing changes
  ASSERT_TRUE(waitUntil([&] { return !multi->controller()->busy(); }));
  EXPECT_FALSE(multi->isFinished());
  files.nextOpenFiles.push_back({a, b});
  click(*multi, "titleChoosePhotosButton");
  ASSERT_TRUE(waitUntil([&] { return multi->isFinished(); }));
  const QStringList paths = multi->resultPaths();
  ASSERT_EQ(paths.size(), 3);
  EXPECT_EQ(paths[0], shot);
  for (int i = 1; i < 3; ++i) {
    EXPECT_TRUE(QFileInfo(paths[i]).fileName().startsWith("capture_")) << paths[i].toStdString();
    EXPECT_EQ(tw::test::readFile(paths[i]), tw::test::readFile(i == 1 ? a : b));
  }
  EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));

  // Single-shot with the permission refused: one file from the panel.
  camera().permission = CameraPermission::denied;
  auto single = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return single->controller()->state() == CamState::denied; }));
  EXPECT_FALSE(child<QToolButton>(*single, "titleChoosePhotosButton")->isVisible());
  files.nextOpenFile.push_back(b);
  click(*single, "permissionChoosePhotosButton");
  ASSERT_TRUE(waitUntil([&] { return single->isFinished(); }));
  const QString chosen = single->resultPath().value_or(QString());
  EXPECT_TRUE(QFileInfo(chosen).fileName().startsWith("capture_"));
  EXPECT_EQ(tw::test::readFile(chosen), tw::test::readFile(b));

  // Stored by the photo store as a shot is, the copy removed, the original kept.
  PhotoStorageService storage;
  const std::optional<QString> stored = awaitTask(storage.copyFile(chosen, QStringLiteral("photos/3/job/general")));
  ASSERT_TRUE(stored);
  EXPECT_EQ(tw::test::readFile(storage.absolutePath(*stored)), tw::test::readFile(b));
  EXPECT_EQ(files.calls.last().title, "Choose photos");

  // A file that cannot be read: the notice, and the screen stays.
  tw::test::NoticeCapture notices;
  camera().permission = CameraPermission::granted;
  camera().cameras.clear();
  auto none = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return none->controller()->state() == CamState::error; }));
  files.nextOpenFile.push_back(env.scratchDir() + "/Pictures/gone.jpg");
  click(*none, "choosePhotosButton");
  ASSERT_TRUE(waitUntil([&] { return !none->controller()->busy(); }));
  EXPECT_FALSE(none->isFinished());
  ASSERT_FALSE(notices.texts.isEmpty());
  EXPECT_TRUE(notices.texts.last().startsWith("Capture failed: could not read the picture"))
      << notices.texts.last().toStdString();
  EXPECT_EQ(tempFiles("capture_").size(), 4);  // the four handed over above, no stray copy
}

// Chosen files that are no readable image are refused by name and never
// handed over: the single-shot page stays open, the multi-shot page takes the
// readable files and the notice names the others.
TEST_F(CameraScreensTest, ChosenFilesThatAreNoImageAreRefusedByName) {
  tw::test::FakeFileDialogs& files = *env.platform().fileDialogs;
  tw::test::NoticeCapture notices;
  const QString notes = tw::test::writeFile(env.scratchDir() + "/Pictures/notes.jpg", tw::test::textFileBytes());
  const QString damaged = tw::test::writeFile(env.scratchDir() + "/Pictures/damaged.jpg", tw::test::damagedJpegBytes());
  const QString good = tw::test::writeJpeg(env.scratchDir() + "/Pictures/good.jpg", QSize(64, 48));

  auto single = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*single); }));
  files.nextOpenFile.push_back(damaged);
  click(*single, "titleChoosePhotosButton");
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty() && !single->controller()->busy(); }));
  EXPECT_EQ(files.calls.last().kind, "openFile");  // the page keeps one photo: one file
  EXPECT_FALSE(single->isFinished());
  EXPECT_EQ(notices.texts.last(), "\"damaged.jpg\" is not a readable image and was not added");
  EXPECT_TRUE(tempFiles("capture_").isEmpty());

  auto multi = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*multi); }));
  files.nextOpenFiles.push_back({notes, good, damaged});
  click(*multi, "titleChoosePhotosButton");
  ASSERT_TRUE(waitUntil([&] { return multi->isFinished(); }));
  EXPECT_EQ(files.calls.last().kind, "openFiles");
  const QStringList paths = multi->resultPaths();
  ASSERT_EQ(paths.size(), 1);
  EXPECT_EQ(tw::test::readFile(paths[0]), tw::test::readFile(good));
  EXPECT_EQ(notices.texts.last(), "2 files are not readable images and were not added: \"notes.jpg\", \"damaged.jpg\"");
  EXPECT_EQ(tempFiles("capture_").size(), 1);
}

TEST_F(CameraScreensTest, MultiShotBackKeepsTheShotsAndAFailureKeepsEarlierOnes) {
  tw::test::NoticeCapture notices;
  auto screen = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  for (int i = 1; i <= 2; ++i) {
    click(*screen, "shutterButton");
    ASSERT_TRUE(waitUntil([&] { return screen->controller()->shots().size() == i && !screen->controller()->busy(); }));
  }
  camera().captureError = CameraError("captureFailure", "Out of memory");
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(screen->controller()->shots().size(), 2);
  EXPECT_EQ(child<QPushButton>(*screen, "doneButton")->text(), "Done (2)");

  const QStringList shots = screen->controller()->shots();
  QTest::keyClick(screen.get(), Qt::Key_Escape);  // the desktop's back gesture
  ASSERT_TRUE(screen->isFinished());
  EXPECT_EQ(screen->resultPaths(), shots);

  // "Done" before any shot gives an empty list.
  auto empty = open<MultiShotCameraScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*empty); }));
  click(*empty, "doneButton");
  EXPECT_TRUE(empty->isFinished());
  EXPECT_TRUE(empty->resultPaths().isEmpty());
}

TEST_F(CameraScreensTest, InactiveApplicationReleasesTheCameraUntilResumed) {
  auto screen = open<CameraCaptureScreen>();
  ASSERT_TRUE(waitUntil([&] { return ready(*screen); }));
  screen->controller()->handleApplicationState(Qt::ApplicationInactive);
  EXPECT_TRUE(camera().controllers[0]->disposed());
  EXPECT_FALSE(child<ShutterButton>(*screen, "shutterButton")->isEnabled());
  screen->controller()->handleApplicationState(Qt::ApplicationActive);
  ASSERT_TRUE(waitUntil([&] { return camera().controllers.size() == 2 && screen->controller()->hasCamera(); }));
  EXPECT_EQ(camera().permissionRequests, 2);
  click(*screen, "shutterButton");
  ASSERT_TRUE(waitUntil([&] { return screen->isFinished(); }));
  EXPECT_TRUE(screen->resultPath());
}

TEST_F(CameraScreensTest, PhotoStoreStoresShotsTakenOnTheCameraScreens) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  PhotoStorageService storage;  // shows the screens over the calling window

  auto single = storage.captureAndSave(&window, "photos/5/job/ds_general");
  CameraCaptureScreen* screen = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    screen = window.findChild<CameraCaptureScreen*>();
    return screen && ready(*screen);
  }));
  EXPECT_EQ(screen->geometry(), window.rect());
  click(*screen, "shutterButton");
  const std::optional<QString> stored = awaitTask(std::move(single));
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->startsWith("photos/5/job/ds_general/photo_"));
  EXPECT_TRUE(tw::test::isJpeg(tw::test::readFile(env.path(*stored))));

  auto multiple = storage.captureMultipleAndSave(&window, "photos/5/job/hc_vessel");
  MultiShotCameraScreen* multi = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    multi = window.findChild<MultiShotCameraScreen*>();
    return multi && ready(*multi);
  }));
  for (int i = 1; i <= 2; ++i) {
    click(*multi, "shutterButton");
    ASSERT_TRUE(waitUntil([&] { return multi->controller()->shots().size() == i && !multi->controller()->busy(); }));
  }
  click(*multi, "doneButton");
  const QStringList storedShots = awaitTask(std::move(multiple));
  EXPECT_EQ(storedShots.size(), 2);
  tw::test::processEvents();
  EXPECT_EQ(window.findChild<CameraScreenBase*>(), nullptr);  // the pages are gone
  EXPECT_TRUE(tempFiles("capture_").isEmpty());
  EXPECT_TRUE(tempFiles("fake_camera_").isEmpty());
}

}  // namespace
