/*
 * Lets the user find a port by typing and hands the choice back to a waiting coroutine. Each
 * change of the search text rebuilds the matches and, in the same order, one row per match, so a
 * row's index is also the index of its port. Enter and a click finish the sheet with a plain port,
 * while Tab finishes it with a pick that also says which way the keyboard moves on. The coroutine
 * at the end sets up the sheet with the letters typed so far and turns either kind of answer into
 * a pick.
 */
#include "modules/tools/sea_distance/widgets/port_search_sheet.h"

#include "shared/ports/port_search.h"
#include "shell/icons.h"
#include "shell/pressable_row.h"
#include "shell/theme.h"
#include "shell/type_ahead.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {

namespace {

// Plain text keeps a name with markup characters as it is written. The label has no parent yet;
// the layout it is added to gives it one.
QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

// One dense line of the list: the port's name over its code and country.
// The highlighted row (the one Enter in the search field picks) is drawn in
// the primary container colours while the search field has the keyboard.
class PortRow : public PressableRow {
 public:
  // The search field is kept only to compare it with the focus widget when painting.
  PortRow(const Port& port, const QLineEdit* search, bool highlighted) : search_(search), highlighted_(highlighted) {
    setObjectName(QStringLiteral("portRowWidget"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(0);
    layout->addWidget(textLabel(port.name, QStringLiteral("portNameLabel"), TextStyle::Body, colors().onSurface));
    layout->addWidget(textLabel(port.code + QStringLiteral(" - ") + port.country, QStringLiteral("portDetailLabel"),
                                TextStyle::Small, colors().onSurfaceVariant));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The sheet's focus widget, also while the window system has not given
    // the sheet the keyboard yet.
    const bool highlighted = highlighted_ && window()->focusWidget() == search_;
    // A row that is not highlighted, hovered or focused paints nothing itself; its labels still
    // draw the text.
    if (!highlighted && !isHovered() && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (highlighted) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colors().primaryContainer);
      painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Drawn last, so that the shade lies over the highlight instead of under it.
    paintPressShade(painter, 8, false);
  }

 private:
  const QLineEdit* search_;
  bool highlighted_;
};

}  // namespace

PortSearchSheet::PortSearchSheet(QList<Port> ports, QWidget* parent) : BottomSheet(parent), ports_(std::move(ports)) {
  setObjectName(QStringLiteral("portSearchSheet"));
  // A steady height, so the sheet does not jump as the matches change.
  setHeightShare(kHeightPercent);
  QVBoxLayout* body = this->body();
  body->setSpacing(8);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("portSearchLineEdit"));
  search_->setPlaceholderText(QStringLiteral("Port name, code or country"));
  search_->addAction(Icons::icon(QStringLiteral("search"), colors().onSurfaceVariant), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, &PortSearchSheet::search);
  // The filter sees Tab and the arrow keys before the field acts on them.
  search_->installEventFilter(this);
  body->addWidget(search_);
  // Enter in the field picks the highlighted match.
  connect(search_, &QLineEdit::returnPressed, this, [this]() { choose(highlightedRow()); });

  // Page 0 is the hint and page 1 the list. search() switches by these numbers, so the pages must
  // be added in this order.
  stack_ = new QStackedWidget;
  stack_->setObjectName(QStringLiteral("portResultsStackedWidget"));
  auto* hintPage = new QWidget;
  auto* hintLayout = new QVBoxLayout(hintPage);
  hintLayout->setContentsMargins(16, 16, 16, 16);
  hint_ = textLabel(QString(), QStringLiteral("portHintLabel"), TextStyle::Body, colors().onSurfaceVariant);
  hintLayout->addWidget(hint_);
  hintLayout->addStretch(1);
  stack_->addWidget(hintPage);

  auto* scroll = new QScrollArea;
  list_ = scroll;
  scroll->setObjectName(QStringLiteral("portListScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("portListColumnWidget"));
  rowsLayout_ = new QVBoxLayout(column);
  rowsLayout_->setContentsMargins(0, 0, 0, 8);
  rowsLayout_->setSpacing(0);
  // This stretch stays the last item of the layout: it keeps a short list at the top, and search()
  // counts on it when it clears and inserts rows.
  rowsLayout_->addStretch(1);
  scroll->setWidget(column);
  stack_->addWidget(scroll);
  body->addWidget(stack_, 1);

  // The field is still empty and has sent no textChanged, so the first hint is put up by hand.
  search(QString());
  keepTypeAhead(this);
}

QList<QWidget*> PortSearchSheet::rows() const {
  QList<QWidget*> rows;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    // The stretch has no widget and is skipped, which keeps these indexes equal to those of
    // matches_.
    if (QWidget* row = rowsLayout_->itemAt(i)->widget()) rows.append(row);
  }
  return rows;
}

void PortSearchSheet::choose(int row) {
  // With no matches every row is out of range, so Enter leaves the sheet open.
  if (row < 0 || row >= matches_.size()) return;
  finishWith(QVariant::fromValue(matches_[row]));
}

// Unlike choose(), this finishes the sheet even when the row is out of range: Tab without a match
// still moves on, with no port set in the pick.
void PortSearchSheet::chooseAndMove(int row, PortPick::Move move) {
  PortPick pick;
  if (row >= 0 && row < matches_.size()) pick.port = matches_[row];
  pick.move = move;
  finishWith(QVariant::fromValue(pick));
}

void PortSearchSheet::focusRow(int row) {
  const QList<QWidget*> list = rows();
  if (row < 0 || row >= list.size()) return;
  list[row]->setFocus(Qt::TabFocusReason);
  // Setting the focus from code does not scroll the list, so the row is brought into view here.
  list_->ensureWidgetVisible(list[row], 0, 0);
}

bool PortSearchSheet::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Shift+Tab pick what Enter (or Enter on the row) would and
    // leave the sheet for the next or the previous field of the page.
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
      // The cast pointer is only compared, so a watched object that is no row simply gives -1.
      const int row =
          watched == search_ ? highlightedRow() : static_cast<int>(rows().indexOf(static_cast<QWidget*>(watched)));
      if (watched == search_ || row >= 0) {
        // Shift+Tab can arrive as Backtab or as Tab with Shift held; both go back.
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        chooseAndMove(row, back ? PortPick::Move::previous : PortPick::Move::next);
        return true;
      }
    }
    const bool down = key->key() == Qt::Key_Down;
    // Arrow keys may carry the keypad modifier, so it is masked out before asking for no
    // modifiers.
    if ((down || key->key() == Qt::Key_Up) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (watched == search_) {
        if (!down || rows().isEmpty()) return false;
        focusRow(0);
        return true;
      }
      const int index = static_cast<int>(rows().indexOf(static_cast<QWidget*>(watched)));
      if (index >= 0) {
        if (down) {
          focusRow(index + 1);
        } else if (index == 0) {
          // With the Backtab reason the line edit selects its text, so the next letter typed there
          // starts a new search.
          search_->setFocus(Qt::BacktabFocusReason);
        } else {
          focusRow(index - 1);
        }
        // Also taken on the last row, where focusRow() does nothing, so the focus stays put.
        return true;
      }
    }
  }
  return BottomSheet::eventFilter(watched, event);
}

void PortSearchSheet::search(const QString& query) {
  // Takes rows from the front until only the stretch is left. A layout item does not own its
  // widget, so both are deleted.
  while (rowsLayout_->count() > 1) {
    QLayoutItem* item = rowsLayout_->takeAt(0);
    delete item->widget();
    delete item;
  }
  matches_.clear();
  // Spaces around the text do not count: " a " has one character and shows the hint, "ab" is
  // searched.
  if (query.trimmed().size() < 2) {
    hint_->setText(QStringLiteral("Type at least 2 characters"));
    stack_->setCurrentIndex(0);
    return;
  }
  matches_ = searchPorts(query, ports_, kMatchLimit);
  if (matches_.isEmpty()) {
    hint_->setText(QStringLiteral("No matching ports"));
    stack_->setCurrentIndex(0);
    return;
  }
  for (int i = 0; i < matches_.size(); ++i) {
    auto* row = new PortRow(matches_[i], search_, i == highlightedRow());
    // Capturing the index is enough, as the rows are replaced whenever matches_ changes.
    connect(row, &PressableRow::clicked, this, [this, i]() { choose(i); });
    row->installEventFilter(this);
    rowsLayout_->insertWidget(i, row);
  }
  stack_->setCurrentIndex(1);
}

void PortSearchSheet::setVisible(bool visible) {
  BottomSheet::setVisible(visible);
  // A search started in a port field goes on where it was: the dialog hands
  // the field its focus as a Tab would, which selects the letters typed so
  // far, and the next one would replace them.
  if (visible) search_->end(false);
}

void PortSearchSheet::showEvent(QShowEvent* event) {
  BottomSheet::showEvent(event);
  // This focus reason does not select the text, unlike a Tab.
  search_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<PortPick> pickPort(const QWidget* context, QList<Port> ports, QString query) {
  DialogBuilder builder = [ports = std::move(ports), query](const RouteContext&) {
    auto* sheet = new PortSearchSheet(ports);
    // A query that is not empty sends textChanged, so the matches are there before the sheet is
    // shown.
    sheet->searchEdit()->setText(query);
    return sheet;
  };
  QCoro::Task<QVariant> shown = showSheet(context, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  // Tab gives a PortPick, Enter or a click a Port, which is wrapped with the default move. Any
  // other result, such as an empty one, becomes a default pick.
  if (picked.metaType() == QMetaType::fromType<PortPick>()) co_return picked.value<PortPick>();
  if (picked.metaType() == QMetaType::fromType<Port>()) co_return PortPick{picked.value<Port>()};
  co_return PortPick{};
}

}  // namespace tw
