#include "modules/stowage/screens/stow_setup_screen.h"

#include "core/async/tasks.h"
#include "core/database/exit_writes.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/screens/stow_setup_controller.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "modules/stowage/widgets/stow_setup_dialogs.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

#include <chrono>

namespace tw {
namespace {

// A decimal field with its "Not a number" line (NumberFieldCheck).
QLineEdit* decimalField(const QString& objectName, QWidget* parent) {
  QLineEdit* edit = makeLineField(objectName, parent);
  attachNumberCheck(edit, kStowNumberFormat);
  return edit;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: %1;").arg(colors().outlineVariant.name()));
  return line;
}

// The section title with its text button at the right.
QHBoxLayout* sectionHeader(const QString& title, const QString& objectName, QPushButton* button, QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 8, 0, 0);
  QLabel* label = makeSectionLabel(title, objectName, parent);
  label->setContentsMargins(4, 0, 4, 0);  // the row gives the space above
  row->addWidget(label, 1, Qt::AlignVCenter);
  row->addWidget(button, 0, Qt::AlignVCenter);
  return row;
}

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  setButtonStyle(button, ButtonStyle::Text);
  button->setIcon(Icons::icon(QStringLiteral("add"), colors().primary));
  return button;
}

// A filled disc in the grade's colour.
QLabel* colourDisc(std::uint32_t colour, QWidget* parent) {
  auto* disc = new QLabel(parent);
  disc->setObjectName(QStringLiteral("colourDiscLabel"));
  const qreal ratio = parent->devicePixelRatioF();
  QPixmap pixmap(QSize(24, 24) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(colour));
  painter.drawEllipse(QRectF(0, 0, 24, 24));
  painter.end();
  disc->setPixmap(pixmap);
  disc->setFixedSize(24, 24);
  return disc;
}

void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
}

}  // namespace

StowSetupScreen::StowSetupScreen(StowSetupController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowSetupController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowSetupScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Setup"));
  // Settings typed and not saved are not lost in silence: leaving asks, and
  // an end with nobody to ask keeps them.
  new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedSettings(shownFields()); }, discardChangesQuestion());
  exitWrite_ = std::make_unique<ExitWrite>([this]() { controller_->keepSettingsAtExit(shownFields()); });

  const ScrollColumn body = makeScrollColumn(QStringLiteral("stowSetup"), {16, 16, 16, 24}, 6);
  QWidget* form = body.column;
  QVBoxLayout* column = body.layout;

  column->addWidget(makeSectionLabel(QStringLiteral("Job Settings"), QStringLiteral("jobSettingsHeadingLabel"), form));
  units_ = new QComboBox(form);
  units_->setObjectName(QStringLiteral("unitsComboBox"));
  units_->addItems({QStringLiteral("cuft"), QStringLiteral("m3")});
  units_->setMinimumHeight(40);
  vessel_ = makeLineField(QStringLiteral("vesselLineEdit"), form);
  refNo_ = makeLineField(QStringLiteral("refNoLineEdit"), form);
  loadport_ = new PortField(QString(), form);
  loadport_->setObjectName(QStringLiteral("loadportPortField"));
  loadport_->lineEdit()->setMinimumHeight(40);
  dischargePort_ = new PortField(QString(), form);
  dischargePort_->setObjectName(QStringLiteral("dischargePortPortField"));
  dischargePort_->lineEdit()->setMinimumHeight(40);
  cargo_ = makeLineField(QStringLiteral("cargoDescriptionLineEdit"), form);
  cargo_->setPlaceholderText(QStringLiteral("e.g. Mixed Steel Scrap"));
  contractQty_ = decimalField(QStringLiteral("contractQtyLineEdit"), form);
  tolerance_ = decimalField(QStringLiteral("toleranceLineEdit"), form);

  const std::pair<const char*, QWidget*> fields[] = {
      {"Capacity Units", units_},
      {"Vessel", vessel_},
      {"Ref No", refNo_},
      {"Loadport", loadport_->lineEdit()},
      {"Discharge Port", dischargePort_->lineEdit()},
      {"Cargo description", cargo_},
      {"Contract Quantity (mt)", contractQty_},
      {"Tolerance (%)", tolerance_},
  };
  for (const auto& [label, field] : fields) {
    column->addWidget(makeFieldLabel(QString::fromUtf8(label), field, form));
    QWidget* placed = field == loadport_->lineEdit()        ? loadport_
                      : field == dischargePort_->lineEdit() ? static_cast<QWidget*>(dischargePort_)
                                                            : field;
    column->addWidget(placed);
    if (const auto* check = NumberFieldCheck::of(qobject_cast<QLineEdit*>(field)))
      column->addWidget(check->errorLabel());
    column->addSpacing(4);
  }

  save_ = new QPushButton(QStringLiteral("Save Settings"), form);
  save_->setObjectName(QStringLiteral("saveSettingsButton"));
  setButtonStyle(save_, ButtonStyle::Filled);
  auto* saveLayout = new QHBoxLayout(save_);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  saving_ = new ProgressCircle(20, save_);
  saving_->setObjectName(QStringLiteral("savingProgressCircle"));
  saving_->setColor(colors().onSurfaceVariant);
  saving_->hide();
  saveLayout->addWidget(saving_, 0, Qt::AlignCenter);
  column->addSpacing(6);
  column->addWidget(save_);

  column->addSpacing(10);
  column->addWidget(divider(form));
  QPushButton* addHold = textButton(QStringLiteral("Add Hold"), QStringLiteral("addHoldButton"), form);
  column->addLayout(sectionHeader(QStringLiteral("Holds"), QStringLiteral("holdsHeadingLabel"), addHold, form));
  holdsBox_ = new QWidget(form);
  holdsBox_->setObjectName(QStringLiteral("holdsWidget"));
  holdsLayout_ = new QVBoxLayout(holdsBox_);
  holdsLayout_->setContentsMargins(0, 0, 0, 0);
  holdsLayout_->setSpacing(8);
  column->addWidget(holdsBox_);

  column->addSpacing(10);
  column->addWidget(divider(form));
  QPushButton* addGrade = textButton(QStringLiteral("Add Grade"), QStringLiteral("addGradeButton"), form);
  column->addLayout(sectionHeader(QStringLiteral("Grades"), QStringLiteral("gradesHeadingLabel"), addGrade, form));
  gradesBox_ = new QWidget(form);
  gradesBox_->setObjectName(QStringLiteral("gradesWidget"));
  gradesLayout_ = new QVBoxLayout(gradesBox_);
  gradesLayout_->setContentsMargins(0, 0, 0, 0);
  gradesLayout_->setSpacing(8);
  column->addWidget(gradesBox_);
  column->addStretch(1);

  pages_ = new LoadStatePages(QStringLiteral("loadPagesStackedWidget"));
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  connect(units_, &QComboBox::activated, this,
          [this](int index) { controller_->setUnit(index == 1 ? StowUnitSystem::m3 : StowUnitSystem::cuft); });
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(saveSettings()); });
  connect(addHold, &QPushButton::clicked, this, [this]() { runAndForget(controller_->addHold()); });
  connect(addGrade, &QPushButton::clicked, this, [this]() { runAndForget(addOrEditGrade(std::nullopt)); });
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &StowSetupScreen::takeJob);
  connect(controller_, &StowSetupController::changed, this, &StowSetupScreen::render);
  connect(controller_, &StowSetupController::fieldsReloaded, this, &StowSetupScreen::refillFields);
  connect(controller_, &StowSetupController::notice, this, [this](const QString& text, int milliseconds) {
    hideNotice(this);
    showNotice(this, text, std::nullopt, std::chrono::milliseconds(milliseconds));
  });
  render();
}

StowSetupScreen::~StowSetupScreen() = default;

void StowSetupScreen::takeJob() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) runAndForget(controller_->load());
}

void StowSetupScreen::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

StowSetupFields StowSetupScreen::shownFields() const {
  return StowSetupFields{vessel_->text(), refNo_->text(),       loadport_->text(), dischargePort_->text(),
                         cargo_->text(),  contractQty_->text(), tolerance_->text()};
}

QCoro::Task<> StowSetupScreen::saveSettings() {
  // A field saying "Not a number" is named and focused; nothing is saved.
  for (QLineEdit* field : {contractQty_, tolerance_}) {
    if (NumberFieldCheck::of(field)->isRefused()) {
      hideNotice(this);
      showNotice(this, refuseNumberField(field));
      co_return;
    }
  }
  co_await controller_->saveSettings(shownFields());
}

QCoro::Task<> StowSetupScreen::editCapacity(StowHold hold) {
  QPointer<StowSetupScreen> self(this);
  const std::optional<double> capacity = controller_->capacityInUnit(hold);
  const QString unit = controller_->unitLabel();
  const QString text = capacity ? stowTrimmedText(*capacity) : QString();
  const long long holdNo = hold.holdNo;
  DialogBuilder builder = [holdNo, unit, text](const RouteContext&) {
    return new StowCapacityDialog(holdNo, unit, text);
  };
  const QVariant result = co_await showDialog(this, std::move(builder));
  if (!self || !result.isValid()) co_return;
  co_await controller_->applyCapacity(hold.id, result.toString());
}

QCoro::Task<> StowSetupScreen::removeHold(StowHold hold) {
  QPointer<StowSetupScreen> self(this);
  ConfirmRequest request{QStringLiteral("Remove ") + StowSetupController::holdTitle(hold.holdNo) + QStringLiteral("?"),
                         QStringLiteral("Any tonnage entries in this hold are deleted with it. This cannot be undone."),
                         QStringLiteral("Remove")};
  const bool yes = co_await confirm(this, request);
  if (!self || !yes) co_return;
  co_await controller_->removeHold(hold.id);
}

QCoro::Task<> StowSetupScreen::addOrEditGrade(std::optional<StowGrade> grade) {
  QPointer<StowSetupScreen> self(this);
  if (!controller_->jobId()) co_return;
  const QString sfUnit = controller_->sfUnitLabel();
  const std::uint32_t colour = grade ? grade->colour : controller_->nextGradeColour();
  const std::optional<QString> name = grade ? std::optional<QString>(grade->name) : std::nullopt;
  const std::optional<double> sf = grade ? controller_->sfInUnit(*grade) : std::nullopt;
  const QString sfText = sf ? stowTrimmedText(*sf) : QString();
  DialogBuilder builder = [sfUnit, colour, name, sfText](const RouteContext&) {
    return new StowGradeDialog(sfUnit, colour, name, sfText);
  };
  const QVariant result = co_await showDialog(this, std::move(builder));
  if (!self || !result.isValid()) co_return;
  const QVariantMap map = result.toMap();
  StowGradeInput input{map.value(QStringLiteral("name")).toString(),
                       map.value(QStringLiteral("colour")).value<std::uint32_t>(), std::nullopt};
  if (map.contains(QStringLiteral("sf"))) input.sf = map.value(QStringLiteral("sf")).toDouble();
  const std::optional<long long> id = grade ? std::optional<long long>(grade->id) : std::nullopt;
  co_await controller_->saveGrade(id, std::move(input));
}

QCoro::Task<> StowSetupScreen::removeGrade(StowGrade grade) {
  QPointer<StowSetupScreen> self(this);
  const std::optional<long long> entries = controller_->entryCountForGrade(grade.id);
  if (!entries) co_return;
  ConfirmRequest request{QStringLiteral("Remove grade \"") + grade.name + QStringLiteral("\"?"),
                         StowSetupController::removeGradeMessage(*entries), QStringLiteral("Remove")};
  const bool yes = co_await confirm(this, request);
  if (!self || !yes) co_return;
  co_await controller_->removeGrade(grade.id);
}

void StowSetupScreen::refillFields() {
  const StowSetupFields& f = controller_->fields();
  vessel_->setText(f.vessel);
  refNo_->setText(f.refNo);
  loadport_->setText(f.loadport);
  dischargePort_->setText(f.dischargePort);
  cargo_->setText(f.cargoDescription);
  contractQty_->setText(f.contractQty);
  tolerance_->setText(f.tolerance);
}

void StowSetupScreen::render() {
  if (controller_->isLoading()) {
    pages_->showLoading();
    return;
  }
  units_->setCurrentIndex(controller_->unit() == StowUnitSystem::m3 ? 1 : 0);
  const bool saving = controller_->isSaving();
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save Settings"));
  saving_->setVisible(saving);
  renderHolds();
  renderGrades();
  pages_->showContent();
}

void StowSetupScreen::renderHolds() {
  clearLayout(holdsLayout_);
  for (const StowHold& hold : controller_->holds()) {
    auto* tile = new StowListTile(StowSetupController::holdTitle(hold.holdNo), controller_->capacityText(hold));
    tile->setObjectName(QStringLiteral("holdTile"));
    setFocusKey(tile, QStringLiteral("stow-hold-%1").arg(hold.id));
    QToolButton* edit =
        makeIconButton(QStringLiteral("edit"), QStringLiteral("Edit capacity"), QStringLiteral("editHoldToolButton"));
    QToolButton* remove =
        makeIconButton(QStringLiteral("delete"), QStringLiteral("Remove hold"), QStringLiteral("removeHoldToolButton"));
    tile->addTrailing(edit);
    tile->addTrailing(remove);
    connect(tile, &StowListTile::clicked, this, [this, hold]() { runAndForget(editCapacity(hold)); });
    connect(edit, &QToolButton::clicked, this, [this, hold]() { runAndForget(editCapacity(hold)); });
    connect(remove, &QToolButton::clicked, this, [this, hold]() { runAndForget(removeHold(hold)); });
    holdsLayout_->addWidget(makeCardWith(tile, QStringLiteral("holdCardFrame"), holdsBox_));
  }
}

void StowSetupScreen::renderGrades() {
  clearLayout(gradesLayout_);
  if (controller_->grades().empty()) {
    QFrame* card = makeCard(QStringLiteral("noGradesCardFrame"), gradesBox_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 20, 16, 20);
    auto* label = new QLabel(QStringLiteral("No grades yet. Add each cargo grade with its colour for the plan."), card);
    label->setObjectName(QStringLiteral("noGradesLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextColor(label, colors().onSurfaceVariant);
    layout->addWidget(label);
    gradesLayout_->addWidget(card);
    return;
  }
  for (const StowGrade& grade : controller_->grades()) {
    auto* tile = new StowListTile(grade.name, controller_->sfText(grade));
    tile->setObjectName(QStringLiteral("gradeTile"));
    setFocusKey(tile, QStringLiteral("stow-grade-%1").arg(grade.id));
    tile->setLeading(colourDisc(grade.colour, tile));
    QToolButton* edit =
        makeIconButton(QStringLiteral("edit"), QStringLiteral("Edit grade"), QStringLiteral("editGradeToolButton"));
    QToolButton* remove = makeIconButton(QStringLiteral("delete"), QStringLiteral("Remove grade"),
                                         QStringLiteral("removeGradeToolButton"));
    tile->addTrailing(edit);
    tile->addTrailing(remove);
    connect(tile, &StowListTile::clicked, this, [this, grade]() { runAndForget(addOrEditGrade(grade)); });
    connect(edit, &QToolButton::clicked, this, [this, grade]() { runAndForget(addOrEditGrade(grade)); });
    connect(remove, &QToolButton::clicked, this, [this, grade]() { runAndForget(removeGrade(grade)); });
    gradesLayout_->addWidget(makeCardWith(tile, QStringLiteral("gradeCardFrame"), gradesBox_));
  }
}

}  // namespace tw
