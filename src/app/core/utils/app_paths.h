#pragma once
// Where the program keeps its files.
//
// Documents: $TIDEWICK_DOCUMENTS_DIR when set, else the user's documents folder
// + "/Tidewick" (never the Documents folder itself: the program removes
// folders such as "photos/<id>" recursively). Temporary and cache roots are
// private per-user folders (mode 0700); $TIDEWICK_TEMP_DIR and
// $TIDEWICK_CACHE_DIR override them (the tests do).

#include <QString>

#include <memory>

class QFile;

namespace tw {

class AppPaths {
 public:
  // Each creates the folder with its parents on first use and returns its
  // absolute path. The environment is read on every call so tests can switch.
  static QString documentsDir();
  static QString tempRoot();
  static QString cacheDir();

  // documentsDir() + "/" + relative.
  static QString inDocuments(const QString& relative);

  // A new file in the temporary root named prefix + microseconds + suffix
  // ("capture_1714579500123456.jpg"), created exclusively and open for
  // writing. Throws std::runtime_error when no such file can be made.
  static std::unique_ptr<QFile> createTempFile(const QString& prefix, const QString& suffix);
};

}  // namespace tw
