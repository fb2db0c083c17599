#pragma once
// The frame of a job module's "Edit job" dialog: the title, the fields in a
// scroll area of the module's size, "Cancel" and "Save" at the bottom right,
// the saving state (nothing closes the dialog while a save runs, so its
// opener always learns how it ended) and the answer to a press. The module
// builds the fields over its controller (an EditJobOutcome from its save):
//
//   auto* layout = new QVBoxLayout(dialog);
//   addEditJobTitle(dialog, layout, TextStyle::Title);
//   QScrollArea* scroll = makeEditJobScroll(dialog, fields);
//   const EditJobButtons buttons = addEditJobBody(dialog, layout, scroll);
//   ... on changed(): showEditJobSaving(dialog, buttons, c->isSaving());
//   ... after Save: answerEditJobPress(dialog, outcome);

#include "shared/jobs/job_form_controller.h"
#include "shell/theme.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tw {

class KitDialog;

// The dialog's two buttons.
struct EditJobButtons {
  QPushButton *cancel, *save;
};

// "Edit job" ("titleLabel") in style, first in layout.
QLabel* addEditJobTitle(QWidget* dialog, QVBoxLayout* layout, TextStyle style);

// "editJobScrollArea" around fields, without a frame or a sideways scroll
// bar; the dialog's surface shows through. The caller sizes it.
QScrollArea* makeEditJobScroll(QWidget* dialog, QWidget* fields);

// The scroll area (taking the height there is) and the row of "Cancel"
// (which answers false) and "Save" under it.
EditJobButtons addEditJobBody(KitDialog* dialog, QVBoxLayout* layout, QScrollArea* scroll);

// While saving neither button works and neither Esc nor a click outside
// closes the dialog.
void showEditJobSaving(KitDialog* dialog, const EditJobButtons& buttons, bool saving);

// A saved job closes the dialog with true; an error shows as a notice.
void answerEditJobPress(KitDialog* dialog, const EditJobOutcome& outcome);

}  // namespace tw
