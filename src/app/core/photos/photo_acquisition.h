#pragma once
// Picking image files (or PDF documents) and storing them as photos in a
// folder: several at once, or one as a replacement. A PDF is stored as a JPEG
// of its first page; every other file keeps its bytes, as the photo store
// does. The file open dialog is the platform's.
//
// The calling screen is checked before the dialog opens and after it closes:
// once it is gone the operation stops quietly. A PDF that cannot be read is
// skipped and "Couldn't read that PDF" is shown once per pick while the
// screen is still there; a file that is no readable image is refused by name
// before anything is stored (core/images/image_readability.h). A file that
// cannot be stored (a full disk) ends the pick: its error reaches the caller,
// and none of the pick's files stays in the folder; failureNotice says it in
// the surveyor's words.

#include "platform/file_dialogs.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace tw {

class PhotoAcquisition {
 public:
  static constexpr const char* kPdfFailedNotice = "Couldn't read that PDF";
  // The lead-in of failureNotice.
  static constexpr const char* kStoreFailedNotice = "Couldn't add the photo: ";

  // The endings of the photo files a picker offers: jpg, jpeg, png, heic,
  // heif, webp, bmp.
  static QStringList photoFileEndings();
  // The photo endings and pdf: the dialog's filter.
  static QList<FileFilter> fileFilters();

  // The stored relative paths of the picked files, in pick order. A file that
  // is not a readable image is refused, with a notice naming it. With a
  // remaining room of 1 the dialog takes one file; with another room only the
  // first that many readable picks are kept (none for 0 or less). allowImport
  // and highRes are accepted for the callers' sake and change nothing.
  static QCoro::Task<QStringList> acquireForAdd(QObject* screen, bool allowImport, bool highRes,
                                                std::optional<int> remainingRoom, QString folder);

  // One picked file stored in folder, or none (cancelled, unreadable PDF, a
  // file that is not a readable image: each with its notice).
  static QCoro::Task<std::optional<QString>> acquireForReplace(QObject* screen, bool allowImport, bool highRes,
                                                               QString folder);

  // The path ends in ".pdf", in any letter case.
  static bool isPdf(const QString& path);

  // The notice for a pick that could not be stored: "Couldn't add the photo: "
  // and the reason ("the disk is full."), or the refusal of one of the
  // program's own files.
  static QString failureNotice(std::exception_ptr error);
};

}  // namespace tw
