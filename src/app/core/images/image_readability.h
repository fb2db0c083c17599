#pragma once
// Whether a file the surveyor picks holds an image the program can use. Photo
// intake asks before it stores anything, so a file that is no image (a text
// file named .jpg, a damaged JPEG) is refused by name instead of turning into
// a broken tile that every report then leaves out.
//
// A file counts as readable when the reader the reports use decodes it, or
// when it is a HEIF/HEIC picture, which the program keeps without decoding
// (it shows a placeholder for it). Decoding runs at a small size: a JPEG is
// still read to its end, which is where damage shows.

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

namespace tw {

// Reads and decodes the file on the calling thread: call it off the
// interface thread (unreadableImageFiles does).
bool isReadableImageFile(const QString& path);

// The paths among paths whose file is there and is not a readable image, in
// their order (a missing file is left to the copy that follows, which says
// so); checked on the image work pool, a few at a time.
QCoro::Task<QStringList> unreadableImageFiles(QStringList paths);

// The notice for picked files that were refused, by file name (three named,
// the rest counted): "notes.jpg" is not a readable image and was not added" /
// "2 files are not readable images and were not added: "a.jpg", "b.jpg"".
// Empty for none.
QString unreadableImagesNotice(const QStringList& paths);

}  // namespace tw
