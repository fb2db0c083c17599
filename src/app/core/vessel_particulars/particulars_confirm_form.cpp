/*
 * Supplies the fields, opening texts, warning flags and resulting record of a confirmation form.
 * One test runs through all of it for numbers: whether the text shown for a value reads back as
 * that value. It decides what a field opens with, whether the field is flagged and which figure
 * stands behind an unedited text. Saving works out the opening texts again instead of remembering
 * them, so it needs the same current record and extraction that the form was opened with. String
 * keys alone tie the parts together.
 */
#include "core/vessel_particulars/particulars_confirm_form.h"

#include "core/utils/number_text.h"
#include "core/utils/outside_text.h"

namespace tw {
namespace {

// A value read wins even when it is an empty string; the stored one is used only when nothing was
// read.
QString text(const std::optional<QString>& read, const std::optional<QString>& stored) {
  if (read) return *read;
  return stored.value_or(QString());
}

// A value read that its field cannot show so that the field reads it back
// (a negative number in a field of digits): the field then opens as if
// nothing was read, and the sheet flags it (particularsConfirmFlags).
bool showable(std::optional<long long> read) { return read && particularsParseInt(QString::number(*read)) == read; }
// Both sides are compared at 15 significant digits because the text holds no more. 0.1 + 0.2 shows
// as "0.3", which equals the rounded value though not the exact one; an exact comparison would
// flag such figures.
bool showable(std::optional<double> read) {
  return read && particularsParseDouble(particularsNumberText(*read)) == roundSignificant(*read, 15);
}

// Only the value read is tested. With -5 read and 1998 stored, the field opens with "1998"; with
// nothing stored it opens empty.
QString whole(std::optional<long long> read, std::optional<long long> stored) {
  const std::optional<long long> value = showable(read) ? read : stored;
  return value ? QString::number(*value) : QString();
}

// The figure a number field opens with: the one read when the field can
// show it, else the stored one.
std::optional<double> opening(std::optional<double> read, std::optional<double> stored) {
  // Both the opening text and the figure kept on saving come from this choice, so the two cannot
  // disagree about which value the field shows.
  return showable(read) ? read : stored;
}

QString number(std::optional<double> read, std::optional<double> stored) {
  const std::optional<double> value = opening(read, stored);
  return value ? particularsNumberText(*value) : QString();
}

}  // namespace

const QList<ParticularsConfirmField>& particularsConfirmFields() {
  using K = ParticularsFieldKind;
  // Built on the first call and kept for the life of the program, so callers may hold the
  // reference. A key changed here must change in the opening texts, the flags and the result as
  // well, since nothing checks that they match.
  static const QList<ParticularsConfirmField> fields{
      {QStringLiteral("vesselName"), QStringLiteral("Vessel Name"), K::text, true},
      {QStringLiteral("imoNumber"), QStringLiteral("IMO Number"), K::digits, false},
      {QStringLiteral("callSign"), QStringLiteral("Call Sign"), K::text, true},
      {QStringLiteral("flag"), QStringLiteral("Flag"), K::text, false},
      {QStringLiteral("classification"), QStringLiteral("Classification Society"), K::text, false},
      {QStringLiteral("owner"), QStringLiteral("Owner"), K::text, false},
      {QStringLiteral("yearBuilt"), QStringLiteral("Year Built"), K::digits, false},
      {QStringLiteral("loa"), QStringLiteral("LOA (m)"), K::decimal, false},
      {QStringLiteral("lbp"), QStringLiteral("LBP (m)"), K::decimal, false},
      {QStringLiteral("beam"), QStringLiteral("Beam (m)"), K::decimal, false},
      {QStringLiteral("depthMoulded"), QStringLiteral("Depth Moulded (m)"), K::decimal, false},
      {QStringLiteral("grossTonnage"), QStringLiteral("Gross Tonnage"), K::decimal, false},
      {QStringLiteral("netTonnage"), QStringLiteral("Net Tonnage"), K::decimal, false},
      {QStringLiteral("dwt"), QStringLiteral("DWT"), K::decimal, false},
      {QStringLiteral("summerDraft"), QStringLiteral("Summer Draft (m)"), K::decimal, false},
      {QStringLiteral("lightship"), QStringLiteral("Lightship (mt)"), K::decimal, false},
  };
  return fields;
}

bool particularsOffersVesselName(const std::optional<QString>& currentVesselName) {
  // A name of blanks only counts as no name.
  return !currentVesselName || currentVesselName->trimmed().isEmpty();
}

ParticularsConfirmTexts particularsConfirmInitialTexts(const std::optional<VesselDetails>& current,
                                                       const ParticularsExtraction& extraction) {
  // Without a current record an empty one stands in, so every fallback below is simply none.
  const VesselParticulars stored = current ? current->particulars() : VesselParticulars{};
  const ParticularsExtraction& read = extraction;
  // The IMO number is a text in the record although its field takes digits, so it skips the
  // read-back test that the year and the decimals go through.
  return ParticularsConfirmTexts{
      {QStringLiteral("vesselName"), read.vesselName.value_or(QString())},
      {QStringLiteral("imoNumber"), text(read.imoNumber, stored.imoNumber)},
      {QStringLiteral("callSign"), text(read.callSign, stored.callSign)},
      {QStringLiteral("flag"), text(read.flag, stored.flag)},
      {QStringLiteral("classification"), text(read.classification, stored.classification)},
      {QStringLiteral("owner"), text(read.owner, stored.owner)},
      {QStringLiteral("yearBuilt"), whole(read.yearBuilt, stored.yearBuilt)},
      {QStringLiteral("loa"), number(read.loa, stored.loa)},
      {QStringLiteral("lbp"), number(read.lbp, stored.lbp)},
      {QStringLiteral("beam"), number(read.beam, stored.beam)},
      {QStringLiteral("depthMoulded"), number(read.depthMoulded, stored.depthMoulded)},
      {QStringLiteral("grossTonnage"), number(read.grossTonnage, stored.grossTonnage)},
      {QStringLiteral("netTonnage"), number(read.netTonnage, stored.netTonnage)},
      {QStringLiteral("dwt"), number(read.dwt, stored.dwt)},
      {QStringLiteral("summerDraft"), number(read.summerDraft, stored.summerDraft)},
      {QStringLiteral("lightship"), number(read.lightship, stored.lightship)},
  };
}

QSet<QString> particularsConfirmFlags(const ParticularsExtraction& extraction) {
  // Starts from a copy of the extraction's own flags; as a set, it holds a key once even when both
  // reasons apply.
  QSet<QString> flags = extraction.flaggedFields;
  const auto flagUnshown = [&flags](const char* key, auto read) {
    // The type of the value picks the matching showable test, whole number or decimal. A value
    // that was not read at all adds no flag, because there is nothing to check.
    if (read && !showable(read)) flags.insert(QString::fromLatin1(key));
  };
  flagUnshown("yearBuilt", extraction.yearBuilt);
  flagUnshown("loa", extraction.loa);
  flagUnshown("lbp", extraction.lbp);
  flagUnshown("beam", extraction.beam);
  flagUnshown("depthMoulded", extraction.depthMoulded);
  flagUnshown("grossTonnage", extraction.grossTonnage);
  flagUnshown("netTonnage", extraction.netTonnage);
  flagUnshown("dwt", extraction.dwt);
  flagUnshown("summerDraft", extraction.summerDraft);
  flagUnshown("lightship", extraction.lightship);
  return flags;
}

ParticularsConfirmResult particularsConfirmResultFrom(long long jobId, const std::optional<VesselDetails>& current,
                                                      const ParticularsExtraction& extraction,
                                                      const ParticularsConfirmTexts& texts, bool offersVesselName) {
  // A key missing from the texts gives an empty string, so it is treated like a field left blank.
  const auto at = [&texts](const char* key) { return texts.value(QString::fromLatin1(key)); };
  // A number field still showing the text it opened with keeps the figure
  // behind that text exactly: the text shows it at 15 significant digits.
  const VesselParticulars stored = current ? current->particulars() : VesselParticulars{};
  const auto decimal = [&at](const char* key, std::optional<double> read, std::optional<double> kept) {
    // The exact figure and its text are passed on together. If 0.30000000000000004 was read, the
    // field opened with "0.3"; when it still says "0.3" on saving, the longer figure is kept, and
    // reading the text instead would quietly shorten it.
    const std::optional<double> shown = opening(read, kept);
    return readKeptNumber(at(key), number(read, kept), shown, kParticularsDecimalFormat);
  };
  // Texts go as typed (the repository trims them); a blank one is none, so a
  // form emptied by the surveyor removes the record rather than storing a
  // row of nothing.
  const auto typed = [&at](const char* key) -> std::optional<QString> {
    // Trimming serves only the blank test; the value returned keeps the blanks around it.
    const QString value = at(key);
    if (value.trimmed().isEmpty()) return std::nullopt;
    return value;
  };
  VesselParticulars p;
  p.imoNumber = typed("imoNumber");
  p.callSign = typed("callSign");
  p.flag = typed("flag");
  p.classification = typed("classification");
  p.owner = typed("owner");
  // The year needs no such care, as the text of a whole number shows all its digits.
  p.yearBuilt = particularsParseInt(at("yearBuilt"));
  // The form has no field for this date, so without the copy each save would drop it.
  p.deliveryDate = current ? current->deliveryDate() : std::nullopt;
  p.loa = decimal("loa", extraction.loa, stored.loa);
  p.lbp = decimal("lbp", extraction.lbp, stored.lbp);
  p.beam = decimal("beam", extraction.beam, stored.beam);
  p.depthMoulded = decimal("depthMoulded", extraction.depthMoulded, stored.depthMoulded);
  p.grossTonnage = decimal("grossTonnage", extraction.grossTonnage, stored.grossTonnage);
  p.netTonnage = decimal("netTonnage", extraction.netTonnage, stored.netTonnage);
  p.dwt = decimal("dwt", extraction.dwt, stored.dwt);
  p.summerDraft = decimal("summerDraft", extraction.summerDraft, stored.summerDraft);
  p.lightship = decimal("lightship", extraction.lightship, stored.lightship);
  std::optional<QString> serverId;
  if (current) serverId = current->serverId();
  ParticularsConfirmResult result{VesselDetails(jobId, p, serverId), std::nullopt};
  // The vessel name travels beside the record, not in it. The caller says whether the field was
  // offered, so a text under that key is ignored when it was not.
  if (offersVesselName) {
    // The job's name for the vessel: kept to one clean line like every text
    // that came with the extraction.
    const QString name = cleanOutsideText(at("vesselName"), text_limits::kVesselName);
    // A name with nothing left after cleaning stays none, so callers never receive an empty name.
    if (!name.isEmpty()) result.vesselName = name;
  }
  return result;
}

}  // namespace tw
