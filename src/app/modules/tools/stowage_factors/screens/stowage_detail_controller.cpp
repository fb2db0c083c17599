/*
 * Turns one cargo into the texts and lists its detail page shows. The cargo and the catalogue are
 * handed over at construction and stay as they are; the one thing that changes is the per-long-ton
 * flag, whose setter emits changed(). That flag affects the cubic-feet row and the closing note,
 * so the badge, prose and related cargoes can be read once. The catalogue serves to turn the
 * cargo's related slugs into full cargoes.
 */
#include "modules/tools/stowage_factors/screens/stowage_detail_controller.h"

#include "core/utils/number_text.h"
#include "modules/tools/stowage_factors/stowage_units.h"

#include <cmath>
#include <utility>

namespace tw {

using namespace stowage_factors;

StowageDetailController::StowageDetailController(StowageCargo cargo, StowageDataset dataset, QObject* parent)
    : QObject(parent), cargo_(std::move(cargo)), dataset_(std::move(dataset)) {}

void StowageDetailController::setPerLongTon(bool perLongTon) {
  if (perLongTon_ == perLongTon) return;
  perLongTon_ = perLongTon;
  emit changed();
}

// Decided on the typical factor as printed (2 decimals), so 1.134 shown as
// 1.13 is deadweight cargo, as the note says.
bool StowageDetailController::isMeasurementCargo() const {
  // The comparison is strict: a typical factor of exactly 1.13 is still deadweight, 1.14 is
  // measurement cargo.
  return compareDecimals(cargo_.sf().typical, kDeadweightLimit, 2) > 0;
}

QString StowageDetailController::badgeText() const {
  return isMeasurementCargo() ? QStringLiteral("Measurement cargo") : QStringLiteral("Deadweight cargo");
}

QString StowageDetailController::badgeNote() {
  return QStringLiteral(
      "Typical SF at or below 1.13 m3/t (~40 ft3/t) = deadweight cargo (ship reaches her marks before the holds "
      "fill); above = measurement cargo (holds fill first).");
}

QString StowageDetailController::brokenStowageText(double percent) {
  // A whole percentage drops its decimal, so 5.0 prints as "5%" and 7.5 as "7.5%". Wholeness is
  // tested before rounding, so 4.96 still gets one decimal and prints as "5.0%".
  const bool whole = std::trunc(percent) == percent;
  return fixedQText(percent, whole ? 0 : 1) + QLatin1Char('%');
}

std::optional<QString> StowageDetailController::groupExplanation(const QString& group) {
  // Built once, on the first call. Codes must match exactly, case and spaces included; any other
  // code yields no explanation, and its data row then has no second line.
  static const QList<std::pair<QString, QString>> explanations{
      {QStringLiteral("A"),
       QStringLiteral("Group A: may liquefy if shipped wetter than its transportable moisture limit.")},
      {QStringLiteral("B"), QStringLiteral("Group B: carries a chemical hazard.")},
      {QStringLiteral("A and B"), QStringLiteral("Groups A and B: may liquefy and also carries a chemical hazard.")},
      {QStringLiteral("A and C"),
       QStringLiteral("Group A or C by grade: coarse grades are inert, but fine or wet grades may liquefy.")},
      {QStringLiteral("C"), QStringLiteral("Group C: neither liable to liquefy nor chemically hazardous.")},
      {QStringLiteral("n/a"), QStringLiteral("Outside the IMSBC Code (not a solid bulk cargo schedule).")},
  };
  for (const auto& [key, text] : explanations) {
    if (key == group) return text;
  }
  return std::nullopt;
}

QList<StowageDetailController::DataRow> StowageDetailController::dataRows() const {
  const StowageFactorRange& sf = cargo_.sf();
  QList<DataRow> rows;
  rows.append({QStringLiteral("Stowage factor"),
               fixedQText(sf.min, 2) + QLatin1Char('-') + fixedQText(sf.max, 2) + QStringLiteral(" m3/t (typical ") +
                   fixedQText(sf.typical, 2) + QLatin1Char(')'),
               std::nullopt});
  const QString unit = perLongTon_ ? QStringLiteral("ft3/LT") : QStringLiteral("ft3/t");
  // Uses the same flag as the unit text above, so the figures and the unit printed beside them
  // change together.
  const auto feet = [this](double value) { return fixedQText(stowageCubicFeet(value, perLongTon_), 1); };
  // This row must stay second, at index kConvertedRow, because the page puts the unit chips
  // directly after that index.
  rows.append({QStringLiteral("In ") + unit,
               feet(sf.min) + QLatin1Char('-') + feet(sf.max) + QLatin1Char(' ') + unit + QStringLiteral(" (typical ") +
                   feet(sf.typical) + QLatin1Char(')'),
               std::nullopt});
  rows.append({QStringLiteral("Density"),
               fixedQText(stowageDensity(sf.typical), 2) + QStringLiteral(" t/m3 (from typical)"), std::nullopt});
  const QString& group = cargo_.imsbcGroup();
  // Only the displayed value is replaced for "n/a"; the explanation is still looked up by the raw
  // code, which has its own entry.
  rows.append({QStringLiteral("IMSBC group"), group == QLatin1String("n/a") ? QStringLiteral("Not classified") : group,
               groupExplanation(group)});
  // The optional rows come last, so a cargo without them does not shift the index of the rows
  // above.
  if (cargo_.bcsn()) rows.append({QStringLiteral("BCSN"), *cargo_.bcsn(), std::nullopt});
  if (cargo_.angleOfRepose()) rows.append({QStringLiteral("Angle of repose"), *cargo_.angleOfRepose(), std::nullopt});
  if (cargo_.brokenStowagePct()) {
    rows.append({QStringLiteral("Broken stowage"), brokenStowageText(*cargo_.brokenStowagePct()), std::nullopt});
  }
  return rows;
}

QString StowageDetailController::closingNote() const {
  return perLongTon_ ? QStringLiteral("ft3/LT figures are per long ton (1.01605 t).")
                     : QStringLiteral("ft3/t figures are per metric tonne.");
}

QStringList StowageDetailController::paragraphs(const QString& text) {
  QStringList result;
  // Splits at exactly two newlines. Three in a row leave a newline on the next piece, which
  // trimming removes; four leave an empty piece, which is dropped. A single newline stays inside
  // its paragraph, and a line holding only spaces does not separate two.
  for (const QString& piece : text.split(QStringLiteral("\n\n"))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) result.append(trimmed);
  }
  return result;
}

QList<StowageDetailController::Section> StowageDetailController::sections() const {
  // Fixes both the display order and the choice of sections: a key of the cargo that is not listed
  // here is not shown.
  static const QList<std::pair<QString, QString>> order{
      {QStringLiteral("description"), QStringLiteral("Description")},
      {QStringLiteral("stowage_and_loading"), QStringLiteral("Stowage & loading")},
      {QStringLiteral("hazards_and_handling"), QStringLiteral("Hazards & handling")},
      {QStringLiteral("carriage_and_discharge"), QStringLiteral("Carriage & discharge")},
  };
  QList<Section> result;
  for (const auto& [key, title] : order) {
    const auto it = cargo_.sections().constFind(key);
    // The end check must come first, as the iterator may not be dereferenced there. Skipping blank
    // text keeps a title from appearing with no paragraphs, since non-blank text always yields at
    // least one.
    if (it == cargo_.sections().cend() || it->trimmed().isEmpty()) continue;
    result.append({title, paragraphs(*it)});
  }
  return result;
}

QList<StowageCargo> StowageDetailController::relatedCargoes() const {
  QList<StowageCargo> result;
  for (const QString& slug : cargo_.relatedCargoes()) {
    // A slug the catalogue does not know is passed over, so the result may be shorter than the
    // cargo's own list, or empty.
    if (std::optional<StowageCargo> related = dataset_.cargoBySlug(slug)) result.append(std::move(*related));
  }
  return result;
}

QString StowageDetailController::disclaimer() {
  return QStringLiteral(
      "Stowage factors and cargo properties shown here are indicative and vary with grade, origin, moisture content "
      "and packing. Always verify against the shipper's cargo declaration and the applicable IMSBC Code schedule "
      "before fixing or loading. This reference is not professional or safety advice.");
}

}  // namespace tw
