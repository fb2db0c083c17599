#include "core/photos/photo_acquisition.h"

#include "core/database/write_failure.h"
#include "core/images/image_readability.h"
#include "core/photos/pdf_page_rasterizer.h"
#include "core/photos/photo_notices.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/program_files.h"
#include "platform/platform_registry.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

namespace tw {
namespace {

// Stores one picked file; a PDF becomes the JPEG of its first page, whose
// temporary file is removed once copied in. failedPdf is set when a PDF could
// not be read.
QCoro::Task<std::optional<QString>> storePick(QString path, QString folder, bool* failedPdf) {
  refuseProgramData(path);  // before the PDF reader or the copy opens it
  if (!PhotoAcquisition::isPdf(path)) co_return co_await PhotoStorageService::instance().copyFile(path, folder);
  const std::optional<QString> page = co_await PdfPageRasterizer::rasterizeFirstPage(path);
  if (!page) {
    *failedPdf = true;
    co_return std::nullopt;
  }
  std::optional<QString> stored;
  try {
    stored = co_await PhotoStorageService::instance().copyFile(*page, folder);
  } catch (...) {
    QFile::remove(*page);
    throw;
  }
  QFile::remove(*page);
  co_return stored;
}

// One notice for what a pick could not take: the PDFs that could not be read
// and the files that are no readable image.
void showPickNotice(const QPointer<QObject>& screen, bool failedPdf, const QStringList& unreadable) {
  QStringList parts;
  if (failedPdf) parts << QString::fromLatin1(PhotoAcquisition::kPdfFailedNotice);
  if (!unreadable.isEmpty()) parts << unreadableImagesNotice(unreadable);
  if (screen && !parts.isEmpty()) PhotoNotices::show(screen.data(), parts.join(QStringLiteral(". ")));
}

// The picks that are no readable image; a PDF is read by the rasterizer.
QCoro::Task<QStringList> unreadablePicks(QStringList picked) {
  picked.erase(std::remove_if(picked.begin(), picked.end(), &PhotoAcquisition::isPdf), picked.end());
  co_return co_await unreadableImageFiles(std::move(picked));
}

}  // namespace

QStringList PhotoAcquisition::photoFileEndings() {
  return {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("heic"),
          QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("bmp")};
}

QList<FileFilter> PhotoAcquisition::fileFilters() {
  return {FileFilter{QStringLiteral("Photos and PDF documents"), photoFileEndings() << QStringLiteral("pdf")}};
}

bool PhotoAcquisition::isPdf(const QString& path) { return path.toLower().endsWith(QLatin1String(".pdf")); }

QString PhotoAcquisition::failureNotice(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ProgramFileError& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QString::fromLatin1(kStoreFailedNotice) + failureNoticeText(error);
}

QCoro::Task<QStringList> PhotoAcquisition::acquireForAdd(QObject* screen, bool allowImport, bool highRes,
                                                         std::optional<int> remainingRoom, QString folder) {
  const QPointer<QObject> caller(screen);
  if (!caller) co_return QStringList();
  std::shared_ptr<FileDialogs> dialogs = PlatformRegistry::instance().shared<FileDialogs>();
  QStringList picked;
  if (remainingRoom && *remainingRoom == 1) {
    // Room for one photo: the dialog lets the surveyor pick one only, so no
    // pick is dropped.
    if (const std::optional<QString> one =
            co_await dialogs->openFile(QStringLiteral("Add Photo"), fileFilters(), FileDialogFolder::Pictures)) {
      picked << *one;
    }
  } else {
    picked = co_await dialogs->openFiles(QStringLiteral("Add Photos"), fileFilters(), FileDialogFolder::Pictures);
  }
  picked.removeAll(QString());
  if (!caller) co_return QStringList();

  // A file that is no readable image is refused before anything is stored.
  // Picks made before the screen closes are still stored: the caller records
  // them.
  const QStringList unreadable = co_await unreadablePicks(picked);
  for (const QString& path : unreadable) picked.removeAll(path);
  if (remainingRoom && *remainingRoom < picked.size()) picked = picked.mid(0, std::max(0, *remainingRoom));
  QStringList stored;
  bool failedPdf = false;
  try {
    for (const QString& path : picked) {
      const std::optional<QString> relative = co_await storePick(path, folder, &failedPdf);
      if (relative) stored << *relative;
    }
  } catch (...) {
    // A pick that could not be stored whole (a full disk) leaves none of its
    // files behind: they would be in the folder without a record.
    const std::exception_ptr failure = std::current_exception();
    for (const QString& relative : stored) QFile::remove(PhotoStorageService::instance().absolutePath(relative));
    std::rethrow_exception(failure);
  }
  showPickNotice(caller, failedPdf, unreadable);
  co_return stored;
}

QCoro::Task<std::optional<QString>> PhotoAcquisition::acquireForReplace(QObject* screen, bool allowImport, bool highRes,
                                                                        QString folder) {
  const QPointer<QObject> caller(screen);
  if (!caller) co_return std::nullopt;
  std::shared_ptr<FileDialogs> dialogs = PlatformRegistry::instance().shared<FileDialogs>();
  const std::optional<QString> picked =
      co_await dialogs->openFile(QStringLiteral("Replace Photo"), fileFilters(), FileDialogFolder::Pictures);
  if (!picked || picked->isEmpty()) co_return std::nullopt;
  // A file that is no readable image leaves the photo it was to replace.
  const QStringList pick{*picked};
  const QStringList unreadable = co_await unreadablePicks(pick);
  if (!unreadable.isEmpty()) {
    showPickNotice(caller, false, unreadable);
    co_return std::nullopt;
  }
  bool failedPdf = false;
  const std::optional<QString> stored = co_await storePick(*picked, folder, &failedPdf);
  showPickNotice(caller, failedPdf, {});
  co_return stored;
}

}  // namespace tw
