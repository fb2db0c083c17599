#include "modules/steel_coil/v2/screens/edit_job_dialog.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/edit_job_controller.h"
#include "modules/steel_coil/v2/screens/job_form_fields.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

constexpr int kFormWidth = 320;

QCoro::Task<> save(QPointer<KitDialog> dialog, EditJobController* controller) {
  const EditJobController::Outcome outcome = co_await controller->save();
  if (!dialog) co_return;
  if (outcome.saved) {
    dialog->finishWith(true);
  } else if (!outcome.error.isEmpty()) {
    hideNotice(dialog);
    showNotice(dialog, outcome.error);
  }
}

}  // namespace

KitDialog* makeEditJobDialog(EditJobController* controller) {
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("editJobDialog"));
  controller->setParent(dialog);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Edit job"), dialog);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Headline);
  layout->addWidget(title);

  auto* fields = new JobFormFields(controller, nullptr);
  fields->setFixedWidth(kFormWidth);
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName(QStringLiteral("editJobScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(fields);
  // The dialog's surface shows through (setWidget turned the fill on).
  scroll->viewport()->setAutoFillBackground(false);
  fields->setAutoFillBackground(false);
  scroll->setFixedWidth(kFormWidth + 16);
  scroll->setMinimumHeight(440);
  layout->addWidget(scroll, 1);

  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  setButtonStyle(cancel, ButtonStyle::Text);
  auto* saveButton = new QPushButton(QStringLiteral("Save"), dialog);
  saveButton->setObjectName(QStringLiteral("saveButton"));
  setButtonStyle(saveButton, ButtonStyle::Filled);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(saveButton);
  layout->addLayout(buttons);

  QPointer<KitDialog> guard(dialog);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog]() { dialog->finishWith(false); });
  QObject::connect(saveButton, &QPushButton::clicked, dialog,
                   [guard, controller]() { runAndForget(save(guard, controller)); });
  QObject::connect(controller, &EditJobController::changed, dialog, [=]() {
    fields->render();
    const bool saving = controller->isSaving();
    cancel->setEnabled(!saving);
    saveButton->setEnabled(!saving);
    dialog->setDismissible(!saving);
  });
  return dialog;
}

QCoro::Task<bool> showEditJobDialog(const QWidget* context, Job job) {
  DialogBuilder builder = [job](const RouteContext&) { return makeEditJobDialog(new EditJobController(job)); };
  const QVariant answer = co_await showDialog(context, std::move(builder));
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

}  // namespace tw::coil
