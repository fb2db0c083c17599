#include "features/updates/update_banner.h"

#include "core/async/tasks.h"
#include "core/updates/update_service.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tw {

UpdateBanner::UpdateBanner(UpdateStatus status, std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent), status_(std::move(status)), onDismiss_(std::move(onDismiss)) {
  if (!onDismiss_) onDismiss_ = []() { UpdateService::instance().dismissBanner(); };
  setObjectName(QStringLiteral("updateBanner"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(
      QStringLiteral("#updateBanner { background: %1; border-radius: 12px; }").arg(colors().primaryContainer.name()));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(12);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("updateIconLabel"));
  icon->setPixmap(Icons::pixmap(QStringLiteral("system_update"), 28, colors().onPrimaryContainer));
  row->addWidget(icon, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  auto* title = new QLabel(QStringLiteral("Version %1 is available").arg(status_.remote.value_or(QString())), this);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Title);
  setTextColor(title, colors().onPrimaryContainer);
  column->addWidget(title);
  if (status_.notes && !status_.notes->isEmpty()) {
    auto* notes = new QLabel(*status_.notes, this);
    notes->setObjectName(QStringLiteral("notesLabel"));
    notes->setWordWrap(true);
    setTextStyle(notes, TextStyle::Small);
    setTextColor(notes, colors().onPrimaryContainer);
    column->addWidget(notes);
  }
  auto* update = new QPushButton(Icons::icon(QStringLiteral("open_in_new"), colors().onSecondaryContainer),
                                 QStringLiteral("Update"), this);
  update->setObjectName(QStringLiteral("updateButton"));
  setButtonStyle(update, ButtonStyle::Tonal);
  update->setVisible(canOpen(status_.url));
  column->addWidget(update, 0, Qt::AlignLeft);
  row->addLayout(column, 1);

  auto* dismiss =
      makeIconButton(QStringLiteral("close"), QStringLiteral("Dismiss"), QStringLiteral("dismissButton"), this, 20);
  row->addWidget(dismiss, 0, Qt::AlignTop);

  const std::optional<QString> url = status_.url;
  connect(update, &QPushButton::clicked, this, [this, url]() { runAndForget(openUpdateUrl(this, url)); });
  connect(dismiss, &QToolButton::clicked, this, [this]() { onDismiss_(); });
}

bool UpdateBanner::canOpen(const std::optional<QString>& url) {
  return url && UrlLauncher::isLaunchable(QUrl(*url, QUrl::StrictMode));
}

QCoro::Task<> UpdateBanner::openUpdateUrl(QWidget* context, std::optional<QString> url) {
  if (!url) co_return;
  const QPointer<QWidget> guard(context);
  const QUrl address(*url, QUrl::StrictMode);
  bool opened = false;
  if (UrlLauncher::isLaunchable(address)) {
    try {
      opened = platform<UrlLauncher>().launch(address);
    } catch (...) {
      opened = false;
    }
  }
  if (!opened && guard) showNotice(guard, QString::fromLatin1(kOpenFailedText), std::nullopt, kNoticeDuration);
}

void bindUpdateBanner(QWidget* area, UpdateService& service) {
  QPointer<QWidget> target(area);
  auto rebuild = [target, &service]() {
    if (!target) return;
    QLayout* layout = target->layout();
    if (!layout) layout = new QVBoxLayout(target);
    layout->setContentsMargins(0, 0, 0, 0);
    while (QLayoutItem* item = layout->takeAt(0)) {
      if (QWidget* old = item->widget()) old->deleteLater();
      delete item;
    }
    const bool show = service.shouldShowBanner();
    if (show) layout->addWidget(new UpdateBanner(service.status(), [&service]() { service.dismissBanner(); }));
    target->setVisible(show);
  };
  QObject::connect(&service, &UpdateService::statusChanged, area, rebuild);
  rebuild();
}

}  // namespace tw
