#include "features/settings/settings_screen.h"

#include "core/async/tasks.h"
#include "features/auth/auth_routes.h"
#include "features/hub/hub_routes.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_routes.h"
#include "features/settings/settings_tile.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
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

// Cloud sync until its own section is part of the program.
QWidget* cloudSyncPlaceholder() {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("cloudSyncPlaceholderWidget"));
  auto* layout = new QVBoxLayout(block);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(makeSectionLabel(QStringLiteral("Cloud sync"), QStringLiteral("cloudSyncHeadingLabel"), block));
  auto* tile =
      new SettingsTile(QStringLiteral("cloud"), QStringLiteral("Available in a later version"), QString(), false);
  tile->setObjectName(QStringLiteral("cloudSyncPlaceholderTile"));
  tile->setEnabled(false);
  layout->addWidget(makeCardWith(tile, QStringLiteral("cloudSyncCardFrame"), block));
  return block;
}

// The update check entry until the update service draws its own.
QWidget* updateTilePlaceholder() {
  auto* tile = new SettingsTile(QStringLiteral("system_update"), QStringLiteral("Check for updates"),
                                QStringLiteral("Available in a later version"), false);
  tile->setObjectName(QStringLiteral("updatePlaceholderTile"));
  tile->setEnabled(false);
  return makeCardWith(tile, QStringLiteral("updateCardFrame"), nullptr);
}

}  // namespace

SettingsScreen::SettingsScreen(SettingsScreenOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), controller_(new SettingsController(options_.account, this)) {
  setObjectName(QStringLiteral("settingsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Settings"));
  const ScrollColumn body = makeScrollColumn(QStringLiteral("settings"), {16, 0, 16, 24}, 8);
  scroll_ = body.scroll;
  QWidget* column = body.column;
  QVBoxLayout* layout = body.layout;

  // Account.
  layout->addWidget(makeSectionLabel(QStringLiteral("Account"), QStringLiteral("accountHeadingLabel"), column));
  accountCard_ = makeCard(QStringLiteral("accountCardFrame"), column);
  accountLayout_ = new QVBoxLayout(accountCard_);
  accountLayout_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(accountCard_);

  // Company.
  layout->addWidget(makeSectionLabel(QStringLiteral("Company"), QStringLiteral("companyHeadingLabel"), column));
  auto* company = new SettingsTile(QStringLiteral("business"), QStringLiteral("Company details"),
                                   QStringLiteral("Logo, name and contact details for exported reports"), true);
  company->setObjectName(QStringLiteral("companyDetailsTile"));
  connect(company, &SettingsTile::clicked, this, [this]() {
    if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(routes::kSettingsCompany);
  });
  layout->addWidget(makeCardWith(company, QStringLiteral("companyCardFrame"), column));

  // Cloud sync, drawn wholly by its own block.
  QWidget* cloudSync = options_.cloudSyncBlock ? options_.cloudSyncBlock() : cloudSyncPlaceholder();
  cloudSync->setParent(column);
  layout->addWidget(cloudSync);

  // Backup & transfer.
  layout->addWidget(
      makeSectionLabel(QStringLiteral("Backup & transfer"), QStringLiteral("backupHeadingLabel"), column));
  QFrame* transfer = makeCard(QStringLiteral("backupCardFrame"), column);
  auto* transferLayout = new QVBoxLayout(transfer);
  transferLayout->setContentsMargins(0, 0, 0, 0);
  transferLayout->setSpacing(0);
  auto* backup = new SettingsTile(QStringLiteral("backup"), QStringLiteral("Export full backup"),
                                  QStringLiteral("Every job on this device, with photos, as one file"), false);
  backup->setObjectName(QStringLiteral("exportBackupTile"));
  auto* dividerRow = new QWidget(transfer);
  auto* dividerLayout = new QHBoxLayout(dividerRow);
  dividerLayout->setContentsMargins(16, 0, 16, 0);
  auto* divider = new QFrame(dividerRow);
  divider->setObjectName(QStringLiteral("backupDividerFrame"));
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(colors().outlineVariant.name()));
  dividerLayout->addWidget(divider);
  auto* import = new SettingsTile(QStringLiteral("insert_drive_file"), QStringLiteral("Import from file"),
                                  QStringLiteral("A job or a backup exported from Tidewick"), false);
  import->setObjectName(QStringLiteral("importFromFileTile"));
  transferLayout->addWidget(backup);
  transferLayout->addWidget(dividerRow);
  transferLayout->addWidget(import);
  layout->addWidget(transfer);
  const QString later = QStringLiteral("Available in a later version");  // until the flows are wired in
  backup->setEnabled(static_cast<bool>(options_.exportBackup));
  import->setEnabled(static_cast<bool>(options_.importFromFile));
  if (!options_.exportBackup) backup->setToolTip(later);
  if (!options_.importFromFile) import->setToolTip(later);
  connect(backup, &SettingsTile::clicked, this, [this]() { runAndForget(runFlow(options_.exportBackup)); });
  connect(import, &SettingsTile::clicked, this, [this]() { runAndForget(runFlow(options_.importFromFile)); });

  // Sign out, only while somebody is signed in.
  signOut_ = new QPushButton(Icons::icon(QStringLiteral("logout"), colors().error), QStringLiteral("Sign out"), column);
  signOut_->setObjectName(QStringLiteral("signOutButton"));
  setButtonStyle(signOut_, ButtonStyle::DestructiveOutlined);
  // 48 px high: 28 px inside the kit's padding (9 px) and outline (1 px).
  signOut_->setStyleSheet(QStringLiteral("QPushButton { min-height: 28px; }"));
  signOut_->setFixedHeight(48);
  auto* signOutLayout = new QHBoxLayout(signOut_);
  signOutLayout->setContentsMargins(20, 0, 0, 0);
  signOutCircle_ = new ProgressCircle(18, signOut_);
  signOutCircle_->setObjectName(QStringLiteral("signOutProgressCircle"));
  signOutCircle_->setColor(colors().error);
  signOutCircle_->hide();
  signOutLayout->addWidget(signOutCircle_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  connect(signOut_, &QPushButton::clicked, this, [this]() { runAndForget(signOut()); });
  layout->addSpacing(8);
  layout->addWidget(signOut_);

  // Updates.
  layout->addWidget(makeSectionLabel(QStringLiteral("Updates"), QStringLiteral("updatesHeadingLabel"), column));
  QWidget* update = options_.updateTile ? options_.updateTile() : updateTilePlaceholder();
  update->setParent(column);
  layout->addWidget(update);

  // The program's version.
  version_ = new QLabel(column);
  version_->setObjectName(QStringLiteral("versionLabel"));
  version_->setAlignment(Qt::AlignCenter);
  setTextStyle(version_, TextStyle::Small);
  setTextColor(version_, colors().onSurfaceVariant);
  layout->addSpacing(16);
  layout->addWidget(version_);
  layout->addStretch(1);

  frame_->setBody(scroll_);
  pull_ = new PullToRefresh(scroll_, [this]() { return refreshAccount(); });

  connect(controller_, &SettingsController::changed, this, &SettingsScreen::render);
  // Coming back from the sign-in or the company screen shows the account as
  // it is now.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::nextPopped, this, &SettingsScreen::render);
  render();
}

void SettingsScreen::render() {
  const std::optional<SettingsIdentity> identity = controller_->identity();

  // The account card is drawn anew: its entries differ by state.
  while (QLayoutItem* item = accountLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (!identity) {
    auto* signIn = new SettingsTile(QStringLiteral("login"), QStringLiteral("Sign in"),
                                    QStringLiteral("Sign in to create jobs and use cloud OCR"), true, accountCard_);
    signIn->setObjectName(QStringLiteral("signInTile"));
    connect(signIn, &SettingsTile::clicked, this, [this]() { runAndForget(openSignIn()); });
    accountLayout_->addWidget(signIn);
  } else {
    auto* box = new QWidget(accountCard_);
    box->setObjectName(QStringLiteral("signedInWidget"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 14, 16, 14);
    boxLayout->setSpacing(2);
    const bool named = identity->displayName && !identity->displayName->isEmpty();
    auto* name = new QLabel(named ? *identity->displayName : QStringLiteral("Signed in"), box);
    name->setObjectName(QStringLiteral("accountNameLabel"));
    setTextStyle(name, TextStyle::Title);
    setTextColor(name, colors().onSurface);
    boxLayout->addWidget(name);
    if (identity->email && !identity->email->isEmpty()) {
      auto* email = new QLabel(*identity->email, box);
      email->setObjectName(QStringLiteral("accountEmailLabel"));
      setTextStyle(email, TextStyle::Small);
      setTextColor(email, colors().onSurfaceVariant);
      boxLayout->addWidget(email);
    }
    if (controller_->account().signInEndsWithThisSession()) {
      auto* session =
          new QLabel(QStringLiteral("No keyring answered, so this sign-in lasts until Tidewick is closed."), box);
      session->setObjectName(QStringLiteral("sessionOnlyLabel"));
      session->setWordWrap(true);
      setTextStyle(session, TextStyle::Small);
      setTextColor(session, colors().onSurfaceVariant);
      boxLayout->addSpacing(4);
      boxLayout->addWidget(session);
    }
    accountLayout_->addWidget(box);
  }

  const bool signingOut = controller_->isSigningOut();
  signOut_->setVisible(identity.has_value() || signingOut);
  signOut_->setEnabled(!signingOut);
  signOut_->setIcon(signingOut ? QIcon() : Icons::icon(QStringLiteral("logout"), colors().error));
  signOutCircle_->setVisible(signingOut);

  const std::optional<QString>& version = controller_->versionText();
  version_->setVisible(version.has_value());
  version_->setText(version ? QStringLiteral("Tidewick ") + *version : QString());

  // The account card is built anew after the entries below it: Tab follows
  // the page from the top.
  orderTabsByLayout(scroll_->widget()->layout());
}

bool SettingsScreen::isOpen() const {
  const Route* route = Route::of(this);
  return route && route->isActive();
}

QCoro::Task<> SettingsScreen::openSignIn() {
  QPointer<SettingsScreen> self(this);
  Navigator* navigator = Navigator::of(this);
  if (!navigator) co_return;
  co_await navigator->pushNamed(routes::kLogin);
  if (self) self->render();
}

QCoro::Task<> SettingsScreen::signOut() {
  QPointer<SettingsScreen> self(this);
  ConfirmRequest request;
  request.title = QStringLiteral("Sign out?");
  request.message = QStringLiteral("You'll need to sign in again next time you open the app.");
  request.confirmLabel = QStringLiteral("Sign out");
  request.style = ConfirmStyle::DestructiveTonal;
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self || !isOpen()) co_return;

  SettingsController* controller = controller_;
  const SignOutOutcome outcome = co_await controller->signOut();
  if (!self || !isOpen()) co_return;
  if (outcome == SignOutOutcome::SignedOut) {
    if (Navigator* navigator = Navigator::of(this)) {
      navigator->pushNamedAndRemoveUntil(routes::kHub, [](const Route&) { return false; });
    }
    co_return;
  }
  // The stored sign-in could not be removed: say so instead of staying busy.
  showNotice(this, controller_->isSignedIn()
                       ? QStringLiteral("Could not sign out. Please try again.")
                       : QStringLiteral("Signed out, but the saved sign-in could not be removed."));
}

QCoro::Task<> SettingsScreen::refreshAccount() { return controller_->refreshIdentity(); }

QCoro::Task<> SettingsScreen::runFlow(std::function<QCoro::Task<>(QWidget*)> flow) {
  if (!flow) co_return;
  co_await flow(this);
}

}  // namespace tw
