#include "modules/draft_survey/widgets/ds_entry_log_sheet.h"

#include "core/async/tasks.h"
#include "modules/draft_survey/presentation/ds_entry_log_rows.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

// The sheet opens at this share of the window's height.
constexpr int kHeightPercent = 60;

// One row: a tap (or Enter / Space) on a restorable row activates it.
class EntryRow : public QFrame {
 public:
  EntryRow(const DsEntryLogRow& row, std::function<void()> activate, QWidget* parent)
      : QFrame(parent), activate_(std::move(activate)) {
    setObjectName(QStringLiteral("entryRowFrame"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 10, 20, 10);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("entryTitleLabel"));
    title->setTextFormat(Qt::PlainText);
    title->setText(row.title);
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::Body);
    auto* subtitle = new QLabel(this);
    subtitle->setObjectName(QStringLiteral("entrySubtitleLabel"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setText(row.subtitle);
    subtitle->setWordWrap(true);
    setTextStyle(subtitle, TextStyle::Small);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    if (row.restorable) {
      setTextColor(title, colors().onSurface);
      setTextColor(subtitle, colors().onSurfaceVariant);
      auto* icon = new QLabel(this);
      icon->setObjectName(QStringLiteral("undoIconLabel"));
      icon->setPixmap(Icons::pixmap(QStringLiteral("undo"), 22, colors().primary));
      layout->addWidget(icon, 0, Qt::AlignVCenter);
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setToolTip(QStringLiteral("Restore"));
    } else {
      const QColor disabled = colors().onSurface;
      setTextColor(title, QColor(disabled.red(), disabled.green(), disabled.blue(), 97));
      setTextColor(subtitle, QColor(disabled.red(), disabled.green(), disabled.blue(), 97));
      setEnabled(false);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate_();
    QFrame::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      activate_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> activate_;
};

// Asks before restoring; a yes closes the sheet with the entry's index.
QCoro::Task<> confirmRestore(QPointer<BottomSheet> sheet, QString question, int index) {
  const ConfirmRequest request{QStringLiteral("Restore entry?"), question, QStringLiteral("Restore"),
                               QStringLiteral("Cancel"), ConfirmStyle::Filled};
  const bool yes = co_await confirm(sheet, request);
  if (!yes || !sheet) co_return;
  sheet->finishWith(index);
}

BottomSheet* buildSheet(const DsRestoreTest& canRestore, const std::vector<DsEntryLogEntry>& entries) {
  auto* sheet = new BottomSheet;
  sheet->setHeightShare(kHeightPercent);
  sheet->setObjectName(QStringLiteral("entryLogSheet"));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 0, 24, 8);
  header->setSpacing(8);
  QToolButton* close =
      makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("closeButton"), sheet);
  QObject::connect(close, &QToolButton::clicked, sheet, [sheet]() { sheet->dismiss(); });
  auto* title = new QLabel(QStringLiteral("Entry Log"), sheet);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Title);
  setTextColor(title, colors().onSurface);
  header->addWidget(close);
  header->addWidget(title, 1);
  sheet->body()->addLayout(header);

  if (entries.empty()) {
    auto* empty = new QLabel(QStringLiteral("No changes recorded for this survey yet."), sheet);
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    setTextStyle(empty, TextStyle::Body);
    setTextColor(empty, colors().onSurfaceVariant);
    sheet->body()->addWidget(empty, 1);
    return sheet;
  }

  auto* scroll = new QScrollArea(sheet);
  scroll->setObjectName(QStringLiteral("entryLogScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("entryListWidget"));
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 16);
  rows->setSpacing(0);
  QPointer<BottomSheet> guard(sheet);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DsEntryLogEntry& entry = entries[i];
    const DsEntryLogRow row = dsEntryLogRow(entry, canRestore && canRestore(entry.fieldKey));
    const QString question = dsRestoreQuestion(entry);
    const int index = static_cast<int>(i);
    rows->addWidget(new EntryRow(
        row, [guard, question, index]() { runAndForget(confirmRestore(guard, question, index)); }, list));
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  // On the sheet's own colour rather than the window's.
  scroll->viewport()->setAutoFillBackground(false);
  list->setAutoFillBackground(false);
  sheet->body()->addWidget(scroll, 1);
  return sheet;
}

}  // namespace

QCoro::Task<> showDsEntryLogSheet(const QWidget* context, DsRestoreTest canRestore,
                                  std::vector<DsEntryLogEntry> entries, DsRestoreHandler restore) {
  DialogBuilder builder = [canRestore, entries](const RouteContext&) { return buildSheet(canRestore, entries); };
  const QVariant chosen = co_await showSheet(context, std::move(builder));
  if (chosen.typeId() != QMetaType::Int || !restore) co_return;
  const int index = chosen.toInt();
  if (index < 0 || index >= static_cast<int>(entries.size())) co_return;
  co_await restore(entries[static_cast<std::size_t>(index)]);
}

}  // namespace tw
