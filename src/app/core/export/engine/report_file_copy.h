#pragma once
// Copying a saved report (or any finished file) to a place the user chose.

#include <QString>

namespace tw {

// Copies source to destination, replacing a file there. The bytes go to a
// temporary file beside the destination, which is renamed over it only once
// it is complete: a failed copy leaves whatever stood at the destination, and
// a destination that is the source itself gets an identical copy instead of
// being emptied before it is read. Throws std::runtime_error with the file
// system's error text.
void copyFileReplacing(const QString& source, const QString& destination);

}  // namespace tw
