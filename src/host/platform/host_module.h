#pragma once
// Modules of the host beside the executable (libtidewick_camera.so,
// libtidewick_pdf.so): the native services whose Qt libraries are large and
// needed on few pages live there, and are loaded when first used instead of
// at every start.

#include <QString>
#include <QtGlobal>

namespace tw {

// The entry of a module: the file at path, or fileName in the executable's
// folder (or, installed, in the program's folder of the library directory) when path is empty. Null when the module or
// its entry cannot be loaded; the reason then goes to the console under tag. The module stays loaded for the rest of
// the run.
QFunctionPointer loadHostModuleEntry(const QString& path, const char* fileName, const char* entry, const QString& tag);

}  // namespace tw
