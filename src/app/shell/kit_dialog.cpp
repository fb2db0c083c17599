#include "shell/kit_dialog.h"

#include "shell/navigator.h"
#include "shell/route_keyboard.h"
#include "shell/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tw {

DialogButtonRow makeDialogButtonRow(QWidget* dialog, const QString& actionText, const QString& actionName,
                                    ButtonStyle actionStyle, bool isDefault) {
  DialogButtonRow row;
  row.layout = new QHBoxLayout;
  row.layout->addStretch(1);
  row.cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  row.cancel->setObjectName(QStringLiteral("cancelButton"));
  setButtonStyle(row.cancel, ButtonStyle::Text);
  row.action = new QPushButton(actionText, dialog);
  row.action->setObjectName(actionName);
  setButtonStyle(row.action, actionStyle);
  row.action->setDefault(isDefault);
  row.layout->addWidget(row.cancel);
  row.layout->addWidget(row.action);
  return row;
}

KitDialog::KitDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground, false);
  setAutoFillBackground(false);
}

void KitDialog::finishWith(QVariant result) {
  if (Route* route = Route::of(this); route && route->widget() == this) {
    route->close(std::move(result));
    return;
  }
  setProperty("twResult", result);
  if (result.isValid()) {
    accept();
  } else {
    QDialog::reject();
  }
}

void KitDialog::reject() {
  if (dismissible_) QDialog::reject();
}

void KitDialog::done(int result) {
  QPointer<KitDialog> self(this);
  setResult(result);
  // The window below takes the keyboard while this one is still on the
  // screen: once it has gone, keys typed meanwhile would reach no window.
  if (isVisible()) RouteKeyboard::dialogLeaving(this);
  hide();
  // In QDialog's order: accepted or rejected, then finished.
  if (result == QDialog::Accepted) {
    Q_EMIT accepted();
  } else if (result == QDialog::Rejected) {
    Q_EMIT rejected();
  }
  if (self) Q_EMIT finished(result);
}

void KitDialog::setCovered(bool covered) {
  if (!covered && !cover_) return;
  if (!cover_) {
    cover_ = new QWidget(this);
    cover_->setObjectName(QStringLiteral("coverScrimWidget"));
    // The same veil as the shell's scrim over the pages.
    setScrimStyle(cover_);
  }
  cover_->setGeometry(rect());
  cover_->setVisible(covered);
  if (covered) cover_->raise();
}

bool KitDialog::isCovered() const { return cover_ && !cover_->isHidden(); }

void KitDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Enter in a field presses the button the dialog made its default, if it
  // made one; no other button becomes the default by itself (Qt would take
  // the first button after the focus, "Cancel" as likely as not). Enter on a
  // focused button presses that button (shell/desktop_input.h).
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (!button->isDefault()) button->setAutoDefault(false);
  }
  if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr; host && host != followed_) {
    if (followed_) followed_->removeEventFilter(this);
    followed_ = host;
    host->installEventFilter(this);
  }
  placeOnHost();
}

bool KitDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == followed_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
    placeOnHost();
  return QDialog::eventFilter(watched, event);
}

QRect KitDialog::hostArea() const {
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  if (host && host->isVisible()) return host->geometry();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return {};
}

void KitDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (cover_) cover_->setGeometry(rect());
  // Rounded corners without a compositor: a mask rather than a translucent
  // window.
  static const bool masks = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (!masks) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void KitDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), colors().surfaceContainerHigh);
}

void KitDialog::placeOnHost() {
  const QRect area = hostArea();
  if (area.isEmpty()) return;
  const QSize room = area.size() - QSize(32, 32);
  ensurePolished();
  if (QLayout* l = layout()) l->activate();
  const QSize hint = sizeHint();
  const int widest = std::max(minimumWidth(), std::min(maximumWidth(), room.width()));
  const int width = std::clamp(hint.width(), std::min(minimumWidth(), widest), widest);
  // The height of wrapped text depends on the width it is given: ask the
  // layout at the width chosen, not at the width of its own hint.
  int height = hint.height();
  if (QLayout* l = layout(); l && l->hasHeightForWidth()) height = l->totalHeightForWidth(width);
  height = std::min(std::max(height, minimumHeight()), std::max(room.height(), minimumHeight()));
  resize(width, height);
  move(area.center() - QPoint(this->width() / 2, this->height() / 2));
}

DialogTextArea::DialogTextArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setWidget(content);
  // The dialog's own surface shows through (setWidget turned the content's
  // fill on).
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  // A text that shows whole is no Tab stop: the dialog starts on its
  // buttons. One taller than the window is, so the keys can scroll it.
  setFocusPolicy(Qt::NoFocus);
}

int DialogTextArea::heightForWidth(int width) const {
  const QWidget* content = widget();
  if (!content) return 0;
  const int h = content->hasHeightForWidth() ? content->heightForWidth(width) : -1;
  return h >= 0 ? h : content->sizeHint().height();
}

QSize DialogTextArea::sizeHint() const {
  const QWidget* content = widget();
  if (!content) return QScrollArea::sizeHint();
  // The content's whole size: QScrollArea's own hint is bounded to a few
  // dozen lines and leaves out the text's one-line widths.
  QSize hint = content->sizeHint();
  int widest = 0;
  for (const QLabel* label : content->findChildren<QLabel*>()) {
    if (label->isHidden()) continue;
    const int oneLine = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
    widest = std::max(widest, oneLine);
  }
  const QMargins margins = content->layout() ? content->layout()->contentsMargins() : QMargins();
  hint.setWidth(std::max(hint.width(), widest + margins.left() + margins.right()));
  return hint;
}

QSize DialogTextArea::minimumSizeHint() const {
  const QSize hint = widget() ? widget()->minimumSizeHint() : QSize();
  return {hint.width(), std::min(hint.height(), 3 * fontMetrics().lineSpacing())};
}

void DialogTextArea::resizeEvent(QResizeEvent* event) {
  // The bar only for a text that does not fit at the full width: one shown
  // for a moment while the dialog is laid out would narrow the text, wrap it
  // onto a line more and stay.
  const bool fits = heightForWidth(width()) <= height();
  setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  QScrollArea::resizeEvent(event);
  setFocusPolicy(fits ? Qt::NoFocus : Qt::StrongFocus);
}

BottomSheet::BottomSheet(QWidget* parent) : KitDialog(parent) {
  setCornerRadius(24);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 10, 0, 16);
  outer->setSpacing(8);
  auto* handle = new QWidget(this);
  handle->setObjectName(QStringLiteral("sheetHandleWidget"));
  handle->setFixedSize(32, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(colors().onSurfaceVariant.name()));
  outer->addWidget(handle, 0, Qt::AlignHCenter);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 8, 0, 0);
  body_->setSpacing(0);
  outer->addLayout(body_);
}

bool BottomSheet::event(QEvent* event) {
  const bool handled = KitDialog::event(event);
  // A child's size hint changed (rows loaded, a text grew): the layout has
  // just taken it in; fit the sheet to it again.
  if (event->type() == QEvent::LayoutRequest && isVisible()) placeOnHost();
  return handled;
}

void BottomSheet::placeOnHost() {
  const QRect area = hostArea();
  if (area.isEmpty()) return;
  const int width = std::min(kMaxWidth, area.width());
  setFixedWidth(width);
  const int wanted = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : -1;
  const int height = std::min(wanted > 0 ? wanted : sizeHint().height(), area.height() * greatestShare_ / 100);
  // Never taller than the window, so the sheet stays anchored inside it.
  resize(width, std::min(std::max(height, minimumSizeHint().height()), area.height()));
  if (heightShare_ > 0) resize(width, area.height() * heightShare_ / 100);
  move(area.x() + (area.width() - width) / 2, area.bottom() + 1 - this->height());
}

namespace {

Navigator& navigatorFor(const QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  if (!navigator) throw std::logic_error("No navigator shows this screen");
  return *navigator;
}

}  // namespace

QCoro::Task<QVariant> showDialog(const QWidget* context, DialogBuilder builder, QString routeName, QVariant arguments) {
  return navigatorFor(context).showDialog(routeName, std::move(builder), std::move(arguments));
}

QCoro::Task<QVariant> showSheet(const QWidget* context, DialogBuilder builder, QString routeName, QVariant arguments) {
  return navigatorFor(context).showSheet(routeName, std::move(builder), std::move(arguments));
}

}  // namespace tw
