#pragma once
// The photos a report assembler hands over as files, read back in tests.

#include "core/export/models/report_image_file.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>

namespace tw::test {

// The file's bytes; a test failure and empty bytes when it cannot be read.
inline QByteArray readImageFile(const ReportImageFile& file) {
  QFile in(file.path);
  if (!in.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read the report image " << file.path.toStdString();
    return {};
  }
  return in.readAll();
}

}  // namespace tw::test
