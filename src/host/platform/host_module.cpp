#include "platform/host_module.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace tw {

namespace {

// The module's file: beside the executable in a build tree, or in the
// program's own folder of the installed library directory.
QString moduleFile(const char* fileName) {
  const QString folder = QCoreApplication::applicationDirPath();
  const QString beside = folder + QLatin1Char('/') + QLatin1String(fileName);
  if (QFileInfo::exists(beside)) return beside;
  return folder + QStringLiteral("/../" TW_MODULE_DIR "/") + QLatin1String(fileName);
}

}  // namespace

QFunctionPointer loadHostModuleEntry(const QString& path, const char* fileName, const char* entry, const QString& tag) {
  QLibrary module(path.isEmpty() ? moduleFile(fileName) : path);
  const QFunctionPointer function = module.resolve(entry);
  if (!function) logLine(tag, QStringLiteral("%1 not loaded: %2").arg(QLatin1String(fileName), module.errorString()));
  return function;
}

}  // namespace tw
