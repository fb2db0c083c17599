#include "shared/widgets/sync_indicators.h"

#include "core/sync/sync_texts.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace tw {
namespace {

constexpr qreal kBadgeScale = 0.6;
constexpr qreal kOverhang = 0.12;
constexpr qreal kPulseLow = 0.35;
constexpr int kPulseMs = 900;

bool hasBadge(JobSyncStatus status) {
  return status == JobSyncStatus::waiting || status == JobSyncStatus::error ||
         status == JobSyncStatus::conflictResolved;
}

QVariantAnimation* fade(qreal from, qreal to, QObject* parent) {
  auto* animation = new QVariantAnimation(parent);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(kPulseMs);
  animation->setEasingCurve(QEasingCurve::InOutSine);
  return animation;
}

}  // namespace

// ---------------------------------------------------------------------------

SyncGlyphIcon::SyncGlyphIcon(JobSyncStatus status, int size, QWidget* parent)
    : QWidget(parent), status_(status), size_(size) {
  setObjectName(QStringLiteral("syncGlyphIcon"));
  const int extent = qCeil(size * (1.0 + kOverhang));
  setFixedSize(extent, extent);
  setAccessibleName(syncStatusText(status));
  pulse_ = new QSequentialAnimationGroup(this);
  for (auto* animation : {fade(kPulseLow, 1.0, pulse_), fade(1.0, kPulseLow, pulse_)}) {
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      opacity_ = value.toReal();
      update();
    });
    pulse_->addAnimation(animation);
  }
  pulse_->setLoopCount(-1);
}

SyncGlyphIcon::~SyncGlyphIcon() { pulse_->stop(); }

void SyncGlyphIcon::setStatus(JobSyncStatus status) {
  if (status == status_) return;
  status_ = status;
  setAccessibleName(syncStatusText(status));
  updatePulse();
  update();
}

bool SyncGlyphIcon::isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

QRectF SyncGlyphIcon::badgeRect() const {
  if (!hasBadge(status_)) return {};
  const qreal diameter = size_ * kBadgeScale;
  const qreal far = size_ * (1.0 + kOverhang);
  return QRectF(far - diameter, far - diameter, diameter, diameter);
}

void SyncGlyphIcon::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updatePulse();
}

void SyncGlyphIcon::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  updatePulse();
}

void SyncGlyphIcon::updatePulse() {
  const bool wanted = status_ == JobSyncStatus::syncing && isVisible();
  if (wanted && !isPulsing()) {
    pulse_->start();
  } else if (!wanted && isPulsing()) {
    pulse_->stop();
  }
  if (!wanted) opacity_ = 1.0;
}

void SyncGlyphIcon::paintEvent(QPaintEvent*) {
  const ColorScheme& c = colors();
  QString cloud = QStringLiteral("cloud_queue");
  QColor color = c.primary;
  switch (status_) {
    case JobSyncStatus::synced: cloud = QStringLiteral("cloud_done"); break;
    case JobSyncStatus::waiting: color = c.onSurfaceVariant; break;
    case JobSyncStatus::syncing: break;
    case JobSyncStatus::error: color = c.error; break;
    case JobSyncStatus::conflictResolved: cloud = QStringLiteral("cloud_done"); break;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(status_ == JobSyncStatus::syncing ? opacity_ : 1.0);
  painter.drawPixmap(QRect(0, 0, size_, size_), Icons::pixmap(cloud, size_, color, devicePixelRatioF()));
  painter.setOpacity(1.0);
  const QRectF badge = badgeRect();
  if (badge.isEmpty()) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.surface);
  painter.drawEllipse(badge);
  if (status_ == JobSyncStatus::error) {
    QFont font = this->font();
    font.setWeight(QFont::ExtraBold);
    font.setPixelSize(qMax(1, qRound(size_ * 0.55)));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    return;
  }
  const int half = qMax(1, qRound(size_ * 0.5));
  const QString mark =
      status_ == JobSyncStatus::waiting ? QStringLiteral("arrow_upward") : QStringLiteral("merge_type");
  const QRectF target(badge.center().x() - half / 2.0, badge.center().y() - half / 2.0, half, half);
  painter.drawPixmap(target.toRect(), Icons::pixmap(mark, half, color, devicePixelRatioF()));
}

// ---------------------------------------------------------------------------

SyncGlyph::SyncGlyph(long long jobId, std::optional<long long> ownerUserId, std::function<void()> onTap, int size,
                     QWidget* parent)
    : SyncGlyph(
          jobId, ownerUserId, std::move(onTap), size, SyncState::instance(), [] { return signedInUserId(); }, parent) {}

SyncGlyph::SyncGlyph(long long jobId, std::optional<long long> ownerUserId, std::function<void()> onTap, int size,
                     SyncState& state, UserIdReader signedInUser, QWidget* parent)
    : QWidget(parent),
      jobId_(jobId),
      ownerUserId_(ownerUserId),
      onTap_(std::move(onTap)),
      state_(&state),
      signedInUser_(std::move(signedInUser)),
      icon_(new SyncGlyphIcon(JobSyncStatus::waiting, size, this)) {
  setObjectName(QStringLiteral("syncGlyph"));
  setCursor(Qt::PointingHandCursor);
  connect(&state, &SyncState::changed, this, &SyncGlyph::render);
  render();
}

bool SyncGlyph::isShown() const { return !icon_->isHidden(); }

JobSyncStatus SyncGlyph::shownStatus() const { return icon_->status(); }

void SyncGlyph::render() {
  const std::optional<long long> user = signedInUser_ ? signedInUser_() : std::nullopt;
  const bool shown = state_ && state_->phase() != SyncPhase::disabled && user && ownerUserId_ == user;
  if (!shown) {
    icon_->hide();
    setFixedSize(0, 0);
    setToolTip(QString());
    setAccessibleName(QString());
    return;
  }
  const JobSyncStatus status = state_->statusOf(jobId_).value_or(JobSyncStatus::waiting);
  icon_->setStatus(status);
  icon_->show();
  setFixedSize(icon_->size());
  setToolTip(syncStatusText(status));
  setAccessibleName(syncStatusText(status));
}

// Left presses and releases on the shown glyph are accepted, also without
// onTap: an ignored mouse event goes on to the parent, and a pressable row
// around the glyph would take the click as its own.
void SyncGlyph::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && isShown()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void SyncGlyph::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isShown()) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// ---------------------------------------------------------------------------

SyncStatusLine::SyncStatusLine(SyncState& state, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      state_(&state),
      onTap_(std::move(onTap)),
      iconLabel_(new QLabel(this)),
      textLabel_(new QLabel(this)) {
  setObjectName(QStringLiteral("syncStatusLine"));
  iconLabel_->setObjectName(QStringLiteral("syncStatusIconLabel"));
  textLabel_->setObjectName(QStringLiteral("syncStatusTextLabel"));
  setTextStyle(textLabel_, TextStyle::Small);
  setTextColor(textLabel_, colors().onSurfaceVariant);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(iconLabel_);
  row->addWidget(textLabel_, 1);
  setMinimumHeight(44);
  setToolTip(QStringLiteral("Sync now"));
  setCursor(Qt::PointingHandCursor);
  connect(&state, &SyncState::changed, this, &SyncStatusLine::render);
  render();
}

QString SyncStatusLine::text() const { return isHidden() ? QString() : textLabel_->text(); }

void SyncStatusLine::render() {
  const std::optional<QString> line = state_ ? syncPhaseLine(state_->phase(), state_->lastSyncedAt()) : std::nullopt;
  setVisible(line.has_value());
  if (!line) return;
  iconName_ = state_->phase() == SyncPhase::offline ? QStringLiteral("cloud_off") : QStringLiteral("cloud_queue");
  iconLabel_->setPixmap(Icons::pixmap(iconName_, 16, colors().onSurfaceVariant, devicePixelRatioF()));
  textLabel_->setText(*line);
}

void SyncStatusLine::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// ---------------------------------------------------------------------------

SyncNowButton::SyncNowButton(std::function<void()> onPressed, SyncState& state, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)), turn_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("syncNowButton"));
  setToolTip(QStringLiteral("Sync now"));
  setAccessibleName(QStringLiteral("Sync now"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  turn_->setStartValue(0.0);
  turn_->setEndValue(-360.0);
  turn_->setDuration(kTurnMs);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    angle_ = value.toReal();
    update();
  });
  // Each turn runs to its end; another follows while the phase is syncing.
  connect(turn_, &QVariantAnimation::finished, this, [this] {
    angle_ = 0;
    if (state_ && state_->phase() == SyncPhase::syncing) {
      turn_->start();
    } else {
      update();
    }
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
  setState(state);
}

SyncNowButton::~SyncNowButton() { turn_->stop(); }

void SyncNowButton::setState(SyncState& state) {
  QObject::disconnect(watching_);
  state_ = &state;
  watching_ = connect(&state, &SyncState::changed, this, &SyncNowButton::render);
  render();
}

bool SyncNowButton::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

QSize SyncNowButton::sizeHint() const { return {40, 40}; }

void SyncNowButton::render() {
  const SyncPhase phase = state_ ? state_->phase() : SyncPhase::disabled;
  setVisible(phase != SyncPhase::disabled);
  setEnabled(phase != SyncPhase::syncing);
  if (phase == SyncPhase::syncing && !isTurning()) turn_->start();
}

void SyncNowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const ColorScheme& c = colors();
  if (hasFocus() || underMouse()) {
    painter.setPen(Qt::NoPen);
    QColor wash = c.onSurfaceVariant;
    wash.setAlphaF(hasFocus() ? 0.16 : 0.08);
    painter.setBrush(wash);
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
  }
  // While disabled the icon keeps its colour, so the turning stays visible.
  const int iconSize = 24;
  painter.translate(rect().center() + QPointF(0.5, 0.5));
  painter.rotate(angle_);
  painter.drawPixmap(QRect(-iconSize / 2, -iconSize / 2, iconSize, iconSize),
                     Icons::pixmap(QStringLiteral("sync"), iconSize, c.onSurfaceVariant, devicePixelRatioF()));
}

}  // namespace tw
