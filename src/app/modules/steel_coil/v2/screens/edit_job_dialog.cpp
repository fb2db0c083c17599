/*
 * Builds the edit dialog around an EditJobController and reduces its answer to a bool. Pressing
 * Save starts the save() coroutine, whose outcome goes to answerEditJobPress(), while the
 * controller's changed signal redraws the fields and the saving state.
 */
#include "modules/steel_coil/v2/screens/edit_job_dialog.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/edit_job_controller.h"
#include "modules/steel_coil/v2/screens/job_form_fields.h"
#include "shared/jobs/widgets/edit_job_dialog.h"
#include "shell/first_focus.h"
#include "shell/kit_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

constexpr int kFormWidth = 320;

// The dialog may be gone by the time the save finishes; the QPointer is then null and the outcome
// is dropped.
QCoro::Task<> save(QPointer<KitDialog> dialog, EditJobController* controller) {
  const EditJobController::Outcome outcome = co_await controller->save();
  if (dialog) answerEditJobPress(dialog, outcome);
}

}  // namespace

KitDialog* makeEditJobDialog(EditJobController* controller) {
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("editJobDialog"));
  controller->setParent(dialog);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(12);
  addEditJobTitle(dialog, layout, TextStyle::Headline);

  auto* fields = new JobFormFields(controller, nullptr);
  fields->setFixedWidth(kFormWidth);
  QScrollArea* scroll = makeEditJobScroll(dialog, fields);
  scroll->setWidgetResizable(true);
  // The scroll area is 336 wide around a form of 320, so 16 remain beside the fields.
  scroll->setFixedWidth(kFormWidth + 16);
  scroll->setMinimumHeight(440);
  const EditJobButtons buttons = addEditJobBody(dialog, layout, scroll);
  // The job's name has the keyboard from the moment the dialog shows, before
  // the window system makes it active: letters typed right after the click
  // that opened it follow the name, every one of them.
  focusWhenFirstShown(dialog, fields->nameEdit());

  QPointer<KitDialog> guard(dialog);
  QObject::connect(buttons.save, &QPushButton::clicked, dialog,
                   [guard, controller]() { runAndForget(save(guard, controller)); });
  QObject::connect(controller, &EditJobController::changed, dialog, [=]() {
    fields->render();
    showEditJobSaving(dialog, buttons, controller->isSaving());
  });
  return dialog;
}

QCoro::Task<bool> showEditJobDialog(const QWidget* context, Job job) {
  // The builder holds its own copy of the job and creates the controller only when it runs, so the
  // dialog that takes ownership exists right away.
  DialogBuilder builder = [job](const RouteContext&) { return makeEditJobDialog(new EditJobController(job)); };
  const QVariant answer = co_await showDialog(context, std::move(builder));
  // The type is checked first because toBool() also converts other types, so a non-zero number
  // would count as saved.
  co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

}  // namespace tw::coil
