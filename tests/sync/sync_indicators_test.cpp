// The sync indicators offscreen: when a job's glyph shows, each status icon
// drawn to an image and checked for its colour role and its badge, the
// pulse's life, the phase line, and the Sync now button's visibility and
// turning.

#include "shared/widgets/sync_indicators.h"
#include "core/sync/sync_texts.h"
#include "platform/preferences_store.h"
#include "shell/theme.h"
#include "test_env.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <memory>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

class SyncIndicatorsTest : public TidewickTest {
 protected:
  SyncIndicatorsTest() { state.setPhase(SyncPhase::idle); }

  std::unique_ptr<SyncGlyph> glyph(std::optional<long long> owner, std::function<void()> onTap = {}) {
    auto g = std::make_unique<SyncGlyph>(5, owner, std::move(onTap), 18, state, [this] { return user; });
    g->show();
    return g;
  }

  SyncState state;
  std::optional<long long> user = 7;
};

// The icon drawn on a transparent image, at 40 pixels for clear samples.
QImage draw(JobSyncStatus status, int size = 40) {
  SyncGlyphIcon icon(status, size);
  QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

// Opaque pixels of about this colour inside the rectangle.
int count(const QImage& image, const QColor& color, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() > 200 && near(pixel, color)) ++n;
    }
  }
  return n;
}

TEST_F(SyncIndicatorsTest, TheGlyphShowsOnlyForTheSignedInAccountsJobsWhileSyncIsOn) {
  EXPECT_TRUE(glyph(7)->isShown());
  EXPECT_EQ(glyph(7)->shownStatus(), JobSyncStatus::waiting);  // no status known yet
  EXPECT_EQ(glyph(7)->toolTip(), QStringLiteral("Waiting to sync"));
  EXPECT_FALSE(glyph(8)->isShown());             // another account's job
  EXPECT_FALSE(glyph(std::nullopt)->isShown());  // a job of no account
  auto watched = glyph(7);
  state.setJobStatus(5, JobSyncStatus::conflictResolved);
  EXPECT_EQ(watched->shownStatus(), JobSyncStatus::conflictResolved);
  EXPECT_EQ(watched->toolTip(), QStringLiteral("Synced — changes merged"));
  state.setPhase(SyncPhase::disabled);
  EXPECT_FALSE(watched->isShown());
  EXPECT_EQ(watched->size(), QSize(0, 0));
  state.setPhase(SyncPhase::idle);
  EXPECT_TRUE(watched->isShown());
  user.reset();
  state.setPhase(SyncPhase::offline);
  EXPECT_FALSE(watched->isShown());
}

TEST_F(SyncIndicatorsTest, AClickOnTheGlyphRunsItsAction) {
  int taps = 0;
  auto g = glyph(7, [&taps] { ++taps; });
  const QPoint centre = g->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, g->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, g->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(g.get(), &press);
  QCoreApplication::sendEvent(g.get(), &release);
  EXPECT_EQ(taps, 1);
  glyph(7)->hide();  // without an action a click does nothing
}

struct IconCase {
  JobSyncStatus status;
  QColor ColorScheme::*role;
  bool badge;
};

TEST_F(SyncIndicatorsTest, EachStatusIsDrawnInItsColourWithItsBadge) {
  const IconCase cases[] = {
      {JobSyncStatus::synced, &ColorScheme::primary, false},
      {JobSyncStatus::waiting, &ColorScheme::onSurfaceVariant, true},
      {JobSyncStatus::syncing, &ColorScheme::primary, false},
      {JobSyncStatus::error, &ColorScheme::error, true},
      {JobSyncStatus::conflictResolved, &ColorScheme::primary, true},
  };
  const int size = 40;
  for (const IconCase& c : cases) {
    const QImage image = draw(c.status, size);
    const std::string name = syncStatusText(c.status).toStdString();
    EXPECT_EQ(image.size(), QSize(45, 45)) << name;  // the badge overhangs by 0.12 of the size
    const QColor role = colors().*c.role;
    EXPECT_GT(count(image, role, QRect(0, 0, size / 2, size)), 20) << name;
    for (const auto other : {&ColorScheme::primary, &ColorScheme::error}) {
      if (other != c.role && colors().*other != role) {
        EXPECT_EQ(count(image, colors().*other, image.rect()), 0) << name;
      }
    }
    SyncGlyphIcon icon(c.status, size);
    const QRectF badge = icon.badgeRect();
    EXPECT_EQ(!badge.isEmpty(), c.badge) << name;
    if (!c.badge) continue;
    // A circle of 0.6 of the size, flush with the overhanging corner.
    EXPECT_DOUBLE_EQ(badge.width(), 24.0);
    EXPECT_DOUBLE_EQ(badge.right(), 44.8);
    EXPECT_DOUBLE_EQ(badge.bottom(), 44.8);
    // Its rim is drawn in the surface colour, past the glyph's own square.
    const QColor rim = image.pixelColor(int(badge.center().x()), int(badge.bottom()) - 2);
    EXPECT_GT(rim.alpha(), 200) << name;
    EXPECT_TRUE(near(rim, colors().surface)) << name;
    // Its mark lies in the badge, in the status's colour.
    EXPECT_GT(count(image, role, badge.adjusted(4, 4, -4, -4).toRect()), 3) << name;
    EXPECT_EQ(image.pixelColor(44, 2).alpha(), 0) << name;
  }
}

TEST_F(SyncIndicatorsTest, TheSyncingCloudPulsesWhileItIsShown) {
  auto holder = std::make_unique<QWidget>();
  auto* icon = new SyncGlyphIcon(JobSyncStatus::syncing, 18, holder.get());
  EXPECT_FALSE(icon->isPulsing());  // not shown yet
  holder->show();
  EXPECT_TRUE(icon->isPulsing());
  QList<qreal> seen;
  ASSERT_TRUE(waitUntil(
      [&] {
        seen << icon->opacity();
        return icon->opacity() < 0.6;
      },
      3s));
  for (const qreal opacity : seen) {
    EXPECT_GE(opacity, 0.35 - 1e-9);
    EXPECT_LE(opacity, 1.0);
  }
  icon->setStatus(JobSyncStatus::synced);
  EXPECT_FALSE(icon->isPulsing());
  EXPECT_EQ(icon->opacity(), 1.0);
  icon->setStatus(JobSyncStatus::syncing);
  EXPECT_TRUE(icon->isPulsing());
  holder->hide();  // removed from the screen
  EXPECT_FALSE(icon->isPulsing());
}

TEST_F(SyncIndicatorsTest, ThePhaseLine) {
  int taps = 0;
  SyncStatusLine line(state, [&taps] { ++taps; });
  line.show();
  EXPECT_EQ(line.text(), QStringLiteral("Not synced yet"));
  EXPECT_EQ(line.iconName(), QStringLiteral("cloud_queue"));
  EXPECT_GE(line.height(), 44);
  EXPECT_EQ(line.toolTip(), QStringLiteral("Sync now"));
  state.setPhase(SyncPhase::offline);
  EXPECT_EQ(line.text(), QStringLiteral("Offline — will sync when connected"));
  EXPECT_EQ(line.iconName(), QStringLiteral("cloud_off"));
  state.setPhase(SyncPhase::disabled);
  EXPECT_TRUE(line.isHidden());
  state.setPhase(SyncPhase::syncing);
  EXPECT_EQ(line.text(), QStringLiteral("Syncing…"));
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&line, &release);
  EXPECT_EQ(taps, 1);
}

TEST_F(SyncIndicatorsTest, TheSyncNowButtonTurnsWhileSyncingAndFinishesItsTurn) {
  int presses = 0;
  SyncNowButton button([&presses] { ++presses; }, state);
  button.show();
  EXPECT_TRUE(button.isVisible());
  EXPECT_EQ(button.toolTip(), QStringLiteral("Sync now"));
  button.click();
  EXPECT_EQ(presses, 1);

  state.setPhase(SyncPhase::syncing);
  EXPECT_FALSE(button.isEnabled());
  EXPECT_TRUE(button.isTurning());
  button.click();
  EXPECT_EQ(presses, 1);
  ASSERT_TRUE(waitUntil([&] { return button.angle() < -30; }, 2s));
  // Still syncing after a whole turn: the next turn follows.
  processEvents();
  QThread::msleep(SyncNowButton::kTurnMs);
  processEvents(5);
  EXPECT_TRUE(button.isTurning());

  state.setPhase(SyncPhase::idle);
  EXPECT_TRUE(button.isEnabled());
  EXPECT_TRUE(button.isTurning());  // the turn runs to its end
  ASSERT_TRUE(waitUntil([&] { return !button.isTurning(); }, 2s));
  EXPECT_EQ(button.angle(), 0.0);

  state.setPhase(SyncPhase::disabled);
  EXPECT_TRUE(button.isHidden());

  // Another state: the old one is no longer watched, the new phase applies at once.
  SyncState other;
  other.setPhase(SyncPhase::syncing);
  button.setState(other);
  EXPECT_TRUE(button.isVisible());
  EXPECT_FALSE(button.isEnabled());
  state.setPhase(SyncPhase::idle);
  EXPECT_FALSE(button.isEnabled());
}

}  // namespace
