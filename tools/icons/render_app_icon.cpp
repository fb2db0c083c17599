// Renders the application icon's SVG into the PNG sizes of the hicolor icon
// theme, each as <folder>/<n>x<n>/apps/tidewick.png:
//
//   g++ -std=c++17 -fPIC tools/icons/render_app_icon.cpp -o /tmp/render_app_icon \
//       $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/render_app_icon packaging/icons/hicolor/scalable/apps/tidewick.svg \
//       packaging/icons/hicolor 16 24 32 48 64 128 256 512

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: render_app_icon <icon.svg> <hicolor folder> <size>...\n");
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) return 1;
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    const QString folder = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/%1x%1/apps").arg(size);
    if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/tidewick.png"), "PNG", 9)) return 1;
  }
  return 0;
}
