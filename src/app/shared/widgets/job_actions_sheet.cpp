/*
 * Builds the job sheet, awaits its answer and, for callers that pass handlers, runs the chosen
 * one. Each entry finishes the sheet with its JobSheetAction as an int, and showJobActionsSheet
 * turns that back into the enum or none. runJobActionsSheet adds the lifetime care on top: it
 * watches the screen and keeps the handlers alive across the waits. confirmReactivateJob is a
 * separate question put through the kit's confirm dialog.
 */
#include "shared/widgets/job_actions_sheet.h"

#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tw {
namespace {

QPushButton* sheetEntry(const QString& iconName, const QString& text, const QString& objectName, const QColor& color,
                        QWidget* parent) {
  auto* button = new QPushButton(Icons::icon(iconName, color), text, parent);
  button->setObjectName(objectName);
  button->setIconSize(QSize(24, 24));
  button->setCursor(Qt::PointingHandCursor);
  // The focus padding is 2 px smaller on each side (12 and 22 against 14 and 24) to make up for
  // the 2 px border, so the text does not shift when the entry takes the focus.
  button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 14px 24px; border: none; "
                                       "background: transparent; color: %1; font-size: 11pt; }"
                                       "QPushButton:hover { background: rgba(0, 0, 0, 18); }"
                                       "QPushButton:focus { background: rgba(0, 0, 0, 31); border: 2px solid %2; "
                                       "padding: 12px 22px; }")
                            .arg(color.name(), colors().primary.name()));
  return button;
}

// An entry with a muted second line under its text.
QPushButton* sheetEntryWithSubtitle(const QString& iconName, const QString& text, const QString& subtitle,
                                    const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  // The button has no text of its own, only labels laid out inside it, so a screen reader needs
  // the name set here.
  button->setAccessibleName(text);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"
                                       "QPushButton:hover { background: rgba(0, 0, 0, 18); }"
                                       "QPushButton:focus { background: rgba(0, 0, 0, 31); border: 2px solid %1; }")
                            .arg(colors().primary.name()));
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(24, 10, 24, 10);
  row->setSpacing(12);
  auto* icon = new QLabel(button);
  icon->setPixmap(Icons::icon(iconName, colors().onSurface).pixmap(24, 24));
  // The icon and both labels let the mouse through, so that a press on them reaches the button
  // beneath and counts as a click.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(text, button);
  title->setObjectName(QStringLiteral("entryTitleLabel"));
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  title->setStyleSheet(QStringLiteral("font-size: 11pt;"));
  setTextColor(title, colors().onSurface);
  auto* sub = new QLabel(subtitle, button);
  sub->setObjectName(QStringLiteral("entrySubtitleLabel"));
  sub->setAttribute(Qt::WA_TransparentForMouseEvents);
  sub->setWordWrap(true);
  setTextColor(sub, colors().onSurfaceVariant);
  texts->addWidget(title);
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  // QPushButton sizes itself from its own text and icon, both empty here, and not from a layout
  // placed inside it. Without this minimum the two lines of text could be squeezed.
  button->setMinimumHeight(row->sizeHint().height());
  return button;
}

}  // namespace

QCoro::Task<std::optional<JobSheetAction>> showJobActionsSheet(const QWidget* context, QString jobName,
                                                               bool includeDelete, bool includeExport,
                                                               bool includeCopy) {
  // The builder captures its values by copy, so it does not depend on this coroutine's parameters
  // when it is called.
  DialogBuilder builder = [jobName, includeDelete, includeExport, includeCopy](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("jobActionsSheet"));
    auto* heading = new QLabel(jobName, sheet);
    heading->setObjectName(QStringLiteral("titleLabel"));
    heading->setContentsMargins(24, 4, 24, 12);
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::Title);
    setTextColor(heading, colors().onSurface);
    sheet->body()->addWidget(heading);
    if (includeExport) {
      QPushButton* exportButton = sheetEntry(QStringLiteral("share"), QStringLiteral("Export job"),
                                             QStringLiteral("exportJobButton"), colors().onSurface, sheet);
      sheet->body()->addWidget(exportButton);
      // The int cast matters: the reading side below accepts only an answer whose type is exactly
      // QMetaType::Int.
      QObject::connect(exportButton, &QPushButton::clicked, sheet,
                       [sheet]() { sheet->finishWith(static_cast<int>(JobSheetAction::Export)); });
    }
    if (includeCopy) {
      QPushButton* copyButton =
          sheetEntryWithSubtitle(QStringLiteral("content_copy"), QStringLiteral("Copy job"),
                                 QStringLiteral("Everything comes across - surveys, tanks, figures, photos"),
                                 QStringLiteral("copyJobButton"), sheet);
      sheet->body()->addWidget(copyButton);
      QObject::connect(copyButton, &QPushButton::clicked, sheet,
                       [sheet]() { sheet->finishWith(static_cast<int>(JobSheetAction::Copy)); });
    }
    if (includeDelete) {
      QPushButton* deleteButton = sheetEntry(QStringLiteral("delete"), QStringLiteral("Delete job"),
                                             QStringLiteral("deleteJobButton"), colors().error, sheet);
      sheet->body()->addWidget(deleteButton);
      QObject::connect(deleteButton, &QPushButton::clicked, sheet,
                       [sheet]() { sheet->finishWith(static_cast<int>(JobSheetAction::Delete)); });
    }
    sheet->body()->addSpacing(8);
    return sheet;
  };
  const QVariant answer = co_await showSheet(context, std::move(builder));
  // An answer of another type, such as an empty QVariant, means that no entry was chosen.
  if (answer.typeId() != QMetaType::Int) co_return std::nullopt;
  // Matched case by case instead of cast, so an int outside the enum becomes none and not an
  // invalid JobSheetAction.
  switch (answer.toInt()) {
    case static_cast<int>(JobSheetAction::Export): co_return JobSheetAction::Export;
    case static_cast<int>(JobSheetAction::Copy): co_return JobSheetAction::Copy;
    case static_cast<int>(JobSheetAction::Delete): co_return JobSheetAction::Delete;
    default: co_return std::nullopt;
  }
}

namespace {

// The handlers are held in one shared place: the caller's own copy may go
// while the sheet is open.
QCoro::Task<> runChosenJobAction(QPointer<QWidget> screen, QString jobName,
                                 std::shared_ptr<const JobSheetHandlers> handlers) {
  // An empty std::function converts to false, which leaves its entry out. includeCopy keeps its
  // default of false, as JobSheetHandlers has no copy handler.
  QCoro::Task<std::optional<JobSheetAction>> asking =
      showJobActionsSheet(screen, std::move(jobName), bool(handlers->deleteJob), bool(handlers->exportJob));
  const std::optional<JobSheetAction> action = co_await std::move(asking);
  // The wait can last as long as the sheet is open. If the screen was destroyed meanwhile, the
  // QPointer reads null and no handler runs, since handlers may well use the screen.
  if (!screen || !action) co_return;
  if (*action == JobSheetAction::Delete && handlers->deleteJob) {
    // A handler that is a coroutine lambda reaches its captures through the function object
    // itself, so that object must outlive the whole await. The shared pointer held in this
    // coroutine's frame sees to that.
    co_await handlers->deleteJob();
  } else if (*action == JobSheetAction::Export && handlers->exportJob) {
    co_await handlers->exportJob();
  }
}

}  // namespace

// Not a coroutine itself: it wraps the raw pointer in a QPointer and moves the handlers into
// shared storage before the inner coroutine starts, so nothing in there rests on the caller's
// objects.
QCoro::Task<> runJobActionsSheet(QWidget* screen, QString jobName, JobSheetHandlers handlers) {
  return runChosenJobAction(QPointer<QWidget>(screen), std::move(jobName),
                            std::make_shared<const JobSheetHandlers>(std::move(handlers)));
}

// keptText is appended straight after a full stop and a space, so it should read as a sentence of
// its own.
QCoro::Task<bool> confirmReactivateJob(const QWidget* context, QString keptText) {
  ConfirmRequest request{
      QStringLiteral("Reactivate this job?"),
      QStringLiteral("It will appear in your Active Jobs list and you can edit it again. ") + keptText,
      QStringLiteral("Reactivate")};
  request.style = ConfirmStyle::Filled;
  QCoro::Task<bool> asked = confirm(context, std::move(request));
  co_return co_await std::move(asked);
}

}  // namespace tw
