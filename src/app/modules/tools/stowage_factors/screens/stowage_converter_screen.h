#pragma once
// The stowage factor converter page: a figure in m3/MT, ft3/MT or ft3/LT
// shown in all three units with its bulk density.

#include "modules/tools/stowage_factors/screens/stowage_converter_controller.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tw {

class ScreenFrame;

class StowageConverterScreen : public QWidget {
  Q_OBJECT

 public:
  explicit StowageConverterScreen(QWidget* parent = nullptr);

  StowageConverterController* controller() const { return controller_; }

 private:
  void render();

  StowageConverterController* controller_;
  ScreenFrame* frame_ = nullptr;
  QLineEdit* input_ = nullptr;
  QList<QPushButton*> unitButtons_;
  QStackedWidget* results_ = nullptr;
  QList<QLabel*> valueLabels_;
};

}  // namespace tw
