#pragma once
// What the surveyor sees of cloud sync on job lists and the draft survey
// home: a job's status glyph, the bare status icon, the phase line and the
// "Sync now" button. Each reads a SyncState and redraws when it notifies;
// none writes to it. What a click does is given by the screen that places it.

#include "core/jobs/job_identity.h"
#include "core/sync/sync_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;
class QSequentialAnimationGroup;

namespace tw {

// The status icon alone: a cloud picture per status in its colour role, with
// a badge at the lower right for waiting, error and merged; the syncing cloud
// pulses while it is shown. The widget is 1.12 x size square: the badge
// overhangs the glyph's square by 0.12 of the size.
class SyncGlyphIcon : public QWidget {
  Q_OBJECT
 public:
  explicit SyncGlyphIcon(JobSyncStatus status, int size = 18, QWidget* parent = nullptr);
  ~SyncGlyphIcon() override;

  void setStatus(JobSyncStatus status);
  JobSyncStatus status() const { return status_; }
  int glyphSize() const { return size_; }
  // The cloud's opacity now (1 unless pulsing).
  qreal opacity() const { return opacity_; }
  bool isPulsing() const;

  // The badge circle's rectangle in widget coordinates; empty without a badge.
  QRectF badgeRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updatePulse();

  JobSyncStatus status_;
  int size_;
  qreal opacity_ = 1.0;
  QSequentialAnimationGroup* pulse_ = nullptr;
};

// A job's glyph: nothing while sync is off, nobody is signed in or the job
// belongs to no or another account; else its status icon (waiting when none
// is known) at 18 pixels with the status text as hover tooltip; a click runs
// onTap. The shown glyph is a tap target of its own: its click never reaches
// the row or list it sits in, so tapping it does not also open the job.
class SyncGlyph : public QWidget {
  Q_OBJECT
 public:
  SyncGlyph(long long jobId, std::optional<long long> ownerUserId, std::function<void()> onTap = {}, int size = 18,
            QWidget* parent = nullptr);
  // For tests and tools: the state watched and the reader of the signed-in user.
  SyncGlyph(long long jobId, std::optional<long long> ownerUserId, std::function<void()> onTap, int size,
            SyncState& state, UserIdReader signedInUser, QWidget* parent = nullptr);

  // Whether the icon is shown; its status then.
  bool isShown() const;
  JobSyncStatus shownStatus() const;
  SyncGlyphIcon* icon() const { return icon_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void render();

  long long jobId_;
  std::optional<long long> ownerUserId_;
  std::function<void()> onTap_;
  QPointer<SyncState> state_;
  UserIdReader signedInUser_;
  SyncGlyphIcon* icon_;
};

// The phase line: an icon (crossed-out cloud when offline) and the phase
// text in the muted colour, at least 44 pixels high, tooltip "Sync now";
// nothing while the phase has no line.
class SyncStatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit SyncStatusLine(SyncState& state, std::function<void()> onTap = {}, QWidget* parent = nullptr);

  QString text() const;
  QString iconName() const { return iconName_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void render();

  QPointer<SyncState> state_;
  std::function<void()> onTap_;
  QLabel* iconLabel_;
  QLabel* textLabel_;
  QString iconName_;
};

// The title bar's "Sync now" button: hidden while sync is off, disabled
// while a cycle runs, its arrows turning counter-clockwise (one turn per
// 1200 ms) for as long as the phase is syncing; the last turn runs to its end.
class SyncNowButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kTurnMs = 1200;

  explicit SyncNowButton(std::function<void()> onPressed, SyncState& state, QWidget* parent = nullptr);
  ~SyncNowButton() override;

  // Stops watching the old state, watches this one and applies its phase at once.
  void setState(SyncState& state);
  bool isTurning() const;
  // The icon's rotation in degrees (0 to -360).
  qreal angle() const { return angle_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();

  std::function<void()> onPressed_;
  QPointer<SyncState> state_;
  QMetaObject::Connection watching_;
  QVariantAnimation* turn_;
  qreal angle_ = 0;
};

}  // namespace tw
