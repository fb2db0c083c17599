#pragma once
// In-memory zip reading and writing (libzip) for DOCX packages.
//
// Pure functions over byte buffers: no files, no QObject, safe to call from a
// worker thread.

#include <QByteArray>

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
};

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes an archive held in memory, every file in full and in stored order.
// Throws ZipError for bytes that are not a zip archive, an entry that cannot
// be read (unsupported method, encryption, damaged data) or whose CRC-32 does
// not match its content.
std::vector<ZipEntry> readZipArchive(const QByteArray& bytes);

// Encodes the entries in order, each file deflated at `level` (1 fastest to 9
// best). Large entries are compressed on several threads at once; the bytes
// are those of a plain sequential encoder. None when libzip fails.
std::optional<QByteArray> writeZipArchive(const std::vector<ZipEntry>& entries, int level);

}  // namespace tw
