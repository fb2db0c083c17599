#include "platform/name_only_icon_provider.h"

#include <QIcon>

namespace tw {

QMimeType NameOnlyIconProvider::mimeTypeOf(const QFileInfo& info) const {
  if (info.isDir()) return mimes_.mimeTypeForName(QStringLiteral("inode/directory"));
  return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  const QMimeType mime = mimeTypeOf(info);
  QIcon themed = QIcon::fromTheme(mime.iconName());
  if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
  return themed.isNull() ? icon(File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  // Folders and drives are told apart by the file system alone.
  if (!info.isFile()) return QFileIconProvider::type(info);
  const QMimeType mime = mimeTypeOf(info);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

NameOnlyIconProvider* NameOnlyIconProvider::shared() {
  static auto* provider = new NameOnlyIconProvider;
  return provider;
}

}  // namespace tw
