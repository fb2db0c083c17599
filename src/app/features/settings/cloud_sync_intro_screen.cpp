#include "features/settings/cloud_sync_intro_screen.h"

#include "core/auth/server_settings.h"
#include "core/utils/log.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace tw {

CloudSyncIntroScreen::CloudSyncIntroScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cloudSyncIntroScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Cloud sync"));
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cloudSyncIntroPageWidget"));
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  pageLayout->setSpacing(0);

  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(QStringLiteral("cloudSyncIntroScrollArea"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("cloudSyncIntroContentWidget"));
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* columnWidget = new QWidget(content);
  columnWidget->setMaximumWidth(640);
  centring->addWidget(columnWidget);
  auto* column = new QVBoxLayout(columnWidget);
  column->setContentsMargins(16, 8, 16, 16);
  column->setSpacing(8);
  scroll->setWidget(content);
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("cloudIconLabel"));
  icon->setPixmap(Icons::pixmap(QStringLiteral("cloud"), 48, colors().primary));
  column->addWidget(icon, 0, Qt::AlignLeft);
  const struct {
    const char* heading;
    const char* text;
  } sections[] = {
      {"What is stored",
       "Your Draft Survey jobs, including the vessel photos you take for them. Reports you generate stay on this "
       "device and are not sent anywhere."},
      {"Where it goes",
       "To Quorvel's server in the cloud, which is backed up every day. A job is sent as soon as you change it and "
       "appears on every device you sign in to, so you can start a job on your phone and finish it on your laptop."},
      {"Who can see it",
       "Only your account. Quorvel does not look at your jobs. You can delete everything from the cloud at any time "
       "in Settings."},
  };
  for (const auto& section : sections) {
    auto* heading = new QLabel(QString::fromUtf8(section.heading));
    heading->setObjectName(QStringLiteral("headingLabel"));
    setTextStyle(heading, TextStyle::Title);
    auto* text = new QLabel(QString::fromUtf8(section.text));
    text->setObjectName(QStringLiteral("paragraphLabel"));
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::Body);
    column->addSpacing(8);
    column->addWidget(heading);
    column->addWidget(text);
  }
  auto* privacy =
      new QPushButton(Icons::icon(QStringLiteral("open_in_new"), colors().primary), QStringLiteral("Privacy policy"));
  privacy->setObjectName(QStringLiteral("privacyPolicyButton"));
  setButtonStyle(privacy, ButtonStyle::Text);
  connect(privacy, &QPushButton::clicked, this, &CloudSyncIntroScreen::openPrivacyPolicy);
  column->addSpacing(8);
  column->addWidget(privacy, 0, Qt::AlignLeft);
  column->addStretch();
  pageLayout->addWidget(scroll, 1);

  // Always in reach below the scrolling part, as wide as the text column.
  auto* buttonRow = new QWidget(page);
  buttonRow->setObjectName(QStringLiteral("introButtonsWidget"));
  auto* centring2 = new QHBoxLayout(buttonRow);
  centring2->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QWidget(buttonRow);
  buttons->setMaximumWidth(640);
  centring2->addWidget(buttons);
  auto* buttonColumn = new QVBoxLayout(buttons);
  buttonColumn->setContentsMargins(16, 8, 16, 16);
  buttonColumn->setSpacing(4);
  auto* turnOn = new QPushButton(QStringLiteral("Turn on"), buttons);
  turnOn->setObjectName(QStringLiteral("turnOnButton"));
  setButtonStyle(turnOn, ButtonStyle::Filled);
  auto* notNow = new QPushButton(QStringLiteral("Not now"), buttons);
  notNow->setObjectName(QStringLiteral("notNowButton"));
  setButtonStyle(notNow, ButtonStyle::Text);
  buttonColumn->addWidget(turnOn);
  buttonColumn->addWidget(notNow);
  pageLayout->addWidget(buttonRow);
  connect(turnOn, &QPushButton::clicked, this, [this] { close(true); });
  connect(notNow, &QPushButton::clicked, this, [this] { close(false); });
  frame->setBody(page, BodyWidth::Full);
}

void CloudSyncIntroScreen::close(bool turnOn) {
  if (Navigator* nav = Navigator::of(this)) nav->pop(QVariant(turnOn));
}

void CloudSyncIntroScreen::openPrivacyPolicy() {
  bool opened = false;
  try {
    const QUrl url(ServerSettings::privacyPageUrl());
    // Only an http(s) address with a host is handed to the browser.
    opened = UrlLauncher::isLaunchable(url) && platform<UrlLauncher>().launch(url);
  } catch (const std::exception& error) {
    logLine(QStringLiteral("[CloudSync]"), QStringLiteral("privacy policy: ") + QString::fromUtf8(error.what()));
  }
  if (!opened) showNotice(this, QStringLiteral("Couldn't open the privacy policy."));
}

}  // namespace tw
