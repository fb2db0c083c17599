#pragma once
// The tools' chips: a small rounded button that shows whether it is selected.
// A click only reports the choice; the page decides the selection and sets
// it back (setChecked), so choosing a selected chip can change nothing.

#include <QPushButton>

class QBoxLayout;
class QScrollArea;

namespace tw {

class ChoiceChip : public QPushButton {
  Q_OBJECT

 public:
  explicit ChoiceChip(const QString& text, const QString& objectName, QWidget* parent = nullptr);

 protected:
  void nextCheckState() override {}
};

// A strip of chips that scrolls sideways when they do not fit; add the chips
// to the returned layout.
struct ChipStrip {
  QScrollArea* scroll;
  QBoxLayout* layout;
};
ChipStrip makeChipStrip(const QString& objectName);

}  // namespace tw
