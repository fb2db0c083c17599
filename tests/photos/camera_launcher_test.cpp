#include "app/navigator_camera_launcher.h"
#include "core/photos/photo_notices.h"
#include "core/widgets/camera_screen_base.h"
#include "shell/notice_area.h"
#include "shell_test_support.h"

#include <QLabel>

using namespace tw;
using namespace tw::test;

class CameraLauncherTest : public TidewickTest {};

TEST_F(CameraLauncherTest, CameraIsARouteOfTheCallersNavigatorAndGivesItsShot) {
  auto shell = makeShell(pagesTable({"/"}));
  QWidget* hub = shell->navigator().currentRoute()->widget();
  NavigatorCameraLauncher launcher;

  std::optional<QString> shot;
  bool done = false;
  auto capture = [&]() -> QCoro::Task<> {
    shot = co_await launcher.captureSingle(hub, false);
    done = true;
  };
  auto running = capture();
  processEvents();
  Route* top = shell->navigator().currentRoute();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->name(), "camera");
  auto* screen = qobject_cast<CameraScreenBase*>(top->widget());
  ASSERT_NE(screen, nullptr);

  Q_EMIT screen->finished(QVariant(QStringLiteral("/tmp/capture_1.jpg")));
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(shot, QStringLiteral("/tmp/capture_1.jpg"));
  EXPECT_EQ(shell->navigator().currentRoute()->name(), "/");
}

TEST_F(CameraLauncherTest, PhotoNoticesAppearAtTheBottomOfTheShell) {
  auto shell = makeShell(pagesTable({"/"}));
  installShellPhotoPresenters();
  PhotoNotices::show(shell->navigator().currentRoute()->widget(), QStringLiteral("Couldn't read that PDF"));
  processEvents();
  bool found = false;
  for (auto* label : shell->findChildren<QLabel*>()) found = found || label->text() == "Couldn't read that PDF";
  EXPECT_TRUE(found);
  PhotoNotices::setPresenter({});
}
