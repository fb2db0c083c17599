#include "shell/icons.h"

#include "core/utils/log.h"
#include "shell/theme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace tw {
namespace {

// Renders the SVG in one colour at any size the icon is asked for.
class TintedSvgEngine final : public QIconEngine {
 public:
  TintedSvgEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    const QPixmap pm = Icons::pixmap(name_, side, mode == QIcon::Disabled ? disabledColor() : color_, dpr);
    painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side),
                        pm);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return Icons::pixmap(name_, std::min(size.width(), size.height()),
                         mode == QIcon::Disabled ? disabledColor() : color_, 1.0);
  }

  QIconEngine* clone() const override { return new TintedSvgEngine(name_, color_); }
  QString key() const override { return QStringLiteral("tw-tinted-svg"); }

 private:
  QColor disabledColor() const {
    QColor c = colors().onSurface;
    c.setAlphaF(0.38f);
    return c;
  }

  QString name_;
  QColor color_;
};

}  // namespace

QString Icons::path(const QString& name) { return QStringLiteral(":/assets/icons/%1.svg").arg(name); }

bool Icons::exists(const QString& name) { return QFile::exists(path(name)); }

QStringList Icons::names() {
  QStringList out;
  for (const QString& file :
       QDir(QStringLiteral(":/assets/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
    out << file.chopped(4);
  }
  return out;
}

QIcon Icons::icon(const QString& name, const QColor& color) {
  if (!exists(name)) {
    logLine(QStringLiteral("Icons:"), QStringLiteral("no icon named \"%1\"").arg(name));
    return QIcon();
  }
  return QIcon(new TintedSvgEngine(name, color.isValid() ? color : colors().onSurfaceVariant));
}

QPixmap Icons::pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : qApp->devicePixelRatio();
  const QColor tint = color.isValid() ? color : colors().onSurfaceVariant;
  static QHash<QString, QPixmap> cache;
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(tint.name(QColor::HexArgb)).arg(dpr);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  const int device = std::max(1, qRound(size * dpr));
  QPixmap pm(device, device);
  pm.fill(Qt::transparent);
  QSvgRenderer renderer(path(name));
  if (renderer.isValid()) {
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pm.rect(), tint);
  }
  pm.setDevicePixelRatio(dpr);
  if (cache.size() > 512) cache.clear();
  cache.insert(key, pm);
  return pm;
}

}  // namespace tw
