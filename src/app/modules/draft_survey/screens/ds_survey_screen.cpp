/*
 * Lays out the entry form of one survey beside or above its results and keeps both in step with a
 * DsSurveyController, which holds the values. User edits go from a widget to the controller; its
 * changed signal comes back to render, which redraws labels, visibility and results, while
 * textsReplaced comes back to fillFields, which puts texts into the fields. The widgets must
 * therefore exist before the signals are connected, and the load starts last. Work that waits for
 * a picker, a dialog or another page runs as a coroutine and checks that the screen still exists
 * before touching it again.
 */
#include "modules/draft_survey/screens/ds_survey_screen.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_survey_controller.h"
#include "modules/draft_survey/widgets/ds_entry_log_sheet.h"
#include "modules/draft_survey/widgets/ds_results_panel.h"
#include "modules/draft_survey/widgets/ds_undo_suffix.h"
#include "shared/input/input_filters.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shell/back_guard.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

using Controller = DsSurveyController;
// The LCF column has one editor for two modes, so it is wired by hand in build and treated apart
// wherever an edit of it is passed on.
const QString kLcf = QStringLiteral("lcf_value");

// A separate coroutine taking its arguments by value: they are copied into the coroutine frame, so
// they last across the wait even if the lambda that called it is destroyed. Once the controller is
// gone the restore does nothing.
QCoro::Task<> restoreIfOpen(QPointer<Controller> controller, DsEntryLogEntry entry) {
  if (!controller) co_return;
  QCoro::Task<> restoring = controller->restore(std::move(entry));
  co_await std::move(restoring);
}

QLabel* smallLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  setTextStyle(label, TextStyle::Small);
  setTextColor(label, colors().onSurfaceVariant);
  return label;
}

// The object name stem of a column: "draft_fwd_p" → "draftFwdP".
QString stemOf(const QString& column) {
  // An underscore is dropped and raises the next character: in "draft_fwd_p" the "f" and the "p"
  // become capitals, giving "draftFwdP". A name without an underscore, such as "lf", comes back
  // unchanged.
  QString out;
  bool upper = false;
  for (const QChar c : column) {
    if (c == QLatin1Char('_')) {
      upper = true;
      continue;
    }
    out += upper ? c.toUpper() : c;
    upper = false;
  }
  return out;
}

}  // namespace

// The ids and the title are captured by value, because the builder may run after the caller's own
// variables are gone.
ScreenBuilder dsSurveyBuilder(long long surveyId, long long jobId, QString title) {
  return [surveyId, jobId, title](const RouteContext&) { return new DsSurveyScreen(surveyId, jobId, title); };
}

// Completes when the navigator's push does, so a caller can wait for it; without a navigator it
// returns at once and opens nothing. The context is used only before the wait, so it needs no
// guard afterwards.
QCoro::Task<> pushDsSurvey(const QWidget* context, long long surveyId, long long jobId, QString title) {
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return;
  QCoro::Task<QVariant> pushed = nav->push(QString(kDsSurveyRouteName), dsSurveyBuilder(surveyId, jobId, title));
  co_await std::move(pushed);
}

// A controller passed in is used as it is, otherwise one is created on the program's database; an
// empty sign-in check falls back to the program's own in the same way.
DsSurveyScreen::DsSurveyScreen(long long surveyId, long long jobId, const QString& title,
                               DsSurveyController* controller, SignedInCheck signedIn, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new DsSurveyController(surveyId, jobId)),
      signedIn_(signedIn ? std::move(signedIn) : programSignedInCheck()),
      deductionsBuilder_(dsDeductionsBuilder),
      surveyId_(surveyId),
      jobId_(jobId),
      title_(title) {
  // The screen becomes the owner in both cases, including of a controller passed in, which must
  // not be deleted elsewhere or shared with another screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsSurveyScreen"));
  frame_ = ScreenFrame::fill(this, title);
  // The title is given by the caller. As plain text, characters such as "<" show as typed and are
  // not read as markup.
  frame_->titleLabel()->setTextFormat(Qt::PlainText);
  // Back writes what is staged first; a failed write keeps the page open.
  back_ = new BackGuard(this, frame_, [this]() { return controller_->leave(); });
  QToolButton* menuButton =
      frame_->addAction(QStringLiteral("more_vert"), QStringLiteral("More"), QStringLiteral("menuToolButton"));
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("screenMenu"));
  QAction* entryLog = menu->addAction(QStringLiteral("Entry Log"));
  entryLog->setObjectName(QStringLiteral("entryLogAction"));
  QAction* remove = menu->addAction(QStringLiteral("Delete Survey"));
  remove->setObjectName(QStringLiteral("deleteSurveyAction"));
  // Opens the menu at the button's lower left corner. popup returns at once, so the choice arrives
  // through the actions' triggered signals.
  connect(menuButton, &QToolButton::clicked, this,
          [menuButton, menu]() { menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
  connect(entryLog, &QAction::triggered, this, [this]() { runAndForget(showEntryLog()); });
  connect(remove, &QAction::triggered, this, [this]() { runAndForget(deleteSurvey()); });

  // This comes before the connections and the first render, since render and fillFields use the
  // widgets it creates without checking them.
  build();
  connect(controller_, &Controller::changed, this, &DsSurveyScreen::render);
  connect(controller_, &Controller::textsReplaced, this, &DsSurveyScreen::fillFields);
  connect(controller_, &Controller::notice, this, [this](const QString& text) { showNotice(this, text); });
  // Shows the state the controller has now. A newly created one is still busy, so the loading page
  // stands until the load reports a change.
  render();
  runAndForget(controller_->load());
}

// Builds caption, editor, error line and optional help as one block, so that hiding the block
// hides them together. The object names derive from the column, and build looks up two of the
// captions by such a name.
QLineEdit* DsSurveyScreen::addNumber(QVBoxLayout* layout, const QString& column, const QString& label,
                                     const QString& help, const QString& hint, bool isSigned) {
  auto* block = new QWidget(form_);
  block->setObjectName(stemOf(column) + QStringLiteral("FieldWidget"));
  auto* column_ = new QVBoxLayout(block);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
  QLineEdit* edit = makeLineField(stemOf(column) + QStringLiteral("LineEdit"), block);
  edit->setPlaceholderText(hint);
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* check = new NumberFieldCheck(edit, isSigned ? kDsSignedFormat : kDsDecimalFormat);
  // Draughts and the density get a plausible range; other columns, such as tpc, get none.
  // near_draft is compared as a whole name because it lacks the "draft_" prefix, and so
  // near_displacement stays without a range.
  if (column.startsWith(QLatin1String("draft_")) || column == QLatin1String("near_draft")) {
    check->setPlausibleRange(kDraughtRangeM);
  } else if (column == QLatin1String("density_observed")) {
    check->setPlausibleRange(kWaterDensityRange);
  }
  QLabel* notANumber = check->errorLabel();
  QLabel* caption = makeFieldLabel(label, edit, block);
  caption->setObjectName(stemOf(column) + QStringLiteral("Label"));
  column_->addWidget(caption);
  column_->addWidget(edit);
  column_->addWidget(notANumber);
  if (!help.isEmpty()) column_->addWidget(smallLabel(help, stemOf(column) + QStringLiteral("HelpLabel"), block));
  connect(check, &NumberFieldCheck::edited, this, [this, column](const QString& text, std::optional<double> value) {
    controller_->editNumber(column, text, value);
  });
  // fillFields walks edits_, and render looks up each numeric column there with at(), which throws
  // for a missing key. A new numeric column therefore needs an editor registered here or, like the
  // LCF, by hand.
  edits_[column] = edit;
  blocks_[column] = block;
  if (layout) layout->addWidget(block);
  return edit;
}

// Returns the row without placing it; the caller adds it to the form. The two editors are still
// registered singly under their own columns.
QWidget* DsSurveyScreen::draftRow(const QString& title, const QString& port, const QString& starboard) {
  auto* row = new QWidget(form_);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* heading = new QLabel(title, row);
  setTextStyle(heading, TextStyle::Label);
  column->addWidget(heading);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(12);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  addNumber(left, port, QStringLiteral("Port"));
  addNumber(right, starboard, QStringLiteral("Starboard"));
  // Equal stretch keeps the port and starboard fields the same width.
  pair->addLayout(left, 1);
  pair->addLayout(right, 1);
  // The blocks were created as children of form_. Adding the pair to the row's layout makes them
  // children of the row, so they move and hide with it.
  column->addLayout(pair);
  return row;
}

QLineEdit* DsSurveyScreen::addText(QVBoxLayout* layout, const QString& column, const QString& label,
                                   const QString& help) {
  auto* block = new QWidget(form_);
  block->setObjectName(stemOf(column) + QStringLiteral("FieldWidget"));
  auto* column_ = new QVBoxLayout(block);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(4);
  QLineEdit* edit = makeLineField(stemOf(column) + QStringLiteral("LineEdit"), block);
  column_->addWidget(makeFieldLabel(label, edit, block));
  column_->addWidget(edit);
  if (!help.isEmpty()) column_->addWidget(smallLabel(help, stemOf(column) + QStringLiteral("HelpLabel"), block));
  // textEdited fires for typing but not for setText, so filling the field from the controller
  // doesn't come back as an edit.
  connect(edit, &QLineEdit::textEdited, this,
          [this, column](const QString& text) { controller_->editText(column, text); });
  edits_[column] = edit;
  blocks_[column] = block;
  layout->addWidget(block);
  return edit;
}

// The flag completed decides which of the two dates the buttons change. The returned value label
// and clear button are filled and shown by render; the pick button never changes, so it isn't
// returned.
DsSurveyScreen::DateRow DsSurveyScreen::addDateRow(QVBoxLayout* layout, const QString& label, const QString& stem,
                                                   bool completed) {
  DateRow row;
  auto* line = new QWidget(form_);
  line->setObjectName(stem + QStringLiteral("RowWidget"));
  auto* h = new QHBoxLayout(line);
  h->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* caption = new QLabel(label, line);
  setTextStyle(caption, TextStyle::Label);
  row.value = new QLabel(line);
  row.value->setObjectName(stem + QStringLiteral("ValueLabel"));
  texts->addWidget(caption);
  texts->addWidget(row.value);
  h->addLayout(texts, 1);
  row.clear = makeIconButton(QStringLiteral("close"), QStringLiteral("Clear"), stem + QStringLiteral("ClearToolButton"),
                             line, 20);
  QToolButton* pick = makeIconButton(QStringLiteral("calendar_today"), QStringLiteral("Pick date and time"),
                                     stem + QStringLiteral("PickToolButton"), line, 20);
  h->addWidget(row.clear);
  h->addWidget(pick);
  connect(row.clear, &QToolButton::clicked, this, [this, completed]() {
    completed ? controller_->setCompletedAt(std::nullopt) : controller_->setSurveyedAt(std::nullopt);
  });
  connect(pick, &QToolButton::clicked, this, [this, completed]() { runAndForget(pickDateTime(completed)); });
  layout->addWidget(line);
  return row;
}

// Runs once, from the constructor, before anything is loaded. It creates the fields of every LCF
// mode at once; render later shows those that fit the chosen mode.
void DsSurveyScreen::build() {
  pages_ = new LoadStatePages(QStringLiteral("surveyPagesStackedWidget"));
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("surveyContentWidget"));
  // The form and the results column, at most 1080 wide, centred.
  auto* outer = new QHBoxLayout(content_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* holder = new QWidget(content_);
  holder->setObjectName(QStringLiteral("surveyRowWidget"));
  holder->setMaximumWidth(1080);
  row_ = new QHBoxLayout(holder);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(16);
  outer->addStretch(1);
  // With 1000 parts against 1 on either side the holder takes nearly the whole width until its
  // maximum stops it; the rest is then split evenly. A content width of 1400 gives 1080 for the
  // holder and 160 on each side.
  outer->addWidget(holder, 1000);
  outer->addStretch(1);

  const ScrollColumn scroll = makeScrollColumn(QStringLiteral("surveyForm"), {16, 16, 16, 16}, 12);
  formScroll_ = scroll.scroll;
  form_ = scroll.column;
  formLayout_ = scroll.layout;
  row_->addWidget(formScroll_, 1);
  const ScrollColumn side = makeScrollColumn(QStringLiteral("surveyResults"), {0, 16, 16, 16}, 12);
  resultsColumn_ = side.scroll;
  // The results keep 400 and the form takes what is left: in a full holder that is 1080 - 400 - 16
  // of spacing = 664.
  resultsColumn_->setFixedWidth(400);
  // There is a single panel, which arrange moves between the side column and the form. Its first
  // inputs come from a controller that may have no survey yet; render replaces them.
  results_ = new DsResultsPanel(controller_->panelInputs(), side.column);
  results_->setObjectName(QStringLiteral("resultsPanelFrame"));
  side.layout->addWidget(results_);
  side.layout->addStretch(1);
  row_->addWidget(resultsColumn_);
  pages_->setContent(content_);
  frame_->setBody(pages_, BodyWidth::Full);

  QVBoxLayout* f = formLayout_;
  f->addWidget(makeSectionLabel(QStringLiteral("Survey"), QStringLiteral("surveySectionLabel"), form_));
  surveyed_ = addDateRow(f, QStringLiteral("Survey commenced"), QStringLiteral("surveyedAt"), false);
  completed_ = addDateRow(f, QStringLiteral("Survey completed"), QStringLiteral("completedAt"), true);
  // render hides this block for an initial survey, which has no parcel.
  addText(f, QStringLiteral("parcel_label"), QStringLiteral("Parcel / grade (optional)"),
          QStringLiteral("Printed on this leg's certificate"));

  f->addWidget(makeSectionLabel(QStringLiteral("Draught readings (m)"), QStringLiteral("draughtSectionLabel"), form_));
  f->addWidget(draftRow(QStringLiteral("Forward"), QStringLiteral("draft_fwd_p"), QStringLiteral("draft_fwd_s")));
  f->addWidget(draftRow(QStringLiteral("Aft"), QStringLiteral("draft_aft_p"), QStringLiteral("draft_aft_s")));
  f->addWidget(draftRow(QStringLiteral("Midships"), QStringLiteral("draft_mid_p"), QStringLiteral("draft_mid_s")));

  f->addWidget(
      makeSectionLabel(QStringLiteral("Draught mark distances (m)"), QStringLiteral("marksSectionLabel"), form_));
  const QString perpendicular = QStringLiteral("Signed: aft of the perpendicular is negative");
  addNumber(f, QStringLiteral("lf"), QStringLiteral("Fwd marks lf (m)"), perpendicular, {}, true);
  addNumber(f, QStringLiteral("la"), QStringLiteral("Aft marks la (m)"), perpendicular, {}, true);
  addNumber(f, QStringLiteral("lm"), QStringLiteral("Midship marks lm (m)"),
            QStringLiteral("Signed: aft of midships is negative"), {}, true);

  f->addWidget(makeSectionLabel(QStringLiteral("Dock water"), QStringLiteral("dockWaterSectionLabel"), form_));
  // 1.0025 is a placeholder, not a default: the field's text stays empty until something is typed
  // or loaded.
  addNumber(f, QStringLiteral("density_observed"), QStringLiteral("Density"), {}, QStringLiteral("1.0025"));
  addText(f, QStringLiteral("hydrometer_no"), QStringLiteral("Hydrometer FS No."));
  seastate_ =
      makeChoiceField(QStringLiteral("seastateComboBox"),
                      {QStringLiteral("Not recorded"), QStringLiteral("1 - Excellent (0-1 cm)"),
                       QStringLiteral("2 - Good (Rippled 1-10 cm)"), QStringLiteral("3 - Fair (Wavelets 10-25 cm)"),
                       QStringLiteral("4 - Poor (Waves 25-50 cm)"), QStringLiteral("5 - Very Poor (Waves over 50 cm)")},
                      0, form_);
  f->addWidget(makeFieldLabel(QStringLiteral("Seastate"), seastate_, form_));
  f->addWidget(seastate_);
  // The list position is the value itself, with 0 for not recorded: picking "3 - Fair" sets 3, and
  // render selects entry 3 again. Reordering the entries would change what existing surveys show.
  // activated fires for a user's choice only, so render's setCurrentIndex doesn't count as an
  // edit.
  connect(seastate_, &QComboBox::activated, this,
          [this](int index) { controller_->setSeastate(index == 0 ? std::nullopt : std::optional<int>(index)); });

  f->addWidget(makeSectionLabel(QStringLiteral("Hydrostatics (at nearest table draught)"),
                                QStringLiteral("hydrostaticsSectionLabel"), form_));
  quarterHint_ = smallLabel(QString(), QStringLiteral("quarterMeanHintLabel"), form_);
  f->addWidget(quarterHint_);
  addNumber(f, QStringLiteral("near_draft"), QStringLiteral("Nearest table draught (m)"));
  addNumber(f, QStringLiteral("near_displacement"), QStringLiteral("Displacement at nearest (mt)"));
  addNumber(f, QStringLiteral("tpc"), QStringLiteral("TPC"));
  lcfMode_ = makeChoiceField(QStringLiteral("lcfModeComboBox"),
                             {QStringLiteral("Not set"), QStringLiteral("From amidships"),
                              QStringLiteral("From after perpendicular"), QStringLiteral("Trim factors (Vorn/Hinter)")},
                             0, form_);
  f->addWidget(makeFieldLabel(QStringLiteral("LCF mode"), lcfMode_, form_));
  f->addWidget(lcfMode_);
  // "Not set" takes position 0, so the modes are shifted by one: entry 1 is all()[0], and render
  // adds the 1 back. The entries must stay in the order of DsLcfMode::all(), and that order must
  // match the enum's values.
  connect(lcfMode_, &QComboBox::activated, this, [this](int index) {
    controller_->setLcfMode(index == 0 ? std::nullopt
                                       : std::optional<DsLcfMode>(DsLcfMode::all()[static_cast<size_t>(index - 1)]));
  });

  // One LCF field for both the midships and the after-perpendicular forms;
  // the Fwd | Aft toggle and the helper line belong to the midships form.
  lcfMidships_ = new QWidget(form_);
  lcfMidships_->setObjectName(QStringLiteral("lcfValueFieldWidget"));
  auto* lcfColumn = new QVBoxLayout(lcfMidships_);
  lcfColumn->setContentsMargins(0, 0, 0, 0);
  lcfColumn->setSpacing(4);
  lcfMidshipsEdit_ = makeLineField(QStringLiteral("lcfValueLineEdit"), lcfMidships_);
  lcfMidshipsEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The signed format holds in both modes that share the field. In the midships mode a typed
  // "-1.2" ends up as "1.2" with Fwd chosen, since the controller turns the minus into the side.
  auto* lcfCheck = new NumberFieldCheck(lcfMidshipsEdit_, kDsSignedFormat);
  QLabel* lcfNotANumber = lcfCheck->errorLabel();
  // Registered in edits_ but not in blocks_: this field is shown and hidden through lcfMidships_,
  // and a lookup of its column in blocks_ would throw.
  edits_[kLcf] = lcfMidshipsEdit_;
  lcfColumn->addWidget(makeFieldLabel(QStringLiteral("LCF value (m)"), lcfMidshipsEdit_, lcfMidships_));
  auto* lcfRow = new QHBoxLayout;
  lcfRow->setSpacing(0);
  lcfRow->addWidget(lcfMidshipsEdit_, 1);
  lcfRow->addSpacing(8);
  fwdButton_ = new QPushButton(QStringLiteral("Fwd"), lcfMidships_);
  fwdButton_->setObjectName(QStringLiteral("fwdPushButton"));
  aftButton_ = new QPushButton(QStringLiteral("Aft"), lcfMidships_);
  aftButton_->setObjectName(QStringLiteral("aftPushButton"));
  for (QPushButton* b : {fwdButton_, aftButton_}) lcfRow->addWidget(b);
  // The buttons hold no state of their own. Which one looks chosen is set by render from the
  // controller's side.
  connect(fwdButton_, &QPushButton::clicked, this, [this]() { controller_->setLcfAft(false); });
  connect(aftButton_, &QPushButton::clicked, this, [this]() { controller_->setLcfAft(true); });
  lcfColumn->addLayout(lcfRow);
  lcfColumn->addWidget(lcfNotANumber);
  lcfMidshipsHelp_ = smallLabel(QString(), QStringLiteral("lcfMidshipsHelpLabel"), lcfMidships_);
  lcfColumn->addWidget(lcfMidshipsHelp_);
  connect(lcfCheck, &NumberFieldCheck::edited, this, [this](const QString& text, std::optional<double> value) {
    // The mode is read at the moment of the edit, so this one connection stays right when the user
    // switches modes. Sent the other way, a midships value would miss the sign handling.
    if (controller_->lcfMode() == DsLcfMode::midships) {
      controller_->editLcfMidships(text, value);
    } else {
      controller_->editNumber(kLcf, text, value);
    }
  });
  f->addWidget(lcfMidships_);
  // Both trim factor fields are visible only in the trim factor mode.
  addNumber(f, QStringLiteral("trim_factor_fwd"), QStringLiteral("Trim factor fwd (Vorn)"));
  addNumber(f, QStringLiteral("trim_factor_aft"), QStringLiteral("Trim factor aft (Hinter)"));
  derivedLcf_ = smallLabel(QString(), QStringLiteral("derivedLcfLabel"), form_);
  f->addWidget(derivedLcf_);
  addNumber(f, QStringLiteral("mtc_plus"), QString());
  // The caption is created empty and its text comes from the controller at each render. It is
  // found by the name addNumber builds, "mtc_plus" giving "mtcPlusLabel"; if column or suffix is
  // renamed, the lookup returns null and render skips the caption.
  mtcPlusLabel_ = form_->findChild<QLabel*>(QStringLiteral("mtcPlusLabel"));
  addNumber(f, QStringLiteral("mtc_minus"), QString());
  mtcMinusLabel_ = form_->findChild<QLabel*>(QStringLiteral("mtcMinusLabel"));
  mtcWarning_ = new QWidget(form_);
  mtcWarning_->setObjectName(QStringLiteral("mtcWarningWidget"));
  auto* warning = new QHBoxLayout(mtcWarning_);
  warning->setContentsMargins(0, 0, 0, 0);
  auto* warningIcon = new QLabel(mtcWarning_);
  warningIcon->setPixmap(Icons::pixmap(QStringLiteral("warning"), 18, colors().error));
  auto* warningText = new QLabel(
      QStringLiteral("MTC at -0.5 m should be smaller than MTC at +0.5 m — check the table rows."), mtcWarning_);
  warningText->setObjectName(QStringLiteral("mtcWarningLabel"));
  warningText->setWordWrap(true);
  setTextStyle(warningText, TextStyle::Small);
  setTextColor(warningText, colors().error);
  warning->addWidget(warningIcon, 0, Qt::AlignTop);
  warning->addWidget(warningText, 1);
  f->addWidget(mtcWarning_);
  // The warning keeps its room: the deductions card below stays put.
  keepRoomWhenHidden(mtcWarning_);

  auto* deductions = new PressableRow(form_);
  deductions->setObjectName(QStringLiteral("deductionsPressableRow"));
  deductions->setCursor(Qt::PointingHandCursor);
  // A plain QWidget subclass doesn't paint a style sheet background unless this attribute is set.
  deductions->setAttribute(Qt::WA_StyledBackground, true);
  // Style sheets write the "::" of a namespaced class as "--". Naming the class keeps the
  // background off the labels inside the card.
  deductions->setStyleSheet(QStringLiteral("tw--PressableRow { background: %1; border-radius: 12px; }")
                                .arg(colors().surfaceContainerLow.name()));
  auto* card = new QVBoxLayout(deductions);
  card->setContentsMargins(16, 12, 16, 12);
  auto* cardTop = new QHBoxLayout;
  auto* cardTitle = new QLabel(QStringLiteral("Deductions"), deductions);
  setTextStyle(cardTitle, TextStyle::Title);
  deductionsValue_ = new QLabel(deductions);
  deductionsValue_->setObjectName(QStringLiteral("deductionsValueLabel"));
  cardTop->addWidget(cardTitle, 1);
  cardTop->addWidget(deductionsValue_);
  card->addLayout(cardTop);
  card->addWidget(
      smallLabel(QStringLiteral("Tap to enter tanks and totals"), QStringLiteral("deductionsHintLabel"), deductions));
  connect(deductions, &PressableRow::clicked, this, [this]() { runAndForget(openDeductions()); });
  f->addWidget(deductions);

  f->addWidget(makeSectionLabel(QStringLiteral("Notes"), QStringLiteral("notesSectionLabel"), form_));
  // Four lines of free text.
  notes_ = new QPlainTextEdit(form_);
  notes_->setObjectName(QStringLiteral("notesPlainTextEdit"));
  // Tab moves on to the next field instead of entering a tab character, so the keyboard can get
  // past the notes.
  notes_->setTabChangesFocus(true);
  // The height follows the font: a line spacing of 17 gives 17 * 4 + 24 = 92.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 4 + 24);
  f->addWidget(makeFieldLabel(QStringLiteral("Notes"), notes_, form_));
  f->addWidget(notes_);
  // QPlainTextEdit has no signal for user edits alone; textChanged also fires when fillFields sets
  // the text, hence the flag.
  connect(notes_, &QPlainTextEdit::textChanged, this, [this]() {
    if (!fillingNotes_) controller_->editText(QStringLiteral("notes"), notes_->toPlainText());
  });
  // This stretch must stay the last item of the form, because arrange inserts the results just
  // before it.
  f->addStretch(1);
  // Starts narrow, which also gives wide_ its first value; resizeEvent changes to two columns once
  // the width is known.
  arrange(false);
}

// Inserting the panel into one layout takes it out of the other and changes its parent, so it
// keeps its state and needs no rebuilding.
void DsSurveyScreen::arrange(bool wide) {
  wide_ = wide;
  QWidget* formColumn = form_;
  formColumn->setMaximumWidth(wide ? QWIDGETSIZE_MAX : ContentWidth::kMaxWidth);
  // Narrow: the results panel follows the form in the one scrolling list.
  QVBoxLayout* f = formLayout_;
  if (wide) {
    // These casts are unchecked: the side column has to remain a scroll area whose widget has a
    // QVBoxLayout.
    QWidget* sideColumn = static_cast<QScrollArea*>(resultsColumn_)->widget();
    static_cast<QVBoxLayout*>(sideColumn->layout())->insertWidget(0, results_);
    resultsColumn_->show();
  } else {
    // The panel is still outside the form when the position is taken, so count() - 1 is that of
    // the closing stretch, and the panel lands below the notes.
    f->insertWidget(f->count() - 1, results_);
    resultsColumn_->hide();
  }
  // The move changes which fields follow one another, so the tab order is set anew each time.
  orderTabsByLayout(f);
}

void DsSurveyScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A width of exactly kWideFrom counts as wide. Comparing with wide_ limits the move to the
  // moment the threshold is crossed; otherwise each step of a resize would move the panel and redo
  // the tab order.
  const bool wide = width() >= kWideFrom;
  if (wide != wide_) arrange(wide);
}

void DsSurveyScreen::mousePressEvent(QMouseEvent* event) {
  // A press that no child has taken ends the editing of the current field. The event then goes on
  // to the base class as usual.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

// Covers hidden fields too, so a field shown later by a change of mode already has its text.
void DsSurveyScreen::fillFields() {
  for (const auto& [column, edit] : edits_) {
    const QString text = controller_->text(column);
    // setText moves the cursor to the end and clears the field's undo history, so a text that
    // already matches is left alone.
    if (edit->text() != text) edit->setText(text);
  }
  // Loaded text is not an edit: nothing is staged for it.
  const QString notes = controller_->text(QStringLiteral("notes"));
  if (notes_->toPlainText() != notes) {
    // setPlainText emits textChanged before it returns, so the flag needs to be set just around
    // this call.
    fillingNotes_ = true;
    notes_->setPlainText(notes);
    fillingNotes_ = false;
  }
}

// Runs on each change, also while the user types, so it leaves the texts of the input fields to
// fillFields and sets the lists through calls that don't report an edit.
void DsSurveyScreen::render() {
  if (controller_->isBusy() || !controller_->survey()) {
    pages_->showLoading();
    return;
  }
  pages_->showContent();
  const auto dateText = [](const std::optional<QDateTime>& value) {
    return value ? dsFormatDateTime(*value) : QStringLiteral("Not recorded");
  };
  surveyed_.value->setText(dateText(controller_->surveyedAt()));
  surveyed_.clear->setVisible(controller_->surveyedAt().has_value());
  completed_.value->setText(dateText(controller_->completedAt()));
  completed_.clear->setVisible(controller_->completedAt().has_value());
  blocks_.at(QStringLiteral("parcel_label"))->setVisible(controller_->showsParcel());
  seastate_->setCurrentIndex(controller_->seastate().value_or(0));
  const std::optional<DsLcfMode> mode = controller_->lcfMode();
  lcfMode_->setCurrentIndex(mode ? static_cast<int>(static_cast<DsLcfMode::Value>(*mode)) + 1 : 0);
  // With no mode set this comparison is false, so the LCF field, its buttons and the trim factors
  // are all hidden.
  const bool midships = mode == DsLcfMode::midships;
  lcfMidships_->setVisible(midships || mode == DsLcfMode::app);
  fwdButton_->setVisible(midships);
  aftButton_->setVisible(midships);
  // In the midships mode exactly one of the two is tonal, the side the controller holds.
  setButtonStyle(fwdButton_, midships && !controller_->lcfAft() ? ButtonStyle::Tonal : ButtonStyle::Outlined);
  setButtonStyle(aftButton_, midships && controller_->lcfAft() ? ButtonStyle::Tonal : ButtonStyle::Outlined);
  // The hint lines under the LCF keep their room while their mode can show
  // them, so the MTC fields below stay where the pointer aims.
  const QString help = midships ? controller_->lcfMidshipsHelp() : QString();
  lcfMidshipsHelp_->setText(help);
  keepRoomWhenHidden(lcfMidshipsHelp_, midships);
  lcfMidshipsHelp_->setVisible(!help.isEmpty());
  for (const char* column : {"trim_factor_fwd", "trim_factor_aft"})
    blocks_.at(QLatin1String(column))->setVisible(mode == DsLcfMode::trimFactors);
  quarterHint_->setText(QStringLiteral("ƒ  ") + controller_->quarterMeanHint());
  const QString derived = controller_->derivedLcfHint();
  derivedLcf_->setText(QStringLiteral("ƒ  ") + derived);
  keepRoomWhenHidden(derivedLcf_, mode.has_value());
  derivedLcf_->setVisible(!derived.isEmpty());
  if (mtcPlusLabel_) mtcPlusLabel_->setText(controller_->mtcLabel(true));
  if (mtcMinusLabel_) mtcMinusLabel_->setText(controller_->mtcLabel(false));
  mtcWarning_->setVisible(controller_->showsMtcWarning());
  deductionsValue_->setText(controller_->deductionsText());
  for (const QString& column : Controller::numericColumns()) {
    QLineEdit* edit = edits_.at(column);
    // The restored text was put in by the program: its check reads it.
    DsUndoSuffix::ChangeHandler handler = [this, column, edit](const QString& text) {
      const std::optional<double> value = NumberFieldCheck::of(edit)->value();
      if (column == kLcf && controller_->lcfMode() == DsLcfMode::midships) {
        controller_->editLcfMidships(text, value);
      } else {
        controller_->editNumber(column, text, value);
      }
    };
    dsUndoSuffix(edit, std::move(handler), controller_->baselineText(column));
  }
  results_->render(controller_->panelInputs());
}

// Asks for the day, then the time, and sets the date only after both. Leaving the day picker
// without a choice changes nothing.
QCoro::Task<> DsSurveyScreen::pickDateTime(bool completed) {
  QPointer<DsSurveyScreen> self(this);
  const std::optional<QDateTime> current = completed ? controller_->completedAt() : controller_->surveyedAt();
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime start = current.value_or(now);
  // 31536000 seconds are 365 days of 86400, so the latest day on offer is 365 days from now.
  const QDate last = now.addSecs(31536000).date();
  QCoro::Task<std::optional<QDate>> pickingDay = pickDate(this, start.date(), QDate(2020, 1, 1), last);
  const std::optional<QDate> day = co_await std::move(pickingDay);
  // The screen can be destroyed while the picker is open, so self is checked before this is used
  // again.
  if (!day || !self) co_return;
  // Seconds are dropped: a start of 14:05:37 is offered as 14:05.
  QCoro::Task<std::optional<QTime>> pickingTime = pickTime(this, QTime(start.time().hour(), start.time().minute()));
  const std::optional<QTime> time = co_await std::move(pickingTime);
  if (!self) co_return;
  // A chosen day without a chosen time is set as 00:00 of that day.
  const QDateTime value(*day, time.value_or(QTime(0, 0)));
  completed ? controller_->setCompletedAt(value) : controller_->setSurveyedAt(value);
}

QCoro::Task<> DsSurveyScreen::openDeductions() {
  QPointer<DsSurveyScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QCoro::Task<bool> signingIn = signedInFirst(this, signedIn_);
  const bool signedIn = co_await std::move(signingIn);
  // The navigator is looked up again after the sign-in, and only if the screen still exists, since
  // the earlier pointer may no longer hold.
  nav = self ? Navigator::of(this) : nullptr;
  if (!signedIn || !nav) co_return;
  // What is staged is written first, so the reload on return reads it back.
  QCoro::Task<bool> writing = controller_->flush();
  co_await std::move(writing);
  if (!self) co_return;
  QCoro::Task<QVariant> pushed =
      nav->push(QString(kDsDeductionsRouteName), deductionsBuilder_(jobId_, surveyId_, title_));
  co_await std::move(pushed);
  if (!self) co_return;
  // The deductions may have changed on the other page. Loading again brings their total, and the
  // results that depend on it, up to date here.
  QCoro::Task<> reloading = controller_->load();
  co_await std::move(reloading);
}

// Nothing is deleted before the question is answered with yes. From there on the code doesn't wait
// again, so one check of self is enough.
QCoro::Task<> DsSurveyScreen::deleteSurvey() {
  QPointer<DsSurveyScreen> self(this);
  ConfirmRequest question{QStringLiteral("Delete the ") + title_ + QStringLiteral(" survey?"),
                          QStringLiteral("Its readings, deductions and tanks are removed. This cannot be undone."),
                          QStringLiteral("Delete")};
  const bool yes = co_await confirm(this, question);
  if (!yes || !self) co_return;
  // On failure the page stays open with the notice. The edits staged before are gone by then, as
  // the controller drops them first.
  if (const std::optional<QString> failure = controller_->deleteSurvey()) {
    hideNotice(this);
    showNotice(this, *failure);
    co_return;
  }
  if (Route* route = Route::of(this)) route->close();
}

// The entries are read once, before the sheet opens. Nothing of the screen is used after the wait,
// so only the callbacks need a guard.
QCoro::Task<> DsSurveyScreen::showEntryLog() {
  std::vector<DsEntryLogEntry> entries = controller_->entries();
  QPointer<Controller> controller(controller_);
  // Both callbacks hold a guarded pointer instead of this, because the sheet may still call them
  // after the screen and its controller are destroyed; the test then answers false.
  DsRestoreTest canRestore = [controller](const QString& key) { return controller && controller->canRestore(key); };
  DsRestoreHandler restore = [controller](DsEntryLogEntry entry) {
    return restoreIfOpen(controller, std::move(entry));
  };
  const Route* route = Route::of(this);
  // The sheet opens only while this screen's route is the active one; otherwise the request is
  // dropped without a notice.
  if (!route || !route->isActive()) co_return;
  QCoro::Task<> sheet = showDsEntryLogSheet(this, std::move(canRestore), std::move(entries), std::move(restore));
  co_await std::move(sheet);
}

}  // namespace tw
