#pragma once
// Looks shared by the two coil entry screens.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace tw::coil {

// The tertiary colour of the scheme: the seed's hue turned by 60 degrees at
// tone 40, for notes that stand apart from the form.
QColor tertiaryColor();

// A section heading of an entry form: small title text in the primary colour.
QLabel* makeEntrySectionHeading(const QString& text, const QString& objectName, QWidget* parent);

}  // namespace tw::coil
