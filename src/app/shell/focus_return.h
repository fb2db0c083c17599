#pragma once
// The keyboard focus comes back to what the surveyor left, never to a
// neighbour.
//
// Qt hands the focus of a control that is hidden to the next control of the
// focus chain, and leaves it nowhere when the control is deleted. A page that
// rebuilds its rows under a focused row would pass the focus to whatever
// follows the rows ("Add Interim Survey", "Add Coil"), and the next Enter
// would press it. Instead the focus waits on the page itself, where Enter
// presses nothing, until the control is shown again, and goes back to it.
//
// A control is found again by what it stands for. A row, tile or button that
// a page rebuilds carries a key naming its item,
//
//   setFocusKey(surveyCard, QStringLiteral("ds-survey-Initial"));
//
// and a control inside such a row, or a control with a name of its own on the
// page ("addInterimButton"), is found by its object name. A control with
// neither is never guessed at: the focus then stays on the page.
//
// The navigator takes the control that opened a page, dialog or sheet (the
// one last pressed, typed into or focused on the route below, focusOpener) and gives it
// the focus back when that route closes (returnFocus), also when the page
// below rebuilt it meanwhile or rebuilds it right after.
//
// All this holds on the navigator's pages, dialogs and sheets; other windows
// (Qt's own dialogs) keep Qt's ways. Installed once on the application by
// installDesktopInput.

#include <QPointer>
#include <QString>
#include <QWidget>

class QApplication;

namespace tw {

// Names what control stands for (a job, a survey, a tank, a coil, an area),
// unique on its page: "ds-job-12", "ds-tank-7" (the widget's "key" property).
void setFocusKey(QWidget* control, const QString& key);
QString focusKey(const QWidget* control);

// A control as found again after its page was rebuilt: the control itself
// while it lasts, else the control with its key, or its name within the keyed
// row (or within the page, where only it bears that name).
struct FocusTarget {
  QPointer<QWidget> control;
  QString key;
  QString name;

  bool isEmpty() const { return control.isNull() && key.isEmpty() && name.isEmpty(); }
};

// What the focus is to come back to on root (a page or a dialog) once what
// is opened over it now closes: the control last pressed, typed into or
// focused on it, or the one the focus is still on its way back to.
FocusTarget focusOpener(QWidget* root);

// Gives the focus on root back to target, at once when it is shown, else as
// soon as it is shown again; meanwhile nothing of root's but root itself has
// the focus. An empty target leaves the focus on root, unless a control of
// root has it already.
void returnFocus(QWidget* root, const FocusTarget& target);

// root is covered by another route: it waits for no control any more.
void forgetFocusReturn(QWidget* root);

// The control of root the focus would come back to now; null when none of
// root's controls stands for target.
QWidget* findFocusTarget(QWidget* root, const FocusTarget& target);

void installFocusReturn(QApplication& app);

}  // namespace tw
