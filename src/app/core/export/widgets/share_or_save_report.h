#pragma once
// Lets the user keep a copy of a saved report wherever they like.

#include "platform/file_dialogs.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tw {

// Opens the save dialog (title, the report's file name suggested, the type
// "Word document (*.docx)", so a name given without ".docx" gets it) and copies the report to the chosen path,
// replacing a file there; then the notice "Saved to <file name>" in context's window, or "Could not save the file:
// <error>" when the copy failed ("the disk is full." for a full disk; the copy is synced and checked, and a failed one
// leaves nothing new there). A cancelled dialog shows nothing. The report itself is never moved or changed, even when
// the chosen path is the report's own. Never throws for a failed copy.
enum class ShareOrSaveOutcome {
  Saved,      // copied; "Saved to …" shown
  Cancelled,  // the dialog was cancelled; nothing shown
  Failed,     // the copy failed; "Could not save the file: …" shown
};

// The type the save dialog of a report names: "Word document", "docx".
FileFilter reportFileFilter();

// The outcome lets a caller keep a failure's notice on screen instead of
// covering it with its own success notice.
QCoro::Task<ShareOrSaveOutcome> shareOrSaveReport(QPointer<QWidget> context, QString path, QString title);

}  // namespace tw
