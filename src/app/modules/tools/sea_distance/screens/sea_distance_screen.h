#pragma once
// The sea distance calculator: From, To and an optional Via port, the voyage
// parameters and departure, the distance, steaming time, sea days, ETA and
// fuel of the chosen route option, and the route on the map. The state lives
// in the controller; nothing is kept when the page closes.

#include "modules/tools/sea_distance/screens/sea_distance_controller.h"

#include <qcoro/qcorotask.h>
#include <QEvent>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class ContentWidth;
struct PortPick;
class ScreenFrame;

namespace sea_distance {
class SeaDistanceMap;
}

class SeaDistanceScreen : public QWidget {
  Q_OBJECT

 public:
  // Window widths from which the cards keep the content width inside a wider
  // column and the map is kWideMapHeight high.
  static constexpr int kWideFrom = 700;
  static constexpr int kWideColumn = 1080;
  static constexpr int kWideMapHeight = 480;

  explicit SeaDistanceScreen(QWidget* parent = nullptr);
  // With the routing data from sources (tests).
  explicit SeaDistanceScreen(SeaDistanceController::Sources sources, QWidget* parent = nullptr);

  SeaDistanceController* controller() const { return controller_; }
  bool isWide() const { return wide_; }
  // The map, once a route has been shown with the outline loaded.
  sea_distance::SeaDistanceMap* map() const { return map_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class PortSlot { from, to, via };

  QWidget* buildRouteCard();
  QWidget* buildParamsCard();
  void render();
  void renderResults();
  void renderMap();
  void updateLayout();
  // Opens the picker for slot on the next turn of the event loop; typed (the
  // letter that opens it) and the letters that reach the page meanwhile start
  // its search, which takes the letters that follow.
  void requestPick(PortSlot slot, const QString& typed = {});
  // Opens the pick asked for on the next turn, or once the one before is
  // taken.
  void openPickWhenFree(int after = 0);
  // Adds text to the search of a picker about to open; false when none is.
  bool typeIntoOpeningPick(const QString& text);
  // A dead key typed while a picker opens: true when it was kept for the
  // search's next letter.
  bool deadKeyIntoOpeningPick(int key);
  // Tab in a port field while its picker is about to open: picks the first
  // match of the letters so far and moves on; false when none is opening.
  bool tabFromOpeningPick(bool forward);
  // Sets the slot's port when one was picked, then moves the keyboard where
  // the Tab that closed the picker asks: From, To and Via in turn.
  void takePick(PortSlot slot, const PortPick& pick);
  QCoro::Task<> pickPort(PortSlot slot, QString query);
  QCoro::Task<> pickDeparture();

  SeaDistanceController* controller_;
  ScreenFrame* frame_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QList<ContentWidth*> narrowCards_;
  QWidget* fromField_ = nullptr;
  QWidget* toField_ = nullptr;
  QWidget* viaField_ = nullptr;  // the via port's field under its caption
  QWidget* viaPort_ = nullptr;
  QPushButton* swap_ = nullptr;
  QPushButton* addVia_ = nullptr;
  QLineEdit* speed_ = nullptr;  // the first field after the ports
  QWidget* departureField_ = nullptr;
  QFrame* resultsCard_ = nullptr;
  QWidget* resultsBody_ = nullptr;
  QFrame* mapCard_ = nullptr;
  sea_distance::SeaDistanceMap* map_ = nullptr;
  bool wide_ = false;
  bool picking_ = false;
  // A port picker is open or its pick not yet taken: keys that reach this
  // page meanwhile (the picker has closed, its answer is on its way) wait,
  // and go on once the pick has moved the keyboard where they belong.
  bool holdingKeys_ = false;
  struct HeldKey {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  };
  QList<HeldKey> heldKeys_;
  void handOnHeldKeys();
  // A picker asked for and not yet open: its slot and the letters so far.
  struct Opening {
    PortSlot slot;
    QString query;
    int deadKey = 0;  // a dead key typed last, for the next letter
  };
  std::optional<Opening> opening_;
};

}  // namespace tw
