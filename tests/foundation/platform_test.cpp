#include "core/utils/app_paths.h"
#include "platform/ini_preferences_store.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace tw;

class PlatformTest : public test::TidewickTest {};

TEST_F(PlatformTest, MissingServiceThrowsNamingTheChannel) {
  PlatformRegistry::instance().clear();
  try {
    platform<PreferencesStore>();
    FAIL() << "expected MissingPlatformService";
  } catch (const MissingPlatformService& e) {
    EXPECT_STREQ(e.what(), "No platform service is registered on channel \"tidewick/preferences\"");
  }
}

TEST_F(PlatformTest, PreferencesKeepKindsAndSurviveReopening) {
  {
    IniPreferencesStore prefs(env.scratchDir() + "/p.ini");
    EXPECT_TRUE(prefs.setString("company_config_v1", "{\"companyName\":\"A=B; C\"}"));
    EXPECT_TRUE(prefs.setInt("update_last_fetch_ms", 1714579500123));
    EXPECT_TRUE(prefs.setBool("cloud_sync_enabled_7", true));
    EXPECT_TRUE(prefs.setString("numeric_text", "12"));
  }
  IniPreferencesStore prefs(env.scratchDir() + "/p.ini");
  EXPECT_EQ(prefs.getString("company_config_v1"), QStringLiteral("{\"companyName\":\"A=B; C\"}"));
  EXPECT_EQ(prefs.getInt("update_last_fetch_ms"), 1714579500123LL);
  EXPECT_EQ(prefs.getBool("cloud_sync_enabled_7"), true);
  EXPECT_EQ(prefs.getInt("numeric_text"), std::nullopt);  // a string never reads as a number
  EXPECT_EQ(prefs.getString("update_last_fetch_ms"), std::nullopt);
  EXPECT_TRUE(prefs.remove("cloud_sync_enabled_7"));
  EXPECT_FALSE(prefs.contains("cloud_sync_enabled_7"));
  EXPECT_EQ(prefs.getString("missing"), std::nullopt);
}

TEST_F(PlatformTest, PathsFollowTheEnvironmentAndTempRootIsPrivate) {
  EXPECT_EQ(AppPaths::documentsDir(), QDir(env.documentsDir()).absolutePath());
  EXPECT_EQ(AppPaths::inDocuments("photos/7"), env.documentsDir() + "/photos/7");
  const QString temp = AppPaths::tempRoot();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto first = AppPaths::createTempFile("capture_", ".jpg");
  auto second = AppPaths::createTempFile("capture_", ".jpg");
  EXPECT_TRUE(first->isOpen());
  EXPECT_NE(first->fileName(), second->fileName());  // same clock tick never reuses a name
  EXPECT_TRUE(QFileInfo(first->fileName()).fileName().startsWith("capture_"));
  EXPECT_TRUE(first->fileName().startsWith(temp + "/"));
}

TEST_F(PlatformTest, UnsetDocumentsDirFallsBackToATidewickFolder) {
  const QByteArray saved = qgetenv("TIDEWICK_DOCUMENTS_DIR");
  const QByteArray home = qgetenv("HOME");
  qunsetenv("TIDEWICK_DOCUMENTS_DIR");
  qputenv("HOME", QFile::encodeName(env.scratchDir()));
  const QString dir = AppPaths::documentsDir();
  qputenv("HOME", home);
  qputenv("TIDEWICK_DOCUMENTS_DIR", saved);
  EXPECT_TRUE(dir.endsWith("/Tidewick")) << dir.toStdString();
  EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST(UrlLauncher, OnlyWebAddressesWithAHostAreLaunchable) {
  EXPECT_TRUE(UrlLauncher::isLaunchable(QUrl("https://example.com/download")));
  EXPECT_TRUE(UrlLauncher::isLaunchable(QUrl("HTTP://example.com")));
  EXPECT_FALSE(UrlLauncher::isLaunchable(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(UrlLauncher::isLaunchable(QUrl("javascript:alert(1)")));
  EXPECT_FALSE(UrlLauncher::isLaunchable(QUrl("https://")));
  EXPECT_FALSE(UrlLauncher::isLaunchable(QUrl("tidewick://auth?code=1")));
}
