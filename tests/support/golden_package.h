#pragma once
// Reports compared with a package committed beside their tests: a change to
// how a report is built must not change what it holds.

#include <QByteArray>
#include <QString>

namespace tw::test {

// Compares a produced DOCX with the golden package at `relativePath` under the
// source tree ($TIDEWICK_SOURCE_DIR, set by ctest): the same parts in the same
// order, every XML part (".xml", ".rels") equal as XML, every other part
// (the media) equal byte for byte. Entry dates and compression do not count.
// With $TIDEWICK_UPDATE_GOLDEN set the produced package is written there
// instead. Skips the test when the source tree is unknown.
void expectMatchesGoldenPackage(const QByteArray& docx, const QString& relativePath);

}  // namespace tw::test
