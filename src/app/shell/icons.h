#pragma once
// The program's icons: Material-style SVGs shipped as resources under
// ":/assets/icons/<name>.svg", drawn in one colour at the size asked for.
// Names are those of the Material icon set ("settings", "delete", "share",
// "calculate_outlined" ...); assets/icons/README.md tells how to add one.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QAbstractButton;

namespace tw {

class Icons {
 public:
  // The resource path of an icon.
  static QString path(const QString& name);
  static bool exists(const QString& name);
  // Every icon shipped with the program, sorted by name.
  static QStringList names();

  // The icon in one colour (the theme's onSurfaceVariant when color is
  // invalid). An unknown name gives an empty icon and a console line.
  static QIcon icon(const QString& name, const QColor& color = QColor());
  // One pixmap of size x size logical pixels, sharp on high-density screens.
  static QPixmap pixmap(const QString& name, int size, const QColor& color = QColor(), qreal devicePixelRatio = 0);
};

}  // namespace tw
