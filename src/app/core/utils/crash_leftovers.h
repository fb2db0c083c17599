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
//
// A file is removed only when all of these hold:
// - its name is exactly one FileBeside gives (isFileBesideName);
// - it is a regular file of this user (never a link, never another user's);
// - nobody writes it: the sweep takes the writer's lock (flock) at once on a
//   descriptor of its own, and a writer holds that lock from the file's
//   creation until it is renamed or removed, in this program or another;
// - it was last changed before this run of the program began (which covers
//   a writer between the file's creation and its lock).
// The walk goes by descriptors: each folder is opened relative to its
// parent's descriptor without following a link, and each file is looked at,
// locked and removed relative to its folder's descriptor, so a folder
// swapped for a link while the sweep runs never leads it outside. A file is
// removed in two steps no rename can come between: it is first renamed, in
// its folder, to a name only the sweep uses (".tw-sweep.tw-" and random
// digits), and removed there only when that name holds the very file the
// sweep locked (same device and inode, still this user's regular file).
// Anything else that had taken the leftover's name in the meantime (a link,
// a pipe, another user's file) is put back, or left under the sweep's name
// when its own name has been taken again; it is never removed.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace tw {

struct LeftoverPlace {
  QString folder;
  bool recursive = false;  // with its subfolders
};

// The places searched, in order; a folder that does not exist is left out.
QList<LeftoverPlace> crashLeftoverPlaces();

// When this run of the program began (the application library's load): a
// leftover was last changed before it.
QDateTime crashLeftoverRunStart();

// Removes the leftovers in places changed before `before`; each removed file
// is logged and returned. Blocking: it walks the documents folder, in time
// linear in the number of files it meets. A folder met twice (through a
// bind mount, or two places that overlap) is walked once. When stop is given
// and becomes true, the walk ends at the next file.
QStringList removeCrashLeftovers(const QList<LeftoverPlace>& places, const QDateTime& before,
                                 const std::atomic<bool>* stop = nullptr);

// The leftovers beside one destination: the temporary files FileBeside made
// for it in its folder (not below), on the same conditions. Each removed
// file is returned, not logged.
QStringList removeCrashLeftoversBeside(const QString& destination, const QDateTime& before);

// The same for crashLeftoverPlaces() and the start of this run, on a thread
// of its own; returns at once. The program's end never waits for it: it is
// told to stop when the application quits (and at exit), logs nothing after
// that, and a thread still inside a system call then ends with the process.
void removeCrashLeftoversInBackground();

// Tells a sweep started by removeCrashLeftoversInBackground to stop; once
// this returns it logs nothing more. Safe to call at any time, repeatedly.
void stopRemovingCrashLeftovers();

}  // namespace tw
