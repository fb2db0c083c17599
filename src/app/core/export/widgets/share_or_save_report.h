#pragma once
// Lets the user keep a copy of a saved report wherever they like.

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tw {

// How a save of a copy ended.
enum class ShareOutcome { saved, cancelled, failed };

// Opens the save dialog (title, the report's file name suggested, no filter)
// and copies the report to the chosen path, replacing a file there; then the
// notice "Saved to <file name>" in context's window, or "Could not save the
// file: <error>" when the copy failed. A cancelled dialog shows nothing. The
// report itself is never moved or changed, even when the chosen path is the
// report's own. Never throws for a failed copy; says how the save ended, so
// a caller does not cover a failure's notice with one of its own.
QCoro::Task<ShareOutcome> shareOrSaveReport(QPointer<QWidget> context, QString path, QString title);

}  // namespace tw
