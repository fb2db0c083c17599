#pragma once
// The program's own data among the files a surveyor chooses. A file is told
// apart by what it is, its device and inode with links followed, never by its
// name alone: a link "alias.jpg" to the database is the database.
//
// Nothing here opens the file it looks at (stat only): opening and closing
// another descriptor of the live database would drop SQLite's locks on it.
// Check before every open of a chosen file and before every write onto one.

#include <QString>

#include <stdexcept>

namespace tw {

// "<name> holds Tidewick's own data and cannot be chosen here. Choose another
// file.", name being the chosen path's last segment.
QString programFileRefusal(const QString& path);

// A chosen file refused as the program's own; what() is programFileRefusal.
class ProgramFileError : public std::runtime_error {
 public:
  explicit ProgramFileError(const QString& path);
};

// The file at path, links followed, is the documents folder's database, its
// "-wal", "-shm" or "-journal" file, or the lock file "tidewick.lock".
bool holdsProgramData(const QString& path);

// A place the surveyor chose to save to that a save would break:
// holdsProgramData; one of those names in the documents folder, there or not
// (SQLite makes its "-journal" when it needs one); or a file already in the
// documents folder or below it (a stored photo, a saved report, the logo, a
// crash log), which the save would replace.
bool isProgramOwnedDestination(const QString& path);

// Throws ProgramFileError when holdsProgramData(path).
void refuseProgramData(const QString& path);

}  // namespace tw
