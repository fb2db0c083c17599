/*
 * Lays out the converter page and ties it to its controller. Typing and unit clicks go into the
 * controller, its changed() signal calls render(), and render() copies the unit and the results
 * back into the widgets. The input field is not written by render(), so the typed text has one
 * direction of flow. The result rows are built once with blank values and are later filled by
 * position, which makes the order of units and rows part of the contract with the controller.
 */
#include "modules/tools/stowage_factors/screens/stowage_converter_screen.h"

#include "shared/widgets/number_field.h"
#include "shell/cards.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {

namespace {

using Unit = StowageConverterController::Unit;

constexpr int kLabelColumnWidth = 120;

QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

// The three units as one row of joined toggle buttons.
QWidget* segmentedSelector(QList<QPushButton*>& buttons) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("unitSelectorWidget"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* group = new QButtonGroup(row);
  // Exclusive, so a click on the checked button leaves it checked. setUnit() returns early for an
  // unchanged unit and no render() would follow to put the check mark back.
  group->setExclusive(true);
  const ColorScheme& c = colors();
  // Must stay in the order of the Unit enum: the constructor casts a button's position to Unit,
  // and render() compares the position with the unit's integer value.
  const QList<std::pair<Unit, QString>> units{{Unit::m3PerMt, QStringLiteral("m3PerMtButton")},
                                              {Unit::ft3PerMt, QStringLiteral("ft3PerMtButton")},
                                              {Unit::ft3PerLt, QStringLiteral("ft3PerLtButton")}};
  for (int i = 0; i < units.size(); ++i) {
    auto* button = new QPushButton(StowageConverterController::unitLabel(units[i].first));
    button->setObjectName(units[i].second);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // Only the outer corners are rounded: the left ones on the first button, the right ones on the
    // last, none in between, so the row reads as one control.
    const QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 8px; border-bottom-left-radius: 8px;")
                           : i == units.size() - 1
                               ? QStringLiteral("border-top-right-radius: 8px; border-bottom-right-radius: 8px;")
                               : QString();
    // On focus the border grows by 1px and the padding shrinks by 1px (1 + 8 = 2 + 7 and 1 + 12 =
    // 2 + 11), so the button keeps its size and the row does not jump.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                         "padding: 8px 12px; %3 }\n"
                                         "QPushButton:hover { background: %4; }\n"
                                         "QPushButton:checked { background: %5; color: %6; }\n"
                                         "QPushButton:focus { border: 2px solid %7; padding: 7px 11px; }\n")
                              .arg(c.onSurface.name(), c.outline.name(), radius, c.surfaceContainerHigh.name(),
                                   c.secondaryContainer.name(), c.onSecondaryContainer.name(), c.primary.name()));
    group->addButton(button, i);
    layout->addWidget(button, 1);
    buttons.append(button);
  }
  return row;
}

}  // namespace

StowageConverterScreen::StowageConverterScreen(QWidget* parent)
    : QWidget(parent), controller_(new StowageConverterController(this)) {
  setObjectName(QStringLiteral("stowageConverterScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("SF Converter"));
  frame_->setCenteredTitle(true);
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("stowageConverter"), {16, 16, 16, 24}, 16);

  input_ = new QLineEdit;
  input_->setObjectName(QStringLiteral("sfLineEdit"));
  // Uses the same number format as m3PerMt(), so the check on the field and the conversion follow
  // the same reading rules. The returned label is placed right below the input.
  QLabel* notANumber = attachNumberCheck(input_, StowageConverterController::kConverterNumberFormat);
  auto* field = new QWidget;
  auto* fieldLayout = new QVBoxLayout(field);
  fieldLayout->setContentsMargins(0, 0, 0, 0);
  fieldLayout->setSpacing(4);
  QLabel* caption = textLabel(QStringLiteral("Stowage factor"), QStringLiteral("sfCaptionLabel"), TextStyle::Label,
                              colors().onSurfaceVariant);
  caption->setBuddy(input_);
  fieldLayout->addWidget(caption);
  fieldLayout->addWidget(input_);
  fieldLayout->addWidget(notANumber);
  column->addWidget(field);
  connect(input_, &QLineEdit::textChanged, controller_, &StowageConverterController::setText);

  column->addWidget(segmentedSelector(unitButtons_));
  for (int i = 0; i < unitButtons_.size(); ++i) {
    // Connected to clicked, which setChecked() does not emit, so the check marks set by render()
    // do not come back as unit changes.
    connect(unitButtons_[i], &QPushButton::clicked, controller_,
            [this, i]() { controller_->setUnit(static_cast<Unit>(i)); });
  }

  results_ = new QStackedWidget;
  results_->setObjectName(QStringLiteral("resultsStackedWidget"));
  // The prompt is page 0 and the results card page 1; render() selects them by these indexes, so
  // the order of the two addWidget() calls matters.
  results_->addWidget(textLabel(StowageConverterController::promptText(), QStringLiteral("promptLabel"),
                                TextStyle::Body, colors().onSurfaceVariant));
  QFrame* card = makeCard(QStringLiteral("resultsCardFrame"));
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(16, 16, 16, 16);
  cardLayout->setSpacing(10);
  // Same order as resultRows(): render() writes value i into row i without looking at the label,
  // so a row added or moved there has to be added or moved here too.
  const QStringList labels{StowageConverterController::unitLabel(Unit::m3PerMt),
                           StowageConverterController::unitLabel(Unit::ft3PerMt),
                           StowageConverterController::unitLabel(Unit::ft3PerLt), QStringLiteral("Density t/m3")};
  for (int i = 0; i < labels.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* label =
        textLabel(labels[i], QStringLiteral("resultNameLabel"), TextStyle::Small, colors().onSurfaceVariant);
    label->setFixedWidth(kLabelColumnWidth);
    row->addWidget(label);
    QLabel* value =
        textLabel(QString(), QStringLiteral("result%1ValueLabel").arg(i), TextStyle::Title, colors().onSurface);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    valueLabels_.append(value);
    cardLayout->addLayout(row);
  }
  results_->addWidget(card);
  column->addWidget(results_);
  column->addWidget(textLabel(StowageConverterController::noteText(), QStringLiteral("noteLabel"), TextStyle::Small,
                              colors().onSurfaceVariant));
  column->addStretch(1);

  connect(controller_, &StowageConverterController::changed, this, &StowageConverterScreen::render);
  // Nothing has emitted changed() since the connection was made, so the first state, with the
  // default unit checked and the prompt showing, has to be drawn by hand.
  render();
}

void StowageConverterScreen::render() {
  for (int i = 0; i < unitButtons_.size(); ++i) unitButtons_[i]->setChecked(i == int(controller_->unit()));
  const QList<StowageConverterController::ResultRow> rows = controller_->resultRows();
  // Has to come before the size policies are set, since they depend on the current index.
  results_->setCurrentIndex(rows.isEmpty() ? 0 : 1);
  // The stack is as tall as the page shown, not the taller of the two.
  for (int i = 0; i < results_->count(); ++i) {
    // A stacked widget leaves pages with an Ignored policy out of its size hint. The policies are
    // set again on every render because the hidden page may have become the shown one.
    results_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                       i == results_->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }
  results_->adjustSize();
  // Without rows the old values stay in the labels, but their page is hidden then, and they are
  // overwritten whenever rows exist again.
  for (int i = 0; i < rows.size() && i < valueLabels_.size(); ++i) valueLabels_[i]->setText(rows[i].value);
}

}  // namespace tw
