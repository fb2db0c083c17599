#pragma once
// Writes the "Hold Condition Survey Report" as a DOCX template: a cover whose
// five data fields are text controls, the vessel's particulars, the vessel and
// particulars photos, every area with its grade, notes, findings and photos,
// and the recommendations. Photos are image controls over placeholders; the
// report engine fills the controls afterwards by alias. Reads no database and
// no file: everything arrives in HcDocumentInputs.

#include "core/export/blocks/particulars_section.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/models/company_branding.h"
#include "modules/hold_condition/models/hc_job.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

// What the report shows of one finding; labels are already resolved.
struct HcFindingBlock {
  QString damageLabel;
  QString locationLabel;
  QString severityLabel;
  QString extentLabel;
  QString actionLabel;
  std::optional<QString> notes;
  QStringList photoAliases;  // 0 to 6
};

// What the report shows of one area.
struct HcAreaBlock {
  QString areaLabel;
  std::optional<QString> gradeLabel;  // none: "[fill]"
  std::optional<QString> notes;
  QList<HcFindingBlock> findings;
  QStringList areaPhotoAliases;  // 0 to 6
};

// One row of the recommendations table.
struct HcRecommendationRow {
  QString priorityLabel;
  QString text;
  std::optional<QString> dueDate;  // already written as it is printed; none: "-"

  bool operator==(const HcRecommendationRow&) const = default;
};

struct HcDocumentInputs {
  QList<HcAreaBlock> areas;
  CompanyBranding branding;
  QString vesselName;  // printed in the footer
  std::optional<QByteArray> logoBytes;
  int holdCount = 0;
  QList<ParticularRow> particularRows;
  QStringList particularsPhotoAliases;  // 0 or 1
  QHash<QString, PixelSize> photoDimensions;
  QHash<QString, QString> captions;
  HcSurveyPurpose purpose = HcSurveyPurpose::condition;
  QList<HcRecommendationRow> recommendations;
  QStringList vesselPhotoAliases;  // 0 to 6
};

class HcTemplateBuilder {
 public:
  // Every content control of the document takes the next id after
  // lastUsedId; a report starts at 1000, so its first control gets 1001.
  explicit HcTemplateBuilder(long long lastUsedId = 1000) : counter_(lastUsedId) {}

  // The DOCX bytes. Throws std::invalid_argument, before anything is built,
  // when an alias list is over its cap (vessel 6, particulars 1, each finding
  // and each area 6); the packer's std::logic_error passes unchanged. Call
  // once per builder.
  QByteArray build(const HcDocumentInputs& inputs);

 private:
  long long nextId() { return ++counter_; }
  QString coverSection(int holdCount, HcSurveyPurpose purpose);
  QString areaSection(const HcAreaBlock& area, int areaNumber, const QHash<QString, QString>& captions,
                      PhotoGridBuilder& grids, QList<ImageRel>& rels, MediaEntries& media);
  static QString photoSection(const QString& title, const QString& gridXml);
  static QString findingBlock(const HcFindingBlock& finding, const QString& gridXml);
  static QString recommendationsSection(const QList<HcRecommendationRow>& rows);

  long long counter_;
};

// The cover's introduction sentence for a survey purpose.
QString hcPurposeIntroduction(HcSurveyPurpose purpose);

}  // namespace tw
