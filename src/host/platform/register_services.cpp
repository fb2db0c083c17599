#include "platform/register_services.h"

#include "core/async/after_start_up.h"
#include "core/auth/browser_auth_session.h"
#include "core/barcodes/zxing_barcode_scanner.h"
#include "core/images/qt_image_compressor.h"
#include "platform/desktop_services.h"
#include "platform/ini_preferences_store.h"
#include "platform/keychain_secure_store.h"
#include "platform/lazy_camera_service.h"
#include "platform/lazy_pdf_renderer.h"
#include "platform/platform_registry.h"
#include "platform/system_info.h"

#include <QMainWindow>

namespace tw {

// The native services in the order the host registers them. Services the
// program never reaches are not registered: the separate web-view window, the
// share sheet and bring-to-front. The program reaches SQLite in-process, so
// the SQLite bridge has no channel. The camera has no place in the host's own
// list; it comes last. The camera and the PDF renderer load their modules
// (and the Qt libraries these need) when first used.
void registerLinuxServices(QMainWindow* window) {
  auto& registry = PlatformRegistry::instance();
  // Watching the network starts once the hub shows: its backend loads
  // plugins and asks the system bus.
  auto connectivity = std::make_shared<DesktopConnectivity>();
  AfterStartUp::instance().queue(connectivity.get(), [c = connectivity.get()]() { c->startMonitoring(); });
  registry.add<Connectivity>(connectivity);                                  // 1
  registry.add<DeviceInfo>(std::make_shared<SystemDeviceInfo>());            // 3
  registry.add<FileDialogs>(std::make_shared<DesktopFileDialogs>(window));   // 4, 5
  registry.add<ImageCompressor>(std::make_shared<QtImageCompressor>());      // 6
  registry.add<SecureStore>(std::make_shared<KeychainSecureStore>());        // 7
  registry.add<WebAuthSession>(std::make_shared<BrowserAuthSession>());      // 8
  registry.add<BarcodeScanner>(std::make_shared<ZxingBarcodeScanner>());     // 9
  registry.add<PackageInfo>(std::make_shared<BuildPackageInfo>());           // 10
  registry.add<PdfRenderer>(std::make_shared<LazyPdfRenderer>());            // 11
  registry.add<ScreenInfo>(std::make_shared<DesktopScreenInfo>());           // 12
  registry.add<PreferencesStore>(std::make_shared<IniPreferencesStore>());   // 14
  registry.add<UrlLauncher>(std::make_shared<DesktopUrlLauncher>());         // 17
  registry.add<WindowControl>(std::make_shared<MainWindowControl>(window));  // 18
  registry.add<Clipboard>(std::make_shared<DesktopClipboard>());
  registry.add<CameraService>(std::make_shared<LazyCameraService>());
}

}  // namespace tw
