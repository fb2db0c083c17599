/*
 * Shows the deductions page of a survey and turns clicks and typing into calls on its controller.
 * The constructor builds fixed widgets, connects the controller's signals and then starts the
 * load. Control returns by two paths: changed runs render, which refreshes states, sums and
 * labels, while textsReplaced runs fillFields, which also replaces the field texts and tank cards.
 * Dialogs, the tank form and deletes run as coroutines that hold a QPointer to the page and test
 * it after waiting, because the page can be gone by then. The tank form stores its tank itself,
 * through a callback made here.
 */
#include "modules/draft_survey/screens/ds_deductions_screen.h"

#include "core/database/write_failure.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "core/logging/crash_logger.h"
#include "core/utils/number_text.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/screens/ds_deductions_controller.h"
#include "modules/draft_survey/screens/ds_tank_form_screen.h"
#include "modules/draft_survey/widgets/ds_entry_log_sheet.h"
#include "modules/draft_survey/widgets/ds_undo_suffix.h"
#include "shared/input/input_filters.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shell/back_guard.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace tw {
namespace {

using Controller = DsDeductionsController;
using Category = DsDeductibleCategory;

// Paired by position with kDeclaredCategories: entry i names the widgets of category i, so index 0
// gives "ifoLineEdit" for Category::ifo. Reordering one array without the other would put wrong
// names on the fields.
const char* const kDeclaredStems[5] = {"ifo", "mdo", "lube", "sludge", "other"};

// Meant for the two tank categories: whatever is not ballast gets the fresh-water stem, so a
// declared category passed here would give its widgets duplicate names.
QString stemOf(Category category) {
  return category == Category::ballast ? QStringLiteral("ballast") : QStringLiteral("freshWater");
}
// The place of a tank category in sections_. The constructor and render also use index 0 for
// ballast directly, so the two numbers cannot be swapped here alone.
int sectionIndex(Category category) { return category == Category::ballast ? 0 : 1; }

// The entry log's restore action. It takes its arguments by value, so they live in the coroutine's
// own frame, and it does nothing once the controller has been destroyed.
QCoro::Task<> restoreIfOpen(QPointer<Controller> controller, DsEntryLogEntry entry) {
  if (!controller) co_return;
  QCoro::Task<> restoring = controller->restore(std::move(entry));
  co_await std::move(restoring);
}

// A list dialog: the title, then one button per option; the answer is the
// chosen option's index.
QCoro::Task<std::optional<int>> pickOption(const QWidget* context, QString title, QStringList options) {
  // The builder holds its own copies of the title and the options, so it does not depend on this
  // coroutine's arguments, whenever it is called.
  DialogBuilder builder = [title, options](const RouteContext&) {
    auto* dialog = new KitDialog;
    dialog->setObjectName(QStringLiteral("optionKitDialog"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("optionTitleLabel"));
    setTextStyle(heading, TextStyle::Title);
    layout->addWidget(heading);
    layout->addSpacing(8);
    for (int i = 0; i < options.size(); ++i) {
      auto* button = new QPushButton(options.at(i), dialog);
      button->setObjectName(QStringLiteral("option%1PushButton").arg(i));
      setButtonStyle(button, ButtonStyle::Text);
      // The button's position is the dialog's answer. The callers build the options from a list in
      // the same order and turn the position back into the value.
      QObject::connect(button, &QPushButton::clicked, dialog, [dialog, i]() { dialog->finishWith(i); });
      layout->addWidget(button);
    }
    return dialog;
  };
  const QVariant answer = co_await showDialog(context, std::move(builder));
  // A dialog closed without a choice gives an invalid QVariant. It must be caught before toInt(),
  // which would turn it into 0 and so pick the first option.
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer.toInt();
}

}  // namespace

namespace {

// The tank form's settings callback: asks over the deductions screen while it
// is shown.
QCoro::Task<std::optional<DsTankTableSettings>> ensureSettings(QPointer<DsDeductionsScreen> screen) {
  // With the page gone there is nothing to ask over, so the form gets no settings.
  if (!screen) co_return std::nullopt;
  const QWidget* context = screen;
  Controller::ModeAsker askMode = [context]() { return pickDsTankCorrectionMode(context); };
  Controller::UnitAsker askUnit = [screen]() -> QCoro::Task<std::optional<DsTankCorrectionUnit>> {
    return pickDsTankCorrectionUnit(screen.data());
  };
  QCoro::Task<std::optional<DsTankTableSettings>> asking =
      screen->controller()->ensureBookSettings(std::move(askMode), std::move(askUnit));
  co_return co_await std::move(asking);
}

// The tank form's store: writes through the deductions page while it is there.
DsStoreTank storeFrom(Controller* controller, Category category, std::optional<DsDeductibleTank> tank) {
  // The callback is handed to the tank form, so it keeps a guarded pointer and its own copy of the
  // tank, not references into this page.
  QPointer<Controller> page(controller);
  return [page, category, tank](const DsTankFormResult& result) -> std::optional<QString> {
    // No value would mean "stored", so a missing page must answer with a failure text. The tank
    // form then stays open instead of closing on a tank that was never written.
    if (!page) return userMessageForWriteFailure(nullptr);
    return page->storeTank(category, tank, result);
  };
}

}  // namespace

// Labels are listed in the order of DsTankCorrectionMode::all(), and the answer indexes that same
// list: choosing the second button returns all()[1]. A dismissed dialog gives no value.
QCoro::Task<std::optional<DsTankCorrectionMode>> pickDsTankCorrectionMode(const QWidget* context) {
  QStringList labels;
  for (const DsTankCorrectionMode mode : DsTankCorrectionMode::all()) labels << mode.labelText();
  QCoro::Task<std::optional<int>> asking = pickOption(context, QStringLiteral("Tank tables use..."), labels);
  const std::optional<int> index = co_await std::move(asking);
  // The index is tested before the cast to size_t, where a negative number would become a huge one
  // and read past the end of the list.
  if (!index || *index < 0 || *index >= labels.size()) co_return std::nullopt;
  co_return DsTankCorrectionMode::all()[static_cast<size_t>(*index)];
}

// Works like the mode question, over DsTankCorrectionUnit::all(): labels and answers come from one
// list, so a new unit appears here without a change to this method.
QCoro::Task<std::optional<DsTankCorrectionUnit>> pickDsTankCorrectionUnit(const QWidget* context) {
  QStringList labels;
  for (const DsTankCorrectionUnit unit : DsTankCorrectionUnit::all()) labels << unit.labelText();
  QCoro::Task<std::optional<int>> asking = pickOption(context, QStringLiteral("Correction unit"), labels);
  const std::optional<int> index = co_await std::move(asking);
  if (!index || *index < 0 || *index >= labels.size()) co_return std::nullopt;
  co_return DsTankCorrectionUnit::all()[static_cast<size_t>(*index)];
}

// Each call makes a new screen, and as no controller is passed, the screen creates its own on the
// program's database.
ScreenBuilder dsDeductionsBuilder(long long jobId, long long surveyId, QString caption) {
  return [jobId, surveyId, caption](const RouteContext&) { return new DsDeductionsScreen(jobId, surveyId, caption); };
}

// Finishes when the pushed page has closed, so a caller can await it and then refresh what it
// shows. Where the context has no navigator it returns at once without opening anything.
QCoro::Task<> pushDsDeductions(const QWidget* context, long long jobId, long long surveyId, QString caption) {
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return;
  QCoro::Task<QVariant> pushed =
      nav->push(QString(kDsDeductionsRouteName), dsDeductionsBuilder(jobId, surveyId, caption));
  co_await std::move(pushed);
}

DsDeductionsScreen::DsDeductionsScreen(long long jobId, long long surveyId, const QString& caption,
                                       DsDeductionsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsDeductionsController(jobId, surveyId)) {
  // Makes the screen the owner, also of a controller passed in by the caller, which must not
  // delete it itself. When the screen is destroyed the controller goes with it, and its destructor
  // starts writing what is still staged.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsDeductionsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Deductions"));
  // The caption under the title, in small type.
  frame_->setSubtitle(caption);
  // Back writes both staged values first; a failed write keeps the page open.
  back_ = new BackGuard(this, frame_, [this]() { return controller_->leave(); });

  QToolButton* menuButton =
      frame_->addAction(QStringLiteral("more_vert"), QStringLiteral("More"), QStringLiteral("menuToolButton"));
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("screenMenu"));
  QAction* entryLog = menu->addAction(QStringLiteral("Entry Log"));
  entryLog->setObjectName(QStringLiteral("entryLogAction"));
  copyAction_ = menu->addAction(QStringLiteral("Copy from…"));
  copyAction_->setObjectName(QStringLiteral("copyFromAction"));
  // Hidden until a load has told whether this is the initial survey; render then decides.
  copyAction_->setVisible(false);
  // The menu opens directly under the button: the point (0, height) is the button's lower left
  // corner, turned into screen coordinates as popup() needs.
  connect(menuButton, &QToolButton::clicked, this,
          [menuButton, menu]() { menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
  connect(entryLog, &QAction::triggered, this, [this]() { runAndForget(showEntryLog()); });
  connect(copyAction_, &QAction::triggered, this, [this]() { runAndForget(copyFrom()); });

  pages_ = new LoadStatePages(QStringLiteral("deductionsPagesStackedWidget"));
  const ScrollColumn body = makeScrollColumn(QStringLiteral("deductions"), {16, 16, 16, 24}, 12);
  body.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column_ = body.column;
  pages_->setContent(body.scroll);
  frame_->setBody(pages_, BodyWidth::Full);

  auto* tanksWidget = new QWidget(column_);
  tanksWidget->setObjectName(QStringLiteral("tankSectionsWidget"));
  tanksRow_ = new QBoxLayout(QBoxLayout::TopToBottom, tanksWidget);
  tanksRow_->setContentsMargins(0, 0, 0, 0);
  tanksRow_->setSpacing(24);
  // Both sections must be built before their widgets are added to the row below. The ballast call
  // also creates modeGroup_ and commonDensity_, which render uses without testing them.
  buildTankSection(Category::ballast);
  buildTankSection(Category::freshWater);
  // Equal stretch gives the two sections the same share of the width when arrange puts them side
  // by side. Top alignment keeps the shorter one from being spread over the height of the longer
  // one.
  tanksRow_->addWidget(sections_[0].widget, 1, Qt::AlignTop);
  tanksRow_->addWidget(sections_[1].widget, 1, Qt::AlignTop);
  body.layout->addWidget(tanksWidget);

  body.layout->addWidget(
      makeSectionLabel(QStringLiteral("Oils & Others"), QStringLiteral("declaredHeadingLabel"), column_));
  auto* declaredHelp = new QLabel(QStringLiteral("Declared figures from the vessel."), column_);
  declaredHelp->setObjectName(QStringLiteral("declaredHelpLabel"));
  setTextStyle(declaredHelp, TextStyle::Small);
  setTextColor(declaredHelp, colors().onSurfaceVariant);
  body.layout->addWidget(declaredHelp);
  declaredGroup_ = new QWidget(column_);
  declaredGroup_->setObjectName(QStringLiteral("declaredFieldsWidget"));
  auto* declaredLayout = new QVBoxLayout(declaredGroup_);
  declaredLayout->setContentsMargins(0, 0, 0, 0);
  declaredLayout->setSpacing(12);
  // The same index i ties together the category, the name stem and the slot in declared_.
  // fillFields and render rely on this pairing when they read the controller by position.
  for (int i = 0; i < 5; ++i) {
    const Category category = Controller::kDeclaredCategories[static_cast<size_t>(i)];
    declared_[static_cast<size_t>(i)] = makeField(QLatin1String(kDeclaredStems[i]), declaredGroup_);
    FieldWidgets& w = declared_[static_cast<size_t>(i)];
    w.label->setText(Controller::logLabel(category));
    // makeField gives each field a help line; the declared fields share the one sentence above the
    // group instead.
    w.help->hide();
    // The controller receives both the raw text and the value the check made of it. The text is
    // kept for display, the value is what gets staged for writing.
    connect(w.check, &NumberFieldCheck::edited, this,
            [this, category](const QString& text, std::optional<double> value) {
              controller_->editTotal(category, text, value);
            });
  }
  body.layout->addWidget(declaredGroup_);

  auto* divider = new QFrame(column_);
  divider->setObjectName(QStringLiteral("totalDividerFrame"));
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors().outlineVariant.name()));
  body.layout->addWidget(divider);
  auto* totalRow = new QHBoxLayout;
  auto* totalTitle = new QLabel(QStringLiteral("TOTAL DEDUCTIONS"), column_);
  totalTitle->setObjectName(QStringLiteral("totalTitleLabel"));
  setTextStyle(totalTitle, TextStyle::Label);
  totalValue_ = new QLabel(column_);
  totalValue_->setObjectName(QStringLiteral("totalValueLabel"));
  setTextStyle(totalValue_, TextStyle::Title);
  QFont bold = totalValue_->font();
  bold.setBold(true);
  totalValue_->setFont(bold);
  totalRow->addWidget(totalTitle);
  totalRow->addStretch(1);
  totalRow->addWidget(totalValue_);
  body.layout->addLayout(totalRow);
  body.layout->addStretch(1);
  // Up to here the declared blocks are only children of their group and in no layout; this first
  // call places them. It also gives wide_ its starting value, against which resizeEvent compares.
  arrange(false);

  connect(controller_, &Controller::changed, this, &DsDeductionsScreen::render);
  connect(controller_, &Controller::textsReplaced, this, &DsDeductionsScreen::fillFields);
  connect(controller_, &Controller::notice, this, [this](const QString& text) { showNotice(this, text); });
  // A new controller starts in the loading state, so this shows the loading page until the load
  // reports back.
  render();
  // Started after the connections above, so that no signal the load sends is missed.
  runAndForget(controller_->load());
}

// Builds one labelled number field: label, edit, error line and help line, from top to bottom. The
// stem names the parts, so "ballastTotal" gives "ballastTotalLineEdit" and
// "ballastTotalHelpLabel". The label text is left empty for the caller to set.
DsDeductionsScreen::FieldWidgets DsDeductionsScreen::makeField(const QString& stem, QWidget* parent) {
  FieldWidgets w;
  w.block = new QWidget(parent);
  w.block->setObjectName(stem + QStringLiteral("FieldWidget"));
  auto* layout = new QVBoxLayout(w.block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  w.edit = makeLineField(stem + QStringLiteral("LineEdit"), w.block);
  // This is a hint for on-screen keyboards and does not keep other characters out of the field.
  // Judging the text is left to the NumberFieldCheck below.
  w.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  w.check = new NumberFieldCheck(w.edit, kDsDecimalFormat);
  // The check supplies the error label; the field only gives it a place between the edit and the
  // help line.
  QLabel* error = w.check->errorLabel();
  w.label = makeFieldLabel(QString(), w.edit, w.block);
  w.label->setObjectName(stem + QStringLiteral("Label"));
  w.help = new QLabel(w.block);
  w.help->setObjectName(stem + QStringLiteral("HelpLabel"));
  setTextStyle(w.help, TextStyle::Small);
  setTextColor(w.help, colors().onSurfaceVariant);
  layout->addWidget(w.label);
  layout->addWidget(w.edit);
  layout->addWidget(error);
  layout->addWidget(w.help);
  return w;
}

// Builds the fixed part of a tank section and runs once for each tank category. The cards are left
// empty here, as rebuildCards fills them after a load, and the changing texts come from render.
void DsDeductionsScreen::buildTankSection(Category category) {
  TankSection& s = sections_[static_cast<size_t>(sectionIndex(category))];
  const QString stem = stemOf(category);
  s.widget = new QWidget(column_);
  s.widget->setObjectName(stem + QStringLiteral("SectionWidget"));
  auto* layout = new QVBoxLayout(s.widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);

  auto* heading = new QHBoxLayout;
  heading->addWidget(makeSectionLabel(category.labelText().toUpper(), stem + QStringLiteral("HeadingLabel"), s.widget));
  heading->addStretch(1);
  // Only the ballast section has this button. In the fresh-water section bookButton is never
  // created, so code that goes over both sections must not use it.
  if (category == Category::ballast) {
    s.bookButton = new QToolButton(s.widget);
    s.bookButton->setObjectName(QStringLiteral("bookSettingsToolButton"));
    s.bookButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    s.bookButton->setIcon(Icons::icon(QStringLiteral("tune"), colors().primary));
    s.bookButton->setAutoRaise(true);
    s.bookButton->setCursor(Qt::PointingHandCursor);
    // Stays hidden until render finds a stored correction mode, since its text is made from that
    // mode.
    s.bookButton->hide();
    connect(s.bookButton, &QToolButton::clicked, this, [this]() { runAndForget(changeBookSettings()); });
    heading->addWidget(s.bookButton);
  }
  layout->addLayout(heading);

  if (category == Category::ballast) {
    auto* modes = new QHBoxLayout;
    modes->setSpacing(0);
    modeGroup_ = new QButtonGroup(this);
    modeGroup_->setExclusive(true);
    const struct {
      DsTankDensityMode mode;
      const char* text;
      const char* name;
    } choices[] = {{DsTankDensityMode::common, "Common density", "commonModePushButton"},
                   {DsTankDensityMode::individual, "Individual", "individualModePushButton"}};
    for (const auto& choice : choices) {
      auto* button = new QPushButton(QString::fromUtf8(choice.text), s.widget);
      button->setObjectName(QLatin1String(choice.name));
      button->setCheckable(true);
      setButtonStyle(button, ButtonStyle::Outlined);
      // The button's id is the numeric value of its mode. The click handler casts it back to the
      // mode, and render compares it with the stored setting.
      modeGroup_->addButton(button, static_cast<int>(choice.mode));
      modes->addWidget(button, 1);
    }
    // idClicked follows clicks, not setChecked(), so render can mark the stored mode without
    // starting another mode change.
    connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
      runAndForget(controller_->setDensityMode(DsTankDensityMode(static_cast<DsTankDensityMode::Value>(id))));
    });
    layout->addLayout(modes);
    commonDensity_ = makeField(QStringLiteral("commonDensity"), s.widget);
    commonDensity_.label->setText(QStringLiteral("Common density (t/m3)"));
    commonDensity_.help->setText(QStringLiteral("Applied to every ballast tank with a volume"));
    commonDensity_.check->setPlausibleRange(kWaterDensityRange);
    connect(commonDensity_.check, &NumberFieldCheck::edited, this,
            [this](const QString& text, std::optional<double> value) { controller_->editCommonDensity(text, value); });
    layout->addWidget(commonDensity_.block);
  }

  s.manual = makeField(stem + QStringLiteral("Total"), s.widget);
  s.manual.label->setText(Controller::logLabel(category));
  // The category is captured by value because the handler runs long after this method has
  // returned. The same editTotal serves tank totals and declared totals alike.
  connect(s.manual.check, &NumberFieldCheck::edited, this,
          [this, category](const QString& text, std::optional<double> value) {
            controller_->editTotal(category, text, value);
          });
  layout->addWidget(s.manual.block);

  // "Add Tank" stands above the cards: a tank added goes in under it, so
  // the button stays under the pointer for the next tank.
  auto* add =
      new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QStringLiteral("Add Tank"), s.widget);
  add->setObjectName(stem + QStringLiteral("AddTankPushButton"));
  setButtonStyle(add, ButtonStyle::Outlined);
  add->setMinimumHeight(44);
  connect(add, &QPushButton::clicked, this, [this, category]() { runAndForget(addTank(category)); });
  layout->addWidget(add);

  // The cards get a container of their own, so rebuildCards can empty its whole layout without
  // touching the button above or the count row below.
  s.cards = new QWidget(s.widget);
  s.cards->setObjectName(stem + QStringLiteral("CardsWidget"));
  s.cardsLayout = new QVBoxLayout(s.cards);
  s.cardsLayout->setContentsMargins(0, 0, 0, 0);
  s.cardsLayout->setSpacing(8);
  layout->addWidget(s.cards);

  // The count and the sum share one parent widget, so render can hide them together when the
  // section has no tanks.
  s.countRow = new QWidget(s.widget);
  auto* countLayout = new QHBoxLayout(s.countRow);
  countLayout->setContentsMargins(4, 0, 4, 0);
  s.countLabel = new QLabel(s.countRow);
  s.countLabel->setObjectName(stem + QStringLiteral("CountLabel"));
  setTextColor(s.countLabel, colors().onSurfaceVariant);
  s.sumLabel = new QLabel(s.countRow);
  s.sumLabel->setObjectName(stem + QStringLiteral("SumLabel"));
  QFont bold = s.sumLabel->font();
  bold.setBold(true);
  s.sumLabel->setFont(bold);
  countLayout->addWidget(s.countLabel);
  countLayout->addStretch(1);
  countLayout->addWidget(s.sumLabel);
  layout->addWidget(s.countRow);
}

// Switches between the one-column and two-column forms by moving the existing widgets, so typed
// text and connections survive. Narrow puts fresh water below ballast; wide puts them side by side
// and pairs up the declared fields.
void DsDeductionsScreen::arrange(bool wide) {
  wide_ = wide;
  column_->setMaximumWidth(wide ? kWideMaxWidth : ContentWidth::kMaxWidth);
  tanksRow_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  QList<QWidget*> blocks;
  for (FieldWidgets& w : declared_) blocks << w.block;
  setTwoColumnRows(static_cast<QVBoxLayout*>(declaredGroup_->layout()), blocks, wide);
  // The tab order follows the layout, so it has to be set again after the blocks have moved.
  orderTabsByLayout(static_cast<QVBoxLayout*>(column_->layout()));
}

void DsDeductionsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= kWideFrom;
  // The layout is redone only when the width crosses kWideFrom, not on each step of a window drag.
  // A width of exactly kWideFrom counts as wide.
  if (wide != wide_) arrange(wide);
}

void DsDeductionsScreen::mousePressEvent(QMouseEvent* event) {
  // A click that no control takes ends the typing.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  // QWidget's own handler ignores the press, so it still travels on to the parent widgets.
  QWidget::mousePressEvent(event);
}

// Answers textsReplaced by copying the controller's texts into all the fields. It is kept apart
// from render, which also runs on changed and must leave the text under the cursor alone.
void DsDeductionsScreen::fillFields() {
  const auto put = [](QLineEdit* edit, const QString& text) {
    // setText() moves the cursor to the end and clears the field's undo history, so a field that
    // already shows the right text is left untouched.
    if (edit->text() != text) edit->setText(text);
  };
  for (size_t i = 0; i < declared_.size(); ++i)
    put(declared_[i].edit, controller_->text(Controller::kDeclaredCategories[i]));
  for (const Category category : Controller::kTankCategories)
    put(sections_[static_cast<size_t>(sectionIndex(category))].manual.edit, controller_->text(category));
  put(commonDensity_.edit, controller_->commonDensityText());
  // The one place where cards are rebuilt. A changed signal alone refreshes sums and labels but
  // keeps the existing cards, so a change to the tanks shows here only after textsReplaced.
  rebuildCards();
  render();
}

// Throws away the cards of both sections and makes new ones from the controller's tanks, in the
// controller's order. Pointers to a card or its children are not valid beyond the next rebuild.
void DsDeductionsScreen::rebuildCards() {
  for (const Category category : Controller::kTankCategories) {
    TankSection& s = sections_[static_cast<size_t>(sectionIndex(category))];
    // takeAt() hands the layout item to the caller, so it is deleted here. The card itself goes
    // through deleteLater(), because a rebuild can happen while a signal from that card is still
    // being handled.
    while (QLayoutItem* item = s.cardsLayout->takeAt(0)) {
      if (QWidget* widget = item->widget()) widget->deleteLater();
      delete item;
    }
    const bool freshWater = category == Category::freshWater;
    for (const DsDeductibleTank& tank : controller_->tanks(category)) {
      auto* card = new PressableRow(s.cards);
      // Named by the tank's id, not its position: the tank with id 12 is "tank12PressableRow"
      // wherever it stands in the list.
      card->setObjectName(QStringLiteral("tank%1PressableRow").arg(tank.id));
      card->setProperty("tankName", tank.tankName);
      card->setCursor(Qt::PointingHandCursor);
      // A custom QWidget subclass does not paint a style sheet background unless this attribute is
      // set; without it the card would have no fill.
      card->setAttribute(Qt::WA_StyledBackground, true);
      // In a Qt style sheet the "::" of a namespace is written "--", so this selector matches
      // tw::PressableRow. Naming the class keeps the background off the labels inside the card.
      card->setStyleSheet(QStringLiteral("tw--PressableRow { background: %1; border-radius: 12px; }")
                              .arg(colors().surfaceContainerLow.name()));
      auto* cardLayout = new QVBoxLayout(card);
      cardLayout->setContentsMargins(14, 8, 6, 8);
      cardLayout->setSpacing(2);
      auto* first = new QHBoxLayout;
      auto* name = new QLabel(tank.tankName, card);
      name->setObjectName(QStringLiteral("tankNameLabel"));
      // Tank names are free text. Plain text format shows a name such as "<b>1P</b>" as it was
      // typed instead of reading it as markup.
      name->setTextFormat(Qt::PlainText);
      setTextStyle(name, TextStyle::Body);
      auto* weight = new QLabel(fixedQText(tank.weightMt, 3) + QStringLiteral(" mt"), card);
      weight->setObjectName(QStringLiteral("tankWeightLabel"));
      QToolButton* remove = makeIconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete tank"),
                                           QStringLiteral("deleteTankToolButton"), card, 20);
      first->addWidget(name, 1);
      first->addWidget(weight);
      first->addWidget(remove);
      cardLayout->addLayout(first);
      // The readings' line keeps its room on a tank without readings, so a
      // tank saved with its first reading moves no card below it.
      const QString details = Controller::tankDetails(tank, freshWater);
      auto* second = new QLabel(details, card);
      second->setObjectName(QStringLiteral("tankDetailsLabel"));
      second->setTextFormat(Qt::PlainText);
      second->setWordWrap(true);
      setTextStyle(second, TextStyle::Small);
      setTextColor(second, colors().onSurfaceVariant);
      keepRoomWhenHidden(second);
      second->setVisible(!details.isEmpty());
      cardLayout->addWidget(second);
      // The tank is captured as a copy. A load can replace the controller's list, so a reference
      // into it could be left dangling when the card is clicked.
      connect(card, &PressableRow::clicked, this, [this, category, tank]() { runAndForget(editTank(category, tank)); });
      connect(remove, &QToolButton::clicked, this,
              [this, category, tank]() { runAndForget(deleteTankFromIcon(category, tank)); });
      // Only a swipe towards the start deletes; it asks the icon's question.
      SwipeToAct::attachDirectional(
          card,
          SwipeAction{QStringLiteral("Delete"), QStringLiteral("delete"), true,
                      [this, category, tank]() { runAndForget(deleteTankFromIcon(category, tank)); }},
          std::nullopt);
      s.cardsLayout->addWidget(card);
    }
  }
  // Qt puts newly created widgets at the end of the focus chain. Without this, Tab would reach the
  // new cards only after the declared fields further down.
  orderTabsByLayout(static_cast<QVBoxLayout*>(column_->layout()));
}

// Brings the widgets in line with the controller's present state and can be called at any time. It
// does not set the text of the input fields, which is fillFields' part.
void DsDeductionsScreen::render() {
  // While loading, the figures behind the page are not ready, so only the loading page is shown
  // and the rest waits for the next call.
  if (controller_->isLoading()) {
    pages_->showLoading();
    return;
  }
  pages_->showContent();
  copyAction_->setVisible(!controller_->isInitial());
  const DsTankDensitySetting& density = controller_->densitySetting();
  // The chosen side of the selector is drawn filled.
  for (QAbstractButton* button : modeGroup_->buttons()) {
    const bool chosen = modeGroup_->id(button) == static_cast<int>(static_cast<DsTankDensityMode::Value>(density.mode));
    // The property remembers how the button was last drawn, so it is restyled only on a change. An
    // unset property also reads as false, hence the isValid() test: on the first render in common
    // mode, "Individual" would otherwise look up to date and be skipped.
    if (button->property("chosen").toBool() != chosen || !button->property("chosen").isValid()) {
      button->setChecked(chosen);
      button->setProperty("chosen", chosen);
      setButtonStyle(static_cast<QPushButton*>(button), chosen ? ButtonStyle::Tonal : ButtonStyle::Outlined);
    }
  }
  // In individual mode the common density is not in use, so the whole block with its label, error
  // and help is hidden.
  commonDensity_.block->setVisible(density.mode == DsTankDensityMode::common);
  // A restored text was put in by the program: its check reads it.
  dsUndoSuffix(
      commonDensity_.edit,
      [this, check = commonDensity_.check](const QString& text) {
        controller_->editCommonDensity(text, check->value());
      },
      controller_->commonDensityBaseline());
  for (const Category category : Controller::kTankCategories) {
    TankSection& s = sections_[static_cast<size_t>(sectionIndex(category))];
    const auto& tanks = controller_->tanks(category);
    // While a tank has a reading the typed total gives way to the tanks' sum.
    // The field stays in its place, disabled and saying why: the tank list
    // under it must not move while the surveyor works in it.
    const bool open = controller_->manualEntryOpen(category);
    // The typed text stays in the disabled field, and the field opens again when no tank of the
    // category has a reading any more.
    s.manual.edit->setEnabled(open);
    // Three cases: a tank has a reading, so the sum rules; no tanks at all, so adding some is
    // offered; tanks without readings, so filling them is offered. With two empty tanks the field
    // is open and the last text shows.
    s.manual.help->setText(!open           ? Controller::kTankSumHelp
                           : tanks.empty() ? QStringLiteral("Or add tanks below to sum them")
                                           : QStringLiteral("Or fill the tanks below to sum them"));
    // Handed the controller's present baseline on each render, not one fixed when the page was
    // built. The undo goes through editTotal like typing does, so it is staged and written the
    // same way.
    dsUndoSuffix(
        s.manual.edit,
        [this, category, check = s.manual.check](const QString& text) {
          controller_->editTotal(category, text, check->value());
        },
        controller_->baselineText(category));
    s.countRow->setVisible(!tanks.empty());
    s.countLabel->setText(QString::number(tanks.size()) +
                          (tanks.size() == 1 ? QStringLiteral(" tank") : QStringLiteral(" tanks")));
    s.sumLabel->setText(fixedQText(controller_->tankSum(category), 3) + QStringLiteral(" mt"));
  }
  const std::optional<DsJobData>& data = controller_->jobData();
  TankSection& ballast = sections_[0];
  // The button changes an answer that already exists. While the job has no mode it stays hidden,
  // and the tank form's settings callback asks for one when it is needed.
  if (data && data->tankCorrectionMode) {
    ballast.bookButton->setText(Controller::bookLabel(*data->tankCorrectionMode, data->tankCorrectionUnit));
    ballast.bookButton->show();
  } else {
    ballast.bookButton->hide();
  }
  for (size_t i = 0; i < declared_.size(); ++i) {
    const Category category = Controller::kDeclaredCategories[i];
    dsUndoSuffix(
        declared_[i].edit,
        [this, category, check = declared_[i].check](const QString& text) {
          controller_->editTotal(category, text, check->value());
        },
        controller_->baselineText(category));
  }
  // Taken from the controller, which adds up tank sums and typed totals, so the page does no
  // arithmetic of its own.
  totalValue_->setText(controller_->totalText());
}

QCoro::Task<> DsDeductionsScreen::showEntryLog() {
  // The entries are read once, before the sheet opens, and handed over as a fixed list.
  std::vector<DsEntryLogEntry> entries = controller_->entries();
  QPointer<Controller> controller(controller_);
  // Both callbacks hold a guarded pointer to the controller and not the screen. After the page is
  // gone no label counts as restorable.
  DsRestoreTest canRestore = [controller](const QString& key) {
    return controller && controller->canRestoreLabel(key);
  };
  DsRestoreHandler restore = [controller](DsEntryLogEntry entry) {
    return restoreIfOpen(controller, std::move(entry));
  };
  const Route* route = Route::of(this);
  // The sheet opens only over an active page; a screen outside a route, or one covered by another
  // route, shows nothing.
  if (!route || !route->isActive()) co_return;
  QCoro::Task<> sheet = showDsEntryLogSheet(this, std::move(canRestore), std::move(entries), std::move(restore));
  co_await std::move(sheet);
}

// Shows the job's other surveys and returns the chosen one by value, or no value when the sheet is
// dismissed.
QCoro::Task<std::optional<DsCopySource>> DsDeductionsScreen::pickCopySource() {
  // A copy of the list serves both the rows and the lookup of the answer. If the controller loads
  // again while the sheet is open, index 1 still means the survey that was shown second.
  const std::vector<DsCopySource> sources = controller_->copySources();
  DialogBuilder builder = [sources](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("copySourceBottomSheet"));
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Copy from"), sheet);
    title->setObjectName(QStringLiteral("copySourceTitleLabel"));
    setTextStyle(title, TextStyle::Title);
    QToolButton* close =
        makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("closeToolButton"), sheet);
    QObject::connect(close, &QToolButton::clicked, sheet, &BottomSheet::dismiss);
    header->addWidget(title, 1);
    header->addWidget(close);
    sheet->body()->addLayout(header);
    if (sources.empty()) {
      auto* none = new QLabel(QStringLiteral("No other surveys in this job"), sheet);
      none->setObjectName(QStringLiteral("noSourcesLabel"));
      setTextColor(none, colors().onSurfaceVariant);
      sheet->body()->addWidget(none);
    }
    for (size_t i = 0; i < sources.size(); ++i) {
      const DsCopySource& source = sources[i];
      auto* row = new PressableRow(sheet);
      row->setObjectName(QStringLiteral("source%1PressableRow").arg(i));
      row->setCursor(Qt::PointingHandCursor);
      auto* rowLayout = new QVBoxLayout(row);
      rowLayout->setContentsMargins(8, 8, 8, 8);
      rowLayout->setSpacing(2);
      auto* label = new QLabel(source.label, row);
      setTextStyle(label, TextStyle::Body);
      // A source without a total shows a dash, which keeps "nothing recorded" apart from a real
      // total of 0.000.
      auto* total =
          new QLabel(QStringLiteral("Total deductions ") +
                         (source.totalDeductions ? fixedQText(*source.totalDeductions, 3) : QStringLiteral("—")),
                     row);
      setTextStyle(total, TextStyle::Small);
      setTextColor(total, colors().onSurfaceVariant);
      rowLayout->addWidget(label);
      rowLayout->addWidget(total);
      QObject::connect(row, &PressableRow::clicked, sheet, [sheet, i]() { sheet->finishWith(static_cast<int>(i)); });
      sheet->body()->addWidget(row);
    }
    return sheet;
  };
  const QVariant answer = co_await showSheet(this, std::move(builder));
  if (!answer.isValid()) co_return std::nullopt;
  const int index = answer.toInt();
  // The negative test comes first, because the cast to size_t would turn -1 into a very large
  // number.
  if (index < 0 || static_cast<size_t>(index) >= sources.size()) co_return std::nullopt;
  co_return sources[static_cast<size_t>(index)];
}

// Runs in two steps, choosing the source and then confirming the replacement; leaving either one
// changes nothing. The page is tested after each wait, since it may have closed while the question
// was open.
QCoro::Task<> DsDeductionsScreen::copyFrom() {
  QPointer<DsDeductionsScreen> self(this);
  QCoro::Task<std::optional<DsCopySource>> picking = pickCopySource();
  const std::optional<DsCopySource> source = co_await std::move(picking);
  if (!source || !self) co_return;
  const ConfirmRequest question{QStringLiteral("Copy deductibles?"),
                                QStringLiteral("Replace this survey's tanks, totals and density settings with those "
                                               "from ") +
                                    source->label + QStringLiteral("? This cannot be undone from the Entry Log."),
                                QStringLiteral("Replace")};
  const bool replace = co_await confirm(this, question);
  if (!replace || !self) co_return;
  QCoro::Task<> copying = controller_->copyFrom(*source);
  co_await std::move(copying);
}

// The builder holds copies of the inputs and a pointer to the database, but not the screen. The
// database must therefore outlive any form built from it.
ScreenBuilder DsDeductionsScreen::tankFormBuilder(DsTankFormInputs inputs) const {
  // The form remembers the tables' intervals in the database this screen
  // keeps the tanks in.
  return [inputs = std::move(inputs), database = &controller_->database()](const RouteContext&) {
    return new DsTankFormScreen(new DsTankFormController(inputs, *database, CrashLogger::instance()));
  };
}

// Pushes an empty tank form and waits for it to close. The form writes the tank through
// inputs.store while it is still open, so all that is left to do here is load again.
QCoro::Task<> DsDeductionsScreen::addTank(Category category) {
  QPointer<DsDeductionsScreen> self(this);
  // A common density typed a moment ago is applied first, so the form shows
  // it and the tank takes it.
  QCoro::Task<bool> writing = controller_->flushAll();
  co_await std::move(writing);
  Navigator* nav = Navigator::of(this);
  if (!self || !nav) co_return;
  // Passing no tank makes this an add. The settings callback holds the guarded pointer, so a call
  // after the page has gone returns no settings.
  DsTankFormInputs inputs = controller_->formInputs(category, std::nullopt, [self]() { return ensureSettings(self); });
  // Must be set before the inputs are copied into the form's builder. Bound to no tank, it makes
  // storeTank write a new one.
  inputs.store = storeFrom(controller_, category, std::nullopt);
  QCoro::Task<QVariant> form = nav->push(QStringLiteral("/draft-survey/tank"), tankFormBuilder(inputs));
  const QVariant result = co_await std::move(form);
  // Backing out of the form gives something other than a DsTankFormResult; nothing was stored
  // then, so no load is needed.
  if (!self || !result.canConvert<DsTankFormResult>()) co_return;
  QCoro::Task<> reloading = controller_->load();  // the form stored the tank before it closed
  co_await std::move(reloading);
}

// The tank comes by value because the card it was clicked on, and the copy held there, can be
// destroyed by a rebuild while the form is open.
QCoro::Task<> DsDeductionsScreen::editTank(Category category, DsDeductibleTank tank) {
  QPointer<DsDeductionsScreen> self(this);
  // A common density typed a moment ago is applied first, so the form shows
  // it and the tank takes it.
  QCoro::Task<bool> writing = controller_->flushAll();
  co_await std::move(writing);
  Navigator* nav = Navigator::of(this);
  if (!self || !nav) co_return;
  DsTankFormInputs inputs = controller_->formInputs(category, tank, [self]() { return ensureSettings(self); });
  // Bound to the tank being edited, so storeTank writes over it instead of adding another one.
  inputs.store = storeFrom(controller_, category, tank);
  QCoro::Task<QVariant> form = nav->push(QStringLiteral("/draft-survey/tank"), tankFormBuilder(inputs));
  const QVariant result = co_await std::move(form);
  if (!self || !result.canConvert<DsTankFormResult>()) co_return;
  QCoro::Task<> reloading = controller_->load();  // the form stored the tank before it closed
  co_await std::move(reloading);
}

// Answers true only when the deletion is confirmed. The name is a reference, but it is used just
// to build the question, before the wait begins.
QCoro::Task<bool> DsDeductionsScreen::confirmDeleteTank(const QString& name) {
  const ConfirmRequest question{
      QStringLiteral("Delete ") + name + QStringLiteral("?"),
      QStringLiteral("Remove ") + name +
          QStringLiteral(" from ALL surveys of this job? Its readings on every survey are lost."),
      QStringLiteral("Delete")};
  co_return co_await confirm(this, question);
}

// Shared by the delete icon and the swipe, so both ask first. It holds its own copy of the tank,
// as the card may be gone by the time the question is answered.
QCoro::Task<> DsDeductionsScreen::deleteTankFromIcon(Category category, DsDeductibleTank tank) {
  QPointer<DsDeductionsScreen> self(this);
  QCoro::Task<bool> asking = confirmDeleteTank(tank.tankName);
  const bool yes = co_await std::move(asking);
  if (!yes || !self) co_return;
  // The tank is moved because this is its last use; the name needed for the question has already
  // been read.
  QCoro::Task<> deleting = controller_->deleteTank(category, std::move(tank));
  co_await std::move(deleting);
}

// The page lends only the two dialogs. Which of them is shown, and what is stored, is decided in
// the controller; the button's new text comes from the job data when render runs.
QCoro::Task<> DsDeductionsScreen::changeBookSettings() {
  QPointer<DsDeductionsScreen> self(this);
  QCoro::Task<> changing = controller_->changeBookSettings([self]() { return pickDsTankCorrectionMode(self); },
                                                           [self]() { return pickDsTankCorrectionUnit(self); });
  co_await std::move(changing);
}

}  // namespace tw
