// Escape after one of the program's file dialogs closed: the shell in the
// host's main window, a page whose title bar action opens the real save
// dialog, and the focus left nowhere, as a tap outside a field leaves it.
// Escape on the main window then reaches the page on top and closes it.

#include "app/tidewick_app.h"
#include "input_support.h"
#include "platform/desktop_services.h"
#include "platform/platform_registry.h"
#include "shell/screen_frame.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// A page like the job card: a title bar action that exports through the save
// dialog, and a tap on the page that takes the focus away from any field.
class ExportingPage final : public QWidget {
 public:
  ExportingPage() {
    setObjectName(QStringLiteral("exportingPage"));
    ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Job"));
    exportButton = frame->addAction(QStringLiteral("share"), QStringLiteral("Export"), QStringLiteral("exportButton"));
    frame->setScrollingBody(QStringLiteral("job"), {16, 8, 16, 8}, 8);
    connect(exportButton, &QToolButton::clicked, this, [this] { saving = exportJob(); });
  }
  static QCoro::Task<> exportJob() {
    const QList<FileFilter> noFilter;
    co_await platform<FileDialogs>().saveFile(QStringLiteral("Tidewick job"), QStringLiteral("Job_Vessel.twjob"),
                                              noFilter, FileDialogFolder::Documents);
  }

  QToolButton* exportButton;
  std::optional<QCoro::Task<>> saving;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    QWidget::mousePressEvent(event);
  }
};

class BackAfterFileDialogTest : public TidewickTest {
 protected:
  BackAfterFileDialogTest() {
    QDir(home_.path()).mkpath(QStringLiteral("Documents"));
    PlatformRegistry::instance().add<FileDialogs>(std::make_shared<DesktopFileDialogs>(&window));
  }
  ~BackAfterFileDialogTest() override {
    window.close();
    delete window.takeCentralWidget();
  }

  // A home of the test's own, with its own settings folder, so the dialog
  // keeps its history and sizes out of the real ones.
  QTemporaryDir home_;
  ScopedEnvironmentVariable homeVariable_{"HOME", home_.path()};
  ScopedEnvironmentVariable configVariable_{"XDG_CONFIG_HOME", home_.path() + QStringLiteral("/.config")};
  QMainWindow window;
};

TEST_F(BackAfterFileDialogTest, EscapeAfterTheSaveDialogClosedClosesThePageOnTop) {
  TidewickAppOptions options;
  RouteTable table = pagesTable({QStringLiteral("/")});
  table.add(QStringLiteral("/job"), [](const RouteContext&) { return new ExportingPage; });
  options.routes = std::move(table);
  options.initialRoute = QStringLiteral("/");
  TidewickApp* app = TidewickApp::attach(&window, std::move(options));
  window.resize(1280, 820);
  activeWindowOf(&window);
  app->navigator().pushNamed(QStringLiteral("/job"));
  processEvents();
  QWidget* top = app->navigator().currentRoute()->widget();
  ASSERT_EQ(top->objectName(), QStringLiteral("exportingPage"));
  auto* page = static_cast<ExportingPage*>(top);

  // A tap on the page, then the title bar's export: the save dialog opens.
  QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("jobColumnWidget")), Qt::LeftButton);
  QTest::mouseClick(page->exportButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([] { return shownWindow<QFileDialog>() != nullptr; }));
  QFileDialog* dialog = shownWindow<QFileDialog>();
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return page->saving && page->saving->isReady(); }));
  processEvents();
  ASSERT_EQ(app->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/job")}));

  // The main window has no focused widget: the key goes to the window.
  EXPECT_EQ(window.focusWidget(), nullptr);
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));
}

}  // namespace
}  // namespace tw::test
