#include "modules/steel_coil/v2/screens/coil_entry_form.h"

#include "core/storage/photo_storage_service.h"
#include "core/widgets/photo_viewer.h"
#include "modules/steel_coil/v2/screens/issue_selector_screen.h"
#include "modules/steel_coil/v2/widgets/coil_entry_style.h"
#include "modules/steel_coil/v2/widgets/damages_section.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QApplication>
#include <QEasingCurve>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw::coil {

CoilEntryPages makeCoilEntryPages(const QString& objectName) {
  auto* pages = new QStackedWidget;
  pages->setObjectName(objectName);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new ProgressCircle(36, loading), 0, Qt::AlignCenter);
  pages->addWidget(loading);
  auto* notFound = new QLabel(QStringLiteral("Job not found"));
  notFound->setObjectName(QStringLiteral("jobNotFoundLabel"));
  notFound->setAlignment(Qt::AlignCenter);
  pages->addWidget(notFound);
  return {pages, notFound};
}

LeaveGuard* makeCoilEntryLeaveGuard(QWidget* screen, ScreenFrame* frame, std::function<bool()> hasUnsavedEdits,
                                    const QString& discardText, std::function<QCoro::Task<>()> onDiscard) {
  auto* guard = new LeaveGuard(screen, frame, std::move(hasUnsavedEdits),
                               {QStringLiteral("Discard changes?"), discardText, QStringLiteral("Discard"),
                                QStringLiteral("Keep editing"), ConfirmStyle::Filled});
  guard->setOnDiscard(std::move(onDiscard));
  return guard;
}

QLabel* makeDuplicateNoteLabel(QWidget* parent) {
  auto* note = new QLabel(parent);
  note->setObjectName(QStringLiteral("duplicateNoteLabel"));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  setTextStyle(note, TextStyle::Small);
  setTextColor(note, tertiaryColor());
  return note;
}

CoilEntryPhotos addCoilEntryPhotos(QVBoxLayout* column, QWidget* form, const QString& addIcon) {
  column->addWidget(makeEntrySectionHeading(QStringLiteral("Photos"), QStringLiteral("photosHeadingLabel"), form));
  auto* grid = new PhotosGrid(form);
  grid->setObjectName(QStringLiteral("coilPhotosGrid"));
  grid->setShrinkWrap(true);
  auto* placeholder = new QLabel;
  placeholder->setObjectName(QStringLiteral("photosPlaceholderLabel"));
  QFont italic = placeholder->font();
  italic.setItalic(true);
  placeholder->setFont(italic);
  setTextColor(placeholder, colors().onSurfaceVariant);
  grid->setEmptyWidget(placeholder);
  column->addWidget(grid);
  auto* add = new QPushButton(QStringLiteral("Add Photo"), form);
  add->setObjectName(QStringLiteral("addPhotoButton"));
  add->setIcon(Icons::icon(addIcon, colors().primary));
  setButtonStyle(add, ButtonStyle::Outlined);
  add->setFixedHeight(44);
  column->addWidget(add);
  return {grid, placeholder, add};
}

DamagesSection* addCoilEntryDamages(QVBoxLayout* column, QWidget* form, std::function<void()> onEdit,
                                    std::function<void(const QString& issueId)> onRemove) {
  column->addWidget(makeEntrySectionHeading(QStringLiteral("Damages"), QStringLiteral("damagesHeadingLabel"), form));
  auto* damages = new DamagesSection(form);
  damages->setOnEdit(std::move(onEdit));
  damages->setOnRemove(std::move(onRemove));
  column->addWidget(damages);
  return damages;
}

SilverNitrateSelector* addCoilEntrySilverNitrate(QVBoxLayout* column, QWidget* form) {
  column->addWidget(makeEntrySectionHeading(QStringLiteral("Silver Nitrate Test"),
                                            QStringLiteral("silverNitrateHeadingLabel"), form));
  auto* selector = new SilverNitrateSelector(form);
  column->addWidget(selector);
  return selector;
}

QPlainTextEdit* addCoilEntryNotes(QVBoxLayout* column, QWidget* form) {
  column->addWidget(makeEntrySectionHeading(QStringLiteral("Notes"), QStringLiteral("notesHeadingLabel"), form));
  auto* notes = new QPlainTextEdit(form);
  notes->setObjectName(QStringLiteral("notesPlainTextEdit"));
  notes->setPlaceholderText(QStringLiteral("Add inspection notes…"));
  notes->setTabChangesFocus(true);
  notes->setMinimumHeight(notes->fontMetrics().lineSpacing() * 3 + 24);
  column->addWidget(notes);
  return notes;
}

QList<GridPhoto> gridPhotosOf(const QList<CoilPhoto>& photos) {
  QList<GridPhoto> grid;
  for (const CoilPhoto& photo : photos) grid.append({photo.filepath, photo.id});
  return grid;
}

void animateScrollToTop(QScrollArea* scroll, QObject* owner) {
  auto* animation = new QPropertyAnimation(scroll->verticalScrollBar(), "value", owner);
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void clearFocusWithin(QWidget* screen) {
  if (QWidget* focused = screen->focusWidget(); focused && screen->isAncestorOf(focused)) focused->clearFocus();
}

CoilEntryFormPage makeCoilEntryFormPage(QWidget* screen, ScreenFrame* frame) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* reminder = new SilverNitrateReminderPanel;
  frame->pinAbove(reminder);
  reminder->dismissOnEscapeIn(screen);
  return {page, layout, reminder};
}

void keepKeyboardOnClick(QPushButton* button) { button->setFocusPolicy(Qt::TabFocus); }

bool isTypingInto(const QWidget* screen) {
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !screen->isAncestorOf(focused)) return false;
  return qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
}

QCoro::Task<> coilEntryInlineReminder(SilverNitrateReminderPanel* panel, int count) {
  if (panel) panel->showFor(count);
  co_return;
}

QCoro::Task<> coilEntryReminder(QWidget* screen, int count) { return maybeShowSilverNitrateReminder(screen, count); }

QCoro::Task<QStringList> coilEntryCapturePhotos(QWidget* screen, QString folder) {
  return PhotoStorageService::instance().captureMultipleAndSave(screen, std::move(folder));
}

QCoro::Task<std::optional<QString>> coilEntryCaptureLabel(QWidget* screen) {
  return PhotoStorageService::instance().cameraScreenLauncher()->captureSingle(screen, false);
}

QCoro::Task<std::optional<QList<SelectedIssue>>> coilEntryPickIssues(QWidget* screen, QList<SelectedIssue> current) {
  return IssueSelectorScreen::pick(screen, std::move(current));
}

void showCoilEntryNotice(QWidget* screen, const QString& text) { showNotice(screen, text); }

void closeCoilEntryRoute(QWidget* screen) {
  if (Route* route = Route::of(screen); route && route->isActive()) route->close();
}

void reopenCoilEntry(QWidget* screen, const std::optional<Job>& job, const QString& route, long long coilId) {
  Navigator* nav = Navigator::of(screen);
  if (!nav || !job) return;
  const QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(*job)}, {QStringLiteral("coilId"), coilId}};
  nav->pushReplacementNamed(route, arguments);
}

void showCoilEntryPhotos(QWidget* screen, const QStringList& paths, const QList<std::optional<QString>>& captions,
                         int index) {
  showPhotoViewer(screen, paths, captions, index);
}

}  // namespace tw::coil
