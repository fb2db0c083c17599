#include "modules/tools/stowage_factors/screens/stowage_list_screen.h"

#include "modules/tools/stowage_factors/screens/stowage_converter_screen.h"
#include "modules/tools/stowage_factors/screens/stowage_detail_screen.h"
#include "modules/tools/widgets/choice_chip.h"
#include "modules/tools/widgets/range_slider.h"
#include "shared/widgets/progress_circle.h"
#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/pressable_row.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

using namespace stowage_factors;

namespace {

enum Page { kLoadingPage, kFailedPage, kContentPage };

QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

QWidget* centred(QWidget* child, const QString& objectName) {
  auto* page = new QWidget;
  page->setObjectName(objectName);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addStretch(1);
  layout->addWidget(child, 0, Qt::AlignHCenter);
  layout->addStretch(2);
  return page;
}

// A cargo's card: a rounded surface that acts as one button.
class CargoCard : public PressableRow {
 public:
  CargoCard() {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors().surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    paintPressShade(painter);
  }
};

// A small label drawn as a chip (the group of a cargo card).
QLabel* smallChip(const QString& text, const QString& objectName) {
  auto* chip = textLabel(text, objectName, TextStyle::Small, colors().onSecondaryContainer);
  chip->setWordWrap(false);
  chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 2px 8px; }")
                          .arg(colors().secondaryContainer.name()));
  return chip;
}

}  // namespace

StowageListScreen::StowageListScreen(QWidget* parent) : StowageListScreen(&StowageDataset::load, parent) {}

StowageListScreen::StowageListScreen(StowageListController::Loader loader, QWidget* parent)
    : QWidget(parent), controller_(new StowageListController(std::move(loader), this)) {
  setObjectName(QStringLiteral("stowageListScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Stowage Factors"));
  frame_->setCenteredTitle(true);
  QToolButton* converter = frame_->addAction(QStringLiteral("calculate_outlined"), QStringLiteral("SF converter"),
                                             QStringLiteral("converterToolButton"));
  connect(converter, &QToolButton::clicked, this, &StowageListScreen::openConverter);

  QToolButton* sort =
      frame_->addAction(QStringLiteral("sort"), QStringLiteral("Sort"), QStringLiteral("sortToolButton"));
  sortMenu_ = new QMenu(sort);
  sortMenu_->setObjectName(QStringLiteral("sortMenu"));
  auto* sortGroup = new QActionGroup(sortMenu_);
  const QList<std::pair<QString, StowageSort>> sorts{{QStringLiteral("Name (A-Z)"), StowageSort::nameAsc},
                                                     {QStringLiteral("SF (low-high)"), StowageSort::sfAsc},
                                                     {QStringLiteral("SF (high-low)"), StowageSort::sfDesc}};
  for (const auto& [label, value] : sorts) {
    QAction* action = sortMenu_->addAction(label);
    action->setCheckable(true);
    sortGroup->addAction(action);
    connect(action, &QAction::triggered, controller_, [this, value]() { controller_->setSort(value); });
    sortActions_.append(action);
  }
  sort->setMenu(sortMenu_);
  sort->setPopupMode(QToolButton::InstantPopup);
  // The menu's arrow would crowd the round icon button.
  sort->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

  stack_ = new QStackedWidget;
  stack_->setObjectName(QStringLiteral("stowageListStackedWidget"));
  auto* progress = new ProgressCircle;
  progress->setObjectName(QStringLiteral("loadingProgressCircle"));
  stack_->addWidget(centred(progress, QStringLiteral("loadingPageWidget")));
  stack_->addWidget(centred(textLabel(StowageListController::loadFailedText(), QStringLiteral("loadFailedLabel"),
                                      TextStyle::Body, colors().onSurfaceVariant),
                            QStringLiteral("failedPageWidget")));
  frame_->setBody(stack_);

  connect(controller_, &StowageListController::changed, this, &StowageListScreen::render);
  render();
  // The search field is what the list is used through: the first word typed
  // goes there, also while the catalogue still loads (the screen keeps it).
  if (!content_) focusWhenFirstShown(this, this);
}

void StowageListScreen::keyPressEvent(QKeyEvent* event) {
  const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!content_ && !shortcut) {
    if (event->key() == Qt::Key_Backspace) {
      typedWhileLoading_.chop(1);
      return;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
      typedWhileLoading_ += event->text();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void StowageListScreen::takeSearchFocus() {
  if (!typedWhileLoading_.isEmpty()) {
    search_->setText(typedWhileLoading_);
    typedWhileLoading_.clear();
  }
  if (!isVisible()) {
    focusWhenFirstShown(this, search_);
  } else if (QWidget* focused = focusWidget(); !focused || focused == this) {
    search_->setFocus(Qt::OtherFocusReason);
  }
}

QWidget* StowageListScreen::buildContent() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("stowageListContentWidget"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 12, 16, 0);
  layout->setSpacing(8);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("searchLineEdit"));
  search_->setPlaceholderText(QStringLiteral("Search cargo, alias or BCSN"));
  search_->addAction(Icons::icon(QStringLiteral("search"), colors().onSurfaceVariant), QLineEdit::LeadingPosition);
  clear_ =
      search_->addAction(Icons::icon(QStringLiteral("close"), colors().onSurfaceVariant), QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("clearAction"));
  clear_->setToolTip(QStringLiteral("Clear"));
  connect(clear_, &QAction::triggered, search_, &QLineEdit::clear);
  connect(search_, &QLineEdit::textChanged, controller_, &StowageListController::setQuery);
  layout->addWidget(search_);

  buildFilterRow(categories_, layout, QStringLiteral("categoryChips"), StowageListController::categoryChips());
  buildFilterRow(forms_, layout, QStringLiteral("formChips"), controller_->formChips());
  buildFilterRow(groups_, layout, QStringLiteral("groupChips"), StowageListController::groupChips());

  rangeRow_ = new QWidget;
  rangeRow_->setObjectName(QStringLiteral("rangeRowWidget"));
  auto* range = new QHBoxLayout(rangeRow_);
  range->setContentsMargins(0, 0, 0, 0);
  range->setSpacing(12);
  rangeLabel_ = textLabel(QString(), QStringLiteral("rangeLabel"), TextStyle::Body, colors().onSurface);
  rangeLabel_->setWordWrap(false);
  range->addWidget(rangeLabel_);
  slider_ = new RangeSlider;
  slider_->setObjectName(QStringLiteral("sfRangeSlider"));
  slider_->setSteps(controller_->divisions());
  slider_->setValues(controller_->startStep(), controller_->endStep());
  connect(slider_, &RangeSlider::valuesChanged, controller_, &StowageListController::setRangeSteps);
  range->addWidget(slider_, 1);
  rangeRow_->setVisible(controller_->hasRangeSlider());
  layout->addWidget(rangeRow_);

  count_ = textLabel(QString(), QStringLiteral("countLabel"), TextStyle::Small, colors().onSurfaceVariant);
  layout->addWidget(count_);

  results_ = new QStackedWidget;
  results_->setObjectName(QStringLiteral("resultsStackedWidget"));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("cargoScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardsColumn_ = new QWidget;
  cardsColumn_->setObjectName(QStringLiteral("cargoColumnWidget"));
  cardsLayout_ = new QVBoxLayout(cardsColumn_);
  cardsLayout_->setContentsMargins(0, 4, 0, 16);
  cardsLayout_->setSpacing(8);
  cardsLayout_->addStretch(1);
  scroll->setWidget(cardsColumn_);
  results_->addWidget(scroll);
  results_->addWidget(centred(textLabel(StowageListController::noMatchText(), QStringLiteral("noMatchLabel"),
                                        TextStyle::Body, colors().onSurfaceVariant),
                              QStringLiteral("noMatchPageWidget")));
  layout->addWidget(results_, 1);
  return content;
}

void StowageListScreen::buildFilterRow(ChipRow& row, QBoxLayout* layout, const QString& name,
                                       const QList<StowageListController::Chip>& chips) {
  ChipStrip strip = makeChipStrip(name);
  QList<StowageListController::Chip> all{{QString(), QStringLiteral("All")}};
  all.append(chips);
  for (int i = 0; i < all.size(); ++i) {
    auto* chip = new ChoiceChip(all[i].label, name.chopped(5) + QStringLiteral("%1ChoiceChip").arg(i));
    const std::optional<QString> value = i == 0 ? std::nullopt : std::optional<QString>(all[i].value);
    connect(chip, &ChoiceChip::clicked, controller_, [this, &row, value]() {
      if (&row == &categories_) controller_->chooseCategory(value);
      if (&row == &forms_) controller_->chooseForm(value);
      if (&row == &groups_) controller_->chooseGroup(value);
    });
    strip.layout->addWidget(chip);
    row.chips.append(chip);
    row.values.append(value);
  }
  strip.layout->addStretch(1);
  strip.scroll->setFixedHeight(strip.scroll->widget()->sizeHint().height() + 6);
  layout->addWidget(strip.scroll);
}

void StowageListScreen::render() {
  for (int i = 0; i < sortActions_.size(); ++i) sortActions_[i]->setChecked(i == int(controller_->sort()));
  switch (controller_->loadState()) {
    case StowageListController::LoadState::loading: stack_->setCurrentIndex(kLoadingPage); return;
    case StowageListController::LoadState::failed: stack_->setCurrentIndex(kFailedPage); return;
    case StowageListController::LoadState::ready: break;
  }
  const bool built = !content_;
  if (built) {
    content_ = buildContent();
    stack_->addWidget(content_);
  }
  stack_->setCurrentIndex(kContentPage);

  clear_->setVisible(controller_->showsClearButton());
  const auto check = [](ChipRow& row, const std::optional<QString>& selected) {
    for (int i = 0; i < row.chips.size(); ++i) row.chips[i]->setChecked(row.values[i] == selected);
  };
  check(categories_, controller_->category());
  check(forms_, controller_->form());
  check(groups_, controller_->group());
  if (controller_->hasRangeSlider()) {
    rangeLabel_->setText(controller_->rangeText());
    slider_->setValues(controller_->startStep(), controller_->endStep());
  }
  count_->setText(controller_->countText());
  renderCards();
  if (built) takeSearchFocus();
}

void StowageListScreen::renderCards() {
  while (cardsLayout_->count() > 1) {
    QLayoutItem* item = cardsLayout_->takeAt(0);
    delete item->widget();
    delete item;
  }
  const QList<StowageCargo>& shown = controller_->shown();
  for (int i = 0; i < shown.size(); ++i) cardsLayout_->insertWidget(i, cargoCard(shown[i], i));
  results_->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

QWidget* StowageListScreen::cargoCard(const StowageCargo& cargo, int index) {
  auto* card = new CargoCard;
  card->setObjectName(QStringLiteral("cargoCard%1Widget").arg(index));
  auto* layout = new QHBoxLayout(card);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(textLabel(cargo.name(), QStringLiteral("cargoNameLabel"), TextStyle::Title, colors().onSurface));
  texts->addWidget(textLabel(StowageListController::cardSubtitle(cargo), QStringLiteral("cargoSubtitleLabel"),
                             TextStyle::Small, colors().onSurfaceVariant));
  layout->addLayout(texts, 1);
  if (const std::optional<QString> group = StowageListController::cardGroupChip(cargo)) {
    layout->addWidget(smallChip(*group, QStringLiteral("cargoGroupLabel")), 0, Qt::AlignVCenter);
  }
  connect(card, &PressableRow::clicked, this, [this, cargo]() { openCargo(cargo); });
  return card;
}

void StowageListScreen::openCargo(const StowageCargo& cargo) {
  Navigator* navigator = Navigator::of(this);
  if (!navigator || !controller_->dataset()) return;
  StowageDataset dataset = *controller_->dataset();
  navigator->push(QString(), [cargo, dataset](const RouteContext&) { return new StowageDetailScreen(cargo, dataset); });
}

void StowageListScreen::openConverter() {
  Navigator* navigator = Navigator::of(this);
  if (!navigator) return;
  navigator->push(QString(), [](const RouteContext&) { return new StowageConverterScreen; });
}

}  // namespace tw
