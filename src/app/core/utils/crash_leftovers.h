#pragma once
// Temporary files that a crash left behind. Files arrive whole because they
// are written beside their destination and renamed once complete
// (core/utils/file_write.h); a run of the program that ends mid-write (killed,
// the power cut) leaves that hidden temporary file where it was. The next
// start removes them from the places the program writes to:
// - the documents folder and everything below it (reports, photos, logs, the
//   company logo);
// - the folder the save dialogs open in (the user's Documents folder), where
//   copies of reports, job files and backups are saved unless the user goes
//   elsewhere. The program keeps no record of other places a user chose.
// Only files named as FileBeside names them and last changed before this run
// of the program began are removed: never another file, never one being
// written now.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

struct LeftoverPlace {
  QString folder;
  bool recursive = false;  // with its subfolders
};

// The places searched, in order; a folder that does not exist is left out.
QList<LeftoverPlace> crashLeftoverPlaces();

// Removes the leftovers in places changed before `before`; each removed file
// is logged and returned. Blocking: it walks the documents folder.
QStringList removeCrashLeftovers(const QList<LeftoverPlace>& places, const QDateTime& before);

// The same for crashLeftoverPlaces() and the start of this run, on a worker
// thread; returns at once.
void removeCrashLeftoversInBackground();

}  // namespace tw
