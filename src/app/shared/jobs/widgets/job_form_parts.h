#pragma once
// The pieces every job module's new-job and edit-job forms are drawn with:
// the name, vessel and port under their labels, the survey date button, the
// full-width action with its progress circle, and the date picker's round
// trip. JobFormScreen (job_form_screen.h) puts them on a page; the edit
// dialogs and the steel coil form's field block use them directly.

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tw {

class JobFormController;
class PortField;
struct HoldCountRange;
class ProgressCircle;

// "Job Name / Reference *" with its field and error line, "Vessel" and "Port"
// (all null in a value-initialised one).
struct JobHeaderFields {
  QLineEdit *name, *vessel;
  QLabel* nameError;
  PortField* port;

  // Shows the controller's name error (hidden while there is none).
  void render(const JobFormController& controller) const;
};

// Adds the header fields to column, nameGap between the name's error line
// and "Vessel" and vesselGap between the vessel and "Port"; nothing after
// the port. The fields open on the controller's texts and hand every edit to
// it.
JobHeaderFields addJobHeaderFields(QVBoxLayout* column, QWidget* parent, JobFormController* controller, int vesselGap,
                                   int nameGap = 6);

// How a form's action looks besides its text: the kit's minimum height in
// its own style sheet, and the colour of its progress circle (the kit's
// primary when none).
struct JobFormActionLook {
  bool styleSheetMinimumHeight = true;
  std::optional<QColor> circleColor;
};

// A filled button 52 px high across the form, with a hidden progress circle
// named after it ("createJobButton": "createJobProgressCircle"), set in circle.
QPushButton* makeJobFormAction(const QString& text, const QString& objectName, ProgressCircle*& circle, QWidget* parent,
                               const JobFormActionLook& look = {});

// The button's text, or its circle while saving (disabled).
void showJobFormActionSaving(QPushButton* button, ProgressCircle* circle, const QString& text, bool saving);

// "holdCountComboBox": the numbers of range with count chosen; a choice
// goes to take.
QComboBox* makeHoldCountField(const HoldCountRange& range, int count, QWidget* parent, std::function<void(int)> take);

// "surveyDateButton": an outlined button with the calendar symbol, its text
// the form's ("Survey date: 2025-03-05").
QPushButton* makeSurveyDateButton(QWidget* parent);

// Opens the date picker on current within first..last; a picked day goes to
// take unless owner went away meanwhile.
QCoro::Task<> pickJobDate(QWidget* owner, QDate current, QDate first, QDate last, std::function<void(QDate)> take);

}  // namespace tw
