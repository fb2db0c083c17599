#include "core/utils/crash_leftovers.h"

#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

namespace tw {
namespace {

// When this run of the program began: the library is loaded at its start.
const QDateTime kRunStarted = QDateTime::currentDateTimeUtc();

}  // namespace

QList<LeftoverPlace> crashLeftoverPlaces() {
  QList<LeftoverPlace> places{{AppPaths::documentsDir(), true}};
  const QString saves = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!saves.isEmpty() && QFileInfo(saves).isDir()) places.append({saves, false});
  return places;
}

QStringList removeCrashLeftovers(const QList<LeftoverPlace>& places, const QDateTime& before) {
  QStringList removed;
  for (const LeftoverPlace& place : places) {
    for (const QString& path : removeLeftoverTemporaries(place.folder, place.recursive, before)) {
      if (removed.contains(path)) continue;
      logLine(QStringLiteral("[Files]"), QStringLiteral("removed a file left half written by a crash: ") + path);
      removed << path;
    }
  }
  return removed;
}

void removeCrashLeftoversInBackground() {
  const QList<LeftoverPlace> places = crashLeftoverPlaces();
  QThreadPool::globalInstance()->start([places]() { removeCrashLeftovers(places, kRunStarted); });
}

}  // namespace tw
