#pragma once
// Writes the Loading Plan and the Stowage Plan: the body as WordprocessingML
// from finished texts, on a landscape A4 page, with the ship-profile diagram,
// packed into DOCX bytes by the shared package writer with the company
// branding in the page header and the vessel name in the footer.
//
// Without state; make one per document. Synchronous: run it off the
// interface thread for a large document.

#include "core/export/models/company_branding.h"
#include "modules/stowage/export/stow_doc_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class StowTemplateBuilder {
 public:
  // The diagram's relationship and media part.
  static constexpr const char* kDiagramRelId = "rIdStowDiagram1";
  static constexpr const char* kDiagramTarget = "media/stowDiagram.png";
  static constexpr const char* kDiagramPart = "word/media/stowDiagram.png";
  static constexpr long long kDiagramDrawingId = 9998;
  static constexpr int kUsableWidthDxa = 15398;

  // The DOCX bytes. Throws std::logic_error for a Loading Plan without its
  // TOTAL row, and passes on the package writer's "Failed to encode docx
  // archive.".
  QByteArray build(const std::optional<CompanyBranding>& branding, const StowDocData& data, const QString& footerText,
                   const std::optional<QByteArray>& logoPng) const;

  // Pieces of build, open for tests.

  // A paragraph whose properties element is always written: a spacing
  // element (line 240, auto) only when before or after is above zero, then a
  // justification only when an alignment is given; the content follows.
  static QString _p(const QString& contentXml, const QString& alignment = {}, int spacingBefore = 0,
                    int spacingAfter = 0);
  // A table cell of the width (dxa) holding the paragraphs.
  static QString _cell(const QStringList& parasXml, int widthDxa);
  // The page header lines; none without branding.
  static QStringList _brandingLines(const std::optional<CompanyBranding>& branding);
  // Document defaults only: Calibri, 9 pt, no space after, single lines.
  static QString _stylesXml();
  // A4 landscape with half-inch margins.
  static QString _sectionPropertiesXml();

 private:
  void _writeLoadingPlanHead(QString& body, const StowDocData& data) const;
  void _writeLoadingPlanTail(QString& body, const StowDocData& data) const;
  void _writeStowagePlan(QString& body, const StowDocData& data) const;
  void _writeStowagePlanTail(QString& body, const StowDocData& data) const;
};

}  // namespace tw
