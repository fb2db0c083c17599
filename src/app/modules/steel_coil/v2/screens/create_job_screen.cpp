/*
 * Builds the form for a new job and connects it to its controller. Clicks change the controller,
 * whose changed signal brings render(), and render() alone sets the cards' marks, the mode error
 * and the enabled state. The particulars are the exception: their texts stay in the widgets and
 * must be handed to the controller before it is asked about edits or told to submit. The mode
 * cards paint their own frame and radio mark.
 */
#include "modules/steel_coil/v2/screens/create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/create_job_controller.h"
#include "modules/steel_coil/v2/screens/job_form_fields.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/particulars_form_section.h"
#include "shell/pressable_row.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {

// One capture mode to choose: a radio mark, the mode's name and what it does.
class ModeCard final : public PressableRow {
 public:
  ModeCard(const QString& title, const QString& description, const QString& objectName, QWidget* parent)
      : PressableRow(parent) {
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The visible texts are child labels, so the card, which takes the focus, is given a name of
    // its own for assistive tools.
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    // The left margin leaves room for the painted mark. Its centre is at 22 with radius 9 and a
    // pen of 2, so it spans 12 to 32, clear of the text at 44.
    column->setContentsMargins(44, 12, 12, 12);
    column->setSpacing(2);
    auto* name = new QLabel(title, this);
    setTextStyle(name, TextStyle::Title);
    auto* text = new QLabel(description, this);
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::Small);
    setTextColor(text, colors().onSurfaceVariant);
    column->addWidget(name);
    column->addWidget(text);
  }
  // Changes this card only. That no two cards are chosen at once comes from
  // CreateJobScreen::render(), which sets both from the one mode.
  void setChosen(bool chosen) {
    chosen_ = chosen;
    update();
  }
  bool isChosen() const { return chosen_; }

 protected:
  // Paints the whole card beneath its labels, which are child widgets and are drawn afterwards on
  // top.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = chosen_ ? 2 : 1;
    // A pen is centred on its path, so the box is drawn in by half the border: 1 pixel for the
    // chosen card's border of 2, half a pixel for a border of 1. Otherwise the outer half would be
    // cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    QColor fill = chosen_ ? colors().primary : colors().surface;
    // An alpha of 20 out of 255 is about 8 %, a light tint that keeps the text readable.
    if (chosen_) fill.setAlpha(20);
    painter.setBrush(fill);
    painter.setPen(QPen(chosen_ ? colors().primary : colors().outlineVariant, border));
    painter.drawRoundedRect(box, 12, 12);
    // Keyboard focus gets the same shade as hovering, so the card can be found without a mouse.
    // The inset of 2 keeps the shade off the border.
    if (isHovered() || hasFocus()) painter.fillRect(box.adjusted(2, 2, -2, -2), QColor(0, 0, 0, 10));
    // The radio mark.
    const QPointF centre(22, height() / 2.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(chosen_ ? colors().primary : colors().onSurfaceVariant, 2));
    painter.drawEllipse(centre, 9, 9);
    // The dot of radius 5 leaves a gap inside the ring of radius 9.
    if (chosen_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colors().primary);
      painter.drawEllipse(centre, 5, 5);
    }
  }

 private:
  bool chosen_ = false;
};

// Without a given controller the screen makes its own. The base class provides the column and the
// form that are filled here.
CreateJobScreen::CreateJobScreen(CreateJobController* given, QWidget* parent)
    : JobFormScreenOver(given ? given : new CreateJobController,
                        {QStringLiteral("coilCreateJob"), QStringLiteral("New Coil Inspection"), false, false},
                        parent) {
  QVBoxLayout* column = this->column();
  QWidget* form = this->form();

  auto* modes = new QWidget(form);
  modes->setObjectName(QStringLiteral("modeCardsWidget"));
  auto* modeColumn = new QVBoxLayout(modes);
  modeColumn->setContentsMargins(0, 0, 0, 0);
  modeColumn->setSpacing(8);
  auto* modeHeading = new QLabel(QStringLiteral("Inspection Mode *"), modes);
  setTextStyle(modeHeading, TextStyle::Label);
  setTextColor(modeHeading, colors().onSurfaceVariant);
  barcodeCard_ = new ModeCard(QStringLiteral("Barcode Only"),
                              QStringLiteral("Scan barcode + select product type. Fast for large surveys."),
                              QStringLiteral("barcodeModeCard"), modes);
  dataCard_ = new ModeCard(QStringLiteral("Data Extraction"),
                           QStringLiteral("Full OCR from label photos. Captures weight, spec, size etc."),
                           QStringLiteral("dataModeCard"), modes);
  modeError_ = new QLabel(QStringLiteral("Select an inspection mode"), modes);
  modeError_->setObjectName(QStringLiteral("modeErrorLabel"));
  setTextStyle(modeError_, TextStyle::Small);
  setTextColor(modeError_, colors().error);
  // The label keeps its space while hidden, so the fields below do not jump when the error
  // appears.
  keepRoomWhenHidden(modeError_);
  modeColumn->addWidget(modeHeading);
  modeColumn->addWidget(barcodeCard_);
  modeColumn->addWidget(dataCard_);
  modeColumn->addWidget(modeError_);

  // The mode cards are handed to the fields widget instead of being added to the column here.
  fields_ = new JobFormFields(controller(), modes, form);
  column->addWidget(fields_);
  column->addSpacing(8);
  particulars_ = new ParticularsFormSection(form);
  column->addWidget(particulars_);

  QPushButton* create = pinAction(QStringLiteral("Create Job"), QStringLiteral("createJobButton"));
  // The controller knows the particulars only as last handed over. Without this step, text typed
  // since then would be lost with no question asked.
  guardLeaving([this]() {
    controller()->setParticulars(particulars_->texts());
    return controller()->hasUnsavedEdits();
  });

  // The cards are not marked here; the mark follows from the controller's changed signal.
  connect(barcodeCard_, &PressableRow::clicked, this, [this]() { controller()->setMode(JobMode::barcode); });
  connect(dataCard_, &PressableRow::clicked, this, [this]() { controller()->setMode(JobMode::data); });
  connect(create, &QPushButton::clicked, this, [this]() { runAndForget(submit()); });
  connect(controller(), &CreateJobController::changed, this, &CreateJobScreen::render);
  render();
}

void CreateJobScreen::render() {
  fields_->render();
  // The mode is optional, and an empty one equals neither value, so both cards start unchosen.
  const auto& mode = controller()->mode();
  barcodeCard_->setChosen(mode == JobMode::barcode);
  dataCard_->setChosen(mode == JobMode::data);
  modeError_->setVisible(controller()->modeError());
  const bool submitting = controller()->isSubmitting();
  // The submitting flag stays set after a success, so the inputs stay locked until the form has
  // gone; after a failure they open again.
  fields_->setEnabled(!submitting);
  particulars_->setEnabled(!submitting);
  renderForm();
}

QCoro::Task<> CreateJobScreen::submit() {
  if (refuseNotANumber()) co_return;
  // The screen may be gone by the time the controller answers, so the guard is tested before any
  // member is used again.
  QPointer<CreateJobScreen> self(this);
  controller()->setParticulars(particulars_->texts());
  const CreateJobController::Outcome outcome = co_await controller()->submit();
  if (!self) co_return;
  // A failed or refused attempt passes an invalid QVariant in place of the job. After a refusal
  // the error is empty as well, and the marks on the form tell what is missing.
  answerPress(outcome.job ? QVariant::fromValue(*outcome.job) : QVariant(), outcome.error, routes::kCoilJob, {}, false);
}

}  // namespace tw::coil
