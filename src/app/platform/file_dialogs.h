#pragma once
// File open and save dialogs. Each call is modal to the main window and
// answers none (or an empty list) when the user cancels.
//
// A dialog decides what a file is from its name only: it never reads a file
// it lists. Reading the live database (or its log) from anywhere outside
// SQLite would drop the program's locks on it.

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct FileFilter {
  QString label;           // "Images"
  QStringList extensions;  // {"jpg", "jpeg", "png"}, without dots
};

// The user's folder a dialog opens in, after what it is for.
enum class FileDialogFolder {
  Pictures,   // photos, labels, a logo
  Downloads,  // files received from elsewhere (job bundles)
  Documents,  // copies the user keeps (reports, bundles written)
};

class FileDialogs {
 public:
  static constexpr const char* kChannel = "tidewick/file_selector";
  virtual ~FileDialogs() = default;

  virtual QCoro::Task<std::optional<QString>> openFile(QString title, QList<FileFilter> filters,
                                                       FileDialogFolder folder) = 0;
  virtual QCoro::Task<QStringList> openFiles(QString title, QList<FileFilter> filters, FileDialogFolder folder) = 0;
  // The path chosen for a new file, suggestedName pre-filled. With filters,
  // the dialog names the file's type and a name given without one of the
  // first filter's endings gets the first ("samename" is saved as
  // "samename.docx"), before the dialog asks about replacing a file.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QList<FileFilter> filters,
                                                       FileDialogFolder folder) = 0;
};

}  // namespace tw
