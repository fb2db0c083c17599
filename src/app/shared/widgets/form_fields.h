#pragma once
// The parts every form is made of: a small label over its field, a line edit
// and a drop-down of the kit's height.
//
//   QLineEdit* vessel = makeLineField("vesselLineEdit", form);
//   column->addWidget(makeFieldLabel("Vessel", vessel, form));
//   column->addWidget(vessel);

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace tw {

// A label in the kit's label style, its buddy the field it names (Alt+letter
// focuses the field).
QLabel* makeFieldLabel(const QString& text, QWidget* buddy, QWidget* parent);
QLineEdit* makeLineField(const QString& objectName, QWidget* parent);
QComboBox* makeChoiceField(const QString& objectName, const QStringList& items, int current, QWidget* parent);
// The error line under a field: small plain text in the error colour, hidden
// until the form has something to say. Its room is kept from the start
// (keepRoomWhenHidden), so nothing below it moves when it comes and goes.
QLabel* makeErrorLine(const QString& objectName, QWidget* parent);

// A helper or error line that keeps its room (at least one line of its text)
// while hidden, so the fields below it stay where the pointer aims; keep
// false gives the room back while the line cannot show at all.
void keepRoomWhenHidden(QWidget* line, bool keep = true);

}  // namespace tw
