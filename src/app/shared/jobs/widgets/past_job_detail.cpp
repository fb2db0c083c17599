/*
 * Builds the pieces of a past job's screen and runs the reactivation behind its button. The body
 * is a bare column, so the "Reactivate" bar lands wherever the column has got to when
 * addReactivateBar is called. reactivatePastJob asks, runs the caller's step and goes back to the
 * home route. The screen may be destroyed during either wait, so the run holds it by QPointer and
 * checks it again after each one.
 */
#include "shared/jobs/widgets/past_job_detail.h"

#include "core/export/widgets/past_exports_list.h"
#include "shared/jobs/widgets/job_list_tile.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shell/cards.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tw {

ScreenFrame* fillPastJobFrame(QWidget* screen) {
  ScreenFrame* frame = ScreenFrame::fill(screen, QStringLiteral("Past Job"));
  frame->titleLabel()->setTextFormat(Qt::PlainText);
  return frame;
}

PastJobDetailBody makePastJobDetailBody() {
  PastJobDetailBody body;
  body.widget = new QWidget;
  body.layout = new QVBoxLayout(body.widget);
  body.layout->setContentsMargins(0, 0, 0, 0);
  body.layout->setSpacing(0);
  return body;
}

QPushButton* addReactivateBar(const PastJobDetailBody& body, const QMargins& margins) {
  QPushButton* button = makeReactivateButton(body.widget);
  auto* bar = new QVBoxLayout;
  bar->setContentsMargins(margins);
  bar->addWidget(button);
  body.layout->addLayout(bar);
  return button;
}

void connectPastJobDetail(QWidget* screen, QPushButton* reactivate, std::function<void()> onReactivate,
                          std::function<void()> onPlaced) {
  // The screen is the context of both connections, so neither callback runs after it is destroyed.
  QObject::connect(reactivate, &QPushButton::clicked, screen, std::move(onReactivate));
  auto* aware = new RouteAwareness(screen);
  QObject::connect(aware, &RouteAwareness::pushed, screen, std::move(onPlaced));
}

// Starts from the tile title for its plain text and two-line limit, then replaces the "titleLabel"
// name and the body style that came with it.
QLabel* makeJobNameHeading(const QString& name, QWidget* parent) {
  QLabel* heading = makeTileTitle(name, parent, true);
  heading->setObjectName(QStringLiteral("jobNameLabel"));
  setTextStyle(heading, TextStyle::Title);
  return heading;
}

QLabel* makeSummaryKey(const QString& label, QWidget* parent) {
  auto* key = new QLabel(label, parent);
  // A fixed width makes the values of stacked rows start at the same place.
  key->setFixedWidth(110);
  setTextColor(key, colors().onSurfaceVariant);
  return key;
}

QPushButton* makeReactivateButton(QWidget* parent) {
  auto* button =
      new QPushButton(Icons::icon(QStringLiteral("refresh"), colors().onPrimary), QStringLiteral("Reactivate"), parent);
  button->setObjectName(QStringLiteral("reactivateButton"));
  setButtonStyle(button, ButtonStyle::Filled);
  return button;
}

// Each call sets both the enabled state and the text, so false fully undoes true. After a failed
// reactivation the caller has to pass false, or the button stays disabled.
void showReactivating(QPushButton* button, bool reactivating) {
  button->setEnabled(!reactivating);
  button->setText(reactivating ? QStringLiteral("Reactivating…") : QStringLiteral("Reactivate"));
}

PastExportsList* addPastReportsSection(QWidget* content, QVBoxLayout* layout, const PastReportsSection& section) {
  layout->addWidget(makeSectionLabel(QStringLiteral("Reports"), QStringLiteral("reportsHeadingLabel"), content));
  PastExportsListConfig config;
  config.jobId = section.jobId;
  config.moduleType = section.moduleType;
  config.emptyText = section.emptyText;
  config.embedded = true;
  auto* list = section.reports ? new PastExportsList(config, *section.reports) : new PastExportsList(config);
  list->setObjectName(QStringLiteral("pastExportsList"));
  layout->addWidget(makeCardWith(list, QStringLiteral("reportsCardFrame"), content));
  layout->addStretch(1);
  return list;
}

namespace {

// The steps are held in one shared place: the caller's own copy may go while
// the question is open.
QCoro::Task<> runReactivation(QPointer<QWidget> screen, std::shared_ptr<const ReactivateSteps> steps) {
  QCoro::Task<bool> asking = confirmReactivateJob(screen, steps->keptText);
  const bool yes = co_await std::move(asking);
  // Either the answer was no or the screen went away while the question was open; the job is left
  // as it was.
  if (!yes || !screen) co_return;
  // steps must live until this task is done: if the callback is a coroutine lambda, its captures
  // sit in the function object and not in the task.
  QCoro::Task<std::optional<QString>> reactivating = steps->reactivate();
  const std::optional<QString> failure = co_await std::move(reactivating);
  if (!screen) co_return;
  // A set optional is a failure even when its text is empty; only an empty optional goes on to the
  // navigation below.
  if (failure) {
    hideNotice(screen);
    showNotice(screen, *failure);
    co_return;
  }
  if (Navigator* nav = Navigator::of(screen)) nav->popUntil(steps->homeRoute);
}

}  // namespace

// Not a coroutine itself: it packs the arguments and hands back the task of runReactivation, which
// owns its copies.
QCoro::Task<> reactivatePastJob(QWidget* screen, ReactivateSteps steps) {
  return runReactivation(QPointer<QWidget>(screen), std::make_shared<const ReactivateSteps>(std::move(steps)));
}

}  // namespace tw
