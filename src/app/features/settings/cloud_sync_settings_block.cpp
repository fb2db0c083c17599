/*
 * Draws the cloud sync card from the state the controller holds and turns clicks into controller
 * calls. Whenever the controller emits changed, render() empties the card and builds its rows
 * anew, so no row has to be updated in place. The switch hands its wish to the controller together
 * with two questions, the intro and the offer of older jobs, which the controller asks when it
 * needs them. Dialogs and requests can outlast the widget, so the coroutines here hold it through
 * a QPointer and check that before touching it again.
 */
#include "features/settings/cloud_sync_settings_block.h"

#include "core/async/tasks.h"
#include "features/settings/settings_routes.h"
#include "features/settings/settings_tile.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tw {
namespace {

// The colour is painted into the pixmap when the label is made, so another colour needs a new
// label. The iconName property keeps the name readable, which the pixmap alone would not.
QLabel* iconLabel(const QString& name, const QColor& color, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setObjectName(QStringLiteral("iconLabel"));
  icon->setProperty("iconName", name);
  icon->setPixmap(Icons::pixmap(name, 24, color));
  icon->setFixedSize(24, 24);
  return icon;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("dividerFrame"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(colors().outlineVariant.name()));
  return line;
}

// "Delete all my cloud data": icon and title in the error colour.
class DeleteAllRow final : public PressableRow {
 public:
  explicit DeleteAllRow(QWidget* parent) : PressableRow(parent) {
    setObjectName(QStringLiteral("deleteAllCloudDataRow"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(16);
    row->addWidget(iconLabel(QStringLiteral("delete_forever"), colors().error, this), 0, Qt::AlignVCenter);
    auto* title = new QLabel(QStringLiteral("Delete all my cloud data"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    setTextStyle(title, TextStyle::Body);
    setTextColor(title, colors().error);
    row->addWidget(title, 1, Qt::AlignVCenter);
  }
};

}  // namespace

// The signal is connected before refresh() starts, because without a user id refresh() emits
// changed before its first wait. The first render() runs on the controller's initial flags: a
// signed-in account sees the switch off until its real values have been read.
CloudSyncSettingsBlock::CloudSyncSettingsBlock(CloudSyncSettingsController::Options options, QWidget* parent)
    : QWidget(parent), controller_(new CloudSyncSettingsController(std::move(options), this)) {
  setObjectName(QStringLiteral("cloudSyncSettingsBlock"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(makeSectionLabel(QStringLiteral("Cloud sync"), QStringLiteral("cloudSyncHeadingLabel"), this));
  card_ = makeCard(QStringLiteral("cloudSyncCardFrame"), this);
  cardLayout_ = new QVBoxLayout(card_);
  cardLayout_->setContentsMargins(0, 0, 0, 0);
  cardLayout_->setSpacing(0);
  layout->addWidget(card_);
  connect(controller_, &CloudSyncSettingsController::changed, this, &CloudSyncSettingsBlock::render);
  render();
  runAndForget(controller_->refresh());
}

void CloudSyncSettingsBlock::render() {
  // takeAt() gives up only the layout item; the widget stays a child of card_ and has to be
  // removed separately. It goes through deleteLater() because render() can run inside a click of
  // the very check box being replaced, and deleting the sender during its own signal would crash.
  while (QLayoutItem* item = cardLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // A hint exists only without a user id. The return then keeps the switch, the recently deleted
  // entry and the delete row off the card, as they all belong to an account.
  if (const std::optional<QString> hint = controller_->hint()) {
    auto* row = new QWidget(card_);
    row->setObjectName(QStringLiteral("cloudSyncHintWidget"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 14, 16, 14);
    line->setSpacing(16);
    line->addWidget(iconLabel(QStringLiteral("cloud"), colors().onSurfaceVariant, row), 0, Qt::AlignVCenter);
    auto* text = new QLabel(*hint, row);
    text->setObjectName(QStringLiteral("cloudSyncHintLabel"));
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::Body);
    line->addWidget(text, 1);
    cardLayout_->addWidget(row);
    return;
  }

  auto* switchRow = new QWidget(card_);
  switchRow->setObjectName(QStringLiteral("cloudSyncSwitchWidget"));
  auto* line = new QHBoxLayout(switchRow);
  line->setContentsMargins(16, 12, 16, 12);
  line->setSpacing(16);
  line->addWidget(iconLabel(QStringLiteral("cloud"), colors().onSurfaceVariant, switchRow), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(QStringLiteral("Cloud sync (Draft Survey)"), switchRow);
  title->setObjectName(QStringLiteral("cloudSyncTitleLabel"));
  setTextStyle(title, TextStyle::Body);
  auto* text =
      new QLabel(QStringLiteral("Your Draft Survey jobs are kept in Quorvel's cloud and appear on every device "
                                "you sign in to. Only you can see them."),
                 switchRow);
  text->setObjectName(QStringLiteral("cloudSyncTextLabel"));
  text->setWordWrap(true);
  setTextStyle(text, TextStyle::Small);
  setTextColor(text, colors().onSurfaceVariant);
  texts->addWidget(title);
  texts->addWidget(text);
  line->addLayout(texts, 1);
  auto* toggle = new QCheckBox(switchRow);
  toggle->setObjectName(QStringLiteral("cloudSyncCheckBox"));
  toggle->setAccessibleName(QStringLiteral("Cloud sync (Draft Survey)"));
  toggle->setChecked(controller_->enabled());
  toggle->setEnabled(!controller_->busy());
  // Listens to clicked, not toggled: clicked comes from the user alone, so the setChecked() above
  // cannot start a sync change each time the card is redrawn.
  connect(toggle, &QCheckBox::clicked, this, [this](bool on) { this->toggle(on); });
  line->addWidget(toggle, 0, Qt::AlignVCenter);
  cardLayout_->addWidget(switchRow);

  if (controller_->enabled()) {
    cardLayout_->addWidget(divider(card_));
    auto* tile = new SettingsTile(QStringLiteral("restore_from_trash"), QStringLiteral("Recently deleted"),
                                  QStringLiteral("Bring back a job deleted in the last 30 days"), true, card_);
    tile->setObjectName(QStringLiteral("recentlyDeletedTile"));
    // The navigator is looked up at the click, when the block sits in its final place in the
    // window; with none found the click does nothing.
    connect(tile, &PressableRow::clicked, this, [this] {
      if (Navigator* nav = Navigator::of(this)) runAndForget(nav->pushNamed(routes::kCloudSyncRecentlyDeleted));
    });
    cardLayout_->addWidget(tile);
  }
  // Depends on the past, not on the switch: after sync is turned off this row stays, so data left
  // in the cloud can still be deleted.
  if (controller_->everEnabled()) {
    cardLayout_->addWidget(divider(card_));
    auto* row = new DeleteAllRow(card_);
    row->setEnabled(!controller_->busy());
    connect(row, &PressableRow::clicked, this, [this] { confirmDeleteAll(); });
    cardLayout_->addWidget(row);
  }
}

void CloudSyncSettingsBlock::toggle(bool on) {
  QPointer<CloudSyncSettingsBlock> self(this);
  // The capture lives in the std::function, not in the coroutine's frame. That holds because the
  // controller takes the function by value and keeps it in its own frame until the answer is
  // there.
  CloudSyncSettingsController::AskIntro intro = [self]() -> QCoro::Task<bool> {
    Navigator* nav = self ? Navigator::of(self) : nullptr;
    if (!nav) co_return false;
    QCoro::Task<QVariant> showing = nav->pushNamed(routes::kCloudSyncIntro);
    const QVariant answer = co_await std::move(showing);
    // Leaving by the back arrow gives an invalid QVariant, which counts as "Not now".
    co_return answer.isValid() && answer.toBool();
  };
  // A vanished block answers false, so older jobs are not linked to an account without a yes.
  CloudSyncSettingsController::AskInclude include = [self](int count) -> QCoro::Task<bool> {
    if (!self) co_return false;
    ConfirmRequest request{QStringLiteral("Include older jobs?"), CloudSyncSettingsController::includeMessage(count),
                           QStringLiteral("Include"), CloudSyncSettingsController::leaveLabel(count),
                           ConfirmStyle::Filled};
    QCoro::Task<bool> asking = confirm(self, std::move(request));
    co_return co_await std::move(asking);
  };
  runAndForget(controller_->toggle(on, std::move(intro), std::move(include)));
  render();  // a click ignored while busy shows the held value again
}

void CloudSyncSettingsBlock::confirmDeleteAll() {
  if (controller_->busy()) return;
  // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
  // frame, while the captures of this temporary lambda would be destroyed at the end of the
  // statement, with the dialog still open.
  runAndForget([](QPointer<CloudSyncSettingsBlock> self) -> QCoro::Task<> {
    ConfirmRequest request{
        QStringLiteral("Delete all my cloud data?"),
        QStringLiteral("This removes every synced job from the cloud and turns cloud sync off. Jobs on this device are "
                       "not deleted. Other devices that still have cloud sync on will upload their jobs again."),
        QStringLiteral("Delete"), QStringLiteral("Cancel"), ConfirmStyle::Destructive};
    QCoro::Task<bool> asking = confirm(self, std::move(request));
    const bool yes = co_await std::move(asking);
    if (!yes || !self) co_return;
    QCoro::Task<std::optional<QString>> deleting = self->controller_->deleteAll();
    const std::optional<QString> message = co_await std::move(deleting);
    // No message means the controller went away during the deletion, so there is nobody to tell.
    if (!self || !message) co_return;
    hideNotice(self);
    showNotice(self, *message);
  }(QPointer<CloudSyncSettingsBlock>(this)));
}

}  // namespace tw
