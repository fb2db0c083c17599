#include "platform/desktop_services.h"

#include "core/utils/program_files.h"
#include "platform/name_only_icon_provider.h"
#include "shell/type_ahead.h"

#include <qcoro/qcorosignal.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QScreen>
#include <QStandardPaths>

namespace tw {

MainWindowControl::MainWindowControl(QMainWindow* window) : window_(window) {}

QCoro::Task<> MainWindowControl::ensureInitialized() { co_return; }
void MainWindowControl::setSize(QSize size) {
  if (window_) window_->resize(size);
}
void MainWindowControl::setMinimumSize(QSize size) {
  if (window_) window_->setMinimumSize(size);
}
void MainWindowControl::setGeometry(QRect frame) {
  if (window_) window_->setGeometry(frame);
}
void MainWindowControl::setTitle(const QString& title) {
  if (window_) window_->setWindowTitle(title);
}
void MainWindowControl::show() {
  if (window_) window_->show();
}
void MainWindowControl::focus() {
  if (!window_) return;
  window_->raise();
  window_->activateWindow();
}
QRect MainWindowControl::geometry() const { return window_ ? window_->geometry() : QRect(); }
QString MainWindowControl::title() const { return window_ ? window_->windowTitle() : QString(); }
bool MainWindowControl::isVisible() const { return window_ && window_->isVisible(); }

QList<DisplayInfo> DesktopScreenInfo::displays() const {
  QList<DisplayInfo> out;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* s : QGuiApplication::screens()) {
    out << DisplayInfo{s->geometry(), s->availableGeometry(), s == primary};
  }
  return out;
}

std::optional<QPoint> DesktopScreenInfo::cursorPosition() const { return QCursor::pos(); }

namespace {

QString nameFilters(const QList<FileFilter>& filters) {
  QStringList parts;
  for (const auto& f : filters) {
    QStringList globs;
    for (const auto& ext : f.extensions) globs << QStringLiteral("*.") + ext;
    parts << QStringLiteral("%1 (%2)").arg(f.label, globs.join(QLatin1Char(' ')));
  }
  return parts.join(QStringLiteral(";;"));
}

// Qt's own widgets (never the desktop's dialog, which would read the files it
// lists in this process), with types told from names alone. A choice of the
// program's own files is refused, told apart by what they are (a link of any
// name to the database is the database): reading one as a photo would drop
// the database's locks, and saving over one would replace the live database
// or a file the program stored.
class ProgramFileDialog final : public QFileDialog {
 public:
  ProgramFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {
    setOption(QFileDialog::DontUseNativeDialog);
    // Before any folder is listed with Qt's provider, which reads files.
    setIconProvider(NameOnlyIconProvider::shared());
  }

  // The endings a file saved here takes: a name given without one of them
  // gets the first.
  void setEndings(const QStringList& endings) { endings_ = endings; }

  void accept() override {
    if (acceptMode() == QFileDialog::AcceptSave) addEnding();
    for (const QString& path : selectedFiles()) {
      const bool refused =
          acceptMode() == QFileDialog::AcceptSave ? isProgramOwnedDestination(path) : holdsProgramData(path);
      if (!refused) continue;
      auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), programFileRefusal(path), QMessageBox::Ok, this);
      box->setObjectName(QStringLiteral("programFileMessageBox"));
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->setWindowModality(Qt::ApplicationModal);
      box->show();
      return;
    }
    QFileDialog::accept();
  }

 private:
  // A name typed without the file's ending gets it in the name field, before
  // the dialog looks for a file of that name to ask about replacing: saved as
  // "samename", a report becomes "samename.docx". A name that leads to a
  // folder still opens the folder.
  void addEnding() {
    if (endings_.isEmpty()) return;
    auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || field->text().trimmed().isEmpty()) return;
    const QStringList chosen = selectedFiles();
    if (chosen.size() != 1 || QFileInfo(chosen.first()).isDir()) return;
    for (const QString& ending : endings_) {
      if (chosen.first().endsWith(QLatin1Char('.') + ending, Qt::CaseInsensitive)) return;
    }
    // The name field decides: a file picked in the folder's list would
    // otherwise be taken over the name typed.
    for (const char* name : {"listView", "treeView"}) {
      auto* view = findChild<QAbstractItemView*>(QLatin1String(name));
      if (view && view->selectionModel()) view->selectionModel()->clearSelection();
    }
    field->setText(field->text() + QLatin1Char('.') + endings_.first());
  }

  QStringList endings_;
};

// Shows a file dialog without a nested event loop and waits for its answer.
QCoro::Task<QStringList> runDialog(QWidget* parent, QString title, QList<FileFilter> filters,
                                   QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode, QString suggested,
                                   FileDialogFolder folder) {
  auto* dialog = new ProgramFileDialog(parent, title);
  dialog->setObjectName(QStringLiteral("fileDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(fileMode);
  if (!filters.isEmpty()) {
    dialog->setNameFilter(nameFilters(filters));
    dialog->setEndings(filters.first().extensions);
  }
  dialog->setDirectory(fileDialogStartFolder(folder));
  if (!suggested.isEmpty()) dialog->selectFile(suggested);
  // Letters typed as the dialog opens, before the window system gives it the
  // keyboard, go into its file name field.
  takeTypeAheadIntoFields(dialog);
  QPointer<QFileDialog> guard(dialog);
  // Modal to the whole program, as the navigator's dialogs are: over a sheet
  // (a saved report's copy), the keyboard goes straight to it.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  QStringList files;
  if (guard) {
    if (result == QDialog::Accepted) files = dialog->selectedFiles();
    dialog->deleteLater();
  }
  co_return files;
}

}  // namespace

QString fileDialogStartFolder(FileDialogFolder folder) {
  QStandardPaths::StandardLocation location = QStandardPaths::DocumentsLocation;
  switch (folder) {
    case FileDialogFolder::Pictures: location = QStandardPaths::PicturesLocation; break;
    case FileDialogFolder::Downloads: location = QStandardPaths::DownloadLocation; break;
    case FileDialogFolder::Documents: location = QStandardPaths::DocumentsLocation; break;
  }
  const QString path = QStandardPaths::writableLocation(location);
  return !path.isEmpty() && QFileInfo(path).isDir() ? path : QDir::homePath();
}

DesktopFileDialogs::DesktopFileDialogs(QMainWindow* window) : window_(window) {}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(QString title, QList<FileFilter> filters,
                                                                 FileDialogFolder folder) {
  const QStringList files = co_await runDialog(window_, title, filters, QFileDialog::AcceptOpen,
                                               QFileDialog::ExistingFile, QString(), folder);
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

QCoro::Task<QStringList> DesktopFileDialogs::openFiles(QString title, QList<FileFilter> filters,
                                                       FileDialogFolder folder) {
  co_return co_await runDialog(window_, title, filters, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, QString(),
                               folder);
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::saveFile(QString title, QString suggestedName,
                                                                 QList<FileFilter> filters, FileDialogFolder folder) {
  const QStringList files =
      co_await runDialog(window_, title, filters, QFileDialog::AcceptSave, QFileDialog::AnyFile, suggestedName, folder);
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

bool DesktopUrlLauncher::launch(const QUrl& url) {
  if (!isLaunchable(url)) return false;
  return QDesktopServices::openUrl(url);
}

void DesktopClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString DesktopClipboard::text() const { return QGuiApplication::clipboard()->text(); }

DesktopConnectivity::DesktopConnectivity(QObject* parent) : Connectivity(parent) {}

void DesktopConnectivity::startMonitoring() {
  if (info_) return;
  if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    info_ = QNetworkInformation::instance();
  }
  if (info_) {
    connect(info_, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability) { Q_EMIT onlineChanged(isOnline()); });
    // Until now the computer counted as online; a backend that already knows
    // otherwise says so at once rather than at its next change.
    if (!isOnline()) Q_EMIT onlineChanged(false);
  }
}

bool DesktopConnectivity::isOnline() const {
  if (!info_) return true;
  const auto r = info_->reachability();
  return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown ||
         r == QNetworkInformation::Reachability::Site;
}

}  // namespace tw
