/*
 * Builds the certificate form on top of the controller, which holds the values. User input goes to
 * the controller's edit methods; its changed signal comes back to render, which redraws the page,
 * berthing and times, while textsReplaced goes to fillFields for the line edits. The field blocks
 * are created once and only moved between one and two columns by arrange. Picking a time is a
 * coroutine that waits on two dialogs, so it checks that the screen still exists and is active
 * before it touches anything.
 */
#include "modules/draft_survey/screens/ds_certificate_data_screen.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

using Controller = DsCertificateDataController;

// Object name stems, in the controller's orders.
const char* const kTextNames[Controller::kTextFieldCount] = {"ourRef", "client",        "cargo",
                                                             "master", "chiefEngineer", "chiefOfficer"};
const char* const kTimeNames[Controller::kTimeFieldCount] = {"eosp", "pilotOnBoard", "allFast", "commenced",
                                                             "completed"};

// Joins stem and suffix into an object name: "ourRef" and "LineEdit" give "ourRefLineEdit".
QString named(const char* stem, const char* suffix) { return QLatin1String(stem) + QLatin1String(suffix); }

// An empty vertical block for one field. The caller adds the label and then the control, and
// arrange moves the block as one unit.
QWidget* fieldBlock(const QString& objectName, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(objectName);
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  return block;
}

// Appends itself to the column at once, so the order of the calls is the order on the page. The
// returned layout is what arrange fills with field blocks.
QVBoxLayout* group(QWidget* column) {
  auto* widget = new QWidget(column);
  widget->setObjectName(QStringLiteral("certificateGroupWidget"));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  column->layout()->addWidget(widget);
  return layout;
}

}  // namespace

// The jobId is used only when no controller is passed in; a given controller keeps its own.
DsCertificateDataScreen::DsCertificateDataScreen(long long jobId, DsCertificateDataController* controller,
                                                 QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsCertificateDataController(jobId)) {
  // Owned from here on, so the controller goes away with the screen and its destructor writes what
  // is still staged.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsCertificateDataScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Certificate Data"));

  // Page 0 is the progress circle and page 1 the form. render selects them by these numbers, so
  // the order of the addWidget calls matters.
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("certificatePagesStackedWidget"));
  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  auto* loadingCircle = new ProgressCircle(36, loadingPage);
  loadingCircle->setObjectName(QStringLiteral("loadingProgressCircle"));
  loadingLayout->addWidget(new ContentWidth(loadingCircle), 0, Qt::AlignVCenter);
  pages_->addWidget(loadingPage);

  const ScrollColumn body = makeScrollColumn(QStringLiteral("certificateData"), {16, 16, 16, 16}, 12);
  body.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column_ = body.column;
  columnLayout_ = body.layout;
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_, BodyWidth::Full);

  // The text fields.
  for (const Controller::TextField field : Controller::kTextFields) {
    QWidget* block = fieldBlock(named(kTextNames[field], "FieldWidget"), column_);
    // The edit is made before its label because makeFieldLabel takes it as an argument; the layout
    // still gets the label first.
    QLineEdit* edit = makeLineField(named(kTextNames[field], "LineEdit"), block);
    block->layout()->addWidget(makeFieldLabel(Controller::label(field), edit, block));
    block->layout()->addWidget(edit);
    // textEdited fires only for typing, not for setText. With textChanged, filling the fields
    // after a load would stage the loaded values as if they were edits.
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { controller_->editText(field, text); });
    textBlocks_[field] = block;
    edits_[field] = edit;
  }
  // The berthing.
  berthingBlock_ = fieldBlock(QStringLiteral("berthingFieldWidget"), column_);
  berthing_ = makeChoiceField(QStringLiteral("berthingComboBox"), Controller::berthingEntries(), 0, berthingBlock_);
  berthingBlock_->layout()->addWidget(makeFieldLabel(QStringLiteral("Berthing"), berthing_, berthingBlock_));
  berthingBlock_->layout()->addWidget(berthing_);
  // activated fires only on a user's choice, so the setCurrentIndex in render does not come back
  // here as a new edit.
  connect(berthing_, &QComboBox::activated, this, [this](int index) { controller_->chooseBerthing(index); });
  // The timeline: the value in an outlined row, clear (only with a value) and pick.
  for (const Controller::TimeField field : Controller::kTimeFields) {
    TimeRow& row = times_[field];
    row.block = fieldBlock(named(kTimeNames[field], "FieldWidget"), column_);
    auto* box = new QFrame(row.block);
    box->setObjectName(named(kTimeNames[field], "RowFrame"));
    // The rule names this frame because QLabel is itself a QFrame: a plain QFrame selector would
    // also draw the border around the value label inside. The colours are read once, when the row
    // is built.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(box->objectName(), colors().surfaceContainerLowest.name(), colors().outline.name()));
    box->setMinimumHeight(40);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(12, 0, 4, 0);
    line->setSpacing(0);
    row.value = new QLabel(box);
    row.value->setObjectName(named(kTimeNames[field], "ValueLabel"));
    row.value->setTextFormat(Qt::PlainText);
    row.clear = makeIconButton(QStringLiteral("clear"), QStringLiteral("Clear"),
                               named(kTimeNames[field], "ClearButton"), box, 20);
    row.pick = makeIconButton(QStringLiteral("calendar_today"), QStringLiteral("Pick date and time"),
                              named(kTimeNames[field], "PickButton"), box, 20);
    line->addWidget(row.value, 1);
    line->addWidget(row.clear);
    line->addWidget(row.pick);
    row.block->layout()->addWidget(makeFieldLabel(Controller::label(field), row.pick, row.block));
    row.block->layout()->addWidget(box);
    // Clearing goes through the same setTime as a pick, so the null is staged and render hides the
    // button again.
    connect(row.clear, &QToolButton::clicked, this, [this, field]() { controller_->setTime(field, std::nullopt); });
    connect(row.pick, &QToolButton::clicked, this, [this, field]() { runAndForget(pickDateTime(field)); });
  }

  columnLayout_->addWidget(
      makeSectionLabel(QStringLiteral("Certificate Header"), QStringLiteral("certificateHeaderLabel"), column_));
  // Three groups, so that the officers and the timeline each start on a new row whatever the
  // number of fields before them.
  groups_[0] = group(column_);
  groups_[1] = group(column_);
  columnLayout_->addWidget(
      makeSectionLabel(QStringLiteral("Voyage & Timeline"), QStringLiteral("voyageTimelineLabel"), column_));
  groups_[2] = group(column_);
  columnLayout_->addStretch(1);
  // Until this call the blocks sit in no group. resizeEvent rearranges only when the width class
  // changes, so a screen that starts narrow would otherwise never get its fields laid out.
  arrange(false);

  connect(controller_, &Controller::changed, this, &DsCertificateDataScreen::render);
  connect(controller_, &Controller::textsReplaced, this, &DsCertificateDataScreen::fillFields);
  connect(controller_, &Controller::notice, this, [this](const QString& text) { showNotice(this, text); });
  // Shows the progress page first. The load starts last because it runs at once and may signal
  // before it returns; the connections above must already be in place to receive that.
  render();
  runAndForget(controller_->load());
}

// Puts the same blocks back into their groups for the given width, so typed text and connections
// survive. Needs all blocks and groups to exist. The column's maximum width grows with the second
// column.
void DsCertificateDataScreen::arrange(bool wide) {
  wide_ = wide;
  column_->setMaximumWidth(wide ? 1080 : ContentWidth::kMaxWidth);
  setTwoColumnRows(groups_[0],
                   {textBlocks_[Controller::OurRef], textBlocks_[Controller::Client], textBlocks_[Controller::Cargo],
                    berthingBlock_},
                   wide);
  setTwoColumnRows(
      groups_[1],
      {textBlocks_[Controller::Master], textBlocks_[Controller::ChiefEngineer], textBlocks_[Controller::ChiefOfficer]},
      wide);
  QList<QWidget*> timeline;
  for (const TimeRow& row : times_) timeline << row.block;
  setTwoColumnRows(groups_[2], timeline, wide);
  // Has to follow the regrouping, since the tab order is taken from the layout as it now stands.
  orderTabsByLayout(columnLayout_);
}

void DsCertificateDataScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At 699 pixels the form is narrow, at 700 wide. Comparing with wide_ avoids rebuilding the rows
  // on each step of a resize.
  const bool wide = width() >= kWideFrom;
  if (wide != wide_) arrange(wide);
}

// isAncestorOf is false for the screen itself, so only a focused child loses its focus.
void DsCertificateDataScreen::mousePressEvent(QMouseEvent* event) {
  // A click that no control takes ends the typing.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

void DsCertificateDataScreen::fillFields() {
  for (const Controller::TextField field : Controller::kTextFields) {
    // Skips equal texts because setText moves the cursor to the end and drops the selection and
    // the undo history.
    if (edits_[field]->text() != controller_->text(field)) edits_[field]->setText(controller_->text(field));
  }
}

// Redraws from the controller's state alone, so it can run at any time and any number of times.
// The line edits are left out; fillFields handles them, and typing is not disturbed by a changed
// signal.
void DsCertificateDataScreen::render() {
  pages_->setCurrentIndex(controller_->isLoading() ? 0 : 1);
  berthing_->setCurrentIndex(controller_->berthingIndex());
  for (const Controller::TimeField field : Controller::kTimeFields) {
    const std::optional<QDateTime>& time = controller_->time(field);
    times_[field].value->setText(Controller::timeText(time));
    setTextColor(times_[field].value, time ? colors().onSurface : colors().onSurfaceVariant);
    times_[field].clear->setVisible(time.has_value());
  }
}

// False also when the screen sits in no route, in which case pickDateTime drops what was picked.
bool DsCertificateDataScreen::isShown() const {
  const Route* route = Route::of(this);
  return route && route->isActive();
}

QCoro::Task<> DsCertificateDataScreen::pickDateTime(DsCertificateDataController::TimeField field) {
  // The screen can be destroyed while a dialog is open, and this would then dangle. After each
  // wait self is tested first, so that isShown is not called on a deleted object.
  QPointer<DsCertificateDataScreen> self(this);
  const QDateTime start = controller_->pickerStart(field);
  QCoro::Task<std::optional<QDate>> pickingDay =
      pickDate(this, start.date(), Controller::firstPickableDate(), controller_->lastPickableDate());
  const std::optional<QDate> day = co_await std::move(pickingDay);
  // A dismissed day ends the whole pick and leaves the held time as it was.
  if (!self || !day || !isShown()) co_return;
  // Opens at the hour and minute read before the first dialog, without seconds.
  QCoro::Task<std::optional<QTime>> pickingTime = pickTime(this, QTime(start.time().hour(), start.time().minute()));
  const std::optional<QTime> time = co_await std::move(pickingTime);
  // A dismissed time does not cancel: the day 2024-03-05 is then set as 2024-03-05 00:00, while a
  // picked 14:30 gives 2024-03-05 14:30.
  if (!self || !isShown()) co_return;
  controller_->setTime(field, Controller::combine(*day, time));
}

}  // namespace tw
