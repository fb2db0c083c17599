#pragma once
// The survey entry screen's "Results" card, drawing the lines of
// dsResultsPanelLines, and the small rows the draft survey screens share: a
// signed deviation in green or red, and a label with a value at its end.

#include "modules/draft_survey/presentation/ds_results_lines.h"

#include <QFrame>

#include <optional>

class QVBoxLayout;

namespace tw {

class DsResultsPanel : public QFrame {
  Q_OBJECT
 public:
  explicit DsResultsPanel(const DsResultsPanelInputs& inputs, QWidget* parent = nullptr);

  // Draws the card anew for changed inputs (the screen calls it as values are typed).
  void render(const DsResultsPanelInputs& inputs);

 private:
  QVBoxLayout* column_;
};

// The label in small text taking the free width, and dsDeviationText in small
// bold text of dsDeviationColor at the end.
QWidget* dsDeviationRow(const QString& label, std::optional<double> percent, double deviationMt,
                        QWidget* parent = nullptr);

// A label taking the free width and a value at the end, both in small body
// text, with 2 px above and below (the tank form's context lines).
QWidget* dsContextLine(const QString& label, const QString& value, QWidget* parent = nullptr);

}  // namespace tw
