/*
 * Shows one cargo as a scrolling page. The constructor builds everything from the controller, and
 * all but the data rows and the closing note is built only once. Those two depend on the chosen
 * ton, so render() draws them again each time the controller emits changed(). A unit chip calls
 * the controller, which signals back to render(); a related cargo's chip instead pushes a new page
 * with its own controller, leaving this page's state alone.
 */
#include "modules/tools/stowage_factors/screens/stowage_detail_screen.h"

#include "modules/tools/widgets/choice_chip.h"
#include "shell/cards.h"
#include "shell/navigator.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tw {

using namespace stowage_factors;

namespace {

// Shared by dataRow() and the left margin of the unit chips in render(): 120 for the label plus a
// gap of 8 puts the chips at 128, where the values begin.
constexpr int kLabelColumnWidth = 120;
constexpr int kColumnGap = 8;

QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  // Dataset text is shown literally. Left to detect the format itself, a label could take text
  // with angle brackets for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

QLabel* heading(const QString& text, const QString& objectName) {
  QLabel* label = textLabel(text, objectName, TextStyle::Title, colors().onSurface);
  label->setContentsMargins(0, 8, 0, 0);
  return label;
}

}  // namespace

StowageDetailScreen::StowageDetailScreen(StowageCargo cargo, StowageDataset dataset, QWidget* parent)
    : QWidget(parent), controller_(new StowageDetailController(std::move(cargo), std::move(dataset), this)) {
  setObjectName(QStringLiteral("stowageDetailScreen"));
  // Reads the name through the controller because the cargo parameter has already been moved from.
  frame_ = ScreenFrame::fill(this, controller_->cargo().name());
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("stowageDetail"), {16, 16, 16, 24}, 12);
  // Has to run before render(), as it creates the rows layout and the closing note that render()
  // fills.
  column->addWidget(keyDataCard());
  if (!controller_->summary().isEmpty()) {
    QLabel* summary =
        textLabel(controller_->summary(), QStringLiteral("summaryLabel"), TextStyle::Body, colors().onSurface);
    // Starts from the font the label already has, so only the slant changes.
    QFont italic = summary->font();
    italic.setItalic(true);
    summary->setFont(italic);
    column->addWidget(summary);
  }
  // This and the next three calls add nothing, not even a heading, when their list is empty, so a
  // sparse cargo gives a short page without gaps.
  addProse(column);
  addBulletBlock(column, QStringLiteral("Key hazards"), controller_->keyHazards(), QStringLiteral("hazards"));
  addBulletBlock(column, QStringLiteral("Loading precautions"), controller_->loadingPrecautions(),
                 QStringLiteral("precautions"));
  addRelatedCargoes(column);

  auto* disclaimer = new QFrame;
  disclaimer->setObjectName(QStringLiteral("disclaimerFrame"));
  // The selector names the frame by its object name. QLabel derives from QFrame, so a plain QFrame
  // rule would also give the label inside its own background and rounded corners.
  disclaimer->setStyleSheet(QStringLiteral("QFrame#disclaimerFrame { background: %1; border-radius: 8px; }")
                                .arg(colors().surfaceContainerHighest.name()));
  auto* disclaimerLayout = new QVBoxLayout(disclaimer);
  disclaimerLayout->setContentsMargins(12, 12, 12, 12);
  disclaimerLayout->addWidget(textLabel(StowageDetailController::disclaimer(), QStringLiteral("disclaimerLabel"),
                                        TextStyle::Small, colors().onSurfaceVariant));
  column->addSpacing(8);
  column->addWidget(disclaimer);
  column->addStretch(1);

  connect(controller_, &StowageDetailController::changed, this, &StowageDetailScreen::render);
  // Draws the first set of rows, since changed() is emitted only when the unit is switched.
  render();
}

QWidget* StowageDetailScreen::keyDataCard() {
  QFrame* card = makeCard(QStringLiteral("keyDataCardFrame"));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);

  // Safe to decide once: the badge rests on the typical factor in m3/t, which the unit chips do
  // not touch.
  const bool measurement = controller_->isMeasurementCargo();
  QLabel* badge = textLabel(controller_->badgeText(), QStringLiteral("badgeLabel"), TextStyle::Label,
                            measurement ? colors().onPrimaryContainer : colors().onSecondaryContainer);
  badge->setWordWrap(false);
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 4px 10px; }")
                           .arg((measurement ? colors().primaryContainer : colors().secondaryContainer).name()));
  // Left alignment, together with the wrapping turned off, keeps the badge as wide as its text
  // instead of stretching across the card.
  layout->addWidget(badge, 0, Qt::AlignLeft);
  layout->addWidget(textLabel(StowageDetailController::badgeNote(), QStringLiteral("badgeNoteLabel"), TextStyle::Small,
                              colors().onSurfaceVariant));

  // The rows get a container and layout of their own, so render() can empty it without disturbing
  // the badge above or the note below.
  rows_ = new QWidget;
  rows_->setObjectName(QStringLiteral("dataRowsWidget"));
  rowsLayout_ = new QVBoxLayout(rows_);
  rowsLayout_->setContentsMargins(0, 4, 0, 0);
  rowsLayout_->setSpacing(8);
  layout->addWidget(rows_);

  closingNote_ = textLabel(QString(), QStringLiteral("closingNoteLabel"), TextStyle::Small, colors().onSurfaceVariant);
  layout->addWidget(closingNote_);
  return card;
}

QWidget* StowageDetailScreen::dataRow(const StowageDetailController::DataRow& row, int index) {
  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("dataRow%1Widget").arg(index));
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kColumnGap);
  QLabel* label = textLabel(row.label, QStringLiteral("dataLabel"), TextStyle::Small, colors().onSurfaceVariant);
  label->setFixedWidth(kLabelColumnWidth);
  // Aligned to the top so the label stays level with the first line when the value wraps or has a
  // second line.
  layout->addWidget(label, 0, Qt::AlignTop);
  auto* values = new QVBoxLayout;
  values->setSpacing(2);
  values->addWidget(textLabel(row.value, QStringLiteral("dataValueLabel"), TextStyle::Body, colors().onSurface));
  if (row.secondLine) {
    values->addWidget(
        textLabel(*row.secondLine, QStringLiteral("dataSecondLineLabel"), TextStyle::Small, colors().onSurfaceVariant));
  }
  layout->addLayout(values, 1);
  return widget;
}

void StowageDetailScreen::render() {
  // takeAt() returns null once the layout is empty, which ends the loop. A layout does not own its
  // widgets, so widget and item are deleted separately; deleting the item alone would leave the
  // old row visible in the container. Everything in this layout is a widget, so nothing nested is
  // missed.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QList<StowageDetailController::DataRow> rows = controller_->dataRows();
  for (int i = 0; i < rows.size(); ++i) {
    rowsLayout_->addWidget(dataRow(rows[i], i));
    // Every row but the cubic-feet one is finished here; only that row gets the chips below it.
    if (i != StowageDetailController::kConvertedRow) continue;
    // The unit chips sit under the converted figures, at the value column.
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("unitChipsWidget"));
    auto* chipsLayout = new QHBoxLayout(chips);
    chipsLayout->setContentsMargins(kLabelColumnWidth + kColumnGap, 0, 0, 0);
    chipsLayout->setSpacing(8);
    auto* perMt = new ChoiceChip(QStringLiteral("per MT"), QStringLiteral("perMtChoiceChip"));
    auto* perLt = new ChoiceChip(QStringLiteral("per LT"), QStringLiteral("perLtChoiceChip"));
    // The chips are new on each draw and carry no state over, so their check marks are taken from
    // the controller.
    perMt->setChecked(!controller_->perLongTon());
    perLt->setChecked(controller_->perLongTon());
    // Queued: the chip that was clicked goes away when the rows are drawn anew.
    connect(
        perMt, &ChoiceChip::clicked, controller_, [this]() { controller_->setPerLongTon(false); },
        Qt::QueuedConnection);
    connect(
        perLt, &ChoiceChip::clicked, controller_, [this]() { controller_->setPerLongTon(true); }, Qt::QueuedConnection);
    chipsLayout->addWidget(perMt);
    chipsLayout->addWidget(perLt);
    chipsLayout->addStretch(1);
    rowsLayout_->addWidget(chips);
  }
  // Updated in the same pass as the rows, so the note names the same ton as the figures.
  closingNote_->setText(controller_->closingNote());
}

void StowageDetailScreen::addProse(QVBoxLayout* column) {
  const QList<StowageDetailController::Section> sections = controller_->sections();
  for (int i = 0; i < sections.size(); ++i) {
    column->addWidget(heading(sections[i].title, QStringLiteral("sectionTitleLabel")));
    for (const QString& paragraph : sections[i].paragraphs) {
      column->addWidget(textLabel(paragraph, QStringLiteral("paragraphLabel"), TextStyle::Body, colors().onSurface));
    }
  }
}

void StowageDetailScreen::addBulletBlock(QVBoxLayout* column, const QString& title, const QStringList& entries,
                                         const QString& name) {
  // Returns before the title is added, so no heading stands over an empty block.
  if (entries.isEmpty()) return;
  // The name is a prefix for the object names: "hazards" gives hazardsTitleLabel, hazardsWidget,
  // hazardsBulletLabel and hazardsEntryLabel.
  column->addWidget(heading(title, name + QStringLiteral("TitleLabel")));
  auto* block = new QWidget;
  block->setObjectName(name + QStringLiteral("Widget"));
  auto* lines = new QVBoxLayout(block);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(4);
  for (const QString& entry : entries) {
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    // The bullet has its own label, so the wrapped lines of a long entry line up with its text and
    // not under the bullet.
    QLabel* bullet =
        textLabel(QStringLiteral("• "), name + QStringLiteral("BulletLabel"), TextStyle::Body, colors().onSurface);
    bullet->setWordWrap(false);
    line->addWidget(bullet, 0, Qt::AlignTop);
    line->addWidget(textLabel(entry, name + QStringLiteral("EntryLabel"), TextStyle::Body, colors().onSurface), 1);
    lines->addLayout(line);
  }
  column->addWidget(block);
}

void StowageDetailScreen::addRelatedCargoes(QVBoxLayout* column) {
  const QList<StowageCargo> related = controller_->relatedCargoes();
  // Also covers a cargo that lists related slugs of which the catalogue knows none.
  if (related.isEmpty()) return;
  column->addWidget(heading(QStringLiteral("Related cargoes"), QStringLiteral("relatedTitleLabel")));
  auto* chips = new QWidget;
  chips->setObjectName(QStringLiteral("relatedChipsWidget"));
  auto* layout = new QHBoxLayout(chips);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (int i = 0; i < related.size(); ++i) {
    auto* chip = new ChoiceChip(related[i].name(), QStringLiteral("related%1ChoiceChip").arg(i));
    // The chip opens a page and is no selection, so a click must not leave it looking chosen.
    chip->setCheckable(false);
    // Copied for the lambda to hold: the list is local and is gone by the time a chip can be
    // clicked.
    const StowageCargo cargo = related[i];
    connect(chip, &ChoiceChip::clicked, this, [this, cargo]() { openRelated(cargo); });
    layout->addWidget(chip);
  }
  layout->addStretch(1);
  column->addWidget(chips);
}

void StowageDetailScreen::openRelated(const StowageCargo& cargo) {
  Navigator* navigator = Navigator::of(this);
  // Without a navigator around this page, a click does nothing.
  if (!navigator) return;
  // The page builder holds its own copies of cargo and catalogue, so it does not rely on this page
  // still existing when it runs. The new page gets the whole catalogue too, which lets its own
  // related chips work the same way.
  StowageDataset dataset = controller_->dataset();
  navigator->push(QString(), [cargo, dataset](const RouteContext&) { return new StowageDetailScreen(cargo, dataset); });
}

}  // namespace tw
