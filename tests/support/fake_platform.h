#pragma once
// In-memory stand-ins for the native services, with seams for what a test
// cannot otherwise control: queued dialog answers, keyring failures, the
// computer's name, displays and pointer, connectivity changes.

#include "core/utils/clock.h"
#include "core/utils/uuid.h"
#include "fake_camera.h"
#include "platform/clipboard.h"
#include "platform/connectivity.h"
#include "platform/device_info.h"
#include "platform/file_dialogs.h"
#include "platform/screen_info.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "platform/window_control.h"

#include <QHash>
#include <QQueue>
#include <QUrl>

#include <deque>
#include <memory>

namespace tw::test {

class FakeSecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  QHash<QString, QString> values;
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  int readCount = 0;
};

class FakeFileDialogs final : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> openFile(QString title, QList<FileFilter> filters,
                                               FileDialogFolder folder) override;
  QCoro::Task<QStringList> openFiles(QString title, QList<FileFilter> filters, FileDialogFolder folder) override;
  QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QList<FileFilter> filters,
                                               FileDialogFolder folder) override;

  // Answers handed out in order; an empty queue answers "cancelled".
  std::deque<std::optional<QString>> nextOpenFile;
  std::deque<QStringList> nextOpenFiles;
  std::deque<std::optional<QString>> nextSaveFile;

  struct Call {
    QString kind;  // "openFile", "openFiles", "saveFile"
    QString title;
    QString suggestedName;
    QList<FileFilter> filters;
    FileDialogFolder folder = FileDialogFolder::Documents;
  };
  QList<Call> calls;
};

class FakeDeviceInfo final : public DeviceInfo {
 public:
  QString computerName() const override { return name; }
  QString name = QStringLiteral("test-host");
};

class FakePackageInfo final : public PackageInfo {
 public:
  QString version() const override { return versionText; }
  QString buildNumber() const override { return build; }
  QString versionText = QStringLiteral("2.3.0");
  QString build = QStringLiteral("41");
};

class FakeScreenInfo final : public ScreenInfo {
 public:
  QList<DisplayInfo> displays() const override { return screens; }
  std::optional<QPoint> cursorPosition() const override { return cursor; }
  QList<DisplayInfo> screens{DisplayInfo{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true}};
  std::optional<QPoint> cursor = QPoint(100, 100);
};

class FakeWindowControl final : public WindowControl {
 public:
  QCoro::Task<> ensureInitialized() override;
  void setSize(QSize size) override { frame.setSize(size); }
  void setMinimumSize(QSize size) override { minimum = size; }
  void setGeometry(QRect f) override { frame = f; }
  void setTitle(const QString& t) override { windowTitle = t; }
  void show() override { visible = true; }
  void focus() override { focused = true; }
  QRect geometry() const override { return frame; }
  QString title() const override { return windowTitle; }
  bool isVisible() const override { return visible; }

  QRect frame;
  QSize minimum;
  QString windowTitle;
  bool visible = false;
  bool focused = false;
  bool initialized = false;
};

class FakeUrlLauncher final : public UrlLauncher {
 public:
  bool launch(const QUrl& url) override {
    if (!isLaunchable(url)) return false;
    launched << url;
    return true;
  }
  QList<QUrl> launched;
};

class FakeConnectivity final : public Connectivity {
  Q_OBJECT
 public:
  bool isOnline() const override { return online; }
  void setOnline(bool value) {
    online = value;
    Q_EMIT onlineChanged(value);
  }
  bool online = true;
};

class FakeClipboard final : public Clipboard {
 public:
  void setText(const QString& t) override { content = t; }
  QString text() const override { return content; }
  QString content;
};

// A clock that stands still until the test moves it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(TimePoint start = TimePoint(std::chrono::microseconds(1714579500000000))) : now_(start) {}
  TimePoint now() const override { return now_; }
  void set(TimePoint t) { now_ = t; }
  void advance(std::chrono::microseconds d) { now_ += d; }

 private:
  TimePoint now_;
};

// Deterministic bytes: 0, 1, 2, ... wrapping at 256.
class SequenceRandomSource final : public RandomSource {
 public:
  void fill(uint8_t* bytes, size_t count) override {
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(next_++);
  }

 private:
  unsigned next_ = 0;
};

// One fake of each service, registered on the platform channels.
struct FakePlatform {
  std::shared_ptr<FakeSecureStore> secureStore = std::make_shared<FakeSecureStore>();
  std::shared_ptr<FakeFileDialogs> fileDialogs = std::make_shared<FakeFileDialogs>();
  std::shared_ptr<FakeDeviceInfo> deviceInfo = std::make_shared<FakeDeviceInfo>();
  std::shared_ptr<FakePackageInfo> packageInfo = std::make_shared<FakePackageInfo>();
  std::shared_ptr<FakeScreenInfo> screenInfo = std::make_shared<FakeScreenInfo>();
  std::shared_ptr<FakeWindowControl> windowControl = std::make_shared<FakeWindowControl>();
  std::shared_ptr<FakeUrlLauncher> urlLauncher = std::make_shared<FakeUrlLauncher>();
  std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FakeCameraService> camera = std::make_shared<FakeCameraService>();

  // Registers every fake plus the real in-process services: an INI
  // preferences store at prefsFile, the Qt image compressor and PDF renderer.
  void registerAll(const QString& prefsFile);
};

}  // namespace tw::test
