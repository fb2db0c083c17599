// The host reaches QtPdf through its own module, loaded at the first call:
// pages are counted, measured and drawn as the QtPdf renderer does; without
// the module every call fails with a PdfRenderError that says so.

#include "core/crash_logger_fixture.h"
#include "platform/lazy_pdf_renderer.h"
#include "test_env.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

// A PDF of two pages of 200 x 100 points, the first with a black box on its
// left half.
QString writeTwoPagePdf(const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point, QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
  writer.newPage();
  painter.end();
  return path;
}

class PdfModuleTest : public TidewickTest {};

TEST_F(PdfModuleTest, LoadsTheModuleAtTheFirstCallAndPassesCallsOn) {
  ConsoleCapture console;
  const QString pdf = writeTwoPagePdf(env.path(QStringLiteral("two_pages.pdf")));
  LazyPdfRenderer renderer(QStringLiteral(TW_PDF_MODULE));
  EXPECT_FALSE(renderer.isLoaded()) << "nothing is loaded before a PDF is read";

  EXPECT_EQ(awaitTask(renderer.pageCount(pdf)), 2);
  EXPECT_TRUE(renderer.isLoaded());
  EXPECT_EQ(awaitTask(renderer.pageSize(pdf, 0)), QSizeF(200, 100));
  const std::optional<QByteArray> jpeg = awaitTask(renderer.renderJpeg(pdf, 0, 400, 200, 90, Qt::white));
  ASSERT_TRUE(jpeg.has_value());
  const QImage page = QImage::fromData(*jpeg, "JPEG");
  ASSERT_EQ(page.size(), QSize(400, 200));
  EXPECT_LT(qGray(page.pixel(50, 100)), 60) << "the black box on the left";
  EXPECT_GT(qGray(page.pixel(350, 100)), 200) << "the white background on the right";
  EXPECT_THROW(awaitTask(renderer.pageCount(env.path(QStringLiteral("missing.pdf")))), PdfRenderError);
  EXPECT_FALSE(console.text().contains(QStringLiteral("[PDF]"))) << console.text().toStdString();
}

TEST_F(PdfModuleTest, WithoutItsModuleEveryCallFailsAndSaysWhyOnce) {
  ConsoleCapture console;
  const QString pdf = writeTwoPagePdf(env.path(QStringLiteral("two_pages.pdf")));
  LazyPdfRenderer renderer(QStringLiteral("/nonexistent/libtidewick_pdf.so"));
  for (int call = 0; call < 2; ++call) {
    try {
      awaitTask(renderer.pageCount(pdf));
      ADD_FAILURE() << "a PDF was read without the module";
    } catch (const PdfRenderError& e) {
      EXPECT_STREQ(e.what(), "PDF support is not installed");
    }
  }
  EXPECT_THROW(awaitTask(renderer.renderJpeg(pdf, 0, 10, 10, 90, Qt::white)), PdfRenderError);
  EXPECT_FALSE(renderer.isLoaded());
  EXPECT_EQ(console.text().count(QStringLiteral("[PDF] libtidewick_pdf.so not loaded")), 1)
      << console.text().toStdString();
}

}  // namespace
