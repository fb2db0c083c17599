#include "modules/draft_survey/screens/ds_calculation_data_screen.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/screens/ds_calculation_data_controller.h"
#include "modules/draft_survey/widgets/ds_entry_log_sheet.h"
#include "modules/draft_survey/widgets/ds_undo_suffix.h"
#include "shared/input/input_filters.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/back_guard.h"
#include "shell/cards.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

using Controller = DsCalculationDataController;

// Object name stems of the fields, in the controller's order.
const char* const kNames[Controller::kFieldCount] = {"lbp",          "breadth",  "lightship", "keelPlate",
                                                     "tableDensity", "constant", "blQuantity"};

QString nameOf(Controller::Field field, const char* suffix) {
  return QLatin1String(kNames[field]) + QLatin1String(suffix);
}

QCoro::Task<> restoreIfOpen(QPointer<Controller> controller, DsEntryLogEntry entry) {
  if (!controller) co_return;
  QCoro::Task<> restoring = controller->restore(std::move(entry));
  co_await std::move(restoring);
}

}  // namespace

DsCalculationDataScreen::DsCalculationDataScreen(long long jobId, DsCalculationDataController* controller,
                                                 QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsCalculationDataController(jobId)) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsCalculationDataScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Required Data for Calculation"));
  // Back writes what is staged first; a failed write keeps the page open.
  back_ = new BackGuard(this, frame_, [this]() { return controller_->leave(); });

  menuButton_ =
      frame_->addAction(QStringLiteral("more_vert"), QStringLiteral("More"), QStringLiteral("menuToolButton"));
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("screenMenu"));
  QAction* entryLog = menu->addAction(QStringLiteral("Entry Log"));
  entryLog->setObjectName(QStringLiteral("entryLogAction"));
  connect(menuButton_, &QToolButton::clicked, this,
          [this, menu]() { menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
  connect(entryLog, &QAction::triggered, this, [this]() { runAndForget(showEntryLog()); });

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("calculationPagesStackedWidget"));
  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  auto* loadingCircle = new ProgressCircle(36, loadingPage);
  loadingCircle->setObjectName(QStringLiteral("loadingProgressCircle"));
  loadingLayout->addWidget(new ContentWidth(loadingCircle), 0, Qt::AlignVCenter);
  pages_->addWidget(loadingPage);

  const ScrollColumn body = makeScrollColumn(QStringLiteral("calculationData"), {16, 16, 16, 16}, 8);
  body.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column_ = body.column;
  columnLayout_ = body.layout;
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_, BodyWidth::Full);

  // Every field: its label, the field with its undo button, and under it the
  // "Required" error or the help line.
  for (const Controller::Field field : Controller::kFields) {
    FieldWidgets& w = fields_[field];
    w.block = new QWidget(column_);
    w.block->setObjectName(nameOf(field, "FieldWidget"));
    auto* layout = new QVBoxLayout(w.block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    w.edit = makeLineField(nameOf(field, "LineEdit"), w.block);
    w.label = makeFieldLabel(QString(), w.edit, w.block);
    w.label->setObjectName(nameOf(field, "Label"));
    if (Controller::isRequired(field)) setTextColor(w.label, colors().onSecondaryContainer);
    w.edit->setPlaceholderText(Controller::hint(field));
    w.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* check = new NumberFieldCheck(w.edit, Controller::isSigned(field) ? kDsSignedFormat : kDsDecimalFormat);
    if (field == Controller::TableDensity) check->setPlausibleRange(kWaterDensityRange);
    QLabel* notANumber = check->errorLabel();
    layout->addWidget(w.label);
    layout->addWidget(w.edit);
    layout->addWidget(notANumber);
    w.error = new QLabel(w.block);
    w.error->setTextFormat(Qt::PlainText);
    setTextStyle(w.error, TextStyle::Small);
    if (Controller::isRequired(field)) {
      w.error->setObjectName(nameOf(field, "ErrorLabel"));
      setTextColor(w.error, colors().error);
      // Its room is kept: the fields below stay put while it comes and goes.
      keepRoomWhenHidden(w.error);
      layout->addWidget(w.error);
    } else if (!Controller::helpLine(field).isEmpty()) {
      w.error->setObjectName(nameOf(field, "HelpLabel"));
      w.error->setText(Controller::helpLine(field));
      setTextColor(w.error, colors().onSurfaceVariant);
      layout->addWidget(w.error);
    } else {
      w.error->hide();
    }
    connect(check, &NumberFieldCheck::edited, this, [this, field](const QString& text, std::optional<double> value) {
      controller_->editText(field, text, value);
    });
  }

  // The required card.
  QFrame* card = makeCard(QStringLiteral("requiredCardFrame"), column_);
  card->setStyleSheet(QStringLiteral("QFrame#requiredCardFrame { background: %1; border-radius: 12px; }")
                          .arg(colors().secondaryContainer.name()));
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(16, 16, 16, 16);
  cardLayout->setSpacing(12);
  auto* cardTitle = new QLabel(QStringLiteral("Required for calculation"), card);
  cardTitle->setObjectName(QStringLiteral("requiredTitleLabel"));
  setTextStyle(cardTitle, TextStyle::Title);
  setTextColor(cardTitle, colors().onSecondaryContainer);
  cardLayout->addWidget(cardTitle);
  for (const Controller::Field field : {Controller::Lbp, Controller::Breadth, Controller::Lightship})
    cardLayout->addWidget(fields_[field].block);
  columnLayout_->addWidget(card);

  columnLayout_->addWidget(
      makeSectionLabel(QStringLiteral("Calculation Data"), QStringLiteral("calculationDataHeadingLabel"), column_));
  group_ = new QWidget(column_);
  group_->setObjectName(QStringLiteral("calculationFieldsWidget"));
  auto* groupLayout = new QVBoxLayout(group_);
  groupLayout->setContentsMargins(0, 0, 0, 0);
  groupLayout->setSpacing(12);
  columnLayout_->addWidget(group_);
  columnLayout_->addStretch(1);
  arrange(false);

  connect(controller_, &Controller::changed, this, &DsCalculationDataScreen::render);
  connect(controller_, &Controller::textsReplaced, this, &DsCalculationDataScreen::fillFields);
  connect(controller_, &Controller::notice, this, [this](const QString& text) { showNotice(this, text); });
  render();
  runAndForget(controller_->load());
}

void DsCalculationDataScreen::arrange(bool wide) {
  wide_ = wide;
  column_->setMaximumWidth(wide ? 1080 : ContentWidth::kMaxWidth);
  QList<QWidget*> blocks;
  for (const Controller::Field field :
       {Controller::KeelPlate, Controller::TableDensity, Controller::Constant, Controller::BlQuantity})
    blocks << fields_[field].block;
  setTwoColumnRows(static_cast<QVBoxLayout*>(group_->layout()), blocks, wide);
  orderTabsByLayout(columnLayout_);
}

void DsCalculationDataScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() >= kWideFrom;
  if (wide != wide_) arrange(wide);
}

void DsCalculationDataScreen::mousePressEvent(QMouseEvent* event) {
  // A click that no control takes ends the typing.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

void DsCalculationDataScreen::fillFields() {
  for (const Controller::Field field : Controller::kFields) {
    QLineEdit* edit = fields_[field].edit;
    if (edit->text() != controller_->text(field)) edit->setText(controller_->text(field));
  }
}

void DsCalculationDataScreen::render() {
  pages_->setCurrentIndex(controller_->isLoading() ? 0 : 1);
  for (const Controller::Field field : Controller::kFields) {
    FieldWidgets& w = fields_[field];
    w.label->setText(controller_->label(field));
    if (Controller::isRequired(field)) {
      const QString error = controller_->errorText(field);
      w.error->setText(error);
      w.error->setVisible(!error.isEmpty());
    }
    // The restored text was put in by the program: its check reads it.
    QLineEdit* edit = w.edit;
    dsUndoSuffix(
        edit,
        [this, field, edit](const QString& text) {
          controller_->editText(field, text, NumberFieldCheck::of(edit)->value());
        },
        controller_->baselineText(field));
  }
}

QCoro::Task<> DsCalculationDataScreen::showEntryLog() {
  std::vector<DsEntryLogEntry> entries = controller_->jobEntries();
  QPointer<Controller> controller(controller_);
  DsRestoreTest canRestore = [controller](const QString& key) { return controller && controller->canRestore(key); };
  DsRestoreHandler restore = [controller](DsEntryLogEntry entry) {
    return restoreIfOpen(controller, std::move(entry));
  };
  const Route* route = Route::of(this);
  if (!route || !route->isActive()) co_return;
  QCoro::Task<> sheet = showDsEntryLogSheet(this, std::move(canRestore), std::move(entries), std::move(restore));
  co_await std::move(sheet);
}

}  // namespace tw
