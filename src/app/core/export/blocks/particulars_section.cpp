/*
 * Builds the vessel particulars table of a report in two steps. particularRowsFor() turns the
 * record into label and text pairs, and particularsSection() renders such pairs as
 * WordprocessingML, so wording and units are settled before any XML is made.
 */
#include "core/export/blocks/particulars_section.h"

#include "core/export/xml/ooxml_helpers.h"
#include "core/vessel_particulars/particulars_field_rules.h"

#include <QStringList>

namespace tw {
namespace {

// Widths are in twentieths of a point; 3000 + 6000 makes a table 6.25 inches wide. The cells and
// the table's column list both use these constants and so agree.
constexpr int kLabelWidthDxa = 3000;
constexpr int kValueWidthDxa = 6000;

// A missing number stays missing instead of becoming a bare unit; zero counts as a value. 200 with
// "m" gives "200 m", and a null unit adds nothing.
std::optional<QString> measured(std::optional<double> value, const char* unit) {
  if (!value) return std::nullopt;
  QString text = particularsNumberText(*value);
  if (unit) text += QLatin1Char(' ') + QLatin1String(unit);
  return text;
}

}  // namespace

QList<ParticularRow> particularRowsFor(const std::optional<VesselDetails>& details) {
  const VesselParticulars p = details ? details->particulars() : VesselParticulars{};
  const std::optional<QString> year =
      p.yearBuilt ? std::optional<QString>(QString::number(*p.yearBuilt)) : std::nullopt;
  // The order of this list is the printed order.
  return {
      {QStringLiteral("IMO Number"), p.imoNumber},
      {QStringLiteral("Call Sign"), p.callSign},
      {QStringLiteral("Flag"), p.flag},
      {QStringLiteral("Classification"), p.classification},
      {QStringLiteral("Owner"), p.owner},
      {QStringLiteral("Year Built"), year},
      {QStringLiteral("LOA"), measured(p.loa, "m")},
      {QStringLiteral("LBP"), measured(p.lbp, "m")},
      {QStringLiteral("Beam"), measured(p.beam, "m")},
      {QStringLiteral("Depth Moulded"), measured(p.depthMoulded, "m")},
      {QStringLiteral("Gross Tonnage"), measured(p.grossTonnage, nullptr)},
      {QStringLiteral("Net Tonnage"), measured(p.netTonnage, nullptr)},
      {QStringLiteral("DWT"), measured(p.dwt, "mt")},
      {QStringLiteral("Summer Draft"), measured(p.summerDraft, "m")},
      {QStringLiteral("Lightship"), measured(p.lightship, "mt")},
  };
}

QString particularsSection(const QList<ParticularRow>& rows) {
  QStringList tableRows;
  tableRows.reserve(rows.size());
  for (const ParticularRow& r : rows) {
    const QString label = ooxml::cell(ooxml::run(r.label, ooxml::RunOptions().withBold()), kLabelWidthDxa);
    // Only a missing value becomes the placeholder; a present but empty string does not.
    const QString value = r.value ? ooxml::cell(ooxml::run(*r.value), kValueWidthDxa)
                                  : ooxml::cell(ooxml::placeholderRun(QStringLiteral("[fill]")), kValueWidthDxa);
    tableRows << ooxml::row({label, value});
  }
  return ooxml::heading(QStringLiteral("Vessel Particulars")) +
         ooxml::table({kLabelWidthDxa, kValueWidthDxa}, tableRows) + ooxml::emptyPara();
}

}  // namespace tw
