#pragma once
// File operations of the importer that bundle content steers: folders are
// made and files written without following symbolic links, and every path is
// checked to lie inside the folder it is meant for.

#include <QString>

namespace tw {

// Whether path, once cleaned of "." and ".." parts, lies strictly inside
// folder.
bool isInsideFolder(const QString& folder, const QString& path);

// Makes root/relative folder by folder. An existing part must be a real
// folder, not a link; otherwise std::runtime_error. root itself must exist.
void makeFoldersNoFollow(const QString& root, const QString& relative);

// Removes a folder with everything in it; a link is removed, never followed.
// Nothing happens when there is nothing at path.
void removeTree(const QString& path);

// Opens path for writing (created or truncated) without following a link at
// its last part; the file gets the process's default permissions. Gives the
// descriptor or throws std::system_error.
int openForWritingNoFollow(const QString& path);

// Renames from to to in one step, refusing (EEXIST) when anything is at to:
// a folder is never merged into another. Throws std::system_error.
void renameNoReplace(const QString& from, const QString& to);

// Whether anything (a link included) is at path.
bool pathExists(const QString& path);

}  // namespace tw
