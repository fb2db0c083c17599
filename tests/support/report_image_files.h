#pragma once
// The photos a report assembler hands over as files, read back in tests, and
// pictures with detail for it to re-encode.

#include "core/export/models/report_image_file.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace tw::test {

// The file's bytes; a test failure and empty bytes when it cannot be read.
inline QByteArray readImageFile(const ReportImageFile& file) {
  QFile in(file.path);
  if (!in.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read the report image " << file.path.toStdString();
    return {};
  }
  return in.readAll();
}

// A picture with gradients and shapes drawn from the seed, the same on every
// run: a photo whose re-encoding has detail to keep.
inline QImage detailedPicture(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QLinearGradient sky(0, 0, width, height);
  sky.setColorAt(0, QColor::fromHsv((seed * 70) % 360, 140, 230));
  sky.setColorAt(1, QColor::fromHsv((seed * 70 + 150) % 360, 180, 80));
  QPainter painter(&image);
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QRandomGenerator random(static_cast<quint32>(seed));
  for (int i = 0; i < 12; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate()));
    painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), width / 20 + random.bounded(width / 8),
                        height / 20 + random.bounded(height / 8));
  }
  painter.end();
  return image;
}

// A JPEG of detailedPicture (quality 90) written at the path relative to the
// environment's documents folder, its folders made; gives the relative path.
inline QString writeDetailedJpeg(const TestEnvironment& env, const QString& relative, int width, int height, int seed) {
  const QString path = env.path(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  EXPECT_TRUE(detailedPicture(width, height, seed).save(path, "JPEG", 90)) << path.toStdString();
  return relative;
}

}  // namespace tw::test
