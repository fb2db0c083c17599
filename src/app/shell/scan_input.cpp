#include "shell/scan_input.h"

#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <QLineEdit>

namespace tw {

ScanInput::ScanInput(QWidget* page, QLineEdit* field, Hooks hooks)
    : QObject(page), page_(page), field_(field), hooks_(std::move(hooks)) {}

ScanInput::~ScanInput() {
  if (queue_.isEmpty() || !navigator_) return;
  if (NoticeArea* notices = navigator_->noticeArea()) notices->showNotice({notStoredText(queue_)});
}

QString ScanInput::notStoredText(const QStringList& codes) {
  QStringList quoted;
  for (const QString& code : codes) quoted << QStringLiteral("“") + code.trimmed() + QStringLiteral("”");
  return QStringLiteral("Not stored: ") + quoted.join(QStringLiteral(", ")) +
         (codes.size() == 1 ? QStringLiteral(" — scan it again.") : QStringLiteral(" — scan them again."));
}

bool ScanInput::isReady() const {
  if (!page_ || !field_ || !navigator_) return false;
  // Nothing over the page: no page, question or sheet.
  const Route* top = navigator_->currentRoute();
  if (!top || top->widget() != page_) return false;
  if (!field_->isVisible() || !field_->isEnabled() || field_->isReadOnly()) return false;
  return !hooks_.ready || hooks_.ready();
}

void ScanInput::takeScan(const QString& code) {
  if (!navigator_ && page_) navigator_ = Navigator::of(page_);
  if (code.trimmed().isEmpty()) return;
  if (queue_.isEmpty() && isReady()) {
    commit(code, false);
    return;
  }
  queue_ << code;
  Q_EMIT waitingChanged();
  if (hooks_.kept) hooks_.kept(code);
  refresh();
}

void ScanInput::dropWaiting(qsizetype index) {
  if (index < 0 || index >= queue_.size()) return;
  queue_.removeAt(index);
  Q_EMIT waitingChanged();
}

void ScanInput::refresh() {
  if (!navigator_ && page_) navigator_ = Navigator::of(page_);
  if (drainPending_ || queue_.isEmpty()) return;
  drainPending_ = true;
  // After the page has finished what changed its state (a commit's step, a
  // question's answer taken).
  QMetaObject::invokeMethod(this, &ScanInput::drain, Qt::QueuedConnection);
}

void ScanInput::drain() {
  drainPending_ = false;
  if (queue_.isEmpty() || !isReady()) return;
  const QString code = queue_.takeFirst();
  Q_EMIT waitingChanged();
  // The commit makes the page busy; its end refreshes again for the next.
  commit(code, true);
}

void ScanInput::commit(const QString& code, bool waited) {
  field_->setText(code);
  if (hooks_.commit) hooks_.commit(code, waited);
}

}  // namespace tw
