#pragma once
// The sea distance tool's port picker: a bottom sheet with a search field
// (focused at once) over the matching ports, name over "CODE - Country";
// a tap picks the port and closes the sheet. From the keyboard: the first
// match is highlighted and Enter in the field picks it; Down from the field
// goes into the list, Up and Down move along it (Up from the first row back
// to the field), Enter or Space picks the row, Escape closes the sheet.
// Tab picks the same port (the focused row's, else the first match; none
// when nothing matches) and closes the sheet asking the page to move the
// keyboard on to the next field; Shift+Tab back to the one before.
// Every letter typed while the sheet is open goes into its search, also
// those typed before the window system has given the sheet the keyboard
// (shell/type_ahead.h).

#include "shared/ports/port.h"
#include "shell/kit_dialog.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMetaType>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

Q_DECLARE_METATYPE(tw::Port)

namespace tw {

// How the picker was left: the port picked (none when dismissed, or when Tab
// found nothing to pick) and where the keyboard goes next.
struct PortPick {
  enum class Move { stay, next, previous };
  std::optional<Port> port;
  Move move = Move::stay;
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::PortPick)

namespace tw {

class PortSearchSheet : public BottomSheet {
  Q_OBJECT

 public:
  static constexpr int kMatchLimit = 60;
  static constexpr int kHeightPercent = 75;  // of the window, at most

  explicit PortSearchSheet(QList<Port> ports, QWidget* parent = nullptr);

  QLineEdit* searchEdit() const { return search_; }
  // The ports listed now, in order.
  const QList<Port>& matches() const { return matches_; }
  // The row widgets of matches(), in order.
  QList<QWidget*> rows() const;
  // The row Enter in the search field picks: the first match; -1 when none.
  int highlightedRow() const { return matches_.isEmpty() ? -1 : 0; }

  // Closes the sheet with the listed port at row.
  void choose(int row);
  // Closes the sheet with the listed port at row (none when row lists none)
  // and the keyboard to go on to the next field, or back to the one before.
  void chooseAndMove(int row, PortPick::Move move);

  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void search(const QString& query);
  void focusRow(int row);

  QList<Port> ports_;
  QList<Port> matches_;
  QLineEdit* search_ = nullptr;
  QLabel* hint_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
};

// Opens the picker over context's window, its search starting with query
// (what was typed into a port field); the port picked, none when the sheet
// was dismissed, and where a Tab that closed it moves the keyboard.
QCoro::Task<PortPick> pickPort(const QWidget* context, QList<Port> ports, QString query = {});

}  // namespace tw
