#pragma once
// The three-way choice of the silver nitrate (chloride) test result as three
// tiles of equal width; every tap is reported, also on the chosen tile.

#include "modules/steel_coil/v2/models/coil.h"

#include <QWidget>

#include <array>

class QPushButton;

namespace tw::coil {

class SilverNitrateSelector : public QWidget {
  Q_OBJECT
 public:
  explicit SilverNitrateSelector(QWidget* parent = nullptr);

  void setResult(SilverNitrateResult result);
  SilverNitrateResult result() const { return result_; }

  // The tile colour of a result: grey, green, or the theme's error colour.
  static QColor colorFor(SilverNitrateResult result);

 Q_SIGNALS:
  void resultChosen(tw::coil::SilverNitrateResult result);

 private:
  void render();

  SilverNitrateResult result_ = SilverNitrateResult::notTested;
  std::array<QPushButton*, 3> tiles_{};
};

}  // namespace tw::coil
