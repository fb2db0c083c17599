#include "modules/tools/widgets/choice_chip.h"

#include "shell/theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace tw {

namespace {

// Turns the mouse wheel into sideways scrolling over a strip.
class SidewaysWheel : public QObject {
 public:
  explicit SidewaysWheel(QScrollArea* scroll) : QObject(scroll), scroll_(scroll) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = scroll_->horizontalScrollBar();
    if (bar->maximum() == 0) return false;
    const QPoint delta = wheel->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    bar->setValue(bar->value() - steps / 2);
    return true;
  }

 private:
  QScrollArea* scroll_;
};

}  // namespace

ChoiceChip::ChoiceChip(const QString& text, const QString& objectName, QWidget* parent) : QPushButton(text, parent) {
  setObjectName(objectName);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  const ColorScheme& c = colors();
  setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                               "border-radius: 8px; padding: 5px 12px; }\n"
                               "QPushButton:hover { background: %3; }\n"
                               "QPushButton:checked { background: %4; color: %5; border-color: %4; }\n"
                               "QPushButton:focus { border: 2px solid %6; padding: 4px 11px; }\n")
                    .arg(c.onSurfaceVariant.name(), c.outline.name(), c.surfaceContainerHigh.name(),
                         c.secondaryContainer.name(), c.onSecondaryContainer.name(), c.primary.name()));
}

ChipStrip makeChipStrip(const QString& objectName) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(objectName + QStringLiteral("ScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A thin bar that leaves the chips the room; the wheel scrolls sideways.
  scroll->horizontalScrollBar()->setStyleSheet(
      QStringLiteral("QScrollBar:horizontal { height: 4px; background: transparent; border: none; margin: 0; }\n"
                     "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 24px; }\n"
                     "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; height: 0; }\n"
                     "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }\n")
          .arg(colors().outlineVariant.name()));
  scroll->viewport()->installEventFilter(new SidewaysWheel(scroll));
  auto* strip = new QWidget;
  strip->setObjectName(objectName + QStringLiteral("Widget"));
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(8);
  scroll->setWidget(strip);
  return {scroll, layout};
}

}  // namespace tw
