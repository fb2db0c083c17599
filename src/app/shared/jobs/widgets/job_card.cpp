/*
 * Makes a widget press as one button, and runs a job's completion from question to closed card or
 * failure notice.
 */
#include "shared/jobs/widgets/job_card.h"

#include "shell/confirm_dialog.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {

PressableHost::PressableHost(QWidget* child, QWidget* parent) : PressableRow(parent) {
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

QCoro::Task<> confirmCompleteJob(QWidget* card, QString title, QString text,
                                 std::function<std::optional<QString>()> complete) {
  // The card can be destroyed while the question is open; self is then null and complete is not
  // run.
  QPointer<QWidget> self(card);
  ConfirmRequest request{std::move(title), std::move(text), QStringLiteral("Complete")};
  request.style = ConfirmStyle::Filled;
  const bool yes = co_await confirm(card, std::move(request));
  if (!yes || !self) co_return;
  // The card is used after this call without another look at self, so complete must not delete it.
  if (const std::optional<QString> failure = complete()) {
    hideNotice(card);
    showNotice(card, *failure);
    co_return;
  }
  if (Route* route = Route::of(card)) route->close();
}

}  // namespace tw
