#pragma once
// What the new job and edit job forms share: the name's error line, the
// operation drop-down and the full-width button that shows a progress circle
// while its form saves.

#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tw {

class ProgressCircle;

// The error line under the name field, empty and hidden at first.
QLabel* makeDsNameErrorLabel(QWidget* parent);

// "Loading" and "Discharge", in the order of DsOperation.
QComboBox* makeDsOperationField(int current, QWidget* parent);

// A filled button 52 px high across the form; circle is set to its progress
// circle (hidden).
QPushButton* makeDsFormButton(const QString& text, const QString& objectName, ProgressCircle*& circle, QWidget* parent);

// Shows the button's label, or its circle while saving (disabled).
void showDsFormButtonSaving(QPushButton* button, ProgressCircle* circle, const QString& text, bool saving);

}  // namespace tw
