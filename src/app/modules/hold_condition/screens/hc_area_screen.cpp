/*
 * Shows one inspection area and turns its presses into controller calls, dialogs and page pushes.
 * When the page is pushed, the route's argument goes to the controller, whose changed signal runs
 * render; render then picks the error, loading or content page and rebuilds the finding cards from
 * the controller's list. Adding, editing and deleting run as coroutines that wait for a sign-in or
 * a dialog. The screen can be closed during such a wait, so each keeps a QPointer to it and tests
 * that before using members again. Failures come back as optional text and are shown as a notice.
 */
#include "modules/hold_condition/screens/hc_area_screen.h"

#include "core/async/tasks.h"
#include "core/widgets/photo_routes.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/hold_condition/screens/hc_area_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

QLabel* mutedLabel(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  // Plain text keeps characters such as "<" from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextColor(label, colors().onSurfaceVariant);
  return label;
}

// The grade and notes dialog: the result is a map of "grade" (the grade's
// index, -1 for none) and "notes" as typed; dismissing gives none.
KitDialog* buildGradeNotesDialog(const QString& title, std::optional<HcOverallGrade> grade, const QString& notes) {
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("gradeNotesDialog"));
  dialog->setMinimumWidth(380);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(8);
  auto* heading = new QLabel(title, dialog);
  heading->setObjectName(QStringLiteral("titleLabel"));
  heading->setTextFormat(Qt::PlainText);
  setTextStyle(heading, TextStyle::Title);
  layout->addWidget(heading);
  layout->addSpacing(8);
  auto* gradeBox = new QComboBox(dialog);
  gradeBox->setObjectName(QStringLiteral("gradeComboBox"));
  gradeBox->setMinimumHeight(40);
  gradeBox->addItem(QStringLiteral("Not set"));
  for (const HcOverallGrade& value : HcOverallGrade::all()) gradeBox->addItem(value.labelText());
  // "Not set" takes index 0, so a grade sits one place after its enum value: no grade selects 0,
  // value 0 selects 1 and value 2 selects 3. This relies on all() listing the grades in value
  // order from 0.
  gradeBox->setCurrentIndex(grade ? static_cast<int>(static_cast<HcOverallGrade::Value>(*grade)) + 1 : 0);
  auto* gradeLabel = new QLabel(QStringLiteral("Overall Grade"), dialog);
  setTextStyle(gradeLabel, TextStyle::Label);
  setTextColor(gradeLabel, colors().onSurfaceVariant);
  gradeLabel->setBuddy(gradeBox);
  layout->addWidget(gradeLabel);
  layout->addWidget(gradeBox);
  layout->addSpacing(8);
  auto* notesEdit = new QPlainTextEdit(notes, dialog);
  notesEdit->setObjectName(QStringLiteral("notesPlainTextEdit"));
  // Tab moves on to the buttons instead of typing a tab character into the notes.
  notesEdit->setTabChangesFocus(true);
  // Room for three lines plus 24 pixels around them: a line spacing of 16 gives 72. Longer notes
  // scroll inside the field.
  notesEdit->setFixedHeight(notesEdit->fontMetrics().lineSpacing() * 3 + 24);
  auto* notesLabel = new QLabel(QStringLiteral("Notes"), dialog);
  setTextStyle(notesLabel, TextStyle::Label);
  setTextColor(notesLabel, colors().onSurfaceVariant);
  notesLabel->setBuddy(notesEdit);
  layout->addWidget(notesLabel);
  layout->addWidget(notesEdit);
  layout->addSpacing(12);
  const DialogButtonRow buttons =
      makeDialogButtonRow(dialog, QStringLiteral("Save"), QStringLiteral("saveButton"), ButtonStyle::Filled, true);
  QPushButton* cancel = buttons.cancel;
  QPushButton* save = buttons.action;
  layout->addLayout(buttons.layout);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &KitDialog::dismiss);
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog, gradeBox, notesEdit]() {
    // Takes back the shift made by the "Not set" entry: index 0 is returned as -1 and index 3 as
    // 2.
    dialog->finishWith(QVariantMap{{QStringLiteral("grade"), gradeBox->currentIndex() - 1},
                                   {QStringLiteral("notes"), notesEdit->toPlainText()}});
  });
  return dialog;
}

}  // namespace

HcAreaScreen::HcAreaScreen(HcAreaController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcAreaController) {
  // A controller passed in is adopted just like one made here, so it is destroyed with the screen
  // and must not be shared with another owner.
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcAreaScreen"));
  frame_ = ScreenFrame::fill(this, controller_->title());
  frame_->titleLabel()->setTextFormat(Qt::PlainText);
  gradeAction_ = frame_->addAction(QStringLiteral("edit"), QStringLiteral("Grade & notes"),
                                   QStringLiteral("gradeNotesToolButton"));

  pages_ = new LoadStatePages(QStringLiteral("areaPagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("area"), {16, 12, 16, 24}, 10);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  QFrame* summary = makeCard(QStringLiteral("summaryCardFrame"), content);
  summary_ = summary;
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(16, 14, 16, 14);
  summaryLayout->setSpacing(6);
  gradeLine_ = new QLabel(summary);
  gradeLine_->setObjectName(QStringLiteral("gradeLabel"));
  gradeLine_->setTextFormat(Qt::PlainText);
  setTextStyle(gradeLine_, TextStyle::Title);
  notes_ = new QLabel(summary);
  notes_->setObjectName(QStringLiteral("notesLabel"));
  notes_->setTextFormat(Qt::PlainText);
  notes_->setWordWrap(true);
  summaryLayout->addWidget(gradeLine_);
  summaryLayout->addWidget(notes_);
  column->addWidget(summary);

  photosTile_ = new JobListTile(QStringLiteral("photo_library"), QStringLiteral("General Photos"));
  photosTile_->setObjectName(QStringLiteral("generalPhotosTile"));
  photoCount_ = new QLabel;
  photoCount_->setObjectName(QStringLiteral("photoCountLabel"));
  setTextColor(photoCount_, colors().onSurfaceVariant);
  photosTile_->addTrailing(photoCount_);
  column->addWidget(makeCardWith(photosTile_, QStringLiteral("generalPhotosCardFrame"), content));

  auto* headingRow = new QHBoxLayout;
  headingRow->setContentsMargins(0, 8, 0, 0);
  issuesHeading_ = new QLabel(content);
  issuesHeading_->setObjectName(QStringLiteral("issuesHeadingLabel"));
  setTextStyle(issuesHeading_, TextStyle::Title);
  addIssue_ =
      new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QStringLiteral("Add Issue"), content);
  addIssue_->setObjectName(QStringLiteral("addIssueButton"));
  setButtonStyle(addIssue_, ButtonStyle::Text);
  headingRow->addWidget(issuesHeading_, 1);
  headingRow->addWidget(addIssue_);
  column->addLayout(headingRow);

  findingsHost_ = new QWidget(content);
  findingsHost_->setObjectName(QStringLiteral("findingsWidget"));
  findingsLayout_ = new QVBoxLayout(findingsHost_);
  findingsLayout_->setContentsMargins(0, 0, 0, 0);
  findingsLayout_->setSpacing(8);
  column->addWidget(findingsHost_);
  column->addStretch(1);
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  // A click handler cannot await, so the coroutine is handed to runAndForget; its failures are
  // reported by the coroutine itself.
  connect(gradeAction_, &QToolButton::clicked, this, [this]() { runAndForget(editGradeAndNotes()); });
  connect(photosTile_, &PressableRow::clicked, this, &HcAreaScreen::openPhotos);
  connect(addIssue_, &QPushButton::clicked, this, [this]() { runAndForget(addIssue()); });
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &HcAreaScreen::takeArgument);
  // The methods that push the finding and photo pages do not reload afterwards. This connection is
  // what brings changes made there back into the cards and the photo count.
  connect(aware, &RouteAwareness::nextPopped, controller_, &HcAreaController::load);
  connect(controller_, &HcAreaController::changed, this, &HcAreaScreen::render);
  // Has to come last, because render writes to widgets made above. No route argument has been
  // taken by this screen yet at this point.
  render();
}

// Runs when the page is pushed, since the argument is read from the route around the screen. The
// controller says whether it accepted the argument, and only then is anything loaded.
void HcAreaScreen::takeArgument() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) controller_->load();
}

void HcAreaScreen::render() {
  const HcAreaController& c = *controller_;
  frame_->setTitle(c.title());
  // The error is tested before the missing area: a first load that failed may leave no area, and
  // the next test would then show the loading page with no way to retry.
  if (!c.loadError().isEmpty()) {
    pages_->showError(c.loadError(), [this]() { controller_->load(); });
    return;
  }
  // While a load is running the loading page covers an area that is already there. The labels and
  // cards keep their old content until a later changed signal gets past this test.
  if (!c.area() || c.isLoading()) {
    pages_->showLoading();
    return;
  }
  summary_->setVisible(c.hasSummary());
  gradeLine_->setText(c.gradeLine());
  // Each label is hidden by itself when empty, so the card leaves no blank row or spacing for it.
  gradeLine_->setVisible(!c.gradeLine().isEmpty());
  notes_->setText(c.notesText());
  notes_->setVisible(!c.notesText().isEmpty());
  photoCount_->setText(QString::number(c.areaPhotoCount()));
  issuesHeading_->setText(c.issuesHeading());
  renderFindings();
  pages_->showContent();
}

void HcAreaScreen::renderFindings() {
  // The old cards leave the tree now and are freed later: one of them may be
  // the sender of the click that is running.
  for (QWidget* old : findingsHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Without a parent a card counts as a window of its own, so it is hidden until it is deleted.
    // Leaving the host also takes it out of findingsLayout_, which then holds nothing but the
    // cards added below.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  const HcAreaController& c = *controller_;
  // The placeholder card is a direct child of the host like the finding cards, so the next call
  // clears it in the same loop.
  if (c.findings().empty()) {
    QFrame* card = makeCard(QStringLiteral("noIssuesCardFrame"), findingsHost_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 20, 16, 20);
    QLabel* text = mutedLabel(QStringLiteral("No issues recorded.\nTap \"Add Issue\" to record damage in this area."),
                              QStringLiteral("noIssuesLabel"), card);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    findingsLayout_->addWidget(card);
    return;
  }
  for (const HcFinding& finding : c.findings()) {
    auto* tile = new JobListTile(QString(), HcAreaController::findingTitle(finding));
    tile->setObjectName(QStringLiteral("findingTile"));
    tile->setSubtitle(c.findingSubtitle(finding));
    tile->addTrailing(makeTintedChip(finding.severity.labelText(), hcSeverityColor(finding.severity),
                                     QStringLiteral("severityChipLabel")));
    QFrame* card = makeCardWith(tile, QStringLiteral("findingCardFrame"), findingsHost_);
    // The key is built from the finding's id and not its place in the list, so it stays the same
    // when the cards are rebuilt or reordered: id 12 gives "hc-finding-12".
    setFocusKey(card, QStringLiteral("hc-finding-%1").arg(finding.id));
    // The handlers keep the id by value. The finding itself is a reference into the controller's
    // list, which a reload may replace while the card still stands.
    const long long id = finding.id;
    connect(tile, &PressableRow::clicked, this, [this, id]() { openFinding(id); });
    // Only one swipe direction has an action; nullopt leaves the other without one. The swipe
    // itself deletes nothing, as deleteFinding asks first.
    SwipeToAct::attachDirectional(
        tile,
        {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(deleteFinding(id)); }},
        std::nullopt);
    findingsLayout_->addWidget(card);
  }
}

// Opens the finding page for a new issue once the user is signed in. Without an area it ends
// before asking for a sign-in, because the page's arguments are made from the area.
QCoro::Task<> HcAreaScreen::addIssue() {
  if (!controller_->area()) co_return;
  QPointer<HcAreaScreen> self(this);
  HcAreaController* controller = controller_;
  QCoro::Task<bool> signingIn = signedInFirst(this, [controller]() { return controller->isSignedIn(); });
  const bool signedIn = co_await std::move(signingIn);
  // The pointer is tested before the navigator is looked up through this. The area is tested again
  // below because the controller may have changed during the sign-in.
  Navigator* nav = self ? Navigator::of(this) : nullptr;
  if (!signedIn || !nav || !controller_->area()) co_return;
  // Passing nullopt asks for arguments without a finding, which HcFindingController treats as a
  // new issue: its first save creates the row.
  nav->pushNamed(routes::kHoldConditionFinding, QVariant::fromValue(controller_->findingArguments(std::nullopt)));
}

// Looks the finding up by id in the controller's present list, so the page gets the current values
// and not those from when the card was built. An id that is no longer there opens nothing.
void HcAreaScreen::openFinding(long long findingId) {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  for (const HcFinding& finding : controller_->findings()) {
    if (finding.id != findingId) continue;
    nav->pushNamed(routes::kHoldConditionFinding, QVariant::fromValue(controller_->findingArguments(finding)));
    return;
  }
}

void HcAreaScreen::openPhotos() {
  if (!controller_->area()) return;
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kJobPhotoBucket, controller_->bucketArguments());
}

// Fills the dialog from the area, waits for it, then writes grade and notes together. The area is
// read only before the wait; afterwards only the dialog's result is used.
QCoro::Task<> HcAreaScreen::editGradeAndNotes() {
  const auto& area = controller_->area();
  if (!area) co_return;
  KitDialog* dialog = buildGradeNotesDialog(area->displayLabel(), area->overallGrade, area->notes.value_or(QString()));
  QPointer<HcAreaScreen> self(this);
  // The dialog is already built, so the builder hands over that one instance and is good for a
  // single call.
  DialogBuilder builder = [dialog](const RouteContext&) { return dialog; };
  QCoro::Task<QVariant> shown = showDialog(this, std::move(builder));
  const QVariant result = co_await std::move(shown);
  // A dismissed dialog gives an invalid QVariant, which ends here with nothing written.
  if (!self || !result.isValid()) co_return;
  const QVariantMap values = result.toMap();
  const int grade = values.value(QStringLiteral("grade")).toInt();
  // A grade of -1 becomes nullopt, which stores "no grade"; 2 becomes the third entry of all().
  // The index needs no upper check because the combo box was filled from the same list.
  const std::optional<QString> failure = controller_->updateGradeAndNotes(
      grade < 0 ? std::nullopt : std::optional<HcOverallGrade>(HcOverallGrade::all()[static_cast<std::size_t>(grade)]),
      values.value(QStringLiteral("notes")).toString());
  if (!failure) co_return;
  // An earlier notice is taken down first, so the newest failure is the one on show.
  hideNotice(this);
  showNotice(this, *failure);
}

// Asks, then deletes. There are two waits, the question and the delete itself, and the screen may
// close during either, so it is tested after both.
QCoro::Task<> HcAreaScreen::deleteFinding(long long findingId) {
  QString question;
  for (const HcFinding& finding : controller_->findings())
    if (finding.id == findingId) question = HcAreaController::deleteQuestion(finding);
  // An id that is not in the list leaves the question empty: nothing is asked and nothing is
  // deleted.
  if (question.isEmpty()) co_return;
  QPointer<HcAreaScreen> self(this);
  ConfirmRequest request{question, QStringLiteral("This deletes the finding and its photos. This cannot be undone."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  HcAreaController* controller = controller_;
  const std::optional<QString> failure = co_await controller->deleteFinding(findingId);
  // Success shows no notice, and a failure is dropped when the screen it would appear on has gone.
  if (!self || !failure) co_return;
  hideNotice(this);
  showNotice(this, *failure);
}

}  // namespace tw
