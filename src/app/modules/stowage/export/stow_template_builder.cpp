#include "modules/stowage/export/stow_template_builder.h"

#include "core/export/report_text.h"
#include "core/export/xml/ooxml_helpers.h"

#include <stdexcept>

namespace tw {

namespace {

using ooxml::RunOptions;

const QString kCenter = QStringLiteral("center");
const QString kDash = QStringLiteral("-");
const QString kSignatureLine = QString(25, QLatin1Char('_'));

// Body text keeps its blanks exactly ("TRANSIT DRAFTS:  FWD = ").
QString textRun(const QString& text, bool bold = false, std::optional<int> halfPoints = std::nullopt) {
  RunOptions options = RunOptions().withBold(bold).withPreserveSpace();
  if (halfPoints) options.withSize(*halfPoints);
  return ooxml::run(text, options);
}

// A cell of one paragraph holding the text.
QString textCell(const QString& text, int widthDxa, bool bold = false) {
  return StowTemplateBuilder::_cell({StowTemplateBuilder::_p(textRun(text, bold))}, widthDxa);
}

QString orDash(const std::optional<QString>& text) { return text ? *text : kDash; }

// A section heading: bold, 10 pt, spacing before 160.
QString sectionHeading(const QString& text) { return StowTemplateBuilder::_p(textRun(text, true, 20), {}, 160); }

struct Drawing {
  long long cx;
  long long cy;
};

// 3.125 to 1, the diagram image's own shape.
constexpr Drawing kLoadingPlanDrawing{8001000, 2560320};
constexpr Drawing kStowagePlanDrawing{8572500, 2743200};

}  // namespace

QString StowTemplateBuilder::_p(const QString& contentXml, const QString& alignment, int spacingBefore,
                                int spacingAfter) {
  QString out = QStringLiteral("<w:p><w:pPr>");
  if (spacingBefore > 0 || spacingAfter > 0) {
    out += QLatin1String("<w:spacing w:before=\"") + QString::number(spacingBefore) + QLatin1String("\" w:after=\"") +
           QString::number(spacingAfter) + QLatin1String("\" w:line=\"240\" w:lineRule=\"auto\"/>");
  }
  if (!alignment.isEmpty()) out += QLatin1String("<w:jc w:val=\"") + alignment + QLatin1String("\"/>");
  out += QLatin1String("</w:pPr>") + contentXml + QLatin1String("</w:p>");
  return out;
}

QString StowTemplateBuilder::_cell(const QStringList& parasXml, int widthDxa) {
  return ooxml::cellOfParas(parasXml, widthDxa);
}

QStringList StowTemplateBuilder::_brandingLines(const std::optional<CompanyBranding>& branding) {
  return branding ? reportBrandingLines(*branding) : QStringList();
}

QString StowTemplateBuilder::_stylesXml() { return ooxml::standardStylesXml(18); }

QString StowTemplateBuilder::_sectionPropertiesXml() {
  return QStringLiteral(
      "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
      "<w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" w:header=\"432\" w:footer=\"432\" "
      "w:gutter=\"0\"/>");
}

QByteArray StowTemplateBuilder::build(const std::optional<CompanyBranding>& branding, const StowDocData& data,
                                      const QString& footerText, const std::optional<QByteArray>& logoPng) const {
  const bool loadingPlan = data.kind == StowDocKind::loadingPlan;
  if (loadingPlan && !data.totalRow) throw std::logic_error("A Loading Plan needs its TOTAL row.");

  QString body;
  body.reserve(32 * 1024);
  body += _p(textRun(data.title, true, 28), kCenter, 120, 120);

  if (loadingPlan) {
    _writeLoadingPlanHead(body, data);
  } else {
    _writeStowagePlan(body, data);
  }

  const Drawing size = loadingPlan ? kLoadingPlanDrawing : kStowagePlanDrawing;
  const QString relId = QString::fromLatin1(kDiagramRelId);
  body += _p(QStringLiteral("<w:r>") +
                 ooxml::inlinePicture(size.cx, size.cy, kDiagramDrawingId, QStringLiteral("Stowage Diagram"), relId) +
                 QStringLiteral("</w:r>"),
             kCenter, 120, 60);

  if (loadingPlan) {
    _writeLoadingPlanTail(body, data);
  } else {
    _writeStowagePlanTail(body, data);
  }

  MediaEntries media;
  media.set(QString::fromLatin1(kDiagramPart), data.diagramPng);
  const QList<ImageRel> rels{{relId, QString::fromLatin1(kDiagramTarget)}};
  return ooxml::zipAsDocx(ooxml::documentXml(body), footerText, logoPng.value_or(QByteArray()),
                          _brandingLines(branding), rels, media, _stylesXml(), _sectionPropertiesXml());
}

void StowTemplateBuilder::_writeLoadingPlanHead(QString& body, const StowDocData& data) const {
  const QStringList cells{textCell(QStringLiteral("REF NO"), 1500, true),   textCell(orDash(data.refNo), 2350),
                          textCell(QStringLiteral("DATE"), 1500, true),     textCell(orDash(data.dateText), 2350),
                          textCell(QStringLiteral("VESSEL"), 1500, true),   textCell(data.vesselName, 2350),
                          textCell(QStringLiteral("LOADPORT"), 1500, true), textCell(orDash(data.loadPort), 2348)};
  body += ooxml::table({1500, 2350, 1500, 2350, 1500, 2350, 1500, 2348}, {ooxml::row(cells)}, kUsableWidthDxa);
}

void StowTemplateBuilder::_writeLoadingPlanTail(QString& body, const StowDocData& data) const {
  const QStringList headers = data.gradeHeaders.value_or(QStringList());
  const auto n = static_cast<int>(headers.size());
  const int g = n == 0 ? 0 : 7998 / n;

  QList<int> grid{1200};
  for (int i = 0; i < n; ++i) grid << g;
  grid << 1700 << 2100 << 2400;

  // The TOTAL row is bold but for its capacity; hold rows are plain. A row
  // with fewer cells than grade columns leaves the rest empty.
  const auto holdsRow = [&](const StowDocRow& r, bool bold) {
    QStringList cells{textCell(r.label, 1200, bold)};
    for (int i = 0; i < n; ++i) cells << textCell(i < r.cells.size() ? r.cells[i] : QString(), g, bold);
    cells << textCell(r.total, 1700, bold) << textCell(r.capacity, 2100) << textCell(r.fill, 2400, bold);
    return ooxml::row(cells);
  };

  QStringList heading{textCell(QStringLiteral("HOLD"), 1200, true)};
  for (const QString& h : headers) heading << textCell(h, g, true);
  heading << textCell(QStringLiteral("TOTAL (MT)"), 1700, true)
          << textCell(data.capacityHeader.value_or(QStringLiteral("CAPACITY")), 2100, true)
          << textCell(data.fillHeader.value_or(QStringLiteral("FILL %")), 2400, true);

  QStringList rows{ooxml::headingRow(heading)};
  if (data.holdRows) {
    for (const StowDocRow& r : *data.holdRows) rows << holdsRow(r, false);
  }
  rows << holdsRow(*data.totalRow, true);
  // Each section is kept whole on its page: the holds table, the contract
  // check with its heading, and the sweep, which starts on a page of its own
  // when it cannot follow on this one.
  body += ooxml::keptTogether(ooxml::table(grid, rows, kUsableWidthDxa));

  if (data.contractLines && !data.contractLines->isEmpty()) {
    QString section = sectionHeading(QStringLiteral("CONTRACT CHECK"));
    for (const QString& line : *data.contractLines) section += _p(textRun(line));
    body += ooxml::keptTogether(section);
  }

  if (data.sweepRows) {
    QStringList sweep{ooxml::headingRow({textCell(data.sfHeader.value_or(QStringLiteral("SF")), 3849, true),
                                         textCell(QStringLiteral("MAX CARGO (MT)"), 3850, true)})};
    for (const auto& [sf, maxCargo] : *data.sweepRows) {
      sweep << ooxml::row({textCell(sf, 3849), textCell(maxCargo, 3850)});
    }
    body += ooxml::keptTogether(sectionHeading(QStringLiteral("STOWAGE FACTOR SWEEP")) +
                                ooxml::table({3849, 3850}, sweep, 7699));
  }
}

void StowTemplateBuilder::_writeStowagePlan(QString& body, const StowDocData& data) const {
  struct Entry {
    QString first;
    QString second;
    bool bold;
  };
  std::vector<Entry> right{{QStringLiteral("GRADE"), QStringLiteral("TOTAL (MT)"), true}};
  if (data.gradeTotals) {
    for (const auto& [name, total] : *data.gradeTotals) right.push_back({name, total, false});
  }
  if (data.grandTotal) right.push_back({QStringLiteral("TOTAL"), *data.grandTotal, true});

  const std::vector<StowTextPair> left = data.particulars.value_or(std::vector<StowTextPair>());
  const std::size_t count = std::max(left.size(), right.size());
  QStringList rows;
  for (std::size_t i = 0; i < count; ++i) {
    QStringList cells;
    if (i < left.size()) {
      cells << textCell(left[i].first, 2400, true) << textCell(left[i].second, 5298);
    } else {
      cells << textCell(QString(), 2400) << textCell(QString(), 5298);
    }
    if (i < right.size()) {
      cells << textCell(right[i].first, 4700, right[i].bold) << textCell(right[i].second, 3000, right[i].bold);
    } else {
      cells << textCell(QString(), 4700) << textCell(QString(), 3000);
    }
    rows << ooxml::row(cells);
  }
  body += ooxml::table({2400, 5298, 4700, 3000}, rows, kUsableWidthDxa);

  if (data.meanSfLine) body += _p(textRun(*data.meanSfLine, true), {}, 60);
}

void StowTemplateBuilder::_writeStowagePlanTail(QString& body, const StowDocData& data) const {
  if (data.transitDraftsLine) body += _p(textRun(*data.transitDraftsLine, true), {}, 60);
  if (!data.withSignatures) return;

  const QString signature = _p(textRun(kSignatureLine), {}, 600);
  const QString left = _cell({signature, _p(textRun(QStringLiteral("Prepared by"), true))}, 7699);
  const QString right =
      _cell({signature, _p(textRun(QStringLiteral("Ch. Officer"), true)), _p(textRun(data.vesselName))}, 7699);
  // The signature boxes never split across a page.
  body += ooxml::keptTogether(ooxml::table({7699, 7699}, {ooxml::row({left, right})}, kUsableWidthDxa));
}

}  // namespace tw
