#include "features/debug/debug_logs_screen.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "features/auth/progress_circle.h"
#include "features/debug/log_file_texts.h"
#include "platform/clipboard.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

// One line of text cut with an ellipsis at the end when it does not fit;
// text() keeps the whole text.
class ElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect box = contentsRect();
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
  }
};

QFont monospace() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

QPushButton* cardButton(const QString& label, const QString& icon, const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(Icons::icon(icon, colors().primary), label, parent);
  button->setObjectName(objectName);
  setButtonStyle(button, ButtonStyle::Text);
  return button;
}

QFrame* card(const QString& objectName) {
  auto* frame = new QFrame;
  frame->setObjectName(objectName);
  setCardStyle(frame);
  return frame;
}

}  // namespace

LogFileCard::LogFileCard(const LogFileEntry& entry, QWidget* parent) : QFrame(parent), name_(entry.name) {
  setObjectName(QStringLiteral("logFileCard"));
  setCardStyle(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 8, 4);
  layout->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 8, 0);
  top->setSpacing(12);
  auto* name = new ElidedLabel(entry.name, this);
  name->setObjectName(QStringLiteral("fileNameLabel"));
  name->setFont(monospace());
  name->setToolTip(entry.name);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* size = new QLabel(logSizeText(entry.sizeBytes), this);
  size->setObjectName(QStringLiteral("sizeLabel"));
  setTextStyle(size, TextStyle::Small);
  setTextColor(size, colors().onSurfaceVariant);
  top->addWidget(name, 1);
  top->addWidget(size, 0);
  layout->addLayout(top);

  auto* updated = new QLabel(QStringLiteral("Updated ") + logTimeText(entry.modified), this);
  updated->setObjectName(QStringLiteral("updatedLabel"));
  setTextStyle(updated, TextStyle::Small);
  setTextColor(updated, colors().onSurfaceVariant);
  layout->addWidget(updated);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(4);
  view_ = cardButton(QStringLiteral("View"), QStringLiteral("visibility"), QStringLiteral("viewButton"), this);
  copy_ = cardButton(QStringLiteral("Copy"), QStringLiteral("content_copy"), QStringLiteral("copyButton"), this);
  delete_ = cardButton(QStringLiteral("Delete"), QStringLiteral("delete"), QStringLiteral("deleteButton"), this);
  buttons->addWidget(view_);
  buttons->addWidget(copy_);
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

LogViewPage::LogViewPage(const QString& name, const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("logViewPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new ScreenFrame(name, this);
  auto* view = new QPlainTextEdit;
  view->setObjectName(QStringLiteral("logTextEdit"));
  view->setReadOnly(true);
  view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  view->setFrameShape(QFrame::NoFrame);
  QFont font = monospace();
  font.setPixelSize(12);
  view->setFont(font);
  view->setPlainText(text.isEmpty() ? QStringLiteral("(empty)") : text);
  frame->setBody(view);
  layout->addWidget(frame);
}

DebugLogsScreen::DebugLogsScreen(CrashLogger* logger, QWidget* parent)
    : QWidget(parent), logger_(logger ? logger : &CrashLogger::instance()) {
  setObjectName(QStringLiteral("debugLogsScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_ = new ScreenFrame(QStringLiteral("Diagnostics"), this);
  outer->addWidget(frame_);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("debugPagesStackedWidget"));
  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  loadingCircle_ = new ProgressCircle(36, loadingPage);
  loadingCircle_->setObjectName(QStringLiteral("loadingProgressCircle"));
  loadingLayout->addWidget(loadingCircle_, 0, Qt::AlignCenter);
  pages_->addWidget(loadingPage);

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("logsScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages_->addWidget(scroll_);
  frame_->setBody(pages_);

  runAndForget(load());
}

QList<LogFileCard*> DebugLogsScreen::cards() const {
  QWidget* column = scroll_->widget();
  return column ? column->findChildren<LogFileCard*>() : QList<LogFileCard*>();
}

QCoro::Task<> DebugLogsScreen::load() {
  QPointer<DebugLogsScreen> self(this);
  CrashLogger* logger = logger_;
  QList<LogFileEntry> logs = co_await logger->listLogs();
  const QString version = platform<PackageInfo>().versionPlusBuild();
  if (!self) co_return;
  logs_ = std::move(logs);
  versionText_ = version;
  loading_ = false;
  render();
  Q_EMIT loaded();
}

void DebugLogsScreen::render() {
  pages_->setCurrentIndex(loading_ ? 0 : 1);
  if (loading_) return;

  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("logsColumnWidget"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(16, 8, 16, 24);
  layout->setSpacing(12);

  QFrame* versionCard = card(QStringLiteral("versionCardFrame"));
  auto* versionLayout = new QVBoxLayout(versionCard);
  versionLayout->setContentsMargins(16, 12, 16, 12);
  versionLayout->setSpacing(4);
  auto* appVersion = new QLabel(QStringLiteral("App version: ") + versionText_, versionCard);
  appVersion->setObjectName(QStringLiteral("appVersionLabel"));
  appVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* dbVersion = new QLabel(QStringLiteral("Database version: %1").arg(AppDatabase::kSchemaVersion), versionCard);
  dbVersion->setObjectName(QStringLiteral("databaseVersionLabel"));
  dbVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
  for (QLabel* label : {appVersion, dbVersion}) {
    setTextStyle(label, TextStyle::Body);
    versionLayout->addWidget(label);
  }
  layout->addWidget(versionCard);

  auto* heading = new QLabel(QStringLiteral("Crash logs"), column);
  heading->setObjectName(QStringLiteral("crashLogsHeadingLabel"));
  setTextStyle(heading, TextStyle::Title);
  layout->addSpacing(4);
  layout->addWidget(heading);

  if (logs_.isEmpty()) {
    QFrame* empty = card(QStringLiteral("emptyLogsFrame"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(16, 24, 16, 24);
    auto* text = new QLabel(QStringLiteral("No crash logs yet.\nThe app will record any errors here automatically.\n"
                                           "Copy and paste log into email or message when asked."),
                            empty);
    text->setObjectName(QStringLiteral("emptyLogsLabel"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::Body);
    setTextColor(text, colors().onSurfaceVariant);
    emptyLayout->addWidget(text);
    layout->addWidget(empty);
  } else {
    for (const LogFileEntry& entry : logs_) {
      auto* logCard = new LogFileCard(entry, column);
      const QString name = entry.name;
      connect(logCard->viewButton(), &QPushButton::clicked, this, [this, name]() { runAndForget(viewLog(name)); });
      connect(logCard->copyButton(), &QPushButton::clicked, this, [this, name]() { runAndForget(copyLog(name)); });
      connect(logCard->deleteButton(), &QPushButton::clicked, this, [this, name]() { runAndForget(deleteLog(name)); });
      layout->addWidget(logCard);
    }
    auto* deleteAll = new QPushButton(Icons::icon(QStringLiteral("delete_sweep"), colors().primary),
                                      QStringLiteral("Delete all logs"), column);
    deleteAll->setObjectName(QStringLiteral("deleteAllButton"));
    setButtonStyle(deleteAll, ButtonStyle::Outlined);
    connect(deleteAll, &QPushButton::clicked, this, [this]() { runAndForget(deleteAllLogs()); });
    layout->addSpacing(4);
    layout->addWidget(deleteAll);
  }
  layout->addStretch(1);

  // Keeps the reading position when the list is drawn again after a deletion.
  const int position = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(column);
  if (old) old->deleteLater();
  scroll_->verticalScrollBar()->setValue(position);
}

QCoro::Task<> DebugLogsScreen::viewLog(QString name) {
  QPointer<DebugLogsScreen> self(this);
  CrashLogger* logger = logger_;
  const QString text = co_await logger->readLog(name);
  if (!self) co_return;
  Navigator* navigator = Navigator::of(this);
  if (!navigator) co_return;
  navigator->push(QStringLiteral("/debug/logs/view"),
                  [name, text](const RouteContext&) { return new LogViewPage(name, text); });
}

QCoro::Task<> DebugLogsScreen::copyLog(QString name) {
  QPointer<DebugLogsScreen> self(this);
  CrashLogger* logger = logger_;
  std::exception_ptr failure;
  try {
    const QString text = co_await logger->readLog(name);
    platform<Clipboard>().setText(text);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logger->recordHandledException(failure, captureStack(), QStringLiteral("Copy log failed for ") + name);
    if (!self) co_return;
    hideNotice(this);
    showNotice(this, QStringLiteral("Could not copy log: ") + describeException(failure));
    co_return;
  }
  if (!self) co_return;
  hideNotice(this);
  showNotice(this, QStringLiteral("Log copied — paste into email or message"));
}

QCoro::Task<> DebugLogsScreen::deleteLog(QString name) {
  QPointer<DebugLogsScreen> self(this);
  CrashLogger* logger = logger_;
  ConfirmRequest request{QStringLiteral("Delete log?"), name + QStringLiteral(" will be permanently removed."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes) co_return;
  co_await logger->deleteLog(name);
  if (!self) co_return;
  co_await self->load();
}

QCoro::Task<> DebugLogsScreen::deleteAllLogs() {
  if (logs_.isEmpty()) co_return;
  QPointer<DebugLogsScreen> self(this);
  CrashLogger* logger = logger_;
  ConfirmRequest request{QStringLiteral("Delete all logs?"),
                         QStringLiteral("All %1 log files will be removed. This cannot be undone.").arg(logs_.size()),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes) co_return;
  co_await logger->deleteAllLogs();
  if (!self) co_return;
  co_await self->load();
}

}  // namespace tw
