#pragma once
// What the new job and edit job forms of a draft survey add to the kit's:
// the operation drop-down.

class QComboBox;
class QWidget;

namespace tw {

// "Loading" and "Discharge", in the order of DsOperation.
QComboBox* makeDsOperationField(int current, QWidget* parent);

}  // namespace tw
