#include "modules/draft_survey/report/ds_template_builder.h"

#include "core/export/report_text.h"
#include "core/export/xml/ooxml_helpers.h"
#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace tw {

namespace {

using ooxml::cell;
using ooxml::emptyPara;
using ooxml::headerCell;
using ooxml::heading;
using ooxml::headingRow;
using ooxml::keptTogether;
using ooxml::keptWithFirstRows;
using ooxml::onNewPage;
using ooxml::para;
using ooxml::row;
using ooxml::run;
using ooxml::RunOptions;
using ooxml::table;

const QString kRight = QStringLiteral("right");
const QString kCenter = QStringLiteral("center");
const QString kDash = QStringLiteral("-");

QString fixed(std::optional<double> value, int decimals) {
  return value ? QString::fromStdString(fixedText(*value, decimals)) : kDash;
}

QString bold(const QString& text) { return run(text, RunOptions().withBold()); }

// A label line of the first part: its label and the value it prints, trimmed,
// or "-" when absent or blank.
struct LabelLine {
  QString label;
  QString value;
};

LabelLine labelLine(const QString& label, const std::optional<QString>& value) {
  const QString trimmed = value.value_or(QString()).trimmed();
  return {label, trimmed.isEmpty() ? kDash : trimmed};
}

// The time log's lines: the port times, then each survey's start and end.
std::vector<LabelLine> timeLogLines(const DsCertificateHeader& h, const std::vector<DsCertificateColumn>& columns) {
  std::vector<LabelLine> lines{labelLine(QStringLiteral("End of Sea Passage:"), h.endOfSeaPassage),
                               labelLine(QStringLiteral("Pilot on Board:"), h.pilotOnBoard),
                               labelLine(QStringLiteral("All Fast:"), h.allFast),
                               labelLine(QStringLiteral("Operation Commenced:"), h.operationCommenced),
                               labelLine(QStringLiteral("Operation Completed:"), h.operationCompleted)};
  for (const DsCertificateColumn& c : columns) {
    lines.push_back(labelLine(c.name + QStringLiteral(" Survey Commenced:"), c.surveyCommenced));
    lines.push_back(labelLine(c.name + QStringLiteral(" Survey Completed:"), c.surveyCompleted));
  }
  return lines;
}

// The condition's lines: the berthing, then each survey's sea condition.
std::vector<LabelLine> conditionLines(const DsCertificateHeader& h, const std::vector<DsCertificateColumn>& columns) {
  std::vector<LabelLine> lines{labelLine(QStringLiteral("Berthing Position:"), h.berthing)};
  for (const DsCertificateColumn& c : columns) {
    lines.push_back(
        labelLine(QStringLiteral("Sea Condition (") + c.name + QStringLiteral(" Survey):"), c.seaCondition));
  }
  return lines;
}

// The lines' paragraphs: each label with its value.
QString labelParas(const std::vector<LabelLine>& lines) {
  QString out;
  for (const LabelLine& line : lines) out += ooxml::labelValuePara(line.label, run(line.value));
  return out;
}

// Page geometry of the first page in points, from the section settings: A4
// portrait, side margins 1440 and top and bottom 720 twentieths, header and
// footer 360 from the edges.
constexpr double kPageHeightPt = 16838 / 20.0;
constexpr double kMarginPt = 720 / 20.0;
constexpr double kHeaderFooterDistancePt = 360 / 20.0;
constexpr double kTextWidthPt = (11906 - 2 * 1440) / 20.0;
constexpr double kCellPaddingPt = 2 * 108 / 20.0;  // a table cell's left and right margins
constexpr double kEmuPerPoint = 12700;

// Estimates of the word processor's layout, on the generous side: a line
// takes 1.22 times the font size (Calibri's), a character 0.58 of it (0.62
// bold), wider than Calibri, as the fonts that stand in for it are.
double lineHeightPt(double sizePt) { return sizePt * 1.22; }

int wrappedLines(const QString& text, double widthPt, double sizePt, bool isBold = false) {
  const double charPt = sizePt * (isBold ? 0.62 : 0.58);
  const int perLine = std::max(1, static_cast<int>(widthPt / charPt));
  int lines = 0;
  for (const QString& piece : text.split(QLatin1Char('\n'))) {
    lines += std::max<int>(1, static_cast<int>((piece.size() + perLine - 1) / perLine));
  }
  return lines;
}

// The height of label lines ("label value", 10 pt) across the text width.
double labelLinesPt(const std::vector<LabelLine>& lines) {
  double height = 0;
  for (const LabelLine& line : lines) {
    height += wrappedLines(line.label + QLatin1Char(' ') + line.value, kTextWidthPt, 10) * lineHeightPt(10);
  }
  return height;
}

// The body's room on a page once the page header (the logo beside the
// branding lines, 9 pt, in three fifths of the width, and the empty line
// under them that keeps the body off the head) and the footer (the vessel name beside the page
// number, and an empty paragraph) have taken theirs, with a line and a half
// to spare for the word processor's own rounding.
double bodyRoomPt(const DsTemplateInputs& in) {
  const double line = lineHeightPt(10);
  const QStringList brandingLines = _brandingLines(in.branding);
  double headerPt = 0;
  for (const QString& text : brandingLines) {
    headerPt += wrappedLines(text, kTextWidthPt * 0.6 - kCellPaddingPt, 9, true) * lineHeightPt(9);
  }
  if (const auto logo = ooxml::headerLogoExtent(in.logo.value_or(QByteArray()), !brandingLines.isEmpty())) {
    headerPt = std::max(headerPt, logo->second / kEmuPerPoint + 2);
  }
  if (headerPt > 0) headerPt += ooxml::kHeaderGapTwips / 20.0;
  const double top = std::max(kMarginPt, kHeaderFooterDistancePt + headerPt);
  const double bottom = std::max(kMarginPt, kHeaderFooterDistancePt + 2 * line);
  return kPageHeightPt - top - bottom - 1.5 * line;
}

// The height of a bordered table row whose cells hold these texts at 10 pt,
// each in its column's width (twentieths of a point).
double tableRowPt(const QList<std::pair<QString, int>>& cells, bool isBold = false) {
  int lines = 1;
  for (const auto& [text, widthDxa] : cells) {
    lines = std::max(lines, wrappedLines(text, widthDxa / 20.0 - kCellPaddingPt, 10, isBold));
  }
  return lines * lineHeightPt(10) + 0.5;  // and the rule under the row
}

// The closing sentence before the stamp boxes.
const QString kClosingText = QStringLiteral(
    "This survey was held without prejudice and is subject to the terms and conditions of all parties concerned. "
    "Respectfully submitted,");

}  // namespace

QString DsTemplateBuilder::_m(std::optional<double> value) { return fixed(value, 5); }
QString DsTemplateBuilder::_mt(std::optional<double> value) { return fixed(value, 3); }
QString DsTemplateBuilder::_density(std::optional<double> value) { return fixed(value, 4); }

QString DsTemplateBuilder::_signed(double value) { return signedFixedQText(value, 3); }

QString DsTemplateBuilder::_deviationText(const DsSummaryLine& line) {
  QString text = _signed(line.value) + QStringLiteral(" mt");
  if (line.percent) text += QStringLiteral(" (") + _signed(*line.percent) + QStringLiteral("%)");
  return text;
}

QString DsTemplateBuilder::_headerLine(const QString& label, const std::optional<QString>& value) {
  const LabelLine line = labelLine(label, value);
  return ooxml::labelValuePara(line.label, run(line.value));
}

QString DsTemplateBuilder::_titleBlock(const QString& title) {
  return para(run(title, RunOptions().withBold().withSize(28)), kCenter) + emptyPara();
}

QString DsTemplateBuilder::_timeLogSection(const DsCertificateHeader& header,
                                           const std::vector<DsCertificateColumn>& columns) {
  return heading(QStringLiteral("TIME LOG")) + labelParas(timeLogLines(header, columns));
}

QString DsTemplateBuilder::_conditionSection(const DsCertificateHeader& header,
                                             const std::vector<DsCertificateColumn>& columns) {
  return heading(QStringLiteral("CONDITION")) + labelParas(conditionLines(header, columns));
}

QString DsTemplateBuilder::_spine(const DsCertificateHeader& header) {
  // The reference prints as stored: an empty one leaves the label alone.
  QString out = para(run(QStringLiteral("OUR REF: ") + header.ourRef.value_or(kDash)), kRight);
  out += _headerLine(QStringLiteral("ACCOUNT:"), header.account);
  out += _headerLine(QStringLiteral("VESSEL:"), header.vessel);
  out += _headerLine(QStringLiteral("PORT:"), header.port);
  out += _headerLine(QStringLiteral("CARGO:"), header.cargo);
  out += emptyPara();
  return out;
}

namespace {

// One row of the computation table under its headings: the label, the text a
// column's value prints, and whether the values print bold.
struct ComputationLine {
  QString label;
  std::function<QString(const DsCertificateColumn&)> value;
  bool boldValues = false;
};

std::vector<ComputationLine> computationLines() {
  const auto m = [](std::optional<double> DsSurveyResult::*field) {
    return [field](const DsCertificateColumn& c) { return DsTemplateBuilder::_m(c.result.*field); };
  };
  const auto mt = [](std::optional<double> DsSurveyResult::*field) {
    return [field](const DsCertificateColumn& c) { return DsTemplateBuilder::_mt(c.result.*field); };
  };
  const auto draught = [](std::optional<double> DsCertificateColumn::*field) {
    return [field](const DsCertificateColumn& c) { return DsTemplateBuilder::_m(c.*field); };
  };
  const QString correction = QStringLiteral("CORRECTION TO PERPENDICULAR");
  const QString corrected = QStringLiteral("CORRECTED DISPLACEMENT");
  return {
      {QStringLiteral("FORWARD PORT"), draught(&DsCertificateColumn::draftFwdP)},
      {QStringLiteral("FORWARD STARBOARD"), draught(&DsCertificateColumn::draftFwdS)},
      {QStringLiteral("FORWARD MEAN"), m(&DsSurveyResult::forwardMean)},
      {correction, m(&DsSurveyResult::forwardCorrection)},
      {QStringLiteral("CORRECTED FORWARD MEAN"), m(&DsSurveyResult::correctedForwardMean)},
      {QStringLiteral("AFT PORT"), draught(&DsCertificateColumn::draftAftP)},
      {QStringLiteral("AFT STARBOARD"), draught(&DsCertificateColumn::draftAftS)},
      {QStringLiteral("AFT MEAN"), m(&DsSurveyResult::aftMean)},
      {correction, m(&DsSurveyResult::aftCorrection)},
      {QStringLiteral("CORRECTED AFTER MEAN"), m(&DsSurveyResult::correctedAftMean)},
      {QStringLiteral("FORE AND AFT MEAN"), m(&DsSurveyResult::foreAftMean)},
      {QStringLiteral("MIDSHIPS PORT"), draught(&DsCertificateColumn::draftMidP)},
      {QStringLiteral("MIDSHIPS STARBOARD"), draught(&DsCertificateColumn::draftMidS)},
      {QStringLiteral("MIDSHIPS MEAN"), m(&DsSurveyResult::midshipsMean)},
      {QStringLiteral("CORRECTION TO MIDPOINT"), m(&DsSurveyResult::midshipsCorrection)},
      {QStringLiteral("CORRECTED MIDSHIPS MEAN"), m(&DsSurveyResult::correctedMidshipsMean)},
      {QStringLiteral("MEAN OF MEANS 1"), m(&DsSurveyResult::meanOfMeans)},
      {QStringLiteral("MEAN OF MEANS 2"), m(&DsSurveyResult::quarterMean)},
      {QStringLiteral("DISPLACEMENT"), mt(&DsSurveyResult::displacement)},
      {QStringLiteral("TRIM"), m(&DsSurveyResult::trueTrim)},
      {QStringLiteral("TRIM CORRECTION"), mt(&DsSurveyResult::totalTrimCorrection)},
      {corrected, mt(&DsSurveyResult::displacementCorrectedForTrim)},
      {QStringLiteral("DENSITY"),
       [](const DsCertificateColumn& c) { return DsTemplateBuilder::_density(c.densityObserved); }},
      {QStringLiteral("DENSITY CORRECTION"), mt(&DsSurveyResult::densityCorrection)},
      {corrected, mt(&DsSurveyResult::displacementCorrectedForDensity)},
      {QStringLiteral("TOTAL DEDUCTIONS"), mt(&DsSurveyResult::totalDeductions)},
      {QStringLiteral("NET DISPLACEMENT"), mt(&DsSurveyResult::netDisplacement), true},
      {QStringLiteral("LIGHTSHIP"),
       [](const DsCertificateColumn& c) { return c.lightship ? DsTemplateBuilder::_mt(c.lightship) : QString(); }},
  };
}

}  // namespace

QString DsTemplateBuilder::_computationTable(const std::vector<DsCertificateColumn>& columns) {
  const int count = static_cast<int>(columns.size());
  const int width = count > 0 ? 5400 / count : 5400;
  QList<int> widths{3600};
  QStringList first{headerCell(QString(), 3600)};
  for (const DsCertificateColumn& c : columns) {
    widths << width;
    first << cell(bold(c.heading), width, kRight);
  }
  QStringList rows{headingRow(first)};
  for (const ComputationLine& line : computationLines()) {
    QStringList cells{headerCell(line.label, 3600)};
    for (const DsCertificateColumn& c : columns) {
      cells << cell(run(line.value(c), RunOptions().withBold(line.boldValues)), width, kRight);
    }
    rows << row(cells);
  }
  return table(widths, rows);
}

QString DsTemplateBuilder::_underlinedBold(const QString& text) {
  return run(text, RunOptions().withBold().withUnderline());
}

QString DsTemplateBuilder::_summaryValueRun(const DsSummaryLine& line) {
  if (line.deviation) {
    // The colour follows the printed figure: a deviation that reads +0.000 is green.
    const bool notBelowZero = compareDecimals(line.value, 0, 3) >= 0 || std::isnan(line.value);
    return run(_deviationText(line),
               RunOptions().withBold().withColor(notBelowZero ? QStringLiteral("00B050") : QStringLiteral("C00000")));
  }
  const QString value = QString::fromStdString(fixedText(line.value, 3));
  return line.underlined ? _underlinedBold(value) : bold(value);
}

QString DsTemplateBuilder::_summaryBlock(const std::vector<DsSummaryLine>& lines) {
  if (lines.empty()) return {};
  QStringList rows;
  for (const DsSummaryLine& line : lines) {
    rows << row({cell(line.underlined ? _underlinedBold(line.label) : bold(line.label), 5400),
                 cell(_summaryValueRun(line), 3600, kRight)});
  }
  return table({5400, 3600}, rows);
}

QString DsTemplateBuilder::_footerBlock(int stampLines) {
  QString out = emptyPara();
  out += para(run(kClosingText));
  out += emptyPara();
  const auto stampBox = [stampLines](const QString& caption) {
    QStringList paras{para(run(caption))};
    for (int i = 0; i < stampLines; ++i) paras << emptyPara();
    return ooxml::cellOfParas(paras, 4500);
  };
  out += table({4500, 4500}, {row({stampBox(QStringLiteral("For the Vessel / Ship's Stamp")),
                                   stampBox(QStringLiteral("For the Surveyor / Company Stamp"))})});
  return out;
}

QString DsTemplateBuilder::_deductionsAnnex(const std::vector<DsCertificateColumn>& columns) {
  bool any = false;
  for (const DsCertificateColumn& c : columns) any = any || !c.deductions.empty();
  if (!any) return {};
  QString out = heading(QStringLiteral("Annex A — Deductions Detail"));
  for (const DsCertificateColumn& c : columns) {
    if (c.deductions.empty()) continue;
    // Each heading stays with its table's first rows; a table runs on from
    // where it stands, its rows whole, so a long one never leaves the page
    // before it part empty.
    const QString surveyHeading = heading(c.name + QStringLiteral(" Survey"), 22);
    QStringList rows{
        headingRow({headerCell(QStringLiteral("Category"), 5400), headerCell(QStringLiteral("Weight (mt)"), 3600)})};
    for (const DsDeductionCategoryRow& d : c.deductions) {
      rows << row({cell(run(d.label), 5400), cell(run(_mt(d.weight)), 3600, kRight)});
    }
    rows << row({cell(bold(QStringLiteral("TOTAL DEDUCTIONS")), 5400),
                 cell(bold(_mt(c.result.totalDeductions)), 3600, kRight)});
    out += keptWithFirstRows(surveyHeading + table({5400, 3600}, rows));
    out += emptyPara();
    for (const DsTankTable& t : c.tankTables) {
      const QString tankHeading = para(bold(c.name + QStringLiteral(" — ") + t.title));
      // Each heading's longest word fits its column in the widest font a
      // word processor may put in Calibri's place: headings break between
      // words only.
      const QList<int> widths{2100, 1400, 1500, 1400, 1200, 1400};
      QStringList tankRows{
          headingRow({headerCell(QStringLiteral("Tank"), 2100), headerCell(QStringLiteral("Sounding"), 1400),
                      headerCell(QStringLiteral("Correction"), 1500), headerCell(QStringLiteral("Volume"), 1400),
                      headerCell(QStringLiteral("Density"), 1200), headerCell(QStringLiteral("Weight"), 1400)})};
      for (const DsTankRow& r : t.rows) {
        tankRows << row({cell(run(r.tankName), 2100), cell(run(fixed(r.sounding, 3)), 1400, kRight),
                         cell(run(fixed(r.soundingCorrection, 3)), 1500, kRight),
                         cell(run(fixed(r.volume, 3)), 1400, kRight), cell(run(fixed(r.density, 4)), 1200, kRight),
                         cell(run(fixed(r.weight, 3)), 1400, kRight)});
      }
      out += keptWithFirstRows(tankHeading + table(widths, tankRows));
      out += emptyPara();
    }
  }
  return out;
}

QString DsTemplateBuilder::_annex(const QString& annexXml) {
  return annexXml.isEmpty() ? QString() : onNewPage(annexXml);
}

EmuExtent DsTemplateBuilder::_firstPagePictureBox(const DsTemplateInputs& in) {
  const double line = lineHeightPt(10);
  const double headingLine = lineHeightPt(12);

  // Everything else the first part holds.
  double usedPt = lineHeightPt(14) + line;  // the title and its empty paragraph
  usedPt += line + 2;                       // the empty paragraph under the picture, and its line's depth
  usedPt += headingLine + line;             // "Vessel Particulars" and the empty paragraph under the table
  for (const ParticularRow& row : in.particulars) {
    const int lines =
        std::max(wrappedLines(row.label, 3000 / 20.0 - kCellPaddingPt, 10, true),
                 wrappedLines(row.value.value_or(QStringLiteral("[fill]")), 6000 / 20.0 - kCellPaddingPt, 10));
    usedPt += lines * line + 0.5;  // and the rule under the row
  }
  usedPt += line;  // the empty paragraph before the time log
  usedPt += headingLine + labelLinesPt(timeLogLines(in.header, in.columns)) + line + headingLine +
            labelLinesPt(conditionLines(in.header, in.columns));

  const double roomPt = bodyRoomPt(in) - usedPt;
  const long long minimum = 914400;  // one inch
  const long long height = std::clamp(static_cast<long long>(roomPt * kEmuPerPoint), minimum, kSinglePictureBox.cy);
  return EmuExtent{kSinglePictureBox.cx, height};
}

int DsTemplateBuilder::_stampLines(const DsTemplateInputs& in) {
  const double line = lineHeightPt(10);
  // The second part from its title to the closing sentence.
  double usedPt = lineHeightPt(14) + line;  // the title and its empty paragraph
  usedPt += wrappedLines(QStringLiteral("OUR REF: ") + in.header.ourRef.value_or(kDash), kTextWidthPt, 10) * line;
  usedPt += labelLinesPt(
      {labelLine(QStringLiteral("ACCOUNT:"), in.header.account), labelLine(QStringLiteral("VESSEL:"), in.header.vessel),
       labelLine(QStringLiteral("PORT:"), in.header.port), labelLine(QStringLiteral("CARGO:"), in.header.cargo)});
  usedPt += line;  // the empty paragraph under the reference block
  const int valueWidth = in.columns.empty() ? 5400 : 5400 / static_cast<int>(in.columns.size());
  QList<std::pair<QString, int>> headings{{QString(), 3600}};
  for (const DsCertificateColumn& c : in.columns) headings.append({c.heading, valueWidth});
  usedPt += tableRowPt(headings, true);
  for (const ComputationLine& computed : computationLines()) usedPt += tableRowPt({{computed.label, 3600}}, true);
  usedPt += line;  // the empty paragraph under the computation
  for (const DsSummaryLine& summary : in.summary) usedPt += tableRowPt({{summary.label, 5400}}, true);
  usedPt += line + wrappedLines(kClosingText, kTextWidthPt, 10) * line + line;
  // The stamp boxes: a caption line over their empty lines.
  const double room = bodyRoomPt(in) - usedPt - line - 0.5;
  const int fitting = static_cast<int>(std::floor(room / line));
  return std::clamp(fitting, kMinStampLines, kStampLines);
}

QString DsTemplateBuilder::_stylesXml() { return ooxml::standardStylesXml(20); }

QString DsTemplateBuilder::_sectionPropertiesXml() {
  return QStringLiteral(
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"720\" w:right=\"1440\" w:bottom=\"720\" w:left=\"1440\" w:header=\"360\" w:footer=\"360\" "
      "w:gutter=\"0\"/>");
}

QByteArray DsTemplateBuilder::build(const DsTemplateInputs& in) {
  const std::size_t count = in.columns.size();
  if (count < 1 || count > 2) {
    throw std::invalid_argument(
        "DsTemplateBuilder.build needs 1 column (initial survey report) or 2 (full/leg certificate); got " +
        std::to_string(count) + ".");
  }
  const SingleImageFragment picture = buildSingleImageBlock(
      in.pictureAlias, in.pictureSize, [this] { return _id(); }, _firstPagePictureBox(in));

  // Each block is kept whole on its page, and each part starts a page of its
  // own through its first paragraph, so a full first page is never followed
  // by an empty one.
  QString body;
  body.reserve(64 * 1024);
  body += keptTogether(_titleBlock(in.title) + picture.bodyXml);
  body += keptTogether(particularsSection(in.particulars));
  body += emptyPara();
  body += keptTogether(_timeLogSection(in.header, in.columns));
  body += emptyPara();
  body += keptTogether(_conditionSection(in.header, in.columns));
  body += onNewPage(_titleBlock(in.title));
  body += _spine(in.header);
  body += _computationTable(in.columns);
  body += emptyPara();
  // The summary and the closing keep one page: the stamp boxes give up lines
  // to a tall page header, and should the page still run short, the summary
  // moves on with the closing, which never stands alone.
  body += keptTogether(_summaryBlock(in.summary) + _footerBlock(_stampLines(in)));
  body += _annex(_deductionsAnnex(in.columns));

  return ooxml::zipAsDocx(ooxml::documentXml(body), in.vesselName, in.logo.value_or(QByteArray()),
                          _brandingLines(in.branding), picture.imageRels, picture.media, _stylesXml(),
                          _sectionPropertiesXml());
}

QStringList _brandingLines(const CompanyBranding& branding) { return reportBrandingLines(branding); }

}  // namespace tw
