#include "platform/desktop_services.h"
#include "platform/keychain_secure_store.h"
#include "platform/platform_registry.h"
#include "platform/register_services.h"
#include "test_env.h"

#include <QMainWindow>

using namespace tw;

class HostServicesTest : public test::TidewickTest {};

TEST_F(HostServicesTest, RegistersTheNativeServicesInTheHostsOrder) {
  QMainWindow window;
  PlatformRegistry::instance().clear();
  registerLinuxServices(&window);
  EXPECT_EQ(
      PlatformRegistry::instance().channels(),
      (QStringList{"tidewick/connectivity", "tidewick/device_info", "tidewick/file_selector", "tidewick/image_compress",
                   "tidewick/secure_storage", "tidewick/web_auth", "tidewick/barcode_scanner", "tidewick/package_info",
                   "tidewick/pdf_render", "tidewick/screen_retriever", "tidewick/preferences", "tidewick/url_launcher",
                   "tidewick/window_manager", "tidewick/clipboard", "tidewick/camera"}));
  EXPECT_FALSE(platform<DeviceInfo>().computerName().isEmpty());
  EXPECT_EQ(platform<PackageInfo>().versionPlusBuild(),
            QStringLiteral(TIDEWICK_VERSION) + "+" + QStringLiteral(TIDEWICK_BUILD_NUMBER));
}

TEST_F(HostServicesTest, WindowControlDrivesTheMainWindow) {
  QMainWindow window;
  MainWindowControl control(&window);
  control.setSize(QSize(1280, 820));
  control.setMinimumSize(QSize(1000, 700));
  control.setTitle("Tidewick");
  control.show();
  test::processEvents();
  EXPECT_EQ(window.size(), QSize(1280, 820));
  EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
  EXPECT_EQ(control.title(), "Tidewick");
  EXPECT_TRUE(control.isVisible());
}

TEST_F(HostServicesTest, UrlLauncherRefusesNonWebAddresses) {
  DesktopUrlLauncher launcher;
  EXPECT_FALSE(launcher.launch(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(launcher.launch(QUrl("javascript:alert(1)")));
}

// With or without a keyring on the machine, a value written can be read back
// and removed; without one it lives in memory only.
TEST_F(HostServicesTest, SecureStoreRoundTripWithOrWithoutAKeyring) {
  KeychainSecureStore store(QStringLiteral("TidewickTest"));
  const QString key = QStringLiteral("tidewick.test.%1").arg(QCoreApplication::applicationPid());
  test::awaitTask(store.write(key, "secret-value"));
  EXPECT_EQ(test::awaitTask(store.read(key)), QStringLiteral("secret-value"));
  test::awaitTask(store.remove(key));
  EXPECT_EQ(test::awaitTask(store.read(key)), std::nullopt);
}
