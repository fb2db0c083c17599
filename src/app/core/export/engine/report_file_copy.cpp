#include "core/export/engine/report_file_copy.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace tw {

void copyFileReplacing(const QString& source, const QString& destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
  QSaveFile out(destination);
  if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error(out.errorString().toStdString());
  constexpr qint64 kChunk = 1 << 16;
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      out.cancelWriting();
      throw std::runtime_error(in.errorString().toStdString());
    }
    if (out.write(chunk) != chunk.size()) {
      const std::string error = out.errorString().toStdString();
      out.cancelWriting();
      throw std::runtime_error(error);
    }
  }
  if (!out.commit()) throw std::runtime_error(out.errorString().toStdString());
}

}  // namespace tw
