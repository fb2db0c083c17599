#include "core/widgets/camera_screen_base.h"

#include "core/photos/photo_notices.h"
#include "core/widgets/camera_widgets.h"
#include "shell/icons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

// Light on the black title bar: clear until hovered, a white ring when it
// has the keyboard focus (the style's own raised look would hide the white
// icon on a light face).
QToolButton* titleButton(const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setIconSize(QSize(24, 24));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral(
      "QToolButton { background: transparent; color: #FFFFFF; border: 2px solid transparent; border-radius: 20px; "
      "padding: 6px; }\n"
      "QToolButton:hover { background: rgba(255, 255, 255, 40); }\n"
      "QToolButton:pressed { background: rgba(255, 255, 255, 70); }\n"
      "QToolButton:focus { border-color: #FFFFFF; }\n"
      "QToolButton:disabled { color: rgba(255, 255, 255, 110); }\n"));
  return button;
}

}  // namespace

CameraScreenBase::CameraScreenBase(CameraScreenController::Mode mode, bool highResolution, QWidget* parent)
    : QWidget(parent) {
  controller_ = new CameraScreenController(mode, highResolution, this);
  applyCameraPalette(this);
  setFocusPolicy(Qt::StrongFocus);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* titleBar = new QWidget(this);
  titleBar->setObjectName(QStringLiteral("titleBarWidget"));
  auto* titleLayout = new QHBoxLayout(titleBar);
  titleLayout->setContentsMargins(8, 8, 8, 8);
  backButton_ = titleButton(QStringLiteral("backButton"), titleBar);
  backButton_->setIcon(camera_icons::back());
  backButton_->setToolTip(QStringLiteral("Back"));
  backButton_->setAccessibleName(QStringLiteral("Back"));
  connect(backButton_, &QToolButton::clicked, this, &CameraScreenBase::goBack);
  titleLayout->addWidget(backButton_);
  titleLayout->addStretch();
  flashButton_ = titleButton(QStringLiteral("flashButton"), titleBar);
  connect(flashButton_, &QToolButton::clicked, controller_, &CameraScreenController::toggleFlash);
  titleLayout->addWidget(flashButton_);
  // For a surveyor whose photos are files even where a camera works.
  chooseButton_ = titleButton(QStringLiteral("titleChoosePhotosButton"), titleBar);
  chooseButton_->setText(QString::fromUtf8(CameraScreenController::kChoosePhotos));
  chooseButton_->setIcon(Icons::icon(QStringLiteral("photo_library"), Qt::white));
  chooseButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(chooseButton_, &QToolButton::clicked, controller_, &CameraScreenController::choosePhotos);
  titleLayout->addWidget(chooseButton_);
  titleActions_ = new QHBoxLayout();
  titleActions_->setSpacing(8);
  titleLayout->addLayout(titleActions_);
  layout->addWidget(titleBar);

  body_ = new QStackedWidget(this);
  body_->setObjectName(QStringLiteral("cameraBodyStackedWidget"));

  auto* progressPage = new QWidget(body_);
  auto* progressLayout = new QVBoxLayout(progressPage);
  progress_ = new QProgressBar(progressPage);
  progress_->setObjectName(QStringLiteral("progressBar"));
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(160);
  progressLayout->addStretch();
  progressLayout->addWidget(progress_, 0, Qt::AlignHCenter);
  progressLayout->addStretch();
  body_->addWidget(progressPage);

  readyPage_ = new QWidget(body_);
  readyPage_->setObjectName(QStringLiteral("readyPageWidget"));
  auto* readyLayout = new QVBoxLayout(readyPage_);
  readyLayout->setContentsMargins(0, 0, 0, 0);
  readyLayout->setSpacing(0);
  preview_ = new CameraPreviewWidget(readyPage_);
  readyLayout->addWidget(preview_, 1);
  readyControls_ = new QVBoxLayout();
  readyControls_->setContentsMargins(0, 8, 0, 24);
  readyControls_->setSpacing(8);
  shutter_ = new ShutterButton(readyPage_);
  connect(shutter_, &ShutterButton::clicked, controller_, &CameraScreenController::capture);
  readyControls_->addWidget(shutter_, 0, Qt::AlignHCenter);
  readyLayout->addLayout(readyControls_);
  body_->addWidget(readyPage_);

  permission_ = new CameraPermissionPanel(body_);
  connect(permission_, &CameraPermissionPanel::openSettingsRequested, controller_,
          &CameraScreenController::openSettings);
  connect(permission_, &CameraPermissionPanel::choosePhotosRequested, controller_,
          &CameraScreenController::choosePhotos);
  body_->addWidget(permission_);

  unavailable_ = new CameraUnavailablePanel(body_);
  connect(unavailable_, &CameraUnavailablePanel::choosePhotosRequested, controller_,
          &CameraScreenController::choosePhotos);
  body_->addWidget(unavailable_);
  layout->addWidget(body_, 1);

  connect(controller_, &CameraScreenController::stateChanged, this, &CameraScreenBase::render);
  connect(controller_, &CameraScreenController::busyChanged, this, &CameraScreenBase::render);
  connect(controller_, &CameraScreenController::flashModeChanged, this, &CameraScreenBase::render);
  connect(controller_, &CameraScreenController::previewFrame, preview_, &CameraPreviewWidget::setFrame);
  connect(controller_, &CameraScreenController::noticeRequested, this,
          [this](const QString& text) { PhotoNotices::show(this, text); });
  connect(controller_, &CameraScreenController::finished, this, [this](const QVariant& result) {
    result_ = result;
    Q_EMIT finished(result);
  });
}

CameraScreenBase::~CameraScreenBase() {
  // A screen torn down without a result still hands its shots over.
  if (!controller_->isFinished()) controller_->finish();
}

void CameraScreenBase::startCamera() {
  render();
  controller_->start();
}

void CameraScreenBase::goBack() { controller_->finish(); }

void CameraScreenBase::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    goBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CameraScreenBase::render() {
  const CamState state = controller_->state();
  switch (state) {
    case CamState::initialising: body_->setCurrentWidget(progress_->parentWidget()); break;
    case CamState::ready: body_->setCurrentWidget(readyPage_); break;
    case CamState::denied: body_->setCurrentWidget(permission_); break;
    case CamState::error: body_->setCurrentWidget(unavailable_); break;
  }
  const bool ready = state == CamState::ready;
  permission_->setCanOpenSettings(controller_->canOpenSettings());
  permission_->setChoosing(controller_->busy());
  unavailable_->setReason(controller_->errorText().isEmpty() ? QStringLiteral("Camera error")
                                                             : controller_->errorText());
  unavailable_->setChoosing(controller_->busy());
  chooseButton_->setVisible(ready);
  chooseButton_->setEnabled(!controller_->busy());

  const FlashMode flash = controller_->flashMode();
  flashButton_->setVisible(ready);
  flashButton_->setIcon(camera_icons::flash(flash));
  flashButton_->setProperty("flashMode", flashModeName(flash));
  flashButton_->setToolTip(QStringLiteral("Flash: %1").arg(flashModeName(flash)));
  flashButton_->setAccessibleName(flashButton_->toolTip());

  shutter_->setBusy(controller_->busy());
  shutter_->setEnabled(controller_->hasCamera());
  if (!controller_->hasCamera()) preview_->clear();
}

}  // namespace tw
