/*
 * Builds the parts of an edit dialog from top to bottom and steers it through a save. Cancel is
 * connected here, while the caller connects Save, passes the saving state to showEditJobSaving and
 * hands the outcome to answerEditJobPress, which closes the dialog or keeps it open.
 */
#include "shared/jobs/widgets/edit_job_dialog.h"

#include "shell/kit_dialog.h"
#include "shell/notice_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

QLabel* addEditJobTitle(QWidget* dialog, QVBoxLayout* layout, TextStyle style) {
  auto* title = new QLabel(QStringLiteral("Edit job"), dialog);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, style);
  layout->addWidget(title);
  return title;
}

QScrollArea* makeEditJobScroll(QWidget* dialog, QWidget* fields) {
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName(QStringLiteral("editJobScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area becomes the owner of fields here. The fills have to be cleared after this
  // call, which would undo an earlier clearing of the fields' own.
  scroll->setWidget(fields);
  // The dialog's surface shows through (setWidget turned the fields' fill on).
  scroll->viewport()->setAutoFillBackground(false);
  fields->setAutoFillBackground(false);
  return scroll;
}

EditJobButtons addEditJobBody(KitDialog* dialog, QVBoxLayout* layout, QScrollArea* scroll) {
  // The stretch of 1 gives the scroll area the spare height, so the button row stays at the
  // bottom.
  layout->addWidget(scroll, 1);
  const DialogButtonRow row =
      makeDialogButtonRow(dialog, QStringLiteral("Save"), QStringLiteral("saveButton"), ButtonStyle::Filled, false);
  const EditJobButtons buttons{row.cancel, row.action};
  layout->addLayout(row.layout);
  QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, [dialog]() { dialog->finishWith(false); });
  return buttons;
}

void showEditJobSaving(KitDialog* dialog, const EditJobButtons& buttons, bool saving) {
  buttons.cancel->setEnabled(!saving);
  buttons.save->setEnabled(!saving);
  dialog->setDismissible(!saving);
}

void answerEditJobPress(KitDialog* dialog, const EditJobOutcome& outcome) {
  // An outcome that is neither saved nor an error, as after a refused name, does nothing: the
  // dialog stays open with the typed texts.
  if (outcome.saved) {
    dialog->finishWith(true);
  } else if (!outcome.error.isEmpty()) {
    hideNotice(dialog);
    showNotice(dialog, outcome.error);
  }
}

}  // namespace tw
