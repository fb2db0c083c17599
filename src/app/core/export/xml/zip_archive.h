#pragma once
// Zip reading and writing (libzip) for DOCX packages: archives read from and
// written to memory, and archives written straight to a file with the
// content of some entries read from files as they are written.
//
// No QObject: safe to call from a worker thread.

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {

struct ZipEntry {
  std::string name;  // as stored; a name ending in "/" is a folder entry
  QByteArray data;
  std::optional<std::time_t> modified;  // none: stamped with the time of writing
  // When set, the entry holds this file's content, read while the archive is
  // written (`data` is then not used). Readers never set it.
  QString file = {};
};

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An archive that would inflate beyond its reader's bounds.
class ZipLimitError : public ZipError {
 public:
  using ZipError::ZipError;
};

// Bounds for reading an archive from outside. Sizes are checked against the
// sizes the archive declares before anything is inflated, and against the
// bytes actually inflated while reading.
struct ZipReadLimits {
  unsigned long long maxEntryBytes = ~0ull;  // any one file
  unsigned long long maxTotalBytes = ~0ull;  // all files together
  // A tighter bound for some files (the XML parts of a package, say); none
  // keeps maxEntryBytes.
  bool (*isBoundedEntry)(const std::string& name) = nullptr;
  unsigned long long maxBoundedEntryBytes = ~0ull;
};

// Decodes an archive held in memory, every file in full and in stored order.
// Throws ZipError for bytes that are not a zip archive, an entry that cannot
// be read (unsupported method, encryption, damaged data) or whose CRC-32 does
// not match its content; ZipLimitError when a file or the whole archive
// would pass the limits.
std::vector<ZipEntry> readZipArchive(const QByteArray& bytes, const ZipReadLimits& limits = {});

// Encodes the entries in order, each file deflated at `level` (1 fastest to 9
// best). Large entries are compressed on several threads at once; the bytes
// are those of a plain sequential encoder. None for an empty list of entries,
// when libzip fails or an entry's file cannot be read.
std::optional<QByteArray> writeZipArchive(const std::vector<ZipEntry>& entries, int level);

// Writes the same archive as writeZipArchive into a new file at `path`
// (replacing what stands there; a link there is replaced, never followed),
// flushed to disk before this returns. The archive is written into a file
// beside `path` (core/utils/file_write.h) that takes the name only once
// complete: a failure or a crash never leaves part of an archive at `path`. The archive goes out as it is made: entries
// are read and deflated a few at a time just ahead of the writer, on worker threads, so memory holds a small window of
// them whatever the archive's size. Returns the archive's size in bytes. Throws ZipError for an empty list of entries
// (no file is made) or naming an entry whose file cannot be read, and FileWriteError (core/utils/file_write.h) when
// the file cannot be created or written, a full disk among them; a failure leaves no file at the path.
qint64 writeZipArchiveFile(const std::vector<ZipEntry>& entries, int level, const QString& path);

}  // namespace tw
