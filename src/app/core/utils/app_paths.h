#pragma once
// Where the program keeps its files.
//
// Documents: $TIDEWICK_DOCUMENTS_DIR when set, else the user's documents folder
// + "/Tidewick" (never the Documents folder itself: the program removes
// folders such as "photos/<id>" recursively). Temporary and cache roots are
// private per-user folders (mode 0700); $TIDEWICK_TEMP_DIR and
// $TIDEWICK_CACHE_DIR override them (the tests do).
//
// The temporary root is "tidewick-<uid>" in the shared temporary folder
// (QDir::tempPath()) when that is a folder of this user's alone. Any user may
// make that name first there; then it is one of this user's own private
// "tidewick-<uid>-<random>" folders beside it, the same one on every run.

#include <QString>

#include <memory>
#include <stdexcept>

class QFile;

namespace tw {

// No private folder could be made; what() says in words what failed and
// where, for the surveyor ("Tidewick could not make a private folder for its
// temporary files in /tmp: No space left on device."), and the failure is
// logged where it happens.
class PrivateFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AppPaths {
 public:
  // Each creates the folder with its parents on first use and returns its
  // absolute path. The environment is read on every call so tests can switch.
  // tempRoot and cacheDir throw PrivateFolderError when no private folder
  // can be made.
  static QString documentsDir();
  static QString tempRoot();
  static QString cacheDir();
  // Where tempRoot() makes its folder, as a message names it: the shared
  // temporary folder, or $TIDEWICK_TEMP_DIR.
  static QString tempRootPlace();

  // documentsDir() + "/" + relative.
  static QString inDocuments(const QString& relative);

  // A new file in the temporary root named prefix + microseconds + suffix
  // ("capture_1714579500123456.jpg"), created exclusively and open for
  // writing. Throws std::runtime_error when no such file can be made.
  static std::unique_ptr<QFile> createTempFile(const QString& prefix, const QString& suffix);
};

}  // namespace tw
