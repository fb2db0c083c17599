#include "modules/stowage/screens/stow_job_card_screen.h"

#include "core/async/tasks.h"
#include "features/settings/settings_tile.h"
#include "modules/stowage/screens/stow_job_card_controller.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {
namespace {

struct Tile {
  const char* objectName;
  const char* title;
  const char* subtitle;
  const char* icon;
  QLatin1StringView route;
};

const Tile kTiles[] = {
    {"setupTile", "Setup", "Holds, capacities, grades, job settings", "tune", routes::kStowageSetup},
    {"plannerTile", "Planner", "Max cargo, SF sweep, contract check, seed final", "calculate_outlined",
     routes::kStowagePlanner},
    {"distributionTile", "Distribution", "Plan and actual tonnage per hold and grade", "grid_on", routes::kStowageGrid},
    {"exportTile", "Export & Reports", "Loading Plan and Stowage Plan documents", "description",
     routes::kStowageExport},
};

// A small rounded label: the job's status, or one of its counts.
QLabel* makeChip(const QString& objectName, bool tonal, QWidget* parent) {
  auto* chip = new QLabel(parent);
  chip->setObjectName(objectName);
  chip->setTextFormat(Qt::PlainText);
  setTextStyle(chip, TextStyle::Small);
  const QColor fill = tonal ? colors().secondaryContainer : colors().surfaceContainerLowest;
  const QColor text = tonal ? colors().onSecondaryContainer : colors().onSurfaceVariant;
  const QColor border = tonal ? colors().secondaryContainer : colors().outlineVariant;
  chip->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; color: %3; border: 1px solid %4; "
                                     "border-radius: 8px; padding: 4px 10px; }")
                          .arg(objectName, fill.name(), text.name(), border.name()));
  return chip;
}

}  // namespace

StowJobCardScreen::StowJobCardScreen(StowJobCardController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowJobCardController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowJobCardScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Stowage Job"));
  frame_->titleLabel()->setTextFormat(Qt::PlainText);

  pages_ = new LoadStatePages(QStringLiteral("jobCardPagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("jobCard"), {16, 16, 16, 24}, 12);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  // The summary card.
  QFrame* summary = makeCard(QStringLiteral("summaryCardFrame"), content);
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(16, 16, 16, 16);
  summaryLayout->setSpacing(6);
  vessel_ = new QLabel(summary);
  vessel_->setObjectName(QStringLiteral("vesselLabel"));
  vessel_->setTextFormat(Qt::PlainText);
  vessel_->setWordWrap(true);
  setTextStyle(vessel_, TextStyle::Headline);
  placeAndDate_ = new QLabel(summary);
  placeAndDate_->setObjectName(QStringLiteral("placeAndDateLabel"));
  placeAndDate_->setTextFormat(Qt::PlainText);
  placeAndDate_->setWordWrap(true);
  setTextColor(placeAndDate_, colors().onSurfaceVariant);
  auto* chips = new QHBoxLayout;
  chips->setContentsMargins(0, 6, 0, 0);
  chips->setSpacing(6);
  statusChip_ = makeChip(QStringLiteral("statusChipLabel"), true, summary);
  chips->addWidget(statusChip_);
  for (const char* name : {"holdsChipLabel", "gradesChipLabel", "planEntriesChipLabel", "finalEntriesChipLabel"}) {
    QLabel* chip = makeChip(QString::fromLatin1(name), false, summary);
    countChips_ << chip;
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  summaryLayout->addWidget(vessel_);
  summaryLayout->addWidget(placeAndDate_);
  summaryLayout->addLayout(chips);
  column->addWidget(summary);

  // The four working screens.
  for (const Tile& tile : kTiles) {
    auto* entry = new SettingsTile(QString::fromLatin1(tile.icon), QString::fromLatin1(tile.title),
                                   QString::fromUtf8(tile.subtitle), true);
    entry->setObjectName(QString::fromLatin1(tile.objectName));
    column->addWidget(makeCardWith(entry, QString::fromLatin1(tile.objectName) + QStringLiteral("CardFrame"), content));
    const QString route(tile.route);
    connect(entry, &SettingsTile::clicked, this, [this, route]() { open(route); });
  }

  toggle_ = new QPushButton(content);
  toggle_->setObjectName(QStringLiteral("toggleCompleteButton"));
  setButtonStyle(toggle_, ButtonStyle::Outlined);
  toggle_->setMinimumHeight(44);
  column->addSpacing(4);
  column->addWidget(toggle_);
  column->addStretch(1);
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &StowJobCardScreen::takeJob);
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(reload()); });
  connect(toggle_, &QPushButton::clicked, this, [this]() { runAndForget(toggleComplete()); });
  connect(controller_, &StowJobCardController::changed, this, &StowJobCardScreen::render);
  connect(controller_, &StowJobCardController::notice, this, [this](const QString& text) { showNotice(this, text); });
  render();
}

void StowJobCardScreen::takeJob() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) runAndForget(reload());
}

QCoro::Task<> StowJobCardScreen::reload() {
  // The figures on screen stay until the new ones are read.
  co_await controller_->load();
}

QCoro::Task<> StowJobCardScreen::toggleComplete() { co_await controller_->toggleComplete(); }

void StowJobCardScreen::open(const QString& route) {
  const auto& job = controller_->job();
  Navigator* nav = Navigator::of(this);
  if (!job || !nav) return;
  nav->pushNamed(route, QVariant::fromValue<qlonglong>(job->id));
}

void StowJobCardScreen::render() {
  const auto& job = controller_->job();
  if (!controller_->loadError().isEmpty()) {
    pages_->showError(controller_->loadError(), [this]() { runAndForget(reload()); });
    return;
  }
  if (!job || controller_->isLoading()) {
    frame_->setTitle(QStringLiteral("Stowage Job"));
    pages_->showLoading();
    return;
  }
  frame_->setTitle(job->name);
  vessel_->setText(controller_->vesselText());
  placeAndDate_->setText(controller_->placeAndDateText());
  const bool completed = controller_->isCompleted();
  statusChip_->setText(completed ? QStringLiteral("Completed") : QStringLiteral("Active"));
  const int counts[] = {controller_->holdsCount(), controller_->gradesCount(), controller_->planEntriesCount(),
                        controller_->finalEntriesCount()};
  const char* words[] = {" holds", " grades", " plan entries", " final entries"};
  for (int i = 0; i < countChips_.size(); ++i)
    countChips_[i]->setText(QString::number(counts[i]) + QLatin1String(words[i]));
  toggle_->setText(completed ? QStringLiteral("Reopen Job") : QStringLiteral("Mark Job Completed"));
  toggle_->setIcon(
      Icons::icon(completed ? QStringLiteral("undo") : QStringLiteral("check_circle_outline"), colors().primary));
  pages_->showContent();
}

}  // namespace tw
