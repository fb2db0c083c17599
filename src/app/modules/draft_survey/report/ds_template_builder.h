#pragma once
// Writes the certificate of draft survey in code: a first page with the
// title, the vessel picture, the particulars, the time log and the
// conditions; a second page with the title again, the reference block, the
// computation table, the result summary and the closing with two stamp
// boxes; and, from a new page, the deductions annex. Packed into DOCX bytes
// on an A4 portrait page with the company branding in the page header and
// the vessel name in the footer. The only content control is the vessel
// picture, which the report engine fills.
//
// One builder per document. Synchronous: run it off the interface thread.

#include "core/export/blocks/particulars_section.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/models/company_branding.h"
#include "modules/draft_survey/report/ds_report_blocks.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw {

// What the certificate prints.
struct DsTemplateInputs {
  CompanyBranding branding;
  std::vector<DsCertificateColumn> columns;  // one or two
  QString vesselName;                        // the footer text
  DsCertificateHeader header;
  std::optional<QByteArray> logo;
  QList<ParticularRow> particulars;
  std::vector<DsSummaryLine> summary;
  QString title;
  std::optional<QString> pictureAlias;  // none: no picture block
  std::optional<PixelSize> pictureSize;
};

class DsTemplateBuilder {
 public:
  // The DOCX bytes. Throws std::invalid_argument for a number of columns other
  // than 1 or 2, before anything is built, and passes on the package writer's
  // "Failed to encode docx archive.".
  QByteArray build(const DsTemplateInputs& in);

  // Pieces of build, open for tests.

  // Next element id: the counter starts at 1000, so the first is 1001.
  long long _id() { return ++idCounter_; }

  // Fixed-point texts: draughts and lengths with 5 decimals, tonnes with 3,
  // densities with 4; "-" for none. _signed adds "+" unless the text starts
  // with "-".
  static QString _m(std::optional<double> value);
  static QString _mt(std::optional<double> value);
  static QString _density(std::optional<double> value);
  static QString _signed(double value);
  // "<signed> mt", then " (<signed percent>%)" when there is a percent.
  static QString _deviationText(const DsSummaryLine& line);

  // A label and its value trimmed, or "-" when absent or blank.
  static QString _headerLine(const QString& label, const std::optional<QString>& value);
  static QString _titleBlock(const QString& title);
  static QString _timeLogSection(const DsCertificateHeader& header, const std::vector<DsCertificateColumn>& columns);
  static QString _conditionSection(const DsCertificateHeader& header, const std::vector<DsCertificateColumn>& columns);
  static QString _spine(const DsCertificateHeader& header);
  static QString _computationTable(const std::vector<DsCertificateColumn>& columns);
  static QString _summaryBlock(const std::vector<DsSummaryLine>& lines);
  static QString _summaryValueRun(const DsSummaryLine& line);
  static QString _underlinedBold(const QString& text);
  // The closing sentence and the two stamp boxes, each a caption over
  // stampLines empty lines.
  static QString _footerBlock(int stampLines = kStampLines);
  static QString _deductionsAnnex(const std::vector<DsCertificateColumn>& columns);
  // The annex from a new page, or nothing for an empty annex.
  static QString _annex(const QString& annexXml);

  // The vessel picture's box: 6.2 x 3.3 inch, lowered (to no less than one
  // inch) to the height the first page has left for it once the page header
  // with its logo, the footer, the particulars, the time log and the
  // conditions are counted, so that the first part keeps its page.
  static EmuExtent _firstPagePictureBox(const DsTemplateInputs& in);

  // Empty lines a stamp box holds for the stamp and the signature: six, or
  // as few as two when a tall page header (or long reference lines) leaves
  // the second page less room, so that the summary and the closing stay on it.
  static constexpr int kStampLines = 6;
  static constexpr int kMinStampLines = 2;
  static int _stampLines(const DsTemplateInputs& in);

  // Document defaults only: Calibri 10 pt, no space after, single lines.
  static QString _stylesXml();
  // A4 portrait with its margins.
  static QString _sectionPropertiesXml();

 private:
  long long idCounter_ = 1000;
};

// The page header lines from the company branding.
QStringList _brandingLines(const CompanyBranding& branding);

}  // namespace tw
