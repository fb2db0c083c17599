#include "core/export/widgets/past_exports_list.h"

#include "core/async/tasks.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/widgets/share_or_save_report.h"
#include "core/utils/log.h"
#include "core/utils/number_text.h"
#include "shell/elided_text_label.h"
#include "shell/gestures.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/theme.h"

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

namespace tw {
namespace {

// How far a press may wander sideways and still be a tap.
constexpr int kTapSlop = 12;

// The date format every row shares.
const QString kDatePattern = QStringLiteral("dd MMM yyyy, HH:mm");

// The rows' scroll area: asks for the rows' whole height at the width it is
// given, and no more at least, and tells the layout around it whenever the rows change (they load
// after the list is shown), so a sheet sized to its content grows to show
// them. Qt's own keeps its first estimate of the content.
class RowsScrollArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const QWidget* content = widget();
    if (!content) return 0;
    const int frame = 2 * frameWidth();
    const int h = content->hasHeightForWidth() ? content->heightForWidth(width - frame) : -1;
    return (h >= 0 ? h : content->sizeHint().height()) + frame;
  }
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return content->sizeHint() + QSize(frame, frame);
  }
  // Never taller than the rows: Qt's own least height (room for a scroll
  // bar's arrows) would leave free room under a single row.
  QSize minimumSizeHint() const override {
    const QSize least = QScrollArea::minimumSizeHint();
    return {least.width(), std::min(least.height(), sizeHint().height())};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

// Tells when a notice has closed, however it closed: the notice's action
// holds the last reference to a Closing, which reports once it goes away
// (the action ran and the notice was hidden, dismissed or replaced by
// another, or its notice area went away).
class NoticeCloseWatcher final : public QObject {
  Q_OBJECT
 public:
  bool undone = false;
 Q_SIGNALS:
  void closed();
};

struct Closing {
  QPointer<NoticeCloseWatcher> watcher;
  ~Closing() {
    // Queued: the coroutine waiting on it resumes after the notice area has
    // finished hiding or replacing the notice.
    if (watcher) QMetaObject::invokeMethod(watcher, &NoticeCloseWatcher::closed, Qt::QueuedConnection);
  }
};

}  // namespace

QString pastExportRowText(const PastExportRecord& record) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(record.generation.generatedAt.time_since_epoch());
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC).toLocalTime();
  QString text =
      QLocale().toString(local, kDatePattern) + QStringLiteral(" — ") +
      QString::fromStdString(fixedText(static_cast<double>(record.generation.fileBytesSize) / 1048576.0, 1)) +
      QStringLiteral(" MB");
  if (!record.fileExists) text += QStringLiteral(" — file unavailable");
  return text;
}

QString pastExportRowName(const PastExportRecord& record) {
  return QFileInfo(record.generation.relativePath()).fileName();
}

PastExportRow::PastExportRow(PastExportRecord record, QWidget* parent) : QFrame(parent), record_(std::move(record)) {
  setObjectName(QStringLiteral("pastExportRow"));
  setProperty("identity", identity());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 6, 16, 6);
  layout->setSpacing(2);
  // A name is made of the vessel's name and may be long: it wraps anywhere
  // and is cut with "…" after two lines.
  name_ = new ElidedTextLabel(QString(), 2, this);
  name_->setTextFormat(Qt::PlainText);
  name_->setObjectName(QStringLiteral("pastExportNameLabel"));
  setTextStyle(name_, TextStyle::Body);
  name_->setFullText(pastExportRowName(record_));
  label_ = new QLabel(pastExportRowText(record_), this);
  label_->setObjectName(QStringLiteral("pastExportTextLabel"));
  setTextStyle(label_, TextStyle::Small);
  setTextColor(label_, colors().onSurfaceVariant);
  if (!record_.fileExists) {
    for (QLabel* text : std::initializer_list<QLabel*>{name_, label_}) {
      QFont font = text->font();
      font.setItalic(true);
      text->setFont(font);
      setTextColor(text, colors().onSurfaceVariant);
    }
  }
  layout->addWidget(name_);
  layout->addWidget(label_);

  SwipeToAct::attach(
      this, SwipeAction{QStringLiteral("Delete"), QStringLiteral("delete"), true, [this] { Q_EMIT swiped(); }});
  // Installed after the swipe gesture, so it sees the row's events first:
  // only a drag toward the start edge may swipe the row away.
  installEventFilter(this);
}

QString PastExportRow::identity() const {
  return QStringLiteral("past_export_") + QString::number(record_.generation.id);
}

QString PastExportRow::text() const { return label_->text(); }

QString PastExportRow::name() const { return name_->fullText(); }

void PastExportRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QFrame::mousePressEvent(event);
}

void PastExportRow::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap =
      pressed_ && !movedAway_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QFrame::mouseReleaseEvent(event);
  if (tap) Q_EMIT tapped();
}

void PastExportRow::keyPressEvent(QKeyEvent* event) {
  if (isPressKey(*event)) {
    event->accept();
    Q_EMIT tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

void PastExportRow::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintFocusRing(painter, rect(), 8);
}

bool PastExportRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this) return QFrame::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress) {
    pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    movedAway_ = false;
  } else if (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    // A drag either way is not a tap.
    if (std::abs(pos.x() - pressPos_.x()) > kTapSlop) movedAway_ = true;
    const bool startToEnd = layoutDirection() == Qt::LeftToRight ? pos.x() > pressPos_.x() : pos.x() < pressPos_.x();
    if (startToEnd && (type == QEvent::MouseButtonRelease || (mouse->buttons() & Qt::LeftButton))) {
      // Held at the press point: the gesture shows no band and does not fire.
      const QPoint at(pressPos_.x(), pos.y());
      QMouseEvent held(type, QPointF(at), mapToGlobal(QPointF(at)), mouse->button(), mouse->buttons(),
                       mouse->modifiers());
      QCoreApplication::sendEvent(this, &held);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

PastExportsList::PastExportsList(PastExportsListConfig config, ReportGenerationsRepository& repository, QWidget* parent)
    : QWidget(parent), controller_(new PastExportsController(std::move(config), repository, this)) {
  setObjectName(QStringLiteral("pastExportsList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("errorLabel"));
  errorLabel_->setWordWrap(true);
  setTextColor(errorLabel_, colors().error);
  layout->addWidget(errorLabel_);

  loadingIndicator_ = new QProgressBar(this);
  loadingIndicator_->setObjectName(QStringLiteral("loadingProgressBar"));
  loadingIndicator_->setRange(0, 0);
  loadingIndicator_->setTextVisible(false);
  loadingIndicator_->setMaximumWidth(160);
  layout->addWidget(loadingIndicator_, 0, Qt::AlignHCenter);

  // Room around the empty text, so a card that holds nothing but it is not
  // squeezed to one line's height.
  emptyBox_ = new QWidget(this);
  emptyBox_->setObjectName(QStringLiteral("emptyWidget"));
  auto* emptyLayout = new QVBoxLayout(emptyBox_);
  emptyLayout->setContentsMargins(16, 24, 16, 24);
  emptyLabel_ = new QLabel(controller_->config().emptyText, emptyBox_);
  emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
  emptyLabel_->setAlignment(Qt::AlignCenter);
  emptyLabel_->setWordWrap(true);
  setTextColor(emptyLabel_, colors().onSurfaceVariant);
  emptyLayout->addWidget(emptyLabel_);
  layout->addWidget(emptyBox_);

  rowsWidget_ = new QWidget;
  rowsWidget_->setObjectName(QStringLiteral("rowsWidget"));
  rowsLayout_ = new QVBoxLayout(rowsWidget_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The room the rows do not take stays below them: each row keeps the
  // height of its text however tall the sheet or page around the list.
  rowsLayout_->addStretch(1);
  if (controller_->config().embedded) {
    rowsWidget_->setParent(this);
    layout->addWidget(rowsWidget_);
  } else {
    scrollArea_ = new RowsScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("rowsScrollArea"));
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidget(rowsWidget_);
    layout->addWidget(scrollArea_);
  }
  connect(controller_, &PastExportsController::changed, this, &PastExportsList::render);
  render();
}

PastExportsList::PastExportsList(PastExportsListConfig config, QWidget* parent)
    : PastExportsList(std::move(config), ReportGenerationsRepository::instance(), parent) {}

QList<PastExportRow*> PastExportsList::rowWidgets() const {
  return rowsWidget_->findChildren<PastExportRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void PastExportsList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!loadedOnce_) {
    loadedOnce_ = true;
    _refresh();
  }
}

void PastExportsList::_refresh() {
  controller_->reload();
  if (const std::optional<QString>& unlisted = controller_->unlistedReportFailure()) showNotice(this, *unlisted);
}

void PastExportsList::render() {
  const std::optional<QList<PastExportRecord>>& rows_ = controller_->rows();
  const std::optional<QString>& error_ = controller_->error();
  for (PastExportRow* row : rowWidgets()) delete row;
  errorLabel_->setVisible(error_.has_value());
  if (error_) errorLabel_->setText(QStringLiteral("Failed to load reports: ") + *error_);
  loadingIndicator_->setVisible(!error_ && !rows_);
  emptyBox_->setVisible(!error_ && rows_ && rows_->isEmpty());
  const bool list = !error_ && rows_ && !rows_->isEmpty();
  (scrollArea_ ? static_cast<QWidget*>(scrollArea_) : rowsWidget_)->setVisible(list);
  if (!list) return;

  QPointer<PastExportsList> self(this);
  for (const PastExportRecord& record : *rows_) {
    auto* row = new PastExportRow(record, rowsWidget_);
    const ReportGeneration generation = record.generation;
    // Queued: both actions may rebuild the rows, the signalling one included.
    connect(
        row, &PastExportRow::tapped, this,
        [self, generation] {
          if (self) runAndForget(self->_onShare(generation));
        },
        Qt::QueuedConnection);
    connect(
        row, &PastExportRow::swiped, this,
        [self, generation] {
          if (self) runAndForget(self->_onSwipeDelete(generation));
        },
        Qt::QueuedConnection);
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
  }
}

QCoro::Task<> PastExportsList::_onShare(ReportGeneration generation) {
  const QString path = controller_->pathFor(generation);
  if (QFileInfo(path).isFile()) {
    QCoro::Task<ShareOrSaveOutcome> sharing =
        shareOrSaveReport(QPointer<QWidget>(this), path, QStringLiteral("Inspection Report"));
    co_await std::move(sharing);
    co_return;
  }
  showNotice(this, QStringLiteral("Report file no longer available"));
  _refresh();
}

QCoro::Task<> PastExportsList::_onSwipeDelete(ReportGeneration generation) {
  QPointer<PastExportsList> self(this);
  ReportGenerationsRepository& repository = controller_->repository();

  // The row leaves the list at once; a copy of the file is kept for Undo;
  // then file and row are deleted.
  const StagedReportDeletion deletion = co_await controller_->deleteKeepingCopy(generation);

  // Gone while deleting: nothing to offer.
  if (!self) {
    PastExportsController::discardCopy(deletion);
    co_return;
  }

  // "Report deleted" with "Undo", shown until the user acts or another notice
  // replaces it.
  auto watcher = std::make_unique<NoticeCloseWatcher>();
  {
    auto closing = std::make_shared<Closing>();
    closing->watcher = watcher.get();
    NoticeAction undo{QStringLiteral("Undo"), [closing] {
                        if (closing->watcher) closing->watcher->undone = true;
                      }};
    showNotice(self, QStringLiteral("Report deleted"), std::move(undo),
               std::chrono::milliseconds(std::numeric_limits<int>::max()));
  }
  co_await qCoro(watcher.get(), &NoticeCloseWatcher::closed);

  if (watcher->undone) PastExportsController::undoDeletion(repository, deletion);

  // The kept copy lives only as long as its notice.
  PastExportsController::discardCopy(deletion);

  if (self) self->_refresh();
}

}  // namespace tw

#include "past_exports_list.moc"
