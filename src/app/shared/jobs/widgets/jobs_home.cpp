/*
 * Assembles the widgets of a job module's home from top to bottom and ties shared behaviour to
 * widgets made elsewhere. addJobsHomeList returns pointers to the parts it placed; the heading and
 * the completed count start without text, so the caller has to fill them. Job cards go into
 * jobsHost through jobsLayout. The result of showLoadState tells the caller whether to go on and
 * draw, and reloadWhenShown runs the caller's load again as the screen comes back into view.
 */
#include "shared/jobs/widgets/jobs_home.h"

#include "shared/jobs/widgets/job_list_tile.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

std::pair<QPushButton*, QPushButton*> makeCreateImportButtons(QWidget* parent, int minimumHeight) {
  auto* create =
      new QPushButton(Icons::icon(QStringLiteral("add"), colors().onPrimary), QStringLiteral("Create New Job"), parent);
  create->setObjectName(QStringLiteral("createJobButton"));
  setButtonStyle(create, ButtonStyle::Filled);
  auto* import =
      new QPushButton(Icons::icon(QStringLiteral("download"), colors().primary), QStringLiteral("Import Job"), parent);
  import->setObjectName(QStringLiteral("importJobButton"));
  setButtonStyle(import, ButtonStyle::Outlined);
  if (minimumHeight > 0) {
    create->setMinimumHeight(minimumHeight);
    import->setMinimumHeight(minimumHeight);
  }
  return {create, import};
}

JobsHomeList addJobsHomeList(QWidget* content, QVBoxLayout* layout) {
  JobsHomeList list;
  // The pair holds create first and import second, and std::tie assigns in that order. Both are
  // QPushButton pointers, so a swap would still compile.
  std::tie(list.create, list.import) = makeCreateImportButtons(content, 48);
  layout->addWidget(list.create);
  layout->addWidget(list.import);
  list.heading = makeSectionLabel(QString(), QStringLiteral("activeJobsHeadingLabel"), content);
  layout->addWidget(list.heading);
  // The cards get a host and a layout of their own, so they can be cleared and drawn again without
  // touching the buttons above or the tiles below.
  list.jobsHost = new QWidget(content);
  list.jobsHost->setObjectName(QStringLiteral("jobsWidget"));
  list.jobsLayout = new QVBoxLayout(list.jobsHost);
  list.jobsLayout->setContentsMargins(0, 0, 0, 0);
  list.jobsLayout->setSpacing(8);
  layout->addWidget(list.jobsHost);
  layout->addSpacing(8);
  list.pastJobs = new JobListTile(QStringLiteral("folder"), QStringLiteral("Past Jobs & Reports"));
  list.pastJobs->setObjectName(QStringLiteral("pastJobsTile"));
  // Made without a parent; addTrailing makes the tile its parent.
  list.completedCount = new QLabel;
  list.completedCount->setObjectName(QStringLiteral("completedCountLabel"));
  setTextColor(list.completedCount, colors().onSurfaceVariant);
  list.pastJobs->addTrailing(list.completedCount);
  layout->addWidget(makeCardWith(list.pastJobs, QStringLiteral("pastJobsCardFrame"), content));
  list.userGuide = new JobListTile(QStringLiteral("menu_book"), QStringLiteral("User Guide"));
  list.userGuide->setObjectName(QStringLiteral("userGuideTile"));
  layout->addWidget(makeCardWith(list.userGuide, QStringLiteral("userGuideCardFrame"), content));
  layout->addStretch(1);
  return list;
}

QFrame* addNoJobsCard(QWidget* host, QVBoxLayout* layout, const NoJobsCard& card) {
  QFrame* frame = makeCard(card.frameName, host);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(16, 20, 16, 20);
  auto* text = new QLabel(card.text, frame);
  text->setObjectName(card.labelName);
  if (card.centred) text->setAlignment(Qt::AlignCenter);
  setTextColor(text, colors().onSurfaceVariant);
  inner->addWidget(text);
  layout->addWidget(frame);
  return frame;
}

void attachJobCardGestures(QWidget* tile, SwipeAction remove, std::optional<SwipeAction> lead,
                           std::function<void()> actions) {
  SwipeToAct::attachDirectional(tile, std::move(remove), std::move(lead));
  // Installed last, so a right click (the long press) opens the job's actions.
  LongPress::attach(tile, [actions = std::move(actions)](QPoint) { actions(); });
}

// reload is copied into the first connection and moved into the second; the other way round, the
// copy would come from a function already moved from. With screen as the context, Qt drops both
// connections when the screen is destroyed.
void reloadWhenShown(QWidget* screen, std::function<void()> reload) {
  auto* aware = new RouteAwareness(screen);
  QObject::connect(aware, &RouteAwareness::pushed, screen, reload);
  QObject::connect(aware, &RouteAwareness::nextPopped, screen, std::move(reload));
}

// Loading is tested before the error, so an error kept from the last load stays out of sight while
// a new one runs: loading with a non-empty error shows the progress and returns false. On true,
// pages is not touched.
bool showLoadState(LoadStatePages* pages, bool loading, const QString& error, std::function<void()> retry) {
  if (loading) {
    pages->showLoading();
    return false;
  }
  if (!error.isEmpty()) {
    pages->showError(error, std::move(retry));
    return false;
  }
  return true;
}

}  // namespace tw
