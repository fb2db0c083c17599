#pragma once
// The page a job module's new-job (or edit-job) form stands on: the frame
// with its title, a scrolling column of fields that starts with the job's
// name, vessel and port, the action pinned under it ("Create Job", "Save")
// with its progress circle, the question before unsaved edits are left, and
// the answer to a press: the new job's card in the form's place, a notice, or
// the refused name in focus. A module's form derives from it, adds its own
// fields under the header and keeps its own tab order and keys:
//
//   HcCreateJobScreen::HcCreateJobScreen(HcCreateJobController* c, QWidget* parent)
//       : JobFormScreenOver(c, {"hcCreateJob", "New Hold Condition Job"}, parent) {
//     column()->addSpacing(10);
//     ... the module's fields ...
//     pinAction(QStringLiteral("Create Job"), QStringLiteral("createJobButton"));
//     guardLeaving([this] { return controller()->hasUnsavedEdits(); });
//   }

#include "shared/jobs/widgets/job_form_parts.h"

#include <QLatin1StringView>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QVBoxLayout;

namespace tw {

class JobFormController;
class ScreenFrame;

// The page's name and title. The name is the scrolling body's, the screen's
// with "Screen" after it ("hcCreateJob": "hcCreateJobScreen",
// "hcCreateJobScrollArea").
struct JobFormPage {
  QString name;
  QString title;
  // The column starts with the name, vessel and port (10 px between the
  // vessel and the port); a form that draws them itself says false.
  bool withHeader = true;
  // A click beside the fields ends the typing (takes the focus from them).
  bool clickEndsTyping = true;
};

class JobFormScreen : public QWidget {
  Q_OBJECT
 protected:
  // Takes controller; the column holds the header (when the page has it).
  JobFormScreen(JobFormController* controller, const JobFormPage& page, QWidget* parent);

  JobFormController* formController() const { return form_controller_; }
  ScreenFrame* frame() const { return frame_; }
  QVBoxLayout* column() const { return column_; }
  // The widget the fields are made in.
  QWidget* form() const { return form_; }
  const JobHeaderFields& header() const { return header_; }

  // The form's action, pinned under the body; then the column's stretch.
  QPushButton* pinAction(const QString& text, const QString& objectName, const JobFormActionLook& look = {});
  // Back, Escape and the mouse's Back button ask "Discard changes?" first
  // while hasUnsavedEdits says so.
  void guardLeaving(std::function<bool()> hasUnsavedEdits);
  // Tab goes from the name to the vessel and the port, then through next in
  // its order.
  void setTabOrderAfterHeader(std::initializer_list<QWidget*> next);
  // Return in these fields presses the action.
  void pressOnReturn(std::initializer_list<QLineEdit*> edits, std::function<void()> press);

  // Draws the name's error (when the header is the page's) and the action's
  // saving state.
  void renderForm();
  // Shows what a press came to while the form is the page on top: the new
  // job's card (route cardRoute with job) in the form's place, answering
  // the form's opener with answer; else error as a notice; else, when
  // focusName, the keyboard in a refused name.
  void answerPress(const QVariant& job, const QString& error, QLatin1StringView cardRoute, const QVariant& answer = {},
                   bool focusName = true);
  // The keyboard in the name when it was refused.
  void focusRefusedName();
  // Refuses a press while a number field of the form says "Not a number"
  // (a closed particulars section is opened to show it): the field is named
  // in a notice and takes the keyboard, and nothing is written. True when
  // the press is refused.
  bool refuseNotANumber();

  void mousePressEvent(QMouseEvent* event) override;

 private:
  JobFormController* form_controller_;
  bool clickEndsTyping_;
  ScreenFrame* frame_;
  QVBoxLayout* column_;
  QWidget* form_;
  JobHeaderFields header_{};
  QPushButton* action_ = nullptr;
  ProgressCircle* actionCircle_ = nullptr;
  QString actionText_;
};

// A module's form over its own controller class C (a JobFormController).
template <typename C>
class JobFormScreenOver : public JobFormScreen {
 public:
  C* controller() const { return static_cast<C*>(formController()); }

 protected:
  // Takes controller.
  JobFormScreenOver(C* controller, const JobFormPage& page, QWidget* parent)
      : JobFormScreen(controller, page, parent) {}
};

}  // namespace tw
