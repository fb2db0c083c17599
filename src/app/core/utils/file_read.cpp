#include "core/utils/file_read.h"

#include "core/utils/program_files.h"

#include <QFile>

namespace tw {

FileRead readWholeFile(const QString& path, qint64 limit) {
  // Told before the file is opened: even a read drops the database's locks.
  if (holdsProgramData(path)) return {{}, programFileRefusal(path)};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {{}, QStringLiteral("Could not open ") + path + QStringLiteral(": ") + file.errorString()};
  if (limit > 0 && file.size() > limit) return {{}, QStringLiteral("The file is too large: ") + path};
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return {{}, QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString()};
  }
  return {std::move(bytes), {}};
}

}  // namespace tw
