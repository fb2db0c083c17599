#include "modules/draft_survey/report/ds_template_builder.h"

#include "core/export/report_text.h"
#include "core/export/xml/ooxml_helpers.h"
#include "core/utils/number_text.h"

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

QString pageBreak() { return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"); }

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
  const QString trimmed = value.value_or(QString()).trimmed();
  return ooxml::labelValuePara(label, run(trimmed.isEmpty() ? kDash : trimmed));
}

QString DsTemplateBuilder::_titleBlock(const QString& title) {
  return para(run(title, RunOptions().withBold().withSize(28)), kCenter) + emptyPara();
}

QString DsTemplateBuilder::_timeLogSection(const DsCertificateHeader& header,
                                           const std::vector<DsCertificateColumn>& columns) {
  QString out = heading(QStringLiteral("TIME LOG"));
  out += _headerLine(QStringLiteral("End of Sea Passage:"), header.endOfSeaPassage);
  out += _headerLine(QStringLiteral("Pilot on Board:"), header.pilotOnBoard);
  out += _headerLine(QStringLiteral("All Fast:"), header.allFast);
  out += _headerLine(QStringLiteral("Operation Commenced:"), header.operationCommenced);
  out += _headerLine(QStringLiteral("Operation Completed:"), header.operationCompleted);
  for (const DsCertificateColumn& c : columns) {
    out += _headerLine(c.name + QStringLiteral(" Survey Commenced:"), c.surveyCommenced);
    out += _headerLine(c.name + QStringLiteral(" Survey Completed:"), c.surveyCompleted);
  }
  return out;
}

QString DsTemplateBuilder::_conditionSection(const DsCertificateHeader& header,
                                             const std::vector<DsCertificateColumn>& columns) {
  QString out = heading(QStringLiteral("CONDITION"));
  out += _headerLine(QStringLiteral("Berthing Position:"), header.berthing);
  for (const DsCertificateColumn& c : columns) {
    out += _headerLine(QStringLiteral("Sea Condition (") + c.name + QStringLiteral(" Survey):"), c.seaCondition);
  }
  return out;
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

QString DsTemplateBuilder::_computationTable(const std::vector<DsCertificateColumn>& columns) {
  const int count = static_cast<int>(columns.size());
  const int width = count > 0 ? 5400 / count : 5400;
  QList<int> widths{3600};
  QStringList first{headerCell(QString(), 3600)};
  for (const DsCertificateColumn& c : columns) {
    widths << width;
    first << cell(bold(c.heading), width, kRight);
  }
  QStringList rows{row(first)};
  using Value = std::function<QString(const DsCertificateColumn&)>;
  const auto line = [&](const QString& label, const Value& value, bool boldValues = false) {
    QStringList cells{headerCell(label, 3600)};
    for (const DsCertificateColumn& c : columns) {
      cells << cell(run(value(c), RunOptions().withBold(boldValues)), width, kRight);
    }
    rows << row(cells);
  };
  const auto m = [](std::optional<double> DsSurveyResult::*field) {
    return [field](const DsCertificateColumn& c) { return _m(c.result.*field); };
  };
  const auto mt = [](std::optional<double> DsSurveyResult::*field) {
    return [field](const DsCertificateColumn& c) { return _mt(c.result.*field); };
  };
  const auto draught = [](std::optional<double> DsCertificateColumn::*field) {
    return [field](const DsCertificateColumn& c) { return _m(c.*field); };
  };
  const QString correction = QStringLiteral("CORRECTION TO PERPENDICULAR");
  const QString corrected = QStringLiteral("CORRECTED DISPLACEMENT");
  line(QStringLiteral("FORWARD PORT"), draught(&DsCertificateColumn::draftFwdP));
  line(QStringLiteral("FORWARD STARBOARD"), draught(&DsCertificateColumn::draftFwdS));
  line(QStringLiteral("FORWARD MEAN"), m(&DsSurveyResult::forwardMean));
  line(correction, m(&DsSurveyResult::forwardCorrection));
  line(QStringLiteral("CORRECTED FORWARD MEAN"), m(&DsSurveyResult::correctedForwardMean));
  line(QStringLiteral("AFT PORT"), draught(&DsCertificateColumn::draftAftP));
  line(QStringLiteral("AFT STARBOARD"), draught(&DsCertificateColumn::draftAftS));
  line(QStringLiteral("AFT MEAN"), m(&DsSurveyResult::aftMean));
  line(correction, m(&DsSurveyResult::aftCorrection));
  line(QStringLiteral("CORRECTED AFTER MEAN"), m(&DsSurveyResult::correctedAftMean));
  line(QStringLiteral("FORE AND AFT MEAN"), m(&DsSurveyResult::foreAftMean));
  line(QStringLiteral("MIDSHIPS PORT"), draught(&DsCertificateColumn::draftMidP));
  line(QStringLiteral("MIDSHIPS STARBOARD"), draught(&DsCertificateColumn::draftMidS));
  line(QStringLiteral("MIDSHIPS MEAN"), m(&DsSurveyResult::midshipsMean));
  line(QStringLiteral("CORRECTION TO MIDPOINT"), m(&DsSurveyResult::midshipsCorrection));
  line(QStringLiteral("CORRECTED MIDSHIPS MEAN"), m(&DsSurveyResult::correctedMidshipsMean));
  line(QStringLiteral("MEAN OF MEANS 1"), m(&DsSurveyResult::meanOfMeans));
  line(QStringLiteral("MEAN OF MEANS 2"), m(&DsSurveyResult::quarterMean));
  line(QStringLiteral("DISPLACEMENT"), mt(&DsSurveyResult::displacement));
  line(QStringLiteral("TRIM"), m(&DsSurveyResult::trueTrim));
  line(QStringLiteral("TRIM CORRECTION"), mt(&DsSurveyResult::totalTrimCorrection));
  line(corrected, mt(&DsSurveyResult::displacementCorrectedForTrim));
  line(QStringLiteral("DENSITY"), [](const DsCertificateColumn& c) { return _density(c.densityObserved); });
  line(QStringLiteral("DENSITY CORRECTION"), mt(&DsSurveyResult::densityCorrection));
  line(corrected, mt(&DsSurveyResult::displacementCorrectedForDensity));
  line(QStringLiteral("TOTAL DEDUCTIONS"), mt(&DsSurveyResult::totalDeductions));
  line(QStringLiteral("NET DISPLACEMENT"), mt(&DsSurveyResult::netDisplacement), true);
  line(QStringLiteral("LIGHTSHIP"),
       [](const DsCertificateColumn& c) { return c.lightship ? _mt(c.lightship) : QString(); });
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

QString DsTemplateBuilder::_footerBlock() {
  QString out = emptyPara();
  out +=
      para(run(QStringLiteral("This survey was held without prejudice and is subject to the terms and conditions "
                              "of all parties concerned. Respectfully submitted,")));
  out += emptyPara();
  const auto stampBox = [](const QString& caption) {
    QStringList paras{para(run(caption))};
    for (int i = 0; i < 6; ++i) paras << emptyPara();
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
    out += heading(c.name + QStringLiteral(" Survey"), 22);
    QStringList rows{
        row({headerCell(QStringLiteral("Category"), 5400), headerCell(QStringLiteral("Weight (mt)"), 3600)})};
    for (const DsDeductionCategoryRow& d : c.deductions) {
      rows << row({cell(run(d.label), 5400), cell(run(_mt(d.weight)), 3600, kRight)});
    }
    rows << row({cell(bold(QStringLiteral("TOTAL DEDUCTIONS")), 5400),
                 cell(bold(_mt(c.result.totalDeductions)), 3600, kRight)});
    out += table({5400, 3600}, rows);
    out += emptyPara();
    for (const DsTankTable& t : c.tankTables) {
      out += para(bold(c.name + QStringLiteral(" — ") + t.title));
      const QList<int> widths{2400, 1300, 1300, 1400, 1200, 1400};
      QStringList tankRows{
          row({headerCell(QStringLiteral("Tank"), 2400), headerCell(QStringLiteral("Sounding"), 1300),
               headerCell(QStringLiteral("Correction"), 1300), headerCell(QStringLiteral("Volume"), 1400),
               headerCell(QStringLiteral("Density"), 1200), headerCell(QStringLiteral("Weight"), 1400)})};
      for (const DsTankRow& r : t.rows) {
        tankRows << row({cell(run(r.tankName), 2400), cell(run(fixed(r.sounding, 3)), 1300, kRight),
                         cell(run(fixed(r.soundingCorrection, 3)), 1300, kRight),
                         cell(run(fixed(r.volume, 3)), 1400, kRight), cell(run(fixed(r.density, 4)), 1200, kRight),
                         cell(run(fixed(r.weight, 3)), 1400, kRight)});
      }
      out += table(widths, tankRows);
      out += emptyPara();
    }
  }
  return out;
}

QString DsTemplateBuilder::_annex(const QString& annexXml) {
  return annexXml.isEmpty() ? QString() : pageBreak() + annexXml;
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
  const SingleImageFragment picture = buildSingleImageBlock(in.pictureAlias, in.pictureSize, [this] { return _id(); });

  QString body;
  body.reserve(64 * 1024);
  body += _titleBlock(in.title);
  body += picture.bodyXml;
  body += particularsSection(in.particulars);
  body += emptyPara();
  body += _timeLogSection(in.header, in.columns);
  body += emptyPara();
  body += _conditionSection(in.header, in.columns);
  body += pageBreak();
  body += _titleBlock(in.title);
  body += _spine(in.header);
  body += _computationTable(in.columns);
  body += emptyPara();
  body += _summaryBlock(in.summary);
  body += _footerBlock();
  body += _annex(_deductionsAnnex(in.columns));

  return ooxml::zipAsDocx(ooxml::documentXml(body), in.vesselName, in.logo.value_or(QByteArray()),
                          _brandingLines(in.branding), picture.imageRels, picture.media, _stylesXml(),
                          _sectionPropertiesXml());
}

QStringList _brandingLines(const CompanyBranding& branding) { return reportBrandingLines(branding); }

}  // namespace tw
