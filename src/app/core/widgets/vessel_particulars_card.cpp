#include "core/widgets/vessel_particulars_card.h"

#include "core/utils/number_text.h"
#include "core/vessel_particulars/particulars_field_rules.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {
namespace {

constexpr int kLabelColumnWidth = 120;
constexpr int kValueMaxLines = 4;

void addText(QList<QPair<QString, QString>>& rows, const char* label, const std::optional<QString>& value) {
  if (value) rows.append({QString::fromLatin1(label), *value});
}

void addNumber(QList<QPair<QString, QString>>& rows, const char* label, std::optional<double> value, const char* unit) {
  if (!value) return;
  QString text = particularsNumberText(*value);
  if (unit) text += QLatin1Char(' ') + QLatin1String(unit);
  rows.append({QString::fromLatin1(label), text});
}

}  // namespace

QList<QPair<QString, QString>> vesselDetailsCardRows(const VesselDetails& details) {
  const VesselParticulars& p = details.particulars();
  QList<QPair<QString, QString>> rows;
  addText(rows, "IMO Number", p.imoNumber);
  addText(rows, "Call Sign", p.callSign);
  addText(rows, "Flag", p.flag);
  addText(rows, "Classification", p.classification);
  addText(rows, "Owner", p.owner);
  if (p.yearBuilt) rows.append({QStringLiteral("Year Built"), QString::number(*p.yearBuilt)});
  addNumber(rows, "LOA", p.loa, "m");
  addNumber(rows, "LBP", p.lbp, "m");
  addNumber(rows, "Beam", p.beam, "m");
  addNumber(rows, "Depth Moulded", p.depthMoulded, "m");
  addNumber(rows, "Gross Tonnage", p.grossTonnage, nullptr);
  addNumber(rows, "Net Tonnage", p.netTonnage, nullptr);
  addNumber(rows, "DWT", p.dwt, "mt");
  addNumber(rows, "Summer Draft", p.summerDraft, "m");
  addNumber(rows, "Lightship", p.lightship, "mt");
  return rows;
}

VesselDetailsCard::VesselDetailsCard(const VesselDetails& details, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("vesselDetailsCard"));
  setCardStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(8);

  auto* title = new QLabel(QStringLiteral("Vessel Particulars"), this);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Title);
  layout->addWidget(title);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->setColumnMinimumWidth(0, kLabelColumnWidth);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const auto& [labelText, valueText] : vesselDetailsCardRows(details)) {
    auto* label = new QLabel(labelText, this);
    label->setObjectName(QStringLiteral("particularNameLabel"));
    label->setFixedWidth(kLabelColumnWidth);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextStyle(label, TextStyle::Small);
    setTextColor(label, colors().onSurfaceVariant);
    // A value of any length stays in its column: it wraps, between words or
    // inside a long one, and ends in "…" after a few lines.
    auto* value = new ElidedTextLabel(valueText, kValueMaxLines, this);
    value->setObjectName(QStringLiteral("particularValueLabel"));
    value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    value->setTextFormat(Qt::PlainText);
    setTextStyle(value, TextStyle::Body);
    grid->addWidget(label, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1, Qt::AlignTop);
    ++row;
  }
  layout->addLayout(grid);
}

}  // namespace tw
