#pragma once
// Reading a whole file into memory with a size bound, for files the user
// picked (photos, logos). Blocking: run it on a worker thread.

#include <QByteArray>
#include <QString>

namespace tw {

struct FileRead {
  QByteArray bytes;
  QString error;  // empty on success
};

// The file's bytes; a file larger than limit (when limit > 0), one that
// cannot be opened or read, or one of the program's own data files
// (holdsProgramData, never opened) gives an error text naming the path.
FileRead readWholeFile(const QString& path, qint64 limit);

}  // namespace tw
