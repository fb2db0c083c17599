#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tw::coil {

namespace {

struct Tile {
  SilverNitrateResult result;
  QString label;
  const char* objectName;
};

const std::array<Tile, 3>& tiles() {
  static const std::array<Tile, 3> kTiles{{
      {SilverNitrateResult::notTested, QStringLiteral("Not Tested"), "notTestedTileButton"},
      {SilverNitrateResult::negative, QStringLiteral("Negative (\u2212)"), "negativeTileButton"},
      {SilverNitrateResult::positive, QStringLiteral("Positive (+)"), "positiveTileButton"},
  }};
  return kTiles;
}

}  // namespace

QColor SilverNitrateSelector::colorFor(SilverNitrateResult result) {
  switch (result) {
    case SilverNitrateResult::notTested: return QColor(0x9E, 0x9E, 0x9E);
    case SilverNitrateResult::negative: return QColor(0x4C, 0xAF, 0x50);
    case SilverNitrateResult::positive: return colors().error;
  }
  return QColor(0x9E, 0x9E, 0x9E);
}

SilverNitrateSelector::SilverNitrateSelector(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("silverNitrateSelector"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (std::size_t i = 0; i < tiles().size(); ++i) {
    const Tile& tile = tiles()[i];
    auto* button = new QPushButton(tile.label, this);
    button->setObjectName(QString::fromLatin1(tile.objectName));
    button->setFixedHeight(52);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(button, 1);
    const SilverNitrateResult result = tile.result;
    connect(button, &QPushButton::clicked, this, [this, result]() { Q_EMIT resultChosen(result); });
    tiles_[i] = button;
  }
  render();
}

void SilverNitrateSelector::setResult(SilverNitrateResult result) {
  result_ = result;
  render();
}

void SilverNitrateSelector::render() {
  for (std::size_t i = 0; i < tiles().size(); ++i) {
    const bool chosen = tiles()[i].result == result_;
    const QColor color = colorFor(tiles()[i].result);
    QPushButton* button = tiles_[i];
    button->setProperty("chosen", chosen);
    QFont font = button->font();
    font.setPointSizeF(13);
    font.setBold(chosen);
    button->setFont(font);
    const QString style =
        chosen ? QStringLiteral(
                     "QPushButton { background: %1; border: 1px solid %1; border-radius: 12px; color: white;"
                     " font-weight: bold; }")
                     .arg(color.name())
               : QStringLiteral(
                     "QPushButton { background: transparent; border: 1px solid #BDBDBD; border-radius: "
                     "12px; color: %1; font-weight: normal; }"
                     " QPushButton:focus { border: 2px solid %2; }")
                     .arg(colors().onSurface.name(), colors().primary.name());
    button->setStyleSheet(style);
  }
}

}  // namespace tw::coil
