#include "features/debug/debug_logs_screen.h"

#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "features/debug/debug_logs_controller.h"
#include "features/debug/log_file_texts.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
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
#include <QTimer>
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
  ScreenFrame* frame = ScreenFrame::fill(this, name);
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
}

DebugLogsScreen::DebugLogsScreen(CrashLogger* logger, QWidget* parent)
    : QWidget(parent), controller_(new DebugLogsController(logger, this)) {
  setObjectName(QStringLiteral("debugLogsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Diagnostics"));

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("debugPagesStackedWidget"));
  auto* loadingPage = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loadingPage);
  loadingCircle_ = new ProgressCircle(36, loadingPage);
  loadingCircle_->setObjectName(QStringLiteral("loadingProgressCircle"));
  loadingLayout->addWidget(loadingCircle_, 0, Qt::AlignCenter);
  pages_->addWidget(loadingPage);

  // The column inside is drawn anew by render().
  scroll_ = makeScrollColumn(QStringLiteral("logs"), {}, 0).scroll;
  pages_->addWidget(scroll_);
  frame_->setBody(pages_);

  connect(controller_, &DebugLogsController::changed, this, &DebugLogsScreen::render);
  connect(controller_, &DebugLogsController::loaded, this, &DebugLogsScreen::loaded);
  QTimer::singleShot(0, this, [this]() { runAndForget(load()); });
}

bool DebugLogsScreen::isLoading() const { return controller_->isLoading(); }
const QList<LogFileEntry>& DebugLogsScreen::logs() const { return controller_->logs(); }

QList<LogFileCard*> DebugLogsScreen::cards() const {
  QWidget* column = scroll_->widget();
  return column ? column->findChildren<LogFileCard*>() : QList<LogFileCard*>();
}

QCoro::Task<> DebugLogsScreen::load() { return controller_->load(); }

void DebugLogsScreen::render() {
  const bool loading = controller_->isLoading();
  pages_->setCurrentIndex(loading ? 0 : 1);
  if (loading) return;
  const QList<LogFileEntry>& logs = controller_->logs();

  QWidget* column = makeColumn(QStringLiteral("logsColumnWidget"), {16, 8, 16, 24}, 12);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());

  QFrame* versionCard = makeCard(QStringLiteral("versionCardFrame"));
  auto* versionLayout = new QVBoxLayout(versionCard);
  versionLayout->setContentsMargins(16, 12, 16, 12);
  versionLayout->setSpacing(4);
  auto* appVersion = new QLabel(QStringLiteral("App version: ") + controller_->versionText(), versionCard);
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

  if (logs.isEmpty()) {
    QFrame* empty = makeCard(QStringLiteral("emptyLogsFrame"));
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
    for (const LogFileEntry& entry : logs) {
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
  DebugLogsController* controller = controller_;
  const QString text = co_await controller->readLog(name);
  if (!self) co_return;
  Navigator* navigator = Navigator::of(this);
  if (!navigator) co_return;
  navigator->push(QStringLiteral("/debug/logs/view"),
                  [name, text](const RouteContext&) { return new LogViewPage(name, text); });
}

QCoro::Task<> DebugLogsScreen::copyLog(QString name) {
  QPointer<DebugLogsScreen> self(this);
  DebugLogsController* controller = controller_;
  const QString notice = co_await controller->copyLog(name);
  if (!self) co_return;
  hideNotice(this);
  showNotice(this, notice);
}

QCoro::Task<> DebugLogsScreen::deleteLog(QString name) {
  QPointer<DebugLogsScreen> self(this);
  ConfirmRequest request{QStringLiteral("Delete log?"), name + QStringLiteral(" will be permanently removed."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  DebugLogsController* controller = controller_;
  co_await controller->deleteLog(name);
}

QCoro::Task<> DebugLogsScreen::deleteAllLogs() {
  const int count = static_cast<int>(controller_->logs().size());
  if (count == 0) co_return;
  QPointer<DebugLogsScreen> self(this);
  const QString message = count == 1
                              ? QStringLiteral("The log file will be removed. This cannot be undone.")
                              : QStringLiteral("All %1 log files will be removed. This cannot be undone.").arg(count);
  ConfirmRequest request{QStringLiteral("Delete all logs?"), message, QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  DebugLogsController* controller = controller_;
  co_await controller->deleteAllLogs();
}

}  // namespace tw
