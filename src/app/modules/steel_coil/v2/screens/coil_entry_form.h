#pragma once

// Pieces the barcode and data mode coil entry screens build alike.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tw {
class LeaveGuard;
class PhotosGrid;
class ScreenFrame;
struct GridPhoto;
}  // namespace tw

namespace tw::coil {

class DamagesSection;
class SilverNitrateReminderPanel;
class SilverNitrateSelector;

// The pages of an entry screen: 0 a spinner while loading, 1 "Job not found";
// the form is added third.
struct CoilEntryPages {
  QStackedWidget* pages;
  QLabel* notFound;
};
CoilEntryPages makeCoilEntryPages(const QString& objectName);

// The guard asking before unsaved edits are left; onDiscard runs on "Discard".
LeaveGuard* makeCoilEntryLeaveGuard(QWidget* screen, ScreenFrame* frame, std::function<bool()> hasUnsavedEdits,
                                    const QString& discardText, std::function<QCoro::Task<>()> onDiscard);

// The small note under the coil's identifier naming the other coils with it.
QLabel* makeDuplicateNoteLabel(QWidget* parent);

// The "Photos" section: heading, grid with its placeholder and the
// "Add Photo" button (with addIcon), added to column.
struct CoilEntryPhotos {
  PhotosGrid* grid;
  QLabel* placeholder;
  QPushButton* add;
};
CoilEntryPhotos addCoilEntryPhotos(QVBoxLayout* column, QWidget* form, const QString& addIcon);

// The "Damages" section: heading and list, added to column.
DamagesSection* addCoilEntryDamages(QVBoxLayout* column, QWidget* form, std::function<void()> onEdit,
                                    std::function<void(const QString& issueId)> onRemove);

// The "Silver Nitrate Test" section: heading and selector, added to column.
SilverNitrateSelector* addCoilEntrySilverNitrate(QVBoxLayout* column, QWidget* form);

// The "Notes" section: heading and editor, added to column.
QPlainTextEdit* addCoilEntryNotes(QVBoxLayout* column, QWidget* form);

QList<GridPhoto> gridPhotosOf(const QList<CoilPhoto>& photos);

// Scrolls the form back to its top with a short animation.
void animateScrollToTop(QScrollArea* scroll, QObject* owner);

// Takes the keyboard focus from whatever widget of screen holds it.
void clearFocusWithin(QWidget* screen);
// True while a text field of screen has the keyboard focus.
bool isTypingInto(const QWidget* screen);

// The form page of an entry screen, for the scrolling form the caller adds,
// and the reminder panel (hidden until a reminder is due) pinned above the
// screen's save buttons, where it moves nothing on the form; Escape on the
// screen puts it away.
struct CoilEntryFormPage {
  QWidget* page;
  QVBoxLayout* layout;
  SilverNitrateReminderPanel* reminder;
};
CoilEntryFormPage makeCoilEntryFormPage(QWidget* screen, ScreenFrame* frame);

// A save button of an entry screen: a click on it leaves the keyboard where
// it is (the barcode field a scanner types into), so a click that is refused
// or comes twice never strands the next scan on the button. Tab still
// reaches it.
void keepKeyboardOnClick(QPushButton* button);

// The dialogs both controllers ask for, shown over screen. The reminder of a
// screen that stays shows in its panel and completes at once; the one of a
// screen that closes is a dialog and completes once it is closed.
QCoro::Task<> coilEntryInlineReminder(SilverNitrateReminderPanel* panel, int count);
QCoro::Task<> coilEntryReminder(QWidget* screen, int count);
QCoro::Task<QStringList> coilEntryCapturePhotos(QWidget* screen, QString folder);
// The single-shot camera for the label photo, shown as the photo store shows
// every camera (a page of the screen's navigator, whose notices show over
// it): the temporary shot, none when left without one.
QCoro::Task<std::optional<QString>> coilEntryCaptureLabel(QWidget* screen);
QCoro::Task<std::optional<QList<SelectedIssue>>> coilEntryPickIssues(QWidget* screen, QList<SelectedIssue> current);

template <typename Prompts>
void setSharedCoilEntryPrompts(Prompts& prompts, QWidget* screen, SilverNitrateReminderPanel* reminder) {
  prompts.reminder = [reminder](int count) { return coilEntryInlineReminder(reminder, count); };
  prompts.reminderOnLeaving = [screen](int count) { return coilEntryReminder(screen, count); };
  prompts.capturePhotos = [screen](QString folder) { return coilEntryCapturePhotos(screen, std::move(folder)); };
  prompts.pickIssues = [screen](QList<SelectedIssue> current) {
    return coilEntryPickIssues(screen, std::move(current));
  };
}

// What both controllers ask of their screen.
void showCoilEntryNotice(QWidget* screen, const QString& text);
void closeCoilEntryRoute(QWidget* screen);
void reopenCoilEntry(QWidget* screen, const std::optional<Job>& job, const QString& route, long long coilId);
void showCoilEntryPhotos(QWidget* screen, const QStringList& paths, const QList<std::optional<QString>>& captions,
                         int index);

// Connects the controller's notices, close and reopen requests (to route) and
// photo viewing to screen.
template <typename Controller>
void connectCoilEntryRequests(QWidget* screen, Controller* controller, const QString& route) {
  QObject::connect(controller, &Controller::notice, screen,
                   [screen](const QString& text) { showCoilEntryNotice(screen, text); });
  QObject::connect(controller, &Controller::closeRequested, screen, [screen]() { closeCoilEntryRoute(screen); });
  QObject::connect(
      controller, &Controller::openExistingRequested, screen,
      [screen, controller, route](long long coilId) { reopenCoilEntry(screen, controller->job(), route, coilId); });
  QObject::connect(controller, &Controller::viewPhotosRequested, screen,
                   [screen](const QStringList& paths, const QList<std::optional<QString>>& captions, int index) {
                     showCoilEntryPhotos(screen, paths, captions, index);
                   });
}

}  // namespace tw::coil
