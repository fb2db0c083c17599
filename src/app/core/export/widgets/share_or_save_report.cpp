#include "core/export/widgets/share_or_save_report.h"

#include "core/database/write_failure.h"
#include "core/utils/file_write.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"
#include "shell/notice_area.h"

#include <QFileInfo>

#include <exception>

namespace tw {

FileFilter reportFileFilter() { return FileFilter{QStringLiteral("Word document"), {QStringLiteral("docx")}}; }

QCoro::Task<ShareOrSaveOutcome> shareOrSaveReport(QPointer<QWidget> context, QString path, QString title) {
  // The notice area of the calling screen, taken before the dialog opens.
  QPointer<NoticeArea> notices = context ? NoticeArea::of(context) : nullptr;
  const QString suggestedName = QFileInfo(path).fileName();
  // Named by its type, so a copy saved under a bare name still gets ".docx".
  const QList<FileFilter> wordDocument{reportFileFilter()};
  const std::optional<QString> chosen =
      co_await platform<FileDialogs>().saveFile(title, suggestedName, wordDocument, FileDialogFolder::Documents);
  if (!chosen) co_return ShareOrSaveOutcome::Cancelled;

  QString message;
  ShareOrSaveOutcome outcome = ShareOrSaveOutcome::Saved;
  try {
    copyFileReplacing(path, *chosen);
    message = QStringLiteral("Saved to ") + QFileInfo(*chosen).fileName();
  } catch (...) {
    // "the disk is full." for a full disk (a USB stick), else the error's own text.
    message = QStringLiteral("Could not save the file: ") + failureNoticeText(std::current_exception());
    outcome = ShareOrSaveOutcome::Failed;
  }
  if (notices) notices->showNotice(Notice{message, std::nullopt, kNoticeDuration});
  co_return outcome;
}

}  // namespace tw
