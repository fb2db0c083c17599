#pragma once
// Writes the steel coil "Supervision Report" as a DOCX fill-in form: the
// values the program knows (reference, date, vessel, port, bill of lading
// quantity) are text controls and the photos image controls, both filled
// later by the report engine; everything the surveyor completes by hand is
// marked by a dark red placeholder. The builder reads no data itself.

#include "core/export/blocks/particulars_section.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/models/company_branding.h"
#include "modules/steel_coil/v2/report/steel_coil_report_types.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw::coil {

struct SteelCoilDocumentInputs {
  CompanyBranding branding;
  std::optional<QByteArray> logoBytes;
  QString vesselName;  // printed in the footer
  int holdCount = 1;
  // One list per hold in hold order, or empty for no hold photos at all.
  QList<QStringList> holdPhotoAliases;
  QStringList generalPhotoAliases;
  QStringList particularsPhotoAliases;
  QList<ParticularRow> particularRows;
  ReportLexicon lexicon;
  QList<DamageSummaryRow> damageSummary;
  QList<PieceListBlock> pieceList;
  QHash<QString, PixelSize> photoSizes;  // by alias
  QHash<QString, QString> captions;      // by alias
  bool weightMissing = false;
};

class SteelCoilTemplateBuilder {
 public:
  // Every content control takes the next id after `idCounter`; the
  // assembler starts each document at 1000, so the first id is 1001.
  explicit SteelCoilTemplateBuilder(long long idCounter = 1000) : idCounter_(idCounter) {}

  // The DOCX bytes. Throws std::invalid_argument, before anything is built,
  // for a hold count below 1, hold lists that do not match the hold count,
  // more than 6 photos in a hold or the general bucket, or more than one
  // particulars photo; std::logic_error when the package cannot be packed.
  QByteArray build(const SteelCoilDocumentInputs& inputs);

 private:
  long long nextId() { return ++idCounter_; }

  long long idCounter_;
};

}  // namespace tw::coil
