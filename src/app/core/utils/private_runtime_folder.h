#pragma once
// The folder where the program keeps what only this user's own programs may
// reach: the lock that stands for a documents folder that cannot hold its
// own (DocumentsFolderLock) and the socket a later start hands its request
// to (SingleInstanceForwarder).
//
// That is the user's runtime folder ($XDG_RUNTIME_DIR) when it is this
// user's alone: a folder itself (not a link to one), owned by this user,
// that nobody else may enter (mode 0700). Otherwise it is "runtime" in the
// program's private temporary folder (AppPaths::tempRoot()), made with mode
// 0700 and checked the same way. When neither is, there is none, and the
// program goes without what would live there; it never falls back to a
// folder other users can write, where another user could take the names
// first (listen on the socket, hold the lock).

#include <QString>

namespace tw {

// The folder, or empty when there is none. Looked at on every call.
QString privateRuntimeFolder();

// Whether path is a folder of this user's alone: a folder, not reached
// through a link in its last step, owned by this user (geteuid()), with no
// access for group or others.
bool isPrivateFolder(const QString& path);

// "<private runtime folder>/tidewick-folder-<device>-<inode><suffix>", the
// device and inode in hex, named after the folder itself so that every path
// to it (a link, a second mount of the same folder) gives the same name.
// Empty when there is no private runtime folder or folder cannot be looked
// at.
QString privateRuntimePathFor(const QString& folder, const QString& suffix);

}  // namespace tw
