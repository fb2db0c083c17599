/*
 * Offers matching ports in a list under a text box while the user types, and leaves the box free
 * for any other text. The first show starts loading the catalogue; each edit then searches the
 * loaded ports, fills the list and opens it with the first row marked. An event filter on the box
 * turns the arrow, Enter and Escape keys into list actions while the list is open, and choosing a
 * row writes its label into the box. Row numbers in the list are indexes into suggestions_, so the
 * two must be filled together.
 */
#include "shared/widgets/port_field.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/utils/log.h"
#include "shared/ports/port_catalog.h"
#include "shared/ports/port_search.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tw {

namespace {

constexpr int kRowPaddingX = 10;
constexpr int kRowPaddingY = 4;

// A font has its size in points or in pixels, and the getter for the other unit returns -1. 10
// points become 8.5; 13 pixels become 11, rounded down, with at least 1 kept.
QFont detailFont(const QFont& base) {
  QFont font(base);
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, font.pixelSize() * 85 / 100));
  }
  return font;
}

// One compact row: the port's name, and under it "<code> · <country>".
class PortSuggestionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // With the text cleared, the style draws just the row's background and selection; both lines
    // of text are drawn below.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QRect box = opt.rect.adjusted(kRowPaddingX, kRowPaddingY, -kRowPaddingX, -kRowPaddingY);
    const QFont small = detailFont(opt.font);
    const QFontMetrics nameMetrics(opt.font);
    const QFontMetrics detailMetrics(small);

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect nameRect(box.left(), box.top(), box.width(), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, box.width()));
    painter->setFont(small);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    // QRect::bottom is the last row inside the rectangle, so a name at top 4 and 16 high ends at
    // 19 and the detail starts at 20.
    const QRect detailRect(box.left(), nameRect.bottom() + 1, box.width(), detailMetrics.height());
    painter->drawText(
        detailRect, Qt::AlignLeft | Qt::AlignVCenter,
        detailMetrics.elidedText(index.data(PortField::DetailRole).toString(), Qt::ElideRight, box.width()));
    painter->restore();
  }

  // Must use the same fonts and padding as paint, or the second line would be cut off. Lines of 16
  // and 14 give 16 + 14 + 2 * 4 = 38.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const int height = QFontMetrics(option.font).height() + QFontMetrics(detailFont(option.font)).height();
    return {120, height + 2 * kRowPaddingY};
  }
};

// Shared by the shortcut and key press branches of eventFilter so that they agree. Other keys go
// on to the text box, so typing continues while the list is open.
bool isListKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_Escape;
}

}  // namespace

PortField::PortField(const QString& label, QWidget* parent, PortCatalog* catalog)
    : QWidget(parent), catalog_(catalog ? catalog : &PortCatalog::instance()) {
  setObjectName(QStringLiteral("portField"));

  // The text box is the field's first child: Qt chains a control that hands
  // its focus to a child of its own right before its first child, so Tab
  // reaches the box where the field stands (shell/tab_order.h).
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("portLineEdit"));
  label_ = new QLabel(label, this);
  label_->setObjectName(QStringLiteral("portFieldLabel"));
  label_->setVisible(!label.isEmpty());
  label_->setBuddy(edit_);
  // Giving the focus to the field puts it in the text box.
  setFocusProxy(edit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(label_);
  layout->addWidget(edit_);

  // A window of its own so the list can hang below the form's edge; it never
  // takes the focus away from the text box.
  popup_ = new QFrame(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  popup_->setObjectName(QStringLiteral("portSuggestionFrame"));
  popup_->setAttribute(Qt::WA_ShowWithoutActivating);
  popup_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  list_ = new QListWidget(popup_);
  list_->setObjectName(QStringLiteral("portSuggestionListWidget"));
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Holds because sizeHint depends on the font and not on the port; showPopup likewise measures
  // the first row for all of them.
  list_->setUniformItemSizes(true);
  list_->setItemDelegate(new PortSuggestionDelegate(list_));
  auto* popupLayout = new QVBoxLayout(popup_);
  popupLayout->setContentsMargins(0, 0, 0, 0);
  popupLayout->addWidget(list_);

  // textEdited is emitted for the user's changes but not for setText, so filling the box from
  // code, as choose does, opens no list.
  connect(edit_, &QLineEdit::textEdited, this, &PortField::updateSuggestions);
  connect(list_, &QListWidget::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
  edit_->installEventFilter(this);
}

PortField::~PortField() = default;

QString PortField::text() const { return edit_->text(); }

void PortField::setText(const QString& text) { edit_->setText(text); }

void PortField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag is set before the load and stays set, so this field does not ask again after a
  // failure or when it is shown again.
  if (!loadRequested_) {
    loadRequested_ = true;
    runAndForget(requestCatalog(catalog_));
  }
  // The field may have been moved to another window since it was last shown, so the filter moves
  // with it.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    if (watchedWindow_ != this) watchedWindow_->installEventFilter(this);
  }
}

void PortField::hideEvent(QHideEvent* event) {
  // The popup is a window of its own, which Qt does not hide along with its parent as it does a
  // plain child.
  hidePopup();
  QWidget::hideEvent(event);
}

// Uses its argument and no member, so the field may be gone when the load ends.
QCoro::Task<> PortField::requestCatalog(PortCatalog* catalog) {
  // Nothing waits for the list: suggestions appear on the next keystroke
  // after it has loaded. A failed load leaves a plain text field.
  try {
    QCoro::Task<QList<Port>> loading = catalog->load();
    co_await std::move(loading);
  } catch (...) {
    logLine(QStringLiteral("PortField: catalogue load failed: ") + describeException(std::current_exception()));
  }
}

bool PortField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    switch (event->type()) {
      case QEvent::ShortcutOverride: {
        // Keep the list's keys from being taken as a window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press, which the next
        // branch handles.
        if (popup_->isVisible() && isListKey(key->key())) {
          event->accept();
          return true;
        }
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // An empty list must not get past here, as count is the divisor below.
        if (!popup_->isVisible() || suggestions_.isEmpty() || !isListKey(key->key())) break;
        const int count = int(suggestions_.size());
        switch (key->key()) {
          case Qt::Key_Down: highlight((highlighted_ + 1) % count); break;
          // Adding count keeps the left side from going negative, where % would give a negative
          // row: with 3 rows, Up from 0 gives (0 - 1 + 3) % 3 = 2. Down from 2 wraps to 0.
          case Qt::Key_Up: highlight((highlighted_ - 1 + count) % count); break;
          case Qt::Key_Return:
          case Qt::Key_Enter: choose(highlighted_); break;
          // Escape is the one list key left.
          default: hidePopup(); break;
        }
        // Consumed, so Enter or Escape does not also reach the dialog around the field.
        return true;
      }
      case QEvent::FocusOut:
        // With the pointer over the list, the focus may be leaving because of a click there;
        // hiding now would clear suggestions_ before the click could choose a row.
        if (!popup_->underMouse()) hidePopup();
        break;
      default: break;
    }
  } else if (watched == watchedWindow_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    hidePopup();  // the list would no longer hang under the field
  }
  return QWidget::eventFilter(watched, event);
}

// Closes the list while the catalogue is not loaded, when fewer than 2 characters remain after
// trimming, and when nothing matches.
void PortField::updateSuggestions(const QString& text) {
  const std::optional<QList<Port>> ports = catalog_->loadedPorts();
  const QString query = text.trimmed();
  if (!ports || query.size() < 2) {
    hidePopup();
    return;
  }
  suggestions_ = searchPorts(query, *ports);
  if (suggestions_.isEmpty()) {
    hidePopup();
    return;
  }
  list_->clear();
  for (const Port& port : suggestions_) {
    auto* item = new QListWidgetItem(port.name, list_);
    item->setData(DetailRole, port.code + QStringLiteral(" \u00B7 ") + port.country);
  }
  showPopup();
  highlight(0);
}

// Needs at least one row, which updateSuggestions ensures before calling, because the height comes
// from row 0. Three rows of 38 with a frame 1 wide give 3 * 38 + 2 = 116; above kMaxListHeight the
// list scrolls.
void PortField::showPopup() {
  // As wide as the text box; its width is unknown until it has been shown.
  const int width = edit_->isVisible() && edit_->width() > 0 ? edit_->width() : kFallbackListWidth;
  const int rows = list_->count();
  const int frame = 2 * popup_->frameWidth();
  const int height = std::min(kMaxListHeight, rows * list_->sizeHintForRow(0) + frame);
  popup_->setFixedSize(width, height);
  // A window is placed in screen coordinates, so the box's lower left corner is converted first.
  popup_->move(edit_->mapToGlobal(QPoint(0, edit_->height())));
  popup_->show();
  popup_->raise();
}

// Also forgets the matches and the marked row, so a later choose finds nothing to pick.
void PortField::hidePopup() {
  popup_->hide();
  suggestions_.clear();
  highlighted_ = -1;
}

void PortField::highlight(int index) {
  highlighted_ = index;
  list_->setCurrentRow(index);
  if (QListWidgetItem* item = list_->item(index)) list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

void PortField::choose(int index) {
  if (index < 0 || index >= suggestions_.size()) return;
  // The label must be taken before hidePopup, which clears suggestions_.
  const QString label = suggestions_.at(index).displayLabel();
  hidePopup();  // closed until the text is edited again
  edit_->setText(label);
  edit_->deselect();
  edit_->setCursorPosition(int(label.size()));
}

}  // namespace tw
