/*
 * Keeps one camera over a flat world map and turns input into moves of it, while painting reads
 * the camera back to place land, names and route. The constructor converts the outline to world
 * coordinates once, and a new route is converted when it arrives, so a pan or zoom changes only
 * the camera. Handlers that move the camera finish in onCameraChanged, which repaints and emits
 * the signal. The first framing waits for a resize that gives the widget a real size. The world
 * repeats sideways, so each paint step loops over the copies in view. Text is drawn from cached
 * pixmaps tied to the screen's pixel ratio.
 */
#include "modules/tools/sea_distance/widgets/sea_distance_map.h"

#include "core/utils/log.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace tw::sea_distance {

namespace {

constexpr double kCornerRadius = 12;
// Text boxes in logical pixels. Text is elided to fit its box, and the box widths also feed the
// margins that decide which world copies are painted, so a wider box widens both.
constexpr QSizeF kOceanBox{168, 16};
constexpr QSizeF kCountryBox{120, 16};
constexpr QSizeF kLabelBox{140, 20};
constexpr double kLabelGap = 9;  // from the point to the label box, clear of the dot
constexpr double kPortDotRadius = 5.5;
constexpr double kNodeDotRadius = 3.5;
constexpr int kButtonSize = 32;
constexpr int kButtonIcon = 18;
constexpr int kButtonMargin = 8;
constexpr int kButtonGap = 6;
constexpr int kFlingTickMs = 16;
constexpr double kFlingMinSpeed = 300;  // px/s at release to start a fling
constexpr double kFlingStopSpeed = 20;  // px/s at which a fling ends
// Rate of an exponential decay: after 0.2 s the speed is down to exp(-1), about 37 percent.
constexpr double kFlingDecayPerSecond = 5;
// Used twice: as the age beyond which old drag samples are dropped, and as the longest pause
// before release that still lets a fling start.
constexpr qint64 kVelocityWindowMs = 80;

const QColor kFromColor(0x2E, 0x7D, 0x32);
const QColor kViaColor(0x00, 0x89, 0x7B);

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(c.alphaF() * alpha));
  return c;
}

QFont sizedFont(const QFont& base, int pixelSize, bool italic, QFont::Weight weight) {
  QFont f = base;
  f.setPixelSize(pixelSize);
  f.setItalic(italic);
  f.setWeight(weight);
  return f;
}

}  // namespace

// The route goes in through rebuildRoute, not setRoute, because there is no viewport to frame it
// in yet; resizeEvent does that later.
SeaDistanceMap::SeaDistanceMap(const Json& worldOutline, std::vector<RouteCoord> route, std::optional<int> height,
                               QWidget* parent)
    : QWidget(parent), flingTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("seaDistanceMap"));

  try {
    land_ = buildLandPaths(buildLand(LandCheck::flattenLand(worldOutline)));
    // Uniting with the initial null rectangle gives the other one, so the first shape needs no
    // special case.
    for (const LandPath& lp : land_) landBounds_ |= lp.bounds;
    for (const CountryLabel& c : buildCountryLabels(worldOutline)) {
      countries_.push_back({MapCamera::worldPoint(c.point), QString::fromStdString(c.name), c.minZoom});
    }
  } catch (const std::exception& e) {
    // The exception may come after some shapes or names were stored, so all three are emptied: the
    // map has the whole outline or none of it.
    land_.clear();
    landBounds_ = {};
    countries_.clear();
    logLine(QStringLiteral("[SeaDistanceMap]"),
            QStringLiteral("world outline unreadable, drawing sea only: %1").arg(QString::fromUtf8(e.what())));
  }
  // Stands outside the try block, so the ocean names are there even when the outline fails.
  for (const OceanName& o : oceanNames()) {
    oceans_.push_back({MapCamera::worldPoint({o.lat, o.lon}), QString::fromLatin1(o.name), 0});
  }

  auto makeButton = [this](const char* name, const QString& icon, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(kButtonSize, kButtonSize);
    b->setIcon(Icons::icon(icon, colors().onSurfaceVariant));
    b->setIconSize(QSize(kButtonIcon, kButtonIcon));
    b->setToolTip(tip);
    // Without its own cursor a button would inherit the map's open or closed hand.
    b->setCursor(Qt::ArrowCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                    "QToolButton:hover { background: %3; }"
                                    "QToolButton:pressed { background: %4; }"
                                    "QToolButton:focus { border: 2px solid %5; }")
                         .arg(colors().surface.name(), colors().outlineVariant.name(),
                              colors().surfaceContainerHigh.name(), colors().surfaceContainerHighest.name(),
                              colors().primary.name()));
    return b;
  };
  zoomInButton_ = makeButton("zoomInButton", QStringLiteral("add"), tr("Zoom in"));
  zoomOutButton_ = makeButton("zoomOutButton", QStringLiteral("remove"), tr("Zoom out"));
  fitButton_ = makeButton("fitRouteButton", QStringLiteral("fit_screen"), tr("Show the whole route"));
  connect(zoomInButton_, &QToolButton::clicked, this, &SeaDistanceMap::zoomIn);
  connect(zoomOutButton_, &QToolButton::clicked, this, &SeaDistanceMap::zoomOut);
  connect(fitButton_, &QToolButton::clicked, this, &SeaDistanceMap::fitRoute);

  flingTimer_->setInterval(kFlingTickMs);
  connect(flingTimer_, &QTimer::timeout, this, &SeaDistanceMap::flingStep);
  clock_.start();

  setCursor(Qt::OpenHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMapHeight(height);
  rebuildRoute(std::move(route));
}

SeaDistanceMap::~SeaDistanceMap() = default;

void SeaDistanceMap::setRoute(std::vector<RouteCoord> route) {
  // The signature is taken before the route is moved away. An equal one returns early, which keeps
  // the user's pan and zoom.
  if (routeSignature(route) == route_.signature) return;
  rebuildRoute(std::move(route));
  update();
  if (ready_) fitRoute();
}

void SeaDistanceMap::rebuildRoute(std::vector<RouteCoord> route) {
  route_ = buildRoute(route);
  // Each point moves by whole worlds so that no step spans more than half a
  // world: a Pacific crossing stays a short line across the antimeridian.
  lineWorld_.clear();
  lineWorld_.reserve(qsizetype(route_.linePoints.size()));
  for (const GeoPoint& g : route_.linePoints) {
    QPointF w = MapCamera::worldPoint(g);
    if (!lineWorld_.isEmpty()) {
      // With widths in worlds: after a point at 0.95, one at 0.05 gives dx = -0.9, which rounds to
      // -1, so the point moves to 1.05 and the step is 0.1 instead of 0.9. Since the previous
      // point is already shifted, x can run outside a single world on a long route.
      const double dx = w.x() - lineWorld_.back().x();
      w.rx() -= std::round(dx / MapCamera::kWorldSize) * MapCamera::kWorldSize;
    }
    lineWorld_ << w;
  }
}

void SeaDistanceMap::setMapHeight(std::optional<int> height) {
  height_ = height;
  if (height_) {
    setFixedHeight(*height_);
  } else {
    // Undoes an earlier setFixedHeight, which had pinned both the minimum and the maximum.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  QSizePolicy policy(QSizePolicy::Expanding, height_ ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  // Layouts ask heightForWidth only when the policy says so. A free map 800 wide then asks for a
  // height of 400, while a fixed one keeps its own height.
  policy.setHeightForWidth(!height_);
  setSizePolicy(policy);
  updateGeometry();
}

bool SeaDistanceMap::hasHeightForWidth() const { return !height_; }

int SeaDistanceMap::heightForWidth(int width) const { return height_ ? *height_ : width / 2; }

QSize SeaDistanceMap::sizeHint() const { return {640, height_ ? *height_ : 320}; }

void SeaDistanceMap::moveCamera(const GeoPoint& centre, double zoom) {
  camera_.moveTo(centre, zoom);
  onCameraChanged();
}

void SeaDistanceMap::zoomIn() {
  camera_.zoomBy(kZoomStep);
  onCameraChanged();
}

void SeaDistanceMap::zoomOut() {
  camera_.zoomBy(1 / kZoomStep);
  onCameraChanged();
}

void SeaDistanceMap::fitRoute() {
  // With nothing to frame the camera stays where it is, and no change is signalled.
  if (route_.fitPoints.empty()) return;
  camera_.fit(route_.fitPoints, kFitPadding, kFitMaxZoom);
  onCameraChanged();
}

void SeaDistanceMap::onCameraChanged() {
  // Country names follow the zoom; they are chosen again only when it changes.
  if (camera_.zoom() != namesZoom_) namesZoom_ = camera_.zoom();
  update();
  Q_EMIT cameraChanged();
}

void SeaDistanceMap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The camera needs the new size before fitRoute below, which frames the route within it.
  camera_.setViewportSize(size());
  placeButtons();
  // Runs once, at the first size with some area. Later resizes keep the user's view. ready_ is set
  // even for an empty route, so that a later setRoute frames its route at once.
  if (!ready_ && width() > 0 && height() > 0) {
    ready_ = true;
    fitRoute();
  }
  update();
}

void SeaDistanceMap::placeButtons() {
  // Stacks the buttons down the right edge: in a map 640 wide they sit at x = 600, with y = 8, 46
  // and 84.
  const int x = width() - kButtonMargin - kButtonSize;
  int y = kButtonMargin;
  for (QToolButton* b : {zoomInButton_, zoomOutButton_, fitButton_}) {
    b->move(x, y);
    y += kButtonSize + kButtonGap;
  }
}

// --- gestures ------------------------------------------------------------------

void SeaDistanceMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A press catches a gliding map; otherwise the timer would go on panning under the drag.
  stopFling();
  dragging_ = true;
  lastDragPos_ = event->position();
  samples_.clear();
  samples_.push_back({clock_.elapsed(), lastDragPos_});
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void SeaDistanceMap::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  const QPointF pos = event->position();
  // Pans by the distance since the last event, not since the press, so lastDragPos_ has to advance
  // with every move.
  camera_.panBy(pos - lastDragPos_);
  lastDragPos_ = pos;
  const qint64 now = clock_.elapsed();
  // Old samples are trimmed so that the release speed reflects the end of the drag, but at least
  // two stay, since a speed needs two points.
  samples_.push_back({now, pos});
  while (samples_.size() > 2 && now - samples_.front().ms > kVelocityWindowMs) samples_.erase(samples_.begin());
  onCameraChanged();
  event->accept();
}

void SeaDistanceMap::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  const qint64 now = clock_.elapsed();
  // A pointer held still for 80 ms or more before release means the user has put the map down, so
  // no fling starts.
  if (!samples_.empty() && now - samples_.back().ms < kVelocityWindowMs) {
    const DragSample& first = samples_.front();
    const double seconds = double(samples_.back().ms - first.ms) / 1000.0;
    // A press without movement leaves one sample and a span of 0, which must not be divided by.
    // Otherwise 30 px in 60 ms gives 500 px/s, enough for a fling.
    if (seconds > 0) {
      const QPointF v = (samples_.back().pos - first.pos) / seconds;
      if (std::hypot(v.x(), v.y()) >= kFlingMinSpeed) {
        flingVelocity_ = v;
        // The first tick measures its time from the release; a value left from an earlier fling
        // would make the map jump.
        lastFlingMs_ = now;
        flingTimer_->start();
      }
    }
  }
  samples_.clear();
  event->accept();
}

void SeaDistanceMap::flingStep() {
  const qint64 now = clock_.elapsed();
  // Uses the time that really passed, not the timer's interval, so late ticks take longer steps
  // and the glide keeps its pace. At 16 ms the speed falls to about 92 percent; from 500 px/s it
  // reaches the stop speed after about 0.64 s.
  const double dt = double(now - lastFlingMs_) / 1000.0;
  lastFlingMs_ = now;
  camera_.panBy(flingVelocity_ * dt);
  flingVelocity_ *= std::exp(-kFlingDecayPerSecond * dt);
  if (std::hypot(flingVelocity_.x(), flingVelocity_.y()) < kFlingStopSpeed) stopFling();
  // Still needed when the fling has just stopped, because this tick has already panned the camera.
  onCameraChanged();
}

void SeaDistanceMap::stopFling() {
  flingTimer_->stop();
  flingVelocity_ = {};
}

// Qt sends this in place of the second press, so no drag begins here and the release that follows
// goes to the base class. The point under the pointer is the anchor of the zoom.
void SeaDistanceMap::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  stopFling();
  camera_.zoomAround(event->position(), camera_.zoom() + 1);
  onCameraChanged();
  event->accept();
}

void SeaDistanceMap::wheelEvent(QWheelEvent* event) {
  event->ignore();  // the page around the map scrolls
}

void SeaDistanceMap::keyPressEvent(QKeyEvent* event) {
  // Keypad is masked out so that the number pad's keys work, and Shift because many layouts need
  // it to type "+". Any other modifier leaves the key to the base class.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier) return QWidget::keyPressEvent(event);
  const QPointF step(width() * kKeyPanStep, height() * kKeyPanStep);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: zoomOut(); break;
    case Qt::Key_0:
    case Qt::Key_Home: fitRoute(); break;
    // An arrow looks further that way: the map moves the other way.
    case Qt::Key_Left: camera_.panBy({step.x(), 0}); break;
    case Qt::Key_Right: camera_.panBy({-step.x(), 0}); break;
    case Qt::Key_Up: camera_.panBy({0, step.y()}); break;
    case Qt::Key_Down: camera_.panBy({0, -step.y()}); break;
    default: return QWidget::keyPressEvent(event);
  }
  // Reached only by keys handled above, so an unrelated key does not interrupt a fling.
  stopFling();
  // The arrow keys have consecutive codes in Qt and pan the camera directly, so their change is
  // reported here. The zoom and fit methods report their own, and a second report would emit the
  // signal twice.
  if (event->key() >= Qt::Key_Left && event->key() <= Qt::Key_Down) onCameraChanged();
  event->accept();
}

bool SeaDistanceMap::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    // The value is a relative change of scale: 0.25 means 1.25 times, which adds log2(1.25), about
    // 0.32, to the zoom level. At -1 or below the logarithm has no finite result, so such an event
    // falls through to the base class.
    if (gesture->gestureType() == Qt::ZoomNativeGesture && gesture->value() > -1) {
      stopFling();
      camera_.zoomAround(gesture->position(), camera_.zoom() + std::log2(1 + gesture->value()));
      onCameraChanged();
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// --- painting ------------------------------------------------------------------

void SeaDistanceMap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF view = rect();
  QPainterPath frame;
  frame.addRoundedRect(view, kCornerRadius, kCornerRadius);
  p.setClipPath(frame);
  p.fillRect(view, colors().secondaryContainer);
  // Must come before any painting, as the pixmaps are made for cacheRatio_. It differs on the
  // first paint, where it is still 0, and after a move to a screen of another density, where old
  // pixmaps would have the wrong resolution.
  if (devicePixelRatioF() != cacheRatio_) {
    nameCache_.clear();
    labelCache_.clear();
    cacheRatio_ = devicePixelRatioF();
  }
  // The order is the stacking: land lowest, then names, the line, the dots over the line, and the
  // port labels on top.
  paintLand(p, view);
  paintNames(p, view);
  paintLine(p);
  paintDots(p, view);
  paintLabels(p, view);
  if (hasFocus()) {
    // The keyboard's mark: a ring in the primary colour along the edge.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colors().primary, 2));
    // The inset of 1 keeps the whole 2 px pen inside the widget; on the edge itself, half of it
    // would be cut off.
    p.drawRoundedRect(view.adjusted(1, 1, -1, -1), kCornerRadius - 1, kCornerRadius - 1);
  }
}

void SeaDistanceMap::paintLand(QPainter& p, const QRectF& view) const {
  if (land_.empty()) return;
  QPen border(colors().outline, 0.5);
  // A cosmetic pen ignores the transform set below, so borders stay equally thin at every zoom.
  border.setCosmetic(true);
  p.setPen(border);
  p.setBrush(colors().surface);
  const auto [first, last] = camera_.visibleCopies(landBounds_.left(), landBounds_.right());
  for (int copy = first; copy <= last; ++copy) {
    const QTransform toScreen = camera_.worldToScreen(copy);
    // The view is mapped back into world coordinates so that shapes outside it are skipped by
    // their bounds, without transforming their paths.
    const QRectF seen = toScreen.inverted().mapRect(view);
    p.setTransform(toScreen);
    for (const LandPath& lp : land_) {
      if (lp.bounds.intersects(seen)) p.drawPath(lp.path);
    }
  }
  // The steps that follow place things in widget coordinates and would land in the wrong place
  // under the last copy's transform.
  p.resetTransform();
}

void SeaDistanceMap::paintNames(QPainter& p, const QRectF& view) {
  // A pixel width divided by the scale gives world units: 168 px at scale 4 is 42. It keeps a name
  // whose centre lies in a copy just outside the view but whose text reaches into it.
  const double margin = kOceanBox.width() / camera_.scale();
  const auto [first, last] = camera_.visibleCopies(-margin, MapCamera::kWorldSize + margin);
  for (int copy = first; copy <= last; ++copy) {
    const QTransform toScreen = camera_.worldToScreen(copy);
    auto draw = [&](const NameLabel& n, const QSizeF& box, bool ocean) {
      // Only the centre point is transformed; the text keeps its size on screen at any zoom.
      const QPointF at = toScreen.map(n.world);
      const QRectF r(at.x() - box.width() / 2, at.y() - box.height() / 2, box.width(), box.height());
      if (r.intersects(view)) p.drawPixmap(r.topLeft(), namePixmap(n.text, ocean));
    };
    for (const NameLabel& o : oceans_) draw(o, kOceanBox, true);
    for (const NameLabel& c : countries_) {
      if (c.minZoom <= namesZoom_) draw(c, kCountryBox, false);
    }
  }
}

void SeaDistanceMap::paintLine(QPainter& p) const {
  if (lineWorld_.isEmpty()) return;
  // The line's own bounds are used, not 0 to one world, because unwrapped points can lie outside
  // that range.
  const QRectF bounds = lineWorld_.boundingRect();
  const double margin = 4 / camera_.scale();
  const auto [first, last] = camera_.visibleCopies(bounds.left() - margin, bounds.right() + margin);
  p.setPen(QPen(colors().primary, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  for (int copy = first; copy <= last; ++copy) p.drawPolyline(camera_.worldToScreen(copy).map(lineWorld_));
}

void SeaDistanceMap::paintDots(QPainter& p, const QRectF& view) const {
  if (route_.dots.empty()) return;
  const double margin = 10 / camera_.scale();
  const auto [first, last] = camera_.visibleCopies(-margin, MapCamera::kWorldSize + margin);
  p.setPen(QPen(colors().surface, 1.5));
  // Ten pixels of slack exceed the largest dot's reach, 5.5 plus half the 1.5 px pen, so dots cut
  // by the edge are still drawn.
  const QRectF seen = view.adjusted(-10, -10, 10, 10);
  for (int copy = first; copy <= last; ++copy) {
    for (const RouteDot& d : route_.dots) {
      const QPointF at = camera_.project(d.point, copy);
      if (!seen.contains(at)) continue;
      QColor fill;
      switch (d.role) {
        case DotRole::From: fill = kFromColor; break;
        case DotRole::To: fill = colors().primary; break;
        case DotRole::Via: fill = kViaColor; break;
        case DotRole::Node: fill = colors().onSurfaceVariant; break;
      }
      const double r = d.role == DotRole::Node ? kNodeDotRadius : kPortDotRadius;
      p.setBrush(fill);
      p.drawEllipse(at, r, r);
    }
  }
}

void SeaDistanceMap::paintLabels(QPainter& p, const QRectF& view) {
  if (route_.labels.empty()) return;
  const double margin = (kLabelGap + kLabelBox.width()) / camera_.scale();
  const auto [first, last] = camera_.visibleCopies(-margin, MapCamera::kWorldSize + margin);
  for (int copy = first; copy <= last; ++copy) {
    for (const RouteLabel& l : route_.labels) {
      const QPointF at = camera_.project(l.point, copy);
      const QString text = QString::fromStdString(l.text);
      // This reference points into the cache, and the call for the flipped label below may insert
      // and so move entries. It must not be read after that call.
      const QPixmap& right = labelPixmap(text, l.group, false);
      QRectF box(at.x() + kLabelGap, at.y() - kLabelBox.height() / 2, kLabelBox.width(), kLabelBox.height());
      // A label that the map's right edge would cut goes to the left of its
      // point when it fits there.
      const double chip = right.width() / right.devicePixelRatio();
      // In a view 640 wide, a point at x = 600 with an 80 px chip would reach 689, so it is
      // flipped, since 600 - 9 - 80 = 511 is still inside. Points outside the view never flip.
      const bool flip =
          view.contains(at) && box.left() + chip > view.right() && at.x() - kLabelGap - chip >= view.left();
      if (flip) box.moveRight(at.x() - kLabelGap);
      if (box.intersects(view)) p.drawPixmap(box.topLeft(), flip ? labelPixmap(text, l.group, true) : right);
    }
  }
}

const QPixmap& SeaDistanceMap::namePixmap(const QString& text, bool ocean) {
  // The prefix keeps an ocean and a country of the same name apart, as their font, box and opacity
  // differ.
  const QString key = (ocean ? QStringLiteral("o:") : QStringLiteral("c:")) + text;
  auto it = nameCache_.constFind(key);
  if (it != nameCache_.constEnd()) return *it;

  const QSizeF box = ocean ? kOceanBox : kCountryBox;
  const QFont f = sizedFont(font(), ocean ? 10 : 9, ocean, QFont::Normal);
  const QFontMetricsF metrics(f);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width() - 4);
  const double x = (box.width() - metrics.horizontalAdvance(shown)) / 2;
  // Centres the text vertically: in a box 16 high with ascent 10 and descent 3 the baseline is
  // 11.5, leaving 1.5 above and below.
  const double baseline = (box.height() + metrics.ascent() - metrics.descent()) / 2;
  QPainterPath glyphs;
  // The text becomes a path because its outline has to be stroked for the halo.
  glyphs.addText(x, baseline, f, shown);

  const qreal ratio = cacheRatio_ > 0 ? cacheRatio_ : 1;
  // Allocated in device pixels, so at ratio 2 a 168 by 16 box takes 336 by 32. The ratio set next
  // lets the painting below go on in logical units.
  QPixmap pixmap((box * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(colors().surface, 0.7), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(glyphs);  // the halo
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(colors().onSurfaceVariant, ocean ? 0.8 : 0.95));
  p.drawPath(glyphs);
  p.end();
  return *nameCache_.insert(key, pixmap);
}

const QPixmap& SeaDistanceMap::labelPixmap(const QString& text, bool group, bool leftOfPoint) {
  // The side is part of the key because the chip sits at a different place in each of the two
  // pixmaps.
  const QString key = (group ? QStringLiteral("g") : QStringLiteral("p")) + (leftOfPoint ? u'<' : u'>') + text;
  auto it = labelCache_.constFind(key);
  if (it != labelCache_.constEnd()) return *it;

  constexpr double kPad = 6;
  const QFont f = sizedFont(font(), 10, false, group ? QFont::Normal : QFont::Medium);
  const QFontMetricsF metrics(f);
  const QString shown = metrics.elidedText(text, Qt::ElideRight, kLabelBox.width() - 2 * kPad - 1);
  const double chipWidth = std::min(kLabelBox.width() - 1, metrics.horizontalAdvance(shown) + 2 * kPad);
  // The half pixel offsets put the 1 px border on whole pixels. A text 50 wide gives a chip of 62,
  // from 0.5 to 62.5 on the right side, or from 77.5 to 139.5 on the left, where its end lies
  // towards the point.
  const QRectF chip(leftOfPoint ? kLabelBox.width() - 0.5 - chipWidth : 0.5, 1.5, chipWidth, kLabelBox.height() - 3);

  // Right of the point the pixmap is just the chip; left of it, the whole box.
  const QSizeF size(leftOfPoint ? kLabelBox.width() : std::ceil(chipWidth + 1), kLabelBox.height());
  const qreal ratio = cacheRatio_ > 0 ? cacheRatio_ : 1;
  QPixmap pixmap((size * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colors().outlineVariant, 1));
  p.setBrush(withAlpha(colors().surface, 0.85));
  p.drawRoundedRect(chip, 6, 6);
  p.setFont(f);
  p.setPen(group ? colors().onSurfaceVariant : colors().onSurface);
  p.drawText(chip.adjusted(kPad, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  p.end();
  return *labelCache_.insert(key, pixmap);
}

}  // namespace tw::sea_distance
