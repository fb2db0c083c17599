#include "features/settings/recently_deleted_screen.h"

#include "core/async/tasks.h"
#include "features/settings/recently_deleted_controller.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

RecentlyDeletedScreen::RecentlyDeletedScreen(SyncEngine* engine, QWidget* parent)
    : QWidget(parent), controller_(new RecentlyDeletedController(engine, this)) {
  setObjectName(QStringLiteral("recentlyDeletedScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Recently deleted"));
  connect(controller_, &RecentlyDeletedController::changed, this, &RecentlyDeletedScreen::render);
  render();
  runAndForget(controller_->load());
}

void RecentlyDeletedScreen::render() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("recentlyDeletedBodyWidget"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 8, 16, 24);
  column->setSpacing(8);
  if (controller_->loading()) {
    column->addStretch();
    auto* progress = new ProgressCircle(36, body);
    progress->setObjectName(QStringLiteral("loadingProgressCircle"));
    column->addWidget(progress, 0, Qt::AlignCenter);
    column->addStretch();
  } else if (controller_->loadError()) {
    QPointer<RecentlyDeletedController> controller(controller_);
    auto* panel = new LoadErrorPanel(
        *controller_->loadError(),
        [controller] {
          if (controller) runAndForget(controller->retry());
        },
        body);
    panel->setObjectName(QStringLiteral("loadErrorPanel"));
    column->addWidget(panel);
    column->addStretch();
  } else if (controller_->jobs().empty()) {
    column->addStretch();
    auto* empty = new QLabel(QStringLiteral("Nothing deleted in the last 30 days."), body);
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    setTextColor(empty, colors().onSurfaceVariant);
    column->addWidget(empty);
    column->addStretch();
  } else {
    for (const RemoteJob& job : controller_->jobs()) {
      QFrame* card = makeCard(QStringLiteral("deletedJobCardFrame"), body);
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(16, 12, 8, 12);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      // Texts from the cloud are shown as they are, never as markup.
      const auto addLine = [&](const QString& text, const QString& name, TextStyle style) {
        auto* label = new QLabel(text, card);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        setTextStyle(label, style);
        if (style != TextStyle::Body) setTextColor(label, colors().onSurfaceVariant);
        texts->addWidget(label);
      };
      addLine(RecentlyDeletedController::titleOf(job), QStringLiteral("jobTitleLabel"), TextStyle::Body);
      const QString detail = RecentlyDeletedController::detailOf(job);
      if (!detail.isEmpty()) addLine(detail, QStringLiteral("jobDetailLabel"), TextStyle::Small);
      addLine(RecentlyDeletedController::deletedOf(job), QStringLiteral("jobDeletedLabel"), TextStyle::Small);
      row->addLayout(texts, 1);
      const bool restoring = controller_->isRestoring(job.job_uuid);
      auto* button = new QPushButton(restoring ? QStringLiteral("Restoring…") : QStringLiteral("Restore"), card);
      button->setObjectName(QStringLiteral("restoreButton"));
      button->setProperty("jobUuid", job.job_uuid);
      setButtonStyle(button, ButtonStyle::Text);
      button->setEnabled(!restoring);
      const QString uuid = job.job_uuid;
      connect(button, &QPushButton::clicked, this, [this, uuid] { restore(uuid); });
      row->addWidget(button, 0, Qt::AlignVCenter);
      column->addWidget(card);
    }
    column->addStretch();
  }
  frame_->setBody(body);
}

void RecentlyDeletedScreen::restore(const QString& jobUuid) {
  QPointer<RecentlyDeletedScreen> self(this);
  runAndForget([](QPointer<RecentlyDeletedScreen> screen, QString uuid) -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> restoring = screen->controller_->restore(uuid);
    const std::optional<QString> message = co_await std::move(restoring);
    if (!screen || !message) co_return;
    hideNotice(screen);
    showNotice(screen, *message);
  }(self, jobUuid));
}

}  // namespace tw
