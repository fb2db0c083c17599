#pragma once
// Icons and type names for the file dialogs, decided from file names alone.
//
// Qt's own provider asks the MIME database with content matching, which
// opens and reads every file whose name does not settle its type (the
// database "tidewick_desktop.db", its "-wal" and "-shm"). Closing that
// descriptor drops every POSIX lock this process holds on the file, SQLite's
// included, so a file dialog showing the documents folder would leave the
// live database unguarded against other processes. This provider never opens
// a file: it matches names only (QMimeDatabase::MatchExtension).

#include <QFileIconProvider>
#include <QMimeDatabase>

namespace tw {

class NameOnlyIconProvider final : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

  // The MIME type of a file after its name; a folder is "inode/directory".
  QMimeType mimeTypeOf(const QFileInfo& info) const;

  // One provider for every dialog of the program, never destroyed: a
  // dialog's model may ask it until the model itself is gone.
  static NameOnlyIconProvider* shared();

 private:
  QMimeDatabase mimes_;
};

}  // namespace tw
