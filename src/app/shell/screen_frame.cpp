#include "shell/screen_frame.h"

#include "shell/notice_area.h"

#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/route.h"
#include "shell/route_events.h"
#include "shell/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, const QString& objectName, QWidget* parent,
                            int iconSize) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setIcon(Icons::icon(iconName, colors().onSurfaceVariant));
  button->setIconSize(QSize(iconSize, iconSize));
  button->setToolTip(toolTip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty("twIconButton", true);
  button->style()->unpolish(button);
  button->style()->polish(button);
  return button;
}

QWidget* makeColumn(const QString& objectName, QMargins margins, int spacing) {
  auto* column = new QWidget;
  column->setObjectName(objectName);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return column;
}

namespace {

// A scroll area decides whether its scroll bar shows from the range its
// content had at the last layout; when a page first shows, that range is
// still the one of the default size it was built at, so the bar would show
// for one frame and go on the next. Laying the area out again once it has
// its real size, before it is drawn, makes the first frame the settled one.
class ScrollBarsSettle final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* area = static_cast<QScrollArea*>(watched);
      QResizeEvent settle(area->size(), area->size());
      QCoreApplication::sendEvent(area, &settle);
    }
    return false;
  }
};

// A page's scroll area. Qt's scrolls the control the focus passes to into
// view with a margin of its own, moving a page that already shows it whole;
// here the desktop's rules bring it into view only when it is not
// (shell/desktop_input.h), so the page moves only as far as it must.
class PageScrollArea final : public QScrollArea {
 protected:
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// The scroll areas of a body: the body itself when it is one, then those
// inside it.
QList<QScrollArea*> scrollAreasOf(QWidget* body) {
  QList<QScrollArea*> areas = body->findChildren<QScrollArea*>();
  if (auto* own = qobject_cast<QScrollArea*>(body)) areas.prepend(own);
  return areas;
}

// The pinned actions without a shown column to line up with: as wide as the
// content column (at most 640 px) inside its 16 px margins.
constexpr int kPinnedActionsWidth = 640 - 32;

}  // namespace

ScrollColumn makeScrollColumn(const QString& name, QMargins margins, int spacing, const QString& columnName) {
  auto* scroll = new PageScrollArea;
  scroll->setObjectName(name + QStringLiteral("ScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* column =
      makeColumn(columnName.isEmpty() ? name + QStringLiteral("ColumnWidget") : columnName, margins, spacing);
  scroll->setWidget(column);
  scroll->installEventFilter(new ScrollBarsSettle(scroll));
  return {scroll, column, static_cast<QVBoxLayout*>(column->layout())};
}

ScreenFrame* ScreenFrame::fill(QWidget* screen, const QString& title) {
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new ScreenFrame(title, screen);
  outer->addWidget(frame);
  return frame;
}

QVBoxLayout* ScreenFrame::setScrollingBody(const QString& name, QMargins margins, int spacing,
                                           const QString& columnName) {
  const ScrollColumn body = makeScrollColumn(name, margins, spacing, columnName);
  setBody(body.scroll);
  return body.layout;
}

ScreenFrame::ScreenFrame(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("screenFrame"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("titleBarWidget"));
  bar->setFixedHeight(kTitleBarHeight);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(8, 8, 8, 8);
  barLayout->setSpacing(4);

  back_ = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("backButton"), bar);
  back_->setIcon(Icons::icon(QStringLiteral("arrow_back"), colors().onSurface));
  back_->hide();
  connect(back_, &QToolButton::clicked, this, [this]() {
    if (Route* route = Route::of(this); route && !route->isFirst()) route->close();
  });
  // Keeps the title centred while the back button is hidden.
  leftSpacer_ = new QWidget(bar);
  leftSpacer_->setFixedWidth(0);

  // The title over its subtitle, in one column that takes the room the bar
  // leaves it and no more: their texts are cut to fit (showTitle), so the
  // back button and the actions stay on screen.
  auto* titles = new QWidget(bar);
  titles->setObjectName(QStringLiteral("titlesWidget"));
  auto* titlesLayout = new QVBoxLayout(titles);
  titlesLayout->setContentsMargins(0, 0, 0, 0);
  titlesLayout->setSpacing(0);
  title_ = new QLabel(title, titles);
  title_->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title_, TextStyle::Headline);
  setTextColor(title_, colors().onSurface);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title_->installEventFilter(this);
  fullTitle_ = title;
  subtitle_ = new QLabel(titles);
  subtitle_->setObjectName(QStringLiteral("titleBarSubtitleLabel"));
  subtitle_->setTextFormat(Qt::PlainText);
  setTextStyle(subtitle_, TextStyle::Small);
  setTextColor(subtitle_, colors().onSurfaceVariant);
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  subtitle_->installEventFilter(this);
  subtitle_->hide();
  titlesLayout->addStretch(1);
  titlesLayout->addWidget(title_);
  titlesLayout->addWidget(subtitle_);
  titlesLayout->addStretch(1);

  actions_ = new QHBoxLayout;
  actions_->setSpacing(4);

  barLayout->addWidget(back_);
  barLayout->addWidget(leftSpacer_);
  barLayout->addWidget(titles, 1);
  barLayout->addLayout(actions_);
  outer->addWidget(bar);

  bodyHost_ = new QVBoxLayout;
  bodyHost_->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(bodyHost_, 1);
}

void ScreenFrame::setTitle(const QString& title) {
  fullTitle_ = title;
  showTitle();
}

QString ScreenFrame::title() const { return fullTitle_; }

void ScreenFrame::setSubtitle(const QString& subtitle) {
  fullSubtitle_ = subtitle;
  subtitle_->setVisible(!subtitle.isEmpty());
  showTitle();
}

namespace {

// full cut with "…" to the width label has now (as given while it has none).
void showElided(QLabel* label, const QString& full) {
  QString shown = full;
  const int room = label->contentsRect().width();
  if (label->textFormat() != Qt::RichText && room > 0) {
    shown = label->fontMetrics().elidedText(full, Qt::ElideRight, room);
  }
  if (label->text() != shown) label->setText(shown);
}

}  // namespace

void ScreenFrame::showTitle() {
  showElided(title_, fullTitle_);
  showElided(subtitle_, fullSubtitle_);
}

void ScreenFrame::setCenteredTitle(bool centered) {
  centered_ = centered;
  title_->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  subtitle_->setAlignment(title_->alignment());
  updateBackButton();
}

QToolButton* ScreenFrame::addAction(const QString& iconName, const QString& toolTip, const QString& objectName) {
  QToolButton* button = makeIconButton(iconName, toolTip, objectName, this);
  actions_->addWidget(button);
  updateBackButton();
  return button;
}

void ScreenFrame::addActionWidget(QWidget* widget) {
  widget->setParent(this);
  actions_->addWidget(widget);
  updateBackButton();
}

void ScreenFrame::setBody(QWidget* body, BodyWidth width) {
  if (bodyWrapper_) {
    bodyHost_->removeWidget(bodyWrapper_);
    bodyWrapper_->deleteLater();
  }
  body_ = body;
  auto* scroll = qobject_cast<QScrollArea*>(body);
  if (width == BodyWidth::Content && scroll && scroll->widget() && scroll->widgetResizable()) {
    // The scroll area spans the window, so its scroll bar sits at the
    // window's edge; the column inside stays centred and at most 640 px.
    scroll->widget()->setMaximumWidth(640);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bodyWrapper_ = body;
  } else if (width == BodyWidth::Full) {
    bodyWrapper_ = body;
  } else {
    bodyWrapper_ = new QWidget(this);
    bodyWrapper_->setObjectName(QStringLiteral("bodyColumnWidget"));
    auto* row = new QHBoxLayout(bodyWrapper_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    body->setMaximumWidth(640);
    // The body grows to its maximum width; the spacers share what is left.
    row->addStretch(0);
    row->addWidget(body, 1);
    row->addStretch(0);
  }
  bodyHost_->addWidget(bodyWrapper_, 1);
  followScrollBars();
}

void ScreenFrame::makeActionBar() {
  if (actionBar_) return;
  actionBar_ = new QWidget(this);
  actionBar_->setObjectName(QStringLiteral("pinnedActionBarWidget"));
  auto* row = new QHBoxLayout(actionBar_);
  row->setContentsMargins(16, 8, 16, 16);
  row->setSpacing(0);
  auto* actions = new QWidget(actionBar_);
  actions->setObjectName(QStringLiteral("pinnedActionsWidget"));
  actions->setMaximumWidth(kPinnedActionsWidth);
  // Panels above the actions, then the actions side by side.
  auto* column = new QVBoxLayout(actions);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  pinnedAbove_ = new QVBoxLayout;
  pinnedAbove_->setContentsMargins(0, 0, 0, 0);
  pinnedAbove_->setSpacing(8);
  column->addLayout(pinnedAbove_);
  pinned_ = new QHBoxLayout;
  pinned_->setContentsMargins(0, 0, 0, 0);
  pinned_->setSpacing(8);
  column->addLayout(pinned_);
  row->addStretch(0);
  row->addWidget(actions, 1);
  row->addStretch(0);
  static_cast<QVBoxLayout*>(layout())->addWidget(actionBar_);
}

void ScreenFrame::pinAction(QWidget* action, int stretch) {
  makeActionBar();
  action->setParent(pinned_->parentWidget());
  pinned_->addWidget(action, stretch);
  action->show();
  followScrollBars();
}

void ScreenFrame::pinAbove(QWidget* panel) {
  makeActionBar();
  const bool shown = !panel->isHidden();
  panel->setProperty(kNoticeStandsClearProperty, true);
  panel->setParent(pinned_->parentWidget());
  pinnedAbove_->addWidget(panel);
  panel->setVisible(shown);
  followScrollBars();
}

void ScreenFrame::followScrollBars() {
  if (!actionBar_ || !body_) return;
  for (QScrollArea* area : scrollAreasOf(body_)) {
    area->installEventFilter(this);
    if (area->widget()) area->widget()->installEventFilter(this);
  }
  alignActionBar();
}

void ScreenFrame::alignActionBar() {
  if (!actionBar_ || !body_) return;
  // Line the actions up with the form's column as the body shows it (centred
  // in what its scroll bar leaves, or with the bar inside a narrow column);
  // without a shown column, a centred column of the content width.
  int left = -1;
  int right = -1;
  for (QScrollArea* area : scrollAreasOf(body_)) {
    QWidget* column = area->widget();
    if (!area->isVisible() || !column || column->width() <= right - left) continue;
    const QMargins margins = column->layout() ? column->layout()->contentsMargins() : QMargins();
    left = column->mapTo(this, QPoint(margins.left(), 0)).x();
    right = column->mapTo(this, QPoint(column->width() - margins.right(), 0)).x();
  }
  QWidget* actions = pinned_->parentWidget();
  if (left >= 0 && right > left) {
    actionBar_->layout()->setContentsMargins(left, 8, std::max(0, width() - right), 16);
    actions->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    actionBar_->layout()->setContentsMargins(16, 8, 16, 16);
    actions->setMaximumWidth(kPinnedActionsWidth);
  }
}

bool ScreenFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ || watched == subtitle_) {
    if (event->type() == QEvent::Resize) showTitle();
    return QWidget::eventFilter(watched, event);
  }
  // A column moved or resized (a scroll bar came or went, a page of the body
  // was shown): the actions follow it.
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show: alignActionBar(); break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

bool ScreenFrame::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == routeAttachedEventType() ||
      event->type() == QEvent::ParentChange) {
    updateBackButton();
  }
  return QWidget::event(event);
}

void ScreenFrame::updateBackButton() {
  const Route* route = Route::of(this);
  // A route closed below this one (a replaced splash) changes whether there is
  // anywhere to go back to.
  if (route && route->navigator()) {
    connect(route->navigator(), &Navigator::routeClosed, this, &ScreenFrame::updateBackButton, Qt::UniqueConnection);
  }
  const bool canGoBack = route && route->isActive() && !route->isFirst();
  back_->setVisible(canGoBack);
  // With a centred title, balance the action buttons on the left.
  int balance = 0;
  if (centered_) {
    const int actionsWidth = actions_->count() * 44;
    balance = std::max(0, actionsWidth - (canGoBack ? 44 : 0));
  }
  leftSpacer_->setFixedWidth(balance);
}

}  // namespace tw
