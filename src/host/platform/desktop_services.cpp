#include "platform/desktop_services.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QNetworkInformation>
#include <QScreen>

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

// Shows a file dialog without a nested event loop and waits for its answer.
QCoro::Task<QStringList> runDialog(QWidget* parent, QString title, QList<FileFilter> filters,
                                   QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode, QString suggested) {
  auto* dialog = new QFileDialog(parent, title);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(fileMode);
  if (!filters.isEmpty()) dialog->setNameFilter(nameFilters(filters));
  if (!suggested.isEmpty()) dialog->selectFile(suggested);
  QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  QStringList files;
  if (guard) {
    if (result == QDialog::Accepted) files = dialog->selectedFiles();
    dialog->deleteLater();
  }
  co_return files;
}

}  // namespace

DesktopFileDialogs::DesktopFileDialogs(QMainWindow* window) : window_(window) {}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::openFile(QString title, QList<FileFilter> filters) {
  const QStringList files =
      co_await runDialog(window_, title, filters, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, QString());
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

QCoro::Task<QStringList> DesktopFileDialogs::openFiles(QString title, QList<FileFilter> filters) {
  co_return co_await runDialog(window_, title, filters, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, QString());
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::saveFile(QString title, QString suggestedName,
                                                                 QList<FileFilter> filters) {
  const QStringList files =
      co_await runDialog(window_, title, filters, QFileDialog::AcceptSave, QFileDialog::AnyFile, suggestedName);
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

bool DesktopUrlLauncher::launch(const QUrl& url) {
  if (!isLaunchable(url)) return false;
  return QDesktopServices::openUrl(url);
}

void DesktopClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
QString DesktopClipboard::text() const { return QGuiApplication::clipboard()->text(); }

DesktopConnectivity::DesktopConnectivity(QObject* parent) : Connectivity(parent) {
  if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    info_ = QNetworkInformation::instance();
  }
  if (info_) {
    connect(info_, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability) { Q_EMIT onlineChanged(isOnline()); });
  }
}

bool DesktopConnectivity::isOnline() const {
  if (!info_) return true;
  const auto r = info_->reachability();
  return r == QNetworkInformation::Reachability::Online || r == QNetworkInformation::Reachability::Unknown ||
         r == QNetworkInformation::Reachability::Site;
}

}  // namespace tw
