#include "modules/hold_condition/report/hc_template_builder.h"

#include "core/export/report_text.h"
#include "core/export/xml/ooxml_helpers.h"

#include <QRegularExpression>

#include <stdexcept>
#include <string>

namespace tw {
namespace {

using ooxml::RunOptions;

constexpr int kFindingLabelWidth = 2500;
constexpr int kFindingValueWidth = 6500;
constexpr int kPriorityWidth = 1500;
constexpr int kRecommendationWidth = 5700;
constexpr int kDueByWidth = 1800;
constexpr int kTitleHalfPoints = 28;
constexpr qsizetype kMaxPhotosPerGroup = 6;
constexpr int kBodyHalfPoints = 22;  // the styles' size
// Free text of more lines than this (notes, a recommendation) may split
// across pages, and is not held with what follows: a block that never splits
// moves whole to the next page, so a tall one would leave the page before it
// part empty, and one taller than a page would lose its last lines.
constexpr int kTallTextLines = 12;
// Half the body of a page under the page head, and the height of a row of
// photos with its caption and the paragraph above it (points): a finding's
// table moves whole with its first photo row only while the two take no more
// than half a page, so that the page they leave is at least half filled.
constexpr double kHalfBodyPt = 300;
constexpr double kPhotoRowPt = 180 + 2 * 13.42;

const QRegularExpression& lineBreak() {
  static const QRegularExpression pattern(QStringLiteral("\r\n|\r|\n"));
  return pattern;
}

bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Each line trimmed, empty ones dropped.
QStringList trimmedLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(lineBreak())) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines << trimmed;
  }
  return lines;
}

QStringList plainParas(const QStringList& lines) {
  QStringList paras;
  paras.reserve(lines.size());
  for (const QString& line : lines) paras << ooxml::para(ooxml::run(line));
  return paras;
}

void checkCount(qsizetype count, qsizetype cap, const std::string& what, const char* rule) {
  if (count > cap) {
    throw std::invalid_argument(what + " has " + std::to_string(count) + " entries; must be 0.." + std::to_string(cap) +
                                " " + rule);
  }
}

void checkAliasCounts(const HcDocumentInputs& in) {
  static constexpr const char* kFirstSix = "(caller filters to first 6).";
  checkCount(in.vesselPhotoAliases.size(), kMaxPhotosPerGroup, "vesselPhotoAliases", kFirstSix);
  checkCount(in.particularsPhotoAliases.size(), 1, "particularsPhotoAliases", "(the bucket is capped at one photo).");
  for (qsizetype a = 0; a < in.areas.size(); ++a) {
    const std::string area = "areas[" + std::to_string(a) + "]";
    const HcAreaBlock& block = in.areas[a];
    for (qsizetype f = 0; f < block.findings.size(); ++f) {
      checkCount(block.findings[f].photoAliases.size(), kMaxPhotosPerGroup,
                 area + ".findings[" + std::to_string(f) + "].photoAliases", kFirstSix);
    }
    checkCount(block.areaPhotoAliases.size(), kMaxPhotosPerGroup, area + ".areaPhotoAliases", kFirstSix);
  }
}

void keep(const PhotoGridFragment& grid, QList<ImageRel>& rels, MediaEntries& media) {
  rels += grid.imageRels;
  media.setAll(grid.media);
}

bool isTall(const QStringList& lines, int widthDxa) {
  return ooxml::estimatedCellLines(lines, widthDxa, kBodyHalfPoints) > kTallTextLines;
}

// A row of the cells, split across pages only when its free text is tall.
QString freeTextRow(const QStringList& cellsXml, const QStringList& lines, int widthDxa) {
  return isTall(lines, widthDxa) ? ooxml::splittableRow(cellsXml) : ooxml::row(cellsXml);
}

QString labelledRow(const QString& label, const QString& value) {
  return ooxml::row({ooxml::headerCell(label, kFindingLabelWidth), ooxml::cell(ooxml::run(value), kFindingValueWidth)});
}

}  // namespace

QString hcPurposeIntroduction(HcSurveyPurpose purpose) {
  switch (purpose) {
    case HcSurveyPurpose::onHire:
      return QStringLiteral(
          "This report records the findings of an on-hire hold condition survey covering the vessel's cargo holds "
          "and weather deck areas.");
    case HcSurveyPurpose::offHire:
      return QStringLiteral(
          "This report records the findings of an off-hire hold condition survey covering the vessel's cargo holds "
          "and weather deck areas.");
    case HcSurveyPurpose::preLoading:
      return QStringLiteral(
          "This report records the findings of a pre-loading hold condition survey covering the vessel's cargo "
          "holds and weather deck areas.");
    case HcSurveyPurpose::insurance:
      return QStringLiteral(
          "This report records the findings of a hold condition survey, carried out for insurance purposes, "
          "covering the vessel's cargo holds and weather deck areas.");
    case HcSurveyPurpose::condition: break;
  }
  return QStringLiteral(
      "This report records the findings of a hold condition survey covering the vessel's cargo holds and weather "
      "deck areas.");
}

QByteArray HcTemplateBuilder::build(const HcDocumentInputs& in) {
  checkAliasCounts(in);

  // One grid builder numbers the pictures of every grid in one sequence and
  // takes its control ids from this builder's counter.
  PhotoGridBuilder grids([this] { return nextId(); }, in.photoDimensions);
  QList<ImageRel> rels;
  MediaEntries media;

  const PhotoGridFragment vesselGrid = grids.buildGrid(QStringLiteral("vessel"), in.vesselPhotoAliases, in.captions);
  keep(vesselGrid, rels, media);
  const PhotoGridFragment particularsGrid =
      grids.buildGrid(QStringLiteral("particulars"), in.particularsPhotoAliases, in.captions);
  keep(particularsGrid, rels, media);

  QString areasXml;
  for (qsizetype a = 0; a < in.areas.size(); ++a) {
    areasXml += areaSection(in.areas[a], static_cast<int>(a + 1), in.captions, grids, rels, media);
  }

  // The cover comes first in the body but is built last, so its text
  // controls take their ids after every picture's.
  QString body = coverSection(in.holdCount, in.purpose);
  body += particularsSection(in.particularRows);
  body += photoSection(QStringLiteral("Vessel Photos"), vesselGrid.bodyXml);
  body += photoSection(QStringLiteral("Ship's Particulars Document"), particularsGrid.bodyXml);
  body += areasXml;
  body += recommendationsSection(in.recommendations);

  return ooxml::zipAsDocx(ooxml::documentXml(body), in.vesselName, in.logoBytes.value_or(QByteArray()),
                          reportBrandingLines(in.branding), rels, media, ooxml::standardStylesXml(),
                          ooxml::a4PortraitSectionXml());
}

QString HcTemplateBuilder::coverSection(int holdCount, HcSurveyPurpose purpose) {
  QString xml;
  xml += ooxml::labelValuePara(QStringLiteral("Reference:"), ooxml::textControl(QStringLiteral("reference"), nextId()));
  xml += ooxml::labelValuePara(QStringLiteral("Date:"), ooxml::textControl(QStringLiteral("report_date"), nextId()));
  xml += ooxml::emptyPara();
  xml += ooxml::heading(QStringLiteral("Hold Condition Survey Report"), kTitleHalfPoints);
  xml += ooxml::para(ooxml::run(hcPurposeIntroduction(purpose)));
  xml += ooxml::emptyPara();
  xml += ooxml::labelValuePara(QStringLiteral("Vessel:"), ooxml::textControl(QStringLiteral("vessel"), nextId()));
  xml += ooxml::labelValuePara(QStringLiteral("Port:"), ooxml::textControl(QStringLiteral("port"), nextId()));
  xml += ooxml::labelValuePara(QStringLiteral("Survey Date:"),
                               ooxml::textControl(QStringLiteral("survey_date"), nextId()));
  xml += ooxml::labelValuePara(QStringLiteral("Purpose:"), ooxml::run(purpose.labelText()));
  xml += ooxml::labelValuePara(QStringLiteral("Holds:"), ooxml::run(QString::number(holdCount)));
  xml += ooxml::emptyPara();
  return xml;
}

QString HcTemplateBuilder::areaSection(const HcAreaBlock& area, int areaNumber, const QHash<QString, QString>& captions,
                                       PhotoGridBuilder& grids, QList<ImageRel>& rels, MediaEntries& media) {
  const QString prefix = QStringLiteral("a") + QString::number(areaNumber);
  QString head = ooxml::heading(area.areaLabel);
  head += ooxml::labelValuePara(
      QStringLiteral("Overall Condition:"),
      area.gradeLabel ? ooxml::run(*area.gradeLabel) : ooxml::placeholderRun(QStringLiteral("[fill]")));
  const QStringList notes = hasText(area.notes) ? trimmedLines(*area.notes) : QStringList();
  QString notesXml;
  for (const QString& p : plainParas(notes)) notesXml += p;
  // The area's heading and lines stay on the page of its first finding; tall
  // notes run on from under the heading instead.
  QString xml;
  if (isTall(notes, kFindingLabelWidth + kFindingValueWidth)) {
    xml = ooxml::keptWithNext(head) + notesXml;
  } else {
    xml = ooxml::keptWithNext(head + notesXml);
  }
  if (area.findings.isEmpty()) {
    xml += ooxml::para(ooxml::placeholderRun(QStringLiteral("[No findings recorded in this area]")));
  } else {
    for (qsizetype f = 0; f < area.findings.size(); ++f) {
      const HcFindingBlock& finding = area.findings[f];
      const PhotoGridFragment grid =
          grids.buildGrid(prefix + QStringLiteral("_f") + QString::number(f + 1), finding.photoAliases, captions);
      keep(grid, rels, media);
      xml += findingBlock(finding, grid.bodyXml);
    }
  }
  const PhotoGridFragment areaGrid = grids.buildGrid(prefix + QStringLiteral("_area"), area.areaPhotoAliases, captions);
  keep(areaGrid, rels, media);
  xml += photoSection(QStringLiteral("Area Photos"), areaGrid.bodyXml);
  xml += ooxml::emptyPara();
  return xml;
}

QString HcTemplateBuilder::photoSection(const QString& title, const QString& gridXml) {
  if (gridXml.isEmpty()) return {};
  return ooxml::heading(title) + gridXml;
}

QString HcTemplateBuilder::findingBlock(const HcFindingBlock& finding, const QString& gridXml) {
  const QStringList values{finding.damageLabel, finding.locationLabel, finding.severityLabel, finding.extentLabel,
                           finding.actionLabel};
  QStringList rows{
      labelledRow(QStringLiteral("Damage"), values[0]),          labelledRow(QStringLiteral("Location"), values[1]),
      labelledRow(QStringLiteral("Severity"), values[2]),        labelledRow(QStringLiteral("Extent"), values[3]),
      labelledRow(QStringLiteral("Action Required"), values[4]),
  };
  int lines = 0;
  for (const QString& value : values) lines += ooxml::estimatedCellLines({value}, kFindingValueWidth, kBodyHalfPoints);
  if (hasText(finding.notes)) {
    const QStringList notes = trimmedLines(*finding.notes);
    rows << freeTextRow({ooxml::headerCell(QStringLiteral("Notes"), kFindingLabelWidth),
                         ooxml::cellOfParas(plainParas(notes), kFindingValueWidth)},
                        notes, kFindingValueWidth);
    lines += ooxml::estimatedCellLines(notes, kFindingValueWidth, kBodyHalfPoints);
  }
  // A short table is kept whole on its page, and on the page of its first
  // row of photos; a longer one starts where it stands and its last row goes
  // along with the photos (one with tall notes: its photos follow it).
  const QString table = ooxml::table({kFindingLabelWidth, kFindingValueWidth}, rows);
  const double tablePt = lines * (ooxml::estimatedLineHeightPt(kBodyHalfPoints) + 1);
  QString xml;
  if (gridXml.isEmpty()) {
    xml = ooxml::keptTogether(table);
  } else if (lines <= kTallTextLines && tablePt + kPhotoRowPt <= kHalfBodyPt) {
    xml = ooxml::keptWithNext(table + ooxml::emptyPara()) + gridXml;
  } else {
    xml = ooxml::keptAbove(table, gridXml);
  }
  return xml + ooxml::emptyPara();
}

QString HcTemplateBuilder::recommendationsSection(const QList<HcRecommendationRow>& recommendations) {
  QStringList rows{ooxml::headingRow({ooxml::headerCell(QStringLiteral("Priority"), kPriorityWidth),
                                      ooxml::headerCell(QStringLiteral("Recommendation"), kRecommendationWidth),
                                      ooxml::headerCell(QStringLiteral("Due By"), kDueByWidth)})};
  for (const HcRecommendationRow& r : recommendations) {
    QStringList lines = r.text.split(lineBreak());
    lines.removeAll(QString());
    rows << freeTextRow({ooxml::cell(ooxml::run(r.priorityLabel), kPriorityWidth),
                         ooxml::cellOfParas(plainParas(lines), kRecommendationWidth),
                         ooxml::cell(ooxml::run(r.dueDate.value_or(QStringLiteral("-"))), kDueByWidth)},
                        lines, kRecommendationWidth);
  }
  QString xml = ooxml::heading(QStringLiteral("Recommendations"));
  xml += ooxml::table({kPriorityWidth, kRecommendationWidth, kDueByWidth}, rows);
  if (recommendations.isEmpty()) {
    xml += ooxml::para(ooxml::placeholderRun(QStringLiteral("[No recommendations recorded]")));
  }
  xml += ooxml::emptyPara();
  return xml;
}

}  // namespace tw
