/*
 * Shows a job's recommendations as cards and lets the user generate, add, edit and delete them.
 * The screen holds no list of its own: actions go to the controller, whose changed signal makes
 * render() rebuild the cards. Adding and editing share one bottom sheet, which returns a map that
 * openSheet() turns into a draft for the controller. The actions are coroutines that wait for
 * sign-in, the sheet or a confirmation, and a message returned by the controller is shown as a
 * notice.
 */
#include "modules/hold_condition/screens/hc_recommendations_screen.h"

#include "core/async/tasks.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tw {
namespace {

// Indexes into pages_, so the constructor must add the loading page first and the content page
// second.
enum Page { kLoadingPage, kContentPage };

// The return after the switch serves values outside the four cases and gives them the same colour
// as medium.
QColor priorityColor(HcRecommendationPriority priority) {
  switch (priority) {
    case HcRecommendationPriority::low: return QColor::fromRgba(0xFF00897B);
    case HcRecommendationPriority::medium: return QColor::fromRgba(0xFFFF8F00);
    case HcRecommendationPriority::high: return QColor::fromRgba(0xFFE64A19);
    case HcRecommendationPriority::urgent: return QColor::fromRgba(0xFFD32F2F);
  }
  return QColor::fromRgba(0xFFFF8F00);
}

// One recommendation as a tappable card body.
class RecommendationTile : public PressableRow {
 public:
  // Lays out the text above a row with the priority chip, followed by the due date and the finding
  // mark where the recommendation has them. The tile copies what it shows and keeps no reference
  // to r, so it may outlive the list entry it was made from.
  explicit RecommendationTile(const HcRecommendation& r, QWidget* parent = nullptr) : PressableRow(parent) {
    setObjectName(QStringLiteral("recommendationTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto* text = new QLabel(r.text, this);
    text->setObjectName(QStringLiteral("textLabel"));
    // The text is typed by users, and QLabel would otherwise draw anything that looks like HTML as
    // markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::Body);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(
        makeTintedChip(r.priority.labelText(), priorityColor(r.priority), QStringLiteral("priorityChipLabel"), this));
    if (r.dueBy) {
      auto* due = new QLabel(HcRecommendationsController::dueText(r), this);
      due->setObjectName(QStringLiteral("dueLabel"));
      setTextStyle(due, TextStyle::Small);
      setTextColor(due, colors().onSurfaceVariant);
      row->addWidget(due);
    }
    // The mark tells that the recommendation came from a finding. It is a plain label with no
    // handler of its own; a tap on the tile opens the edit sheet.
    if (r.findingId) {
      auto* mark = new QLabel(this);
      mark->setPixmap(Icons::pixmap(QStringLiteral("open_in_new"), 14, colors().onSurfaceVariant));
      row->addWidget(mark);
      auto* link = new QLabel(QStringLiteral("from finding"), this);
      link->setObjectName(QStringLiteral("fromFindingLabel"));
      setTextStyle(link, TextStyle::Small);
      setTextColor(link, colors().onSurfaceVariant);
      row->addWidget(link);
    }
    row->addStretch(1);
    layout->addLayout(row);
  }
};

// The add / edit sheet. The result is a map of "text", "priority" (index)
// and "due" (a QDate, invalid for none).
class RecommendationSheet : public BottomSheet {
 public:
  // Without a recommendation the sheet adds, with one it edits. The two differ in the starting
  // values, the heading and the button text. The sheet never writes to the database; it hands the
  // values back through finishWith.
  explicit RecommendationSheet(const std::optional<HcRecommendation>& r) {
    setObjectName(QStringLiteral("recommendationSheet"));
    due_ = r ? r->dueBy : std::nullopt;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(8);
    auto* heading = new QLabel(r ? QStringLiteral("Edit Recommendation") : QStringLiteral("Add Recommendation"), box);
    heading->setObjectName(QStringLiteral("sheetTitleLabel"));
    setTextStyle(heading, TextStyle::Title);
    column->addWidget(heading);
    text_ = new QPlainTextEdit(r ? r->text : QString(), box);
    text_->setObjectName(QStringLiteral("recommendationPlainTextEdit"));
    // Otherwise Tab would insert a tab character and keyboard users could not leave the field with
    // it.
    text_->setTabChangesFocus(true);
    // Room for four lines plus 24 for the frame and margins: at a line spacing of 18 that is 4 *
    // 18 + 24 = 96.
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 4 + 24);
    column->addWidget(makeFieldLabel(QStringLiteral("Recommendation *"), text_, box));
    column->addWidget(text_);
    QStringList priorities;
    for (const HcRecommendationPriority& p : HcRecommendationPriority::all()) priorities << p.labelText();
    // The priority's enum value is used as the combo box index, so the enum values must number the
    // entries of all() from 0 in the same order. openSheet() relies on the same order when it
    // turns the index back into a priority.
    priority_ = makeChoiceField(QStringLiteral("priorityComboBox"), priorities,
                                static_cast<HcRecommendationPriority::Value>(
                                    r ? r->priority : HcRecommendationPriority(HcRecommendationPriority::medium)),
                                box);
    column->addWidget(makeFieldLabel(QStringLiteral("Priority"), priority_, box));
    column->addWidget(priority_);
    auto* dueRow = new QHBoxLayout;
    dueButton_ = new QPushButton(Icons::icon(QStringLiteral("calendar_today"), colors().primary), QString(), box);
    dueButton_->setObjectName(QStringLiteral("dueByButton"));
    setButtonStyle(dueButton_, ButtonStyle::Outlined);
    dueButton_->setMinimumHeight(40);
    clear_ = makeIconButton(QStringLiteral("clear"), QStringLiteral("Clear due date"),
                            QStringLiteral("clearDueDateToolButton"), box);
    dueRow->addWidget(dueButton_, 1);
    dueRow->addWidget(clear_);
    column->addSpacing(4);
    column->addLayout(dueRow);
    submit_ = new QPushButton(r ? QStringLiteral("Save") : QStringLiteral("Add"), box);
    submit_->setObjectName(QStringLiteral("submitButton"));
    setButtonStyle(submit_, ButtonStyle::Filled);
    submit_->setMinimumHeight(44);
    column->addSpacing(8);
    column->addWidget(submit_);
    body()->addWidget(box);
    connect(dueButton_, &QPushButton::clicked, this, [this]() { runAndForget(pickDueBy()); });
    connect(clear_, &QToolButton::clicked, this, [this]() {
      due_.reset();
      renderDue();
    });
    connect(submit_, &QPushButton::clicked, this, [this]() { submit(); });
    // Needs both due_ and the two buttons, so it comes after they are made. It gives the date
    // button its first text and hides the clear button when there is no date.
    renderDue();
  }

 protected:
  // A press that no child widget has handled arrives here, so tapping an empty part of the sheet
  // takes the focus out of the text field.
  void mousePressEvent(QMouseEvent* event) override {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    BottomSheet::mousePressEvent(event);
  }

 private:
  // Brings both buttons in line with due_ and must be called after each change to it; the clear
  // button shows only while there is a date to clear.
  void renderDue() {
    dueButton_->setText(due_ ? hc::dateText(*due_) : QStringLiteral("Due by (optional)"));
    clear_->setVisible(due_.has_value());
  }

  // Opens the date picker on the present due date, or on today when there is none. Cancelling
  // gives no day and leaves due_ as it was.
  QCoro::Task<> pickDueBy() {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    QPointer<RecommendationSheet> self(this);
    const QDate today = hc::localDate(Clock::current()->now());
    QCoro::Task<std::optional<QDate>> picking =
        pickDate(this, due_.value_or(today), QDate(2020, 1, 1), today.addDays(1095));
    const std::optional<QDate> day = co_await std::move(picking);
    // The sheet may have been closed while the picker was open, so self is tested before any
    // member is used.
    if (!self || !day) co_return;
    due_ = *day;
    renderDue();
  }

  void submit() {
    // Trimming serves the test alone: a text of blanks is refused and the sheet stays open, while
    // " check lid " is passed on with its outer spaces.
    if (text_->toPlainText().trimmed().isEmpty()) {
      hideNotice(this);
      showNotice(this, QStringLiteral("Enter the recommendation text first"));
      return;
    }
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // These keys and value types are a contract with openSheet(), which reads them by name. A map
    // holds no optional, so an invalid QDate stands for "no due date" and is turned back into an
    // empty optional there.
    finishWith(QVariantMap{{QStringLiteral("text"), text_->toPlainText()},
                           {QStringLiteral("priority"), priority_->currentIndex()},
                           {QStringLiteral("due"), due_.value_or(QDate())}});
  }

  // Holds the chosen date until submit; empty means no due date. The button text is derived from
  // it, never read back.
  std::optional<QDate> due_;
  QPlainTextEdit* text_;
  QComboBox* priority_;
  QPushButton* dueButton_;
  QToolButton* clear_;
  QPushButton* submit_;
};

}  // namespace

// Becomes the controller's parent, so the controller lives as long as the screen and a caller must
// not delete it. The job is not read here but in takeArgument, once the screen has been pushed.
HcRecommendationsScreen::HcRecommendationsScreen(HcRecommendationsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcRecommendationsController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcRecommendationsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Recommendations"));
  QToolButton* generateAction = frame_->addAction(
      QStringLiteral("auto_awesome"), QStringLiteral("Generate from findings"), QStringLiteral("generateToolButton"));

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("recommendationsPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());

  // The bottom margin of 88 keeps the last card clear of the floating add button: 56 for the
  // button and 24 for its distance from the edge make 80, which leaves 8 to spare.
  const ScrollColumn body = makeScrollColumn(QStringLiteral("recommendations"), {16, 12, 16, 88}, 10);
  QWidget* content = body.column;
  auto* generate = new QPushButton(Icons::icon(QStringLiteral("auto_awesome"), colors().primary),
                                   QStringLiteral("Generate from findings"), content);
  generate->setObjectName(QStringLiteral("generateButton"));
  setButtonStyle(generate, ButtonStyle::Tonal);
  generate->setMinimumHeight(44);
  body.layout->addWidget(generate);
  auto* hint = new QLabel(QStringLiteral("Creates one editable recommendation per significant or critical finding. "
                                         "Your edits survive re-runs."),
                          content);
  hint->setObjectName(QStringLiteral("generateHintLabel"));
  hint->setWordWrap(true);
  setTextStyle(hint, TextStyle::Small);
  setTextColor(hint, colors().onSurfaceVariant);
  body.layout->addWidget(hint);
  // The cards get a host widget of their own because render() throws away all direct children of
  // it. The generate button and the hint sit outside and survive.
  listHost_ = new QWidget(content);
  listHost_->setObjectName(QStringLiteral("recommendationsWidget"));
  listLayout_ = new QVBoxLayout(listHost_);
  listLayout_->setContentsMargins(0, 4, 0, 0);
  listLayout_->setSpacing(8);
  body.layout->addWidget(listHost_);
  body.layout->addStretch(1);
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_);

  // A child of the screen and not of a layout, so it floats over the pages. resizeEvent() gives it
  // its place, and raise() keeps it above the frame.
  addButton_ = new QToolButton(this);
  addButton_->setObjectName(QStringLiteral("addRecommendationToolButton"));
  addButton_->setToolTip(QStringLiteral("Add recommendation"));
  addButton_->setIcon(Icons::icon(QStringLiteral("add"), colors().onPrimaryContainer));
  addButton_->setIconSize(QSize(24, 24));
  addButton_->setFixedSize(56, 56);
  addButton_->setCursor(Qt::PointingHandCursor);
  addButton_->setStyleSheet(QStringLiteral("QToolButton#addRecommendationToolButton { background: %1; border: none; "
                                           "border-radius: 16px; } QToolButton#addRecommendationToolButton:focus { "
                                           "border: 2px solid %2; }")
                                .arg(colors().primaryContainer.name(), colors().primary.name()));
  addButton_->raise();

  // The explicit this-> is needed: inside the constructor the plain name generate means the local
  // button, not the method.
  connect(generateAction, &QToolButton::clicked, this, [this]() { runAndForget(this->generate()); });
  connect(generate, &QPushButton::clicked, this, [this]() { runAndForget(this->generate()); });
  connect(addButton_, &QToolButton::clicked, this, [this]() { runAndForget(add()); });
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &HcRecommendationsScreen::takeArgument);
  connect(controller_, &HcRecommendationsController::changed, this, &HcRecommendationsScreen::render);
  // A fresh controller starts as loading, so this shows the loading page until the first load.
  render();
}

// Keeps the add button 24 from the right and bottom edges. In a screen of 400 by 800 its corner
// goes to 400 - 56 - 24 = 320 and 800 - 56 - 24 = 720.
void HcRecommendationsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  addButton_->move(width() - addButton_->width() - 24, height() - addButton_->height() - 24);
  addButton_->raise();
}

// Runs when the route is pushed. The controller accepts a job once, so a repeated call neither
// changes the job nor loads again.
void HcRecommendationsScreen::takeArgument() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) controller_->load();
}

// While loading it returns before touching the cards. Otherwise it discards them all and builds
// new ones, so nothing may keep a pointer to a card across a changed signal.
void HcRecommendationsScreen::render() {
  const HcRecommendationsController& c = *controller_;
  if (c.isLoading()) {
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  // Detaching takes the widget out of the layout and out of the next findChildren at once, while
  // the deletion waits for the event loop. An immediate delete could destroy a tile whose own
  // click or swipe is still being handled. The loop runs over a list made beforehand, so removing
  // children does not disturb it.
  for (QWidget* old : listHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  if (c.recommendations().empty()) {
    QFrame* card = makeCard(QStringLiteral("noRecommendationsCardFrame"), listHost_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 20, 16, 20);
    auto* text = new QLabel(
        QStringLiteral("No recommendations yet.\nUse \"Generate from findings\" above, or add one manually with +."),
        card);
    text->setObjectName(QStringLiteral("noRecommendationsLabel"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setTextColor(text, colors().onSurfaceVariant);
    layout->addWidget(text);
    listLayout_->addWidget(card);
  }
  for (const HcRecommendation& r : c.recommendations()) {
    auto* tile = new RecommendationTile(r);
    QFrame* card = makeCardWith(tile, QStringLiteral("recommendationCardFrame"), listHost_);
    // The key is made from the id, not the position, so a recommendation keeps its key when the
    // cards are rebuilt or others are removed; id 7 gives "hc-rec-7".
    setFocusKey(card, QStringLiteral("hc-rec-%1").arg(r.id));
    // Copied for the handlers, since r refers into the controller's vector, which the next load
    // replaces.
    const long long id = r.id;
    connect(tile, &PressableRow::clicked, this, [this, id]() { runAndForget(edit(id)); });
    // Delete is given for one swipe direction; the empty optional leaves the other without an
    // action.
    SwipeToAct::attachDirectional(
        tile, {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(remove(id)); }},
        std::nullopt);
    listLayout_->addWidget(card);
  }
  pages_->setCurrentIndex(kContentPage);
}

// Gives back the task of signedInFirst, which asks through the callback, so the controller's
// present answer counts and not one stored earlier.
QCoro::Task<bool> HcRecommendationsScreen::signedIn() {
  HcRecommendationsController* controller = controller_;
  return signedInFirst(this, [controller]() { return controller->isSignedIn(); });
}

QCoro::Task<> HcRecommendationsScreen::generate() {
  if (!controller_->hasJob() || controller_->isGenerating()) co_return;
  // The generating state is tested again because the sign-in step can take any amount of time,
  // during which another run may have begun.
  if (!(co_await signedIn()) || controller_->isGenerating()) co_return;
  // The controller's call is synchronous and returns a text both for success and for failure, so
  // the same notice path serves the two.
  if (const std::optional<QString> notice = controller_->generate()) {
    hideNotice(this);
    showNotice(this, *notice);
  }
}

// Shows the sheet and waits for its result. After the wait it uses the result alone and no member
// of the screen, so it is left to add() and edit() to test whether the screen still exists.
QCoro::Task<std::optional<HcRecommendationDraft>> HcRecommendationsScreen::openSheet(
    std::optional<HcRecommendation> recommendation) {
  auto* sheet = new RecommendationSheet(recommendation);
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant result = co_await std::move(shown);
  // An invalid result means the sheet was closed without submitting; callers then get no draft and
  // write nothing.
  if (!result.isValid()) co_return std::nullopt;
  const QVariantMap values = result.toMap();
  HcRecommendationDraft draft;
  draft.text = values.value(QStringLiteral("text")).toString();
  // The index came from a combo box filled from all(), so it selects the same entry here.
  draft.priority =
      HcRecommendationPriority::all()[static_cast<std::size_t>(values.value(QStringLiteral("priority")).toInt())];
  const QDate due = values.value(QStringLiteral("due")).toDate();
  if (due.isValid()) draft.dueBy = due;
  co_return draft;
}

QCoro::Task<> HcRecommendationsScreen::add() {
  if (!controller_->hasJob()) co_return;
  QPointer<HcRecommendationsScreen> self(this);
  if (!(co_await signedIn())) co_return;
  const std::optional<HcRecommendationDraft> draft = co_await openSheet(std::nullopt);
  if (!self || !draft) co_return;
  if (const std::optional<QString> failure = controller_->add(*draft)) {
    hideNotice(this);
    showNotice(this, *failure);
  }
}

// Works on a copy of the recommendation, because the list may be reloaded while the sheet is open.
// The id is what identifies the row for the update, so the copy serves only to fill the sheet.
QCoro::Task<> HcRecommendationsScreen::edit(long long recommendationId) {
  std::optional<HcRecommendation> shown;
  for (const HcRecommendation& r : controller_->recommendations())
    if (r.id == recommendationId) shown = r;
  if (!shown) co_return;
  QPointer<HcRecommendationsScreen> self(this);
  const std::optional<HcRecommendationDraft> draft = co_await openSheet(shown);
  if (!self || !draft) co_return;
  if (const std::optional<QString> failure = controller_->update(recommendationId, *draft)) {
    hideNotice(this);
    showNotice(this, *failure);
  }
}

// Nothing is changed until the user confirms. After that the controller drops the card at once,
// and if the delete fails the card returns together with the notice.
QCoro::Task<> HcRecommendationsScreen::remove(long long recommendationId) {
  QPointer<HcRecommendationsScreen> self(this);
  ConfirmRequest request{QStringLiteral("Delete recommendation?"), QStringLiteral("This cannot be undone."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  if (const std::optional<QString> failure = controller_->remove(recommendationId)) {
    hideNotice(this);
    showNotice(this, *failure);
  }
}

}  // namespace tw
