#include "modules/hold_condition/widgets/jobs_home_list.h"

#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shell/cards.h"
#include "shell/icons.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

JobsHomeList addJobsHomeList(QWidget* content, QVBoxLayout* layout) {
  JobsHomeList list;
  list.create = new QPushButton(Icons::icon(QStringLiteral("add"), colors().onPrimary),
                                QStringLiteral("Create New Job"), content);
  list.create->setObjectName(QStringLiteral("createJobButton"));
  setButtonStyle(list.create, ButtonStyle::Filled);
  list.create->setMinimumHeight(48);
  list.import =
      new QPushButton(Icons::icon(QStringLiteral("download"), colors().primary), QStringLiteral("Import Job"), content);
  list.import->setObjectName(QStringLiteral("importJobButton"));
  setButtonStyle(list.import, ButtonStyle::Outlined);
  list.import->setMinimumHeight(48);
  layout->addWidget(list.create);
  layout->addWidget(list.import);
  list.heading = makeSectionLabel(QString(), QStringLiteral("activeJobsHeadingLabel"), content);
  layout->addWidget(list.heading);
  list.jobsHost = new QWidget(content);
  list.jobsHost->setObjectName(QStringLiteral("jobsWidget"));
  list.jobsLayout = new QVBoxLayout(list.jobsHost);
  list.jobsLayout->setContentsMargins(0, 0, 0, 0);
  list.jobsLayout->setSpacing(8);
  layout->addWidget(list.jobsHost);
  layout->addSpacing(8);
  list.pastJobs = new HcListTile(QStringLiteral("folder"), QStringLiteral("Past Jobs & Reports"));
  list.pastJobs->setObjectName(QStringLiteral("pastJobsTile"));
  list.completedCount = new QLabel;
  list.completedCount->setObjectName(QStringLiteral("completedCountLabel"));
  setTextColor(list.completedCount, colors().onSurfaceVariant);
  list.pastJobs->addTrailing(list.completedCount);
  layout->addWidget(makeCardWith(list.pastJobs, QStringLiteral("pastJobsCardFrame"), content));
  list.userGuide = new HcListTile(QStringLiteral("menu_book"), QStringLiteral("User Guide"));
  list.userGuide->setObjectName(QStringLiteral("userGuideTile"));
  layout->addWidget(makeCardWith(list.userGuide, QStringLiteral("userGuideCardFrame"), content));
  layout->addStretch(1);
  return list;
}

}  // namespace tw
