// The live barcode scanner over the fake camera: it starts by itself on the
// back camera, reads preview frames one at a time off the UI thread (frames
// arriving meanwhile are dropped), offers the torch where the camera has one,
// names why it could not start, and can be released at any moment.

#include "core/barcodes/live_barcode_scanner.h"
#include "barcode_images.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <optional>

using namespace tw;
using tw::test::awaitTask;
using tw::test::FakeCameraController;
using tw::test::waitUntil;
using ZXing::BarcodeFormat;

namespace {

QImage frameOf(BarcodeFormat format, const QString& text) {
  return test::barcodeScene(format, text, format == BarcodeFormat::QRCode ? QSize(220, 220) : QSize(360, 110),
                            QSize(640, 480));
}

QImage blankFrame() {
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(QColor(90, 96, 100));
  return frame;
}

// A frame reader that waits for the test before it answers, and notes every
// frame it was given by the frame's "id" text and the thread it ran on.
struct GatedReader {
  std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
  std::shared_ptr<QMutex> mutex = std::make_shared<QMutex>();
  std::shared_ptr<QStringList> seen = std::make_shared<QStringList>();
  std::shared_ptr<QThread*> lastThread = std::make_shared<QThread*>(nullptr);

  LiveBarcodeScanner::FrameReader reader() const {
    return [gate = gate, mutex = mutex, seen = seen, lastThread = lastThread](const QImage& frame) {
      const QString id = frame.text("id");
      {
        QMutexLocker lock(mutex.get());
        *seen << id;
        *lastThread = QThread::currentThread();
      }
      gate->tryAcquire(1, 10000);
      return id.isEmpty() ? QList<ScannedBarcode>{} : QList<ScannedBarcode>{ScannedBarcode{id, "CODE_128"}};
    };
  }
  QStringList calls() const {
    QMutexLocker lock(mutex.get());
    return *seen;
  }
};

QImage taggedFrame(const QString& id) {
  QImage frame = blankFrame();
  frame.setText("id", id);
  return frame;
}

class LiveBarcodeScannerTest : public test::TidewickTest {
 protected:
  test::FakeCameraService& camera() { return *env.platform().camera; }
  FakeCameraController& controller() { return *camera().controllers.back(); }

  std::unique_ptr<LiveBarcodeScanner> makeScanner(LiveBarcodeScanner::FrameReader reader = {}) {
    auto scanner = std::make_unique<LiveBarcodeScanner>(env.platform().camera, std::move(reader));
    QObject::connect(scanner.get(), &LiveBarcodeScanner::detected,
                     [this](const QStringList& values) { detections << values; });
    QObject::connect(scanner.get(), &LiveBarcodeScanner::started, [this]() { ++starts; });
    QObject::connect(scanner.get(), &LiveBarcodeScanner::failed, [this](ScannerFailure f) { failures << f; });
    return scanner;
  }

  // Lets every worker finish before the test's objects go.
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

  QList<QStringList> detections;
  QList<ScannerFailure> failures;
  int starts = 0;
};

}  // namespace

TEST_F(LiveBarcodeScannerTest, StartsOnTheBackCameraAndReportsScriptedFramesInOrder) {
  QImage two(640, 480, QImage::Format_RGB32);
  two.fill(Qt::white);
  {
    QPainter painter(&two);
    painter.drawImage(10, 150, test::barcodeImage(BarcodeFormat::Code128, "PAIR-A", QSize(300, 110)));
    painter.drawImage(380, 120, test::barcodeImage(BarcodeFormat::QRCode, "PAIR-B", QSize(220, 220)));
  }
  camera().previewFrames = {frameOf(BarcodeFormat::Code128, "COIL-0001"), blankFrame(),
                            frameOf(BarcodeFormat::QRCode, "COIL-0002"), frameOf(BarcodeFormat::EAN13, "4006381333931"),
                            two};
  camera().previewInterval = std::chrono::milliseconds(500);

  auto scanner = makeScanner();
  EXPECT_FALSE(scanner->isRunning());  // it starts from the event loop
  ASSERT_TRUE(waitUntil([&]() { return detections.size() == 4; }, std::chrono::seconds(15)));
  EXPECT_TRUE(scanner->isRunning());
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(failures.isEmpty());
  EXPECT_EQ(controller().camera().id, "back0");
  EXPECT_EQ(controller().preset(), ResolutionPreset::high);
  EXPECT_EQ(detections[0], QStringList{"COIL-0001"});
  EXPECT_EQ(detections[1], QStringList{"COIL-0002"});
  EXPECT_EQ(detections[2], QStringList{"4006381333931"});
  QStringList pair = detections[3];
  pair.sort();
  EXPECT_EQ(pair, (QStringList{"PAIR-A", "PAIR-B"}));
  EXPECT_EQ(scanner->droppedFrames(), 0);
}

TEST_F(LiveBarcodeScannerTest, ABurstOfFramesDuringAnAnalysisIsDroppedNotQueued) {
  GatedReader gated;
  auto scanner = makeScanner(gated.reader());
  ASSERT_TRUE(waitUntil([&]() { return starts == 1; }));
  // The camera's first frame is being read and waits for the gate.
  ASSERT_TRUE(waitUntil([&]() { return gated.calls().size() == 1; }));
  EXPECT_TRUE(scanner->isAnalysing());
  EXPECT_NE(*gated.lastThread, QThread::currentThread());

  QList<QImage> shown;
  QObject::connect(scanner.get(), &LiveBarcodeScanner::previewFrame, [&](const QImage& f) { shown << f; });
  for (const QString id : {"B1", "B2", "B3", "B4", "B5"}) controller().showFrame(taggedFrame(id));
  EXPECT_EQ(shown.size(), 5);  // the preview still shows every frame
  EXPECT_EQ(scanner->droppedFrames(), 5);

  gated.gate->release();
  ASSERT_TRUE(waitUntil([&]() { return !scanner->isAnalysing(); }));
  test::processEvents();
  EXPECT_EQ(gated.calls(), QStringList{""});
  EXPECT_TRUE(detections.isEmpty());

  gated.gate->release();  // the next frame is read at once
  controller().showFrame(taggedFrame("AFTER"));
  ASSERT_TRUE(waitUntil([&]() { return detections.size() == 1; }));
  EXPECT_EQ(gated.calls(), (QStringList{"", "AFTER"}));
  EXPECT_EQ(detections.first(), QStringList{"AFTER"});
}

TEST_F(LiveBarcodeScannerTest, TheTorchTogglesOnACameraThatHasOneAndOtherwiseDoesNothing) {
  for (const bool hasTorch : {true, false}) {
    SCOPED_TRACE(hasTorch ? "torch" : "no torch");
    camera().refuseFlash = !hasTorch;
    auto scanner = makeScanner();
    QList<bool> changes;
    QObject::connect(scanner.get(), &LiveBarcodeScanner::torchChanged, [&](bool on) { changes << on; });

    awaitTask(scanner->toggleTorch());  // not running yet
    ASSERT_TRUE(waitUntil([&]() { return scanner->isRunning(); }));
    FakeCameraController& opened = controller();
    EXPECT_TRUE(opened.flashModes.isEmpty());

    awaitTask(scanner->toggleTorch());
    awaitTask(scanner->toggleTorch());
    if (hasTorch) {
      EXPECT_EQ(opened.flashModes, (QList<FlashMode>{FlashMode::torch, FlashMode::off}));
      EXPECT_EQ(changes, (QList<bool>{true, false}));
    } else {
      EXPECT_EQ(opened.flashModes, QList<FlashMode>{FlashMode::torch});  // asked once, then left alone
      EXPECT_TRUE(changes.isEmpty());
    }
    EXPECT_FALSE(scanner->torchOn());

    scanner->release();
    awaitTask(scanner->toggleTorch());
    EXPECT_EQ(opened.flashModes.size(), hasTorch ? 2 : 1);
    EXPECT_TRUE(opened.disposed());
  }
}

TEST_F(LiveBarcodeScannerTest, AFailureToStartIsNamedByItsKind) {
  struct Case {
    const char* what;
    std::function<void(test::FakeCameraService&)> setUp;
    std::optional<ScannerFailure> expected;
    const char* cameraId;  // the camera opened, if any
  };
  const Case cases[] = {
      {"permission refused", [](auto& c) { c.permission = CameraPermission::denied; },
       ScannerFailure::permissionRefused, nullptr},
      {"permission refused for good", [](auto& c) { c.permission = CameraPermission::permanentlyDenied; },
       ScannerFailure::permissionRefused, nullptr},
      {"no permission service", [](auto& c) { c.failPermissionRequest = true; }, ScannerFailure::unavailable, nullptr},
      {"no camera", [](auto& c) { c.cameras.clear(); }, ScannerFailure::unavailable, nullptr},
      {"camera will not start",
       [](auto& c) { c.initializeError = CameraError("cameraError", "The camera is in use by another program"); },
       ScannerFailure::unavailable, "back0"},
      {"a front camera only", [](auto& c) { c.cameras.removeLast(); }, std::nullopt, "front0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeCameraService fresh;
    camera() = fresh;
    c.setUp(camera());
    failures.clear();
    starts = 0;
    auto scanner = makeScanner();
    ASSERT_TRUE(waitUntil([&]() { return starts + failures.size() > 0; }));
    test::processEvents();
    if (c.expected) {
      EXPECT_EQ(failures, QList<ScannerFailure>{*c.expected});
      EXPECT_EQ(scanner->failure(), c.expected);
      EXPECT_EQ(starts, 0);
      EXPECT_FALSE(scanner->isRunning());
    } else {
      EXPECT_TRUE(failures.isEmpty());
      EXPECT_EQ(starts, 1);
      EXPECT_TRUE(scanner->isRunning());
    }
    ASSERT_EQ(camera().controllers.size(), c.cameraId ? 1u : 0u);
    if (c.cameraId) {
      EXPECT_EQ(controller().camera().id, c.cameraId);
      EXPECT_EQ(controller().disposed(), c.expected.has_value());
    }
  }
  EXPECT_EQ(scannerFailureName(ScannerFailure::permissionRefused), "permission refused");
  EXPECT_EQ(scannerFailureName(ScannerFailure::unavailable), "unavailable");
}

TEST_F(LiveBarcodeScannerTest, ReleasingIsSafeWhileStartingAndWhileAFrameIsRead) {
  enum class How { release, destroy };
  for (const How how : {How::release, How::destroy}) {
    SCOPED_TRACE(how == How::release ? "released" : "destroyed");
    detections.clear();
    GatedReader gated;
    auto scanner = makeScanner(gated.reader());
    ASSERT_TRUE(waitUntil([&]() { return gated.calls().size() == 1; }));  // the first frame is being read
    std::shared_ptr<FakeCameraController> opened = camera().controllers.back();
    if (how == How::release) {
      scanner->release();
      scanner->release();
    } else {
      scanner.reset();
    }
    EXPECT_TRUE(opened->disposed());
    gated.gate->release();
    QThreadPool::globalInstance()->waitForDone();
    test::processEvents();
    opened->showFrame(taggedFrame("LATE"));
    test::processEvents();
    EXPECT_TRUE(detections.isEmpty());
    EXPECT_EQ(gated.calls(), QStringList{""});
    if (scanner) {
      EXPECT_FALSE(scanner->isRunning());
      awaitTask(scanner->toggleTorch());
      EXPECT_TRUE(opened->flashModes.isEmpty());
    }
  }

  // Released while the camera is still starting: it is closed once it has
  // started, and the scanner reports nothing.
  camera().initializeDelay = std::chrono::milliseconds(100);
  starts = 0;
  failures.clear();
  auto scanner = makeScanner();
  ASSERT_TRUE(waitUntil([&]() { return camera().controllers.size() == 3; }));
  scanner->release();
  std::shared_ptr<FakeCameraController> starting = camera().controllers.back();
  waitUntil([]() { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(starting->disposed());
  EXPECT_FALSE(starting->isInitialized());
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(failures.isEmpty());
}
