// libtidewick_pdf.so: the QtPdf renderer, loaded by the host's
// LazyPdfRenderer when a PDF is first read.

#include "platform/qt_pdf_renderer.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT tw::PdfRenderer* tidewickCreatePdfRenderer() { return new tw::QtPdfRenderer; }
