#include "fake_platform.h"

#include "core/barcodes/zxing_barcode_scanner.h"
#include "core/images/qt_image_compressor.h"
#include "platform/ini_preferences_store.h"
#include "platform/platform_registry.h"
#include "platform/qt_pdf_renderer.h"

namespace tw::test {

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key) {
  ++readCount;
  if (failReads) throw SecureStoreError("fake keyring read failure");
  auto it = values.constFind(key);
  co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> FakeSecureStore::write(QString key, QString value) {
  if (failWrites) throw SecureStoreError("fake keyring write failure");
  values.insert(key, value);
  co_return;
}

QCoro::Task<> FakeSecureStore::remove(QString key) {
  if (failRemoves) throw SecureStoreError("fake keyring remove failure");
  values.remove(key);
  co_return;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(QString title, QList<FileFilter> filters,
                                                              FileDialogFolder folder) {
  calls << Call{QStringLiteral("openFile"), title, QString(), filters, folder};
  if (nextOpenFile.empty()) co_return std::nullopt;
  auto answer = nextOpenFile.front();
  nextOpenFile.pop_front();
  co_return answer;
}

QCoro::Task<QStringList> FakeFileDialogs::openFiles(QString title, QList<FileFilter> filters, FileDialogFolder folder) {
  calls << Call{QStringLiteral("openFiles"), title, QString(), filters, folder};
  if (nextOpenFiles.empty()) co_return QStringList();
  auto answer = nextOpenFiles.front();
  nextOpenFiles.pop_front();
  co_return answer;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString title, QString suggestedName,
                                                              QList<FileFilter> filters, FileDialogFolder folder) {
  calls << Call{QStringLiteral("saveFile"), title, suggestedName, filters, folder};
  if (nextSaveFile.empty()) co_return std::nullopt;
  auto answer = nextSaveFile.front();
  nextSaveFile.pop_front();
  co_return answer;
}

QCoro::Task<> FakeWindowControl::ensureInitialized() {
  initialized = true;
  co_return;
}

void FakePlatform::registerAll(const QString& prefsFile) {
  auto& r = PlatformRegistry::instance();
  r.add<Connectivity>(connectivity);
  r.add<DeviceInfo>(deviceInfo);
  r.add<FileDialogs>(fileDialogs);
  r.add<SecureStore>(secureStore);
  r.add<PackageInfo>(packageInfo);
  r.add<ScreenInfo>(screenInfo);
  r.add<PreferencesStore>(std::make_shared<IniPreferencesStore>(prefsFile));
  r.add<UrlLauncher>(urlLauncher);
  r.add<WindowControl>(windowControl);
  r.add<Clipboard>(clipboard);
  r.add<ImageCompressor>(std::make_shared<QtImageCompressor>());
  r.add<PdfRenderer>(std::make_shared<QtPdfRenderer>());
  r.add<BarcodeScanner>(std::make_shared<ZxingBarcodeScanner>());
  r.add<CameraService>(camera);
}

}  // namespace tw::test
