#pragma once
// The Linux desktop implementations of the window, screen, dialog, browser,
// clipboard and connectivity services.

#include "platform/clipboard.h"
#include "platform/connectivity.h"
#include "platform/file_dialogs.h"
#include "platform/screen_info.h"
#include "platform/url_launcher.h"
#include "platform/window_control.h"

#include <QPointer>

class QMainWindow;
class QNetworkInformation;

namespace tw {

class MainWindowControl final : public WindowControl {
 public:
  explicit MainWindowControl(QMainWindow* window);
  QCoro::Task<> ensureInitialized() override;
  void setSize(QSize size) override;
  void setMinimumSize(QSize size) override;
  void setGeometry(QRect frame) override;
  void setTitle(const QString& title) override;
  void show() override;
  void focus() override;
  QRect geometry() const override;
  QString title() const override;
  bool isVisible() const override;

 private:
  QPointer<QMainWindow> window_;
};

class DesktopScreenInfo final : public ScreenInfo {
 public:
  QList<DisplayInfo> displays() const override;
  std::optional<QPoint> cursorPosition() const override;
};

// The folder a dialog opens in: the user's Pictures, Downloads or Documents
// folder, or the home folder where that one does not exist.
QString fileDialogStartFolder(FileDialogFolder folder);

// Qt's file dialog (objectName "fileDialog"), never the desktop's own: it
// tells files apart by name only, so listing the documents folder leaves the
// database's locks alone. A choice of the program's own files is refused by
// their identity (core/utils/program_files.h): the database with its log and
// lock files under any name or link, and as a save destination also a file
// already in the documents folder.
class DesktopFileDialogs final : public FileDialogs {
 public:
  explicit DesktopFileDialogs(QMainWindow* window);
  QCoro::Task<std::optional<QString>> openFile(QString title, QList<FileFilter> filters,
                                               FileDialogFolder folder) override;
  QCoro::Task<QStringList> openFiles(QString title, QList<FileFilter> filters, FileDialogFolder folder) override;
  QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QList<FileFilter> filters,
                                               FileDialogFolder folder) override;

 private:
  QPointer<QMainWindow> window_;
};

class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool launch(const QUrl& url) override;
};

class DesktopClipboard final : public Clipboard {
 public:
  void setText(const QString& text) override;
  QString text() const override;
};

// Uses the system's network information backend; where none loads, the
// computer counts as online and no change is ever reported. The backend is
// loaded by startMonitoring(), which the host runs after start-up: loading it
// (plugins, a system bus query) would hold up the first screen.
class DesktopConnectivity final : public Connectivity {
  Q_OBJECT
 public:
  explicit DesktopConnectivity(QObject* parent = nullptr);
  bool isOnline() const override;
  // Loads the backend and reports changes from then on.
  void startMonitoring();

 private:
  QNetworkInformation* info_ = nullptr;
};

}  // namespace tw
