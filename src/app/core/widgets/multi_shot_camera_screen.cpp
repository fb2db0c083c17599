#include "core/widgets/multi_shot_camera_screen.h"

#include "core/async/tasks.h"
#include "core/images/image_decoding.h"
#include "core/photos/first_emission.h"
#include "core/widgets/camera_widgets.h"

#include <qcoro/qcorofuture.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

constexpr int kStripHeight = 72;
constexpr int kThumbSize = 64;

// A square crop of the shot with a small close mark in its upper right corner.
QIcon thumbnailIcon(const QString& path) {
  QPixmap pixmap(kThumbSize * 2, kThumbSize * 2);
  pixmap.fill(QColor(50, 50, 50));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (const std::optional<QImage> image = decodeImageFileToFit(path, QSize(kThumbSize * 4, kThumbSize * 4))) {
    const QImage filled = image->scaled(pixmap.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((pixmap.width() - filled.width()) / 2, (pixmap.height() - filled.height()) / 2), filled);
  }
  const QRectF mark(pixmap.width() - 44, 6, 38, 38);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 170));
  painter.drawEllipse(mark);
  painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
  const QRectF cross = mark.adjusted(12, 12, -12, -12);
  painter.drawLine(cross.topLeft(), cross.bottomRight());
  painter.drawLine(cross.topRight(), cross.bottomLeft());
  painter.end();
  return QIcon(pixmap);
}

// Darkens towards the bottom edge, under the strip and the shutter.
class BottomShade : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0, 0, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 0, 200));
    painter.fillRect(rect(), gradient);
  }
};

}  // namespace

MultiShotCameraScreen::MultiShotCameraScreen(bool highResolution, QWidget* parent)
    : CameraScreenBase(CameraScreenController::Mode::multi, highResolution, parent) {
  setObjectName(QStringLiteral("multiShotCameraScreen"));

  doneButton_ = new QPushButton(QStringLiteral("Done"), this);
  doneButton_->setObjectName(QStringLiteral("doneButton"));
  doneButton_->setFlat(true);
  doneButton_->setCursor(Qt::PointingHandCursor);
  connect(doneButton_, &QPushButton::clicked, this, &CameraScreenBase::goBack);
  titleActions()->addWidget(doneButton_);

  // The strip and the shutter sit over a shade at the bottom of the preview.
  auto* shade = new BottomShade(readyPage());
  shade->setObjectName(QStringLiteral("bottomShadeWidget"));
  auto* shadeLayout = new QVBoxLayout(shade);
  shadeLayout->setContentsMargins(0, 16, 0, 0);
  strip_ = new QScrollArea(shade);
  strip_->setObjectName(QStringLiteral("thumbStripScrollArea"));
  strip_->setFixedHeight(kStripHeight + 4);
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_->setWidgetResizable(true);
  strip_->viewport()->setAutoFillBackground(false);
  stripRow_ = new QWidget();
  stripRow_->setObjectName(QStringLiteral("thumbRowWidget"));
  stripRow_->setAutoFillBackground(false);
  auto* rowLayout = new QHBoxLayout(stripRow_);
  rowLayout->setContentsMargins(12, 4, 12, 4);
  rowLayout->setSpacing(8);
  rowLayout->addStretch();
  strip_->setWidget(stripRow_);
  shadeLayout->addWidget(strip_);
  readyControls()->insertWidget(0, shade);
  shade->hide();
  strip_->hide();

  connect(controller(), &CameraScreenController::shotsChanged, this, [this]() {
    rebuildStrip();
    render();
  });
  startCamera();
}

void MultiShotCameraScreen::render() {
  CameraScreenBase::render();
  if (!doneButton_) return;
  const qsizetype count = controller()->shots().size();
  doneButton_->setText(count == 0 ? QStringLiteral("Done") : QStringLiteral("Done (%1)").arg(count));
  doneButton_->setVisible(controller()->state() == CamState::ready);
  const bool hasShots = count > 0;
  strip_->setVisible(hasShots);
  strip_->parentWidget()->setVisible(hasShots);
}

void MultiShotCameraScreen::rebuildStrip() {
  auto* rowLayout = static_cast<QHBoxLayout*>(stripRow_->layout());
  while (QLayoutItem* item = rowLayout->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // Oldest on the left, the newest at the right end where the row starts.
  rowLayout->addStretch();
  const QStringList shots = controller()->shots();
  for (const QString& shot : shots) {
    auto* thumb = new QToolButton(stripRow_);
    thumb->setObjectName(QStringLiteral("thumbButton"));
    thumb->setFixedSize(kThumbSize, kThumbSize);
    thumb->setIconSize(QSize(kThumbSize, kThumbSize));
    thumb->setIcon(thumbnailIcon(shot));
    thumb->setAutoRaise(true);
    thumb->setToolTip(QStringLiteral("Delete this photo"));
    thumb->setProperty("shotPath", shot);
    connect(thumb, &QToolButton::clicked, this, [this, shot]() { runAndForget(confirmDelete(shot)); });
    rowLayout->addWidget(thumb);
  }
  QPointer<QScrollArea> strip(strip_);
  QTimer::singleShot(0, strip_, [strip]() {
    if (strip) strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
  });
}

QCoro::Task<> MultiShotCameraScreen::confirmDelete(QString shot) {
  QPointer<MultiShotCameraScreen> self(this);
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("deleteShotDialog"));
  dialog->setWindowTitle(QStringLiteral("Delete this photo?"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(16);
  auto* title = new QLabel(QStringLiteral("Delete this photo?"), dialog);
  title->setObjectName(QStringLiteral("dialogTitleLabel"));
  QFont titleFont = title->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  title->setFont(titleFont);
  layout->addWidget(title);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setFlat(true);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  buttons->addWidget(cancel);
  auto* confirm = new QPushButton(QStringLiteral("Delete"), dialog);
  confirm->setObjectName(QStringLiteral("deleteButton"));
  confirm->setStyleSheet(
      QStringLiteral("QPushButton { background-color: #BA1A1A; color: #FFFFFF; border: none; "
                     "border-radius: 16px; padding: 8px 20px; }"));
  connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  buttons->addWidget(confirm);
  layout->addLayout(buttons);

  QFuture<int> answer = firstEmission(dialog, &QDialog::finished, static_cast<int>(QDialog::Rejected));
  dialog->open();
  const int result = co_await answer;
  if (!self || result != QDialog::Accepted) co_return;
  const qsizetype index = self->controller()->shots().indexOf(shot);
  if (index >= 0) self->controller()->deleteShot(static_cast<int>(index));
}

}  // namespace tw
