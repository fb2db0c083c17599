#include "platform/host_module.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QLibrary>

namespace tw {

QFunctionPointer loadHostModuleEntry(const QString& path, const char* fileName, const char* entry, const QString& tag) {
  QLibrary module(path.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(fileName)
                                 : path);
  const QFunctionPointer function = module.resolve(entry);
  if (!function) logLine(tag, QStringLiteral("%1 not loaded: %2").arg(QLatin1String(fileName), module.errorString()));
  return function;
}

}  // namespace tw
