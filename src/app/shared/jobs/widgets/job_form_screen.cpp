/*
 * Lays a job form out on a scrolling page with its action pinned, and carries a press through to
 * its answer. A derived screen adds its fields to the column, calls pinAction, and then renderForm
 * whenever the controller changes. After a press, answerPress opens the job's card, shows the
 * error or returns to the refused name.
 */
#include "shared/jobs/widgets/job_form_screen.h"

#include "shared/jobs/job_form_controller.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/particulars_form_section.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

JobFormScreen::JobFormScreen(JobFormController* controller, const JobFormPage& page, QWidget* parent)
    : QWidget(parent), form_controller_(controller), clickEndsTyping_(page.clickEndsTyping) {
  // The screen owns the controller from here on and deletes it with its other children, so the
  // caller must not delete it separately.
  controller->setParent(this);
  setObjectName(page.name + QStringLiteral("Screen"));
  frame_ = ScreenFrame::fill(this, page.title);
  column_ = frame_->setScrollingBody(page.name, {16, 16, 16, 24}, 6);
  form_ = column_->parentWidget();
  if (page.withHeader) header_ = addJobHeaderFields(column_, form_, controller, 10);
}

QPushButton* JobFormScreen::pinAction(const QString& text, const QString& objectName, const JobFormActionLook& look) {
  // Kept because the button's text is emptied during a save and renderForm has to put it back.
  // renderForm uses the action and its circle without a test, so pinAction comes before it.
  actionText_ = text;
  action_ = makeJobFormAction(text, objectName, actionCircle_, form_, look);
  frame_->pinAction(action_);
  // Takes the spare height below the fields; a widget added to the column later would land beneath
  // this stretch.
  column_->addStretch(1);
  return action_;
}

void JobFormScreen::guardLeaving(std::function<bool()> hasUnsavedEdits) {
  new LeaveGuard(this, frame_, std::move(hasUnsavedEdits), discardChangesQuestion());
}

void JobFormScreen::setTabOrderAfterHeader(std::initializer_list<QWidget*> next) {
  // Needs a page with the header, since its fields are used untested. Each widget is chained to
  // the one before: name, vessel, port, then next in the order given.
  QWidget* previous = header_.name;
  for (QWidget* widget : {static_cast<QWidget*>(header_.vessel), static_cast<QWidget*>(header_.port->lineEdit())}) {
    setTabOrder(previous, widget);
    previous = widget;
  }
  for (QWidget* widget : next) {
    setTabOrder(previous, widget);
    previous = widget;
  }
}

void JobFormScreen::pressOnReturn(std::initializer_list<QLineEdit*> edits, std::function<void()> press) {
  for (QLineEdit* edit : edits) connect(edit, &QLineEdit::returnPressed, this, press);
}

void JobFormScreen::renderForm() {
  if (header_.nameError) header_.render(*form_controller_);
  showJobFormActionSaving(action_, actionCircle_, actionText_, form_controller_->isSaving());
}

void JobFormScreen::answerPress(const QVariant& job, const QString& error, QLatin1StringView cardRoute,
                                const QVariant& answer, bool focusName) {
  const Route* route = Route::of(this);
  // The write may end after the user has moved on; a screen that is no longer the active route
  // neither navigates nor shows a notice.
  if (!route || !route->isActive()) return;
  if (job.isValid()) {
    if (Navigator* nav = Navigator::of(this)) nav->pushReplacementNamed(cardRoute, job, answer);
  } else if (!error.isEmpty()) {
    hideNotice(this);
    showNotice(this, error);
  } else if (focusName) {
    // Reached when nothing was attempted. That may also be a press during a save, so
    // focusRefusedName moves the focus only if a name error stands.
    focusRefusedName();
  }
}

void JobFormScreen::focusRefusedName() {
  if (header_.name && !form_controller_->nameError().isEmpty()) header_.name->setFocus();
}

bool JobFormScreen::refuseNotANumber() {
  QLineEdit* refused = firstRefusedNumberField(form_);
  for (ParticularsFormSection* section : form_->findChildren<ParticularsFormSection*>()) {
    // A field found directly in the form wins over those of the sections, and the search ends at
    // the first refused one, so a press names a single field.
    if (refused) break;
    refused = section->refusedField();
  }
  if (!refused) return false;
  hideNotice(this);
  showNotice(this, refuseNumberField(refused));
  return true;
}

void JobFormScreen::mousePressEvent(QMouseEvent* event) {
  if (clickEndsTyping_) {
    // Focus is dropped only from a widget inside this screen, and the press still goes on to
    // QWidget.
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  }
  QWidget::mousePressEvent(event);
}

}  // namespace tw
