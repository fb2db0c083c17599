#pragma once
// File open and save dialogs. Each call is modal to the main window and
// answers none (or an empty list) when the user cancels.

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct FileFilter {
  QString label;           // "Images"
  QStringList extensions;  // {"jpg", "jpeg", "png"}, without dots
};

class FileDialogs {
 public:
  static constexpr const char* kChannel = "tidewick/file_selector";
  virtual ~FileDialogs() = default;

  virtual QCoro::Task<std::optional<QString>> openFile(QString title, QList<FileFilter> filters) = 0;
  virtual QCoro::Task<QStringList> openFiles(QString title, QList<FileFilter> filters) = 0;
  // The path chosen for a new file, suggestedName pre-filled.
  virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName,
                                                       QList<FileFilter> filters) = 0;
};

}  // namespace tw
