#include "core/images/image_readability.h"

#include "core/images/image_decoding.h"
#include "core/images/image_work_pool.h"
#include "core/utils/program_files.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace tw {
namespace {

// An ISO base media file whose brand names a HEIF still image ("ftyp" box
// first, as cameras and phones write them).
bool isHeifImage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(12);
  if (head.size() < 12 || head.mid(4, 4) != "ftyp") return false;
  static const QByteArray kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1"};
  const QByteArray brand = head.mid(8, 4);
  for (const QByteArray& known : kBrands) {
    if (brand == known) return true;
  }
  return false;
}

QString quotedName(const QString& path) { return QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'); }

}  // namespace

bool isReadableImageFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  if (decodeImageFileToFit(path, QSize(160, 160))) return true;
  return isHeifImage(path);
}

namespace {

// A file that is there and is no readable image; a missing file is left to
// the copy, which tells it apart.
bool isUnreadableFile(const QString& path) { return QFileInfo(path).isFile() && !isReadableImageFile(path); }

}  // namespace

QCoro::Task<QStringList> unreadableImageFiles(QStringList paths) {
  std::vector<QFuture<bool>> checks;
  checks.reserve(static_cast<std::size_t>(paths.size()));
  // The program's own files (a link to the database under a photo's name)
  // are never opened here, not even to look: the store refuses them by
  // identity with its own message.
  paths.removeIf([](const QString& path) { return holdsProgramData(path); });
  for (const QString& path : paths) checks.push_back(QtConcurrent::run(imageWorkPool(), &isUnreadableFile, path));
  QStringList unreadable;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const bool refused = co_await checks[i];
    if (refused) unreadable << paths[static_cast<qsizetype>(i)];
  }
  co_return unreadable;
}

QString unreadableImagesNotice(const QStringList& paths) {
  if (paths.isEmpty()) return {};
  if (paths.size() == 1)
    return quotedName(paths.first()) + QStringLiteral(" is not a readable image and was not added");
  constexpr qsizetype kNamed = 3;
  QStringList names;
  for (qsizetype i = 0; i < paths.size() && i < kNamed; ++i) names << quotedName(paths[i]);
  QString text = QStringLiteral("%1 files are not readable images and were not added: ").arg(paths.size()) +
                 names.join(QStringLiteral(", "));
  if (paths.size() > kNamed) text += QStringLiteral(" and %1 more").arg(paths.size() - kNamed);
  return text;
}

}  // namespace tw
