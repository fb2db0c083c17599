#pragma once
// File systems that behave as real ones do at the edges: a disk that fills up
// (a full USB stick), a database file that cannot be written. Mounting needs
// a mount namespace of its own, so such a test runs its body in a child
// process: the test binary again, with only the current test, under
// "unshare --mount", with a small tmpfs mounted on a folder. Nothing of it
// outlives the child. Where nothing can be mounted (no root, no unshare) the
// test is skipped.
//
//   TEST_F(MyTest, ACopyOntoAFullDiskFails) {
//     TW_IN_MOUNT_SANDBOX();                   // the parent runs the child and returns here
//     const QString stick = MountSandbox::smallDisk();
//     MountSandbox::fill(stick);               // no byte left
//     ...
//   }

#include <QString>
#include <QStringList>

namespace tw::test {

class MountSandbox {
 public:
  // This process is the child, in its own mount namespace.
  static bool inChild();
  // In the parent: runs the current test in a child with a tmpfs of
  // sizeKiB, and fails when it fails; skips when nothing can be mounted here.
  static void runCurrentTestInChild(int sizeKiB = 2048);

  // In the child: the folder the small tmpfs is mounted on.
  static QString smallDisk();
  // Writes a file of filler into folder until not one more byte fits.
  static void fill(const QString& folder);
  // Mounts a small file system on folder (made when missing), makes the
  // subfolders named in `made` there, and fills it with empty files until it
  // takes no more: bytes would still fit, but no file or folder can be
  // created there (ENOSPC at the create).
  static void mountWithoutRoomForFiles(const QString& folder, const QStringList& made = {});
  // Mounts the file or folder at path over itself read-only: nobody, root
  // included, can write it any more; the folder around a file stays as it was.
  static void makeReadOnly(const QString& path);
  // Undoes makeReadOnly: the path can be written as before.
  static void makeWritableAgain(const QString& path);
};

}  // namespace tw::test

// The body of such a test runs in the child only.
#define TW_IN_MOUNT_SANDBOX()                            \
  do {                                                   \
    if (!::tw::test::MountSandbox::inChild()) {          \
      ::tw::test::MountSandbox::runCurrentTestInChild(); \
      return;                                            \
    }                                                    \
  } while (false)
