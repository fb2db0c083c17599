#pragma once
// What every job module's new-job form and edit-job form hold without their
// widgets: the job's name, vessel and port, the name's check, the saving
// flag and changed(). A module's form controller derives from it and adds
// its own fields, its checks (validate) and its write:
//
//   HcCreateJobController::Outcome HcCreateJobController::save(...) {
//     if (!beginSave()) return {};   // refused name, or a save under way
//     ... write; on failure: endSave() and the notice
//   }
//
// The name's error text is the module's ("A job name is required", "Enter a
// job name"), and so is when it goes: as soon as a name is typed, or at the
// next press.

#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <optional>

namespace tw {

// What a module's form controller writes through.
class AppDatabase;
class CrashLogger;
class JobIdentity;

// What a press of a new-job form's "Create Job" came to: the new job, or an
// error to show (both empty when nothing was attempted: the form did not pass
// or a save was under way).
template <typename Job>
struct CreateJobOutcome {
  std::optional<Job> job;
  QString error;
};

// What a press of an edit-job form's "Save" came to: saved, or an error to
// show (both empty when nothing was attempted).
struct EditJobOutcome {
  bool saved = false;
  QString error;
};

// The numbers of holds a module's job may have, and a new job's.
struct HoldCountRange {
  int first;
  int last;
  int initial;

  bool contains(int count) const { return count >= first && count <= last; }
  int clamp(int count) const { return std::clamp(count, first, last); }
  // "1", "2", ... up to the last: a drop-down's items, the first at index 0.
  QStringList choices() const;
};

// Records a job write that failed in the crash log (with crashLogNote) and
// on the console (under logTag), and gives the notice for the surveyor:
// noticeLeadIn followed by the reason in the surveyor's words.
QString jobWriteFailureNotice(std::exception_ptr failure, CrashLogger& crashLogger, const QString& crashLogNote,
                              const QString& logTag, const QString& noticeLeadIn);

class JobFormController : public QObject {
  Q_OBJECT
 public:
  // When a refused name's error goes.
  enum class NameErrorClears {
    onValidName,  // as soon as a name is typed
    onNextPress,  // only when the form is pressed again
  };

  // nameRequired: the error a press with a blank name shows.
  JobFormController(QString nameRequired, NameErrorClears clears, QObject* parent = nullptr);

  void setName(const QString& text);
  void setVessel(const QString& text) { vessel_ = text; }
  void setPort(const QString& text) { port_ = text; }
  // The texts as typed (an edit form opens on the job's, absent ones as "").
  const QString& name() const { return name_; }
  const QString& vessel() const { return vessel_; }
  const QString& port() const { return port_; }

  // The name's error after a press with a blank name; "" when it passed.
  const QString& nameError() const { return nameError_; }
  // From a press that passed until its write ended (a new-job form that
  // created its job stays saving until it gives way to the card).
  bool isSaving() const { return saving_; }

 Q_SIGNALS:
  void changed();

 protected:
  // An edit form's opening texts.
  void setHeader(const QString& name, const QString& vessel, const QString& port);
  // Anything but blanks in the name, vessel or port.
  bool hasTypedHeader() const;
  // The checks of a press, each setting its field's error; true when all
  // pass. The name's here; a form with more checks adds its own after it.
  virtual bool validate();
  // The start of a press: false, with the errors shown, when the form did
  // not pass, or at once while a save is under way; else the form saves.
  bool beginSave();
  // The write ended: the form can be pressed again.
  void endSave();

 private:
  QString nameRequired_;
  NameErrorClears clears_;
  QString name_;
  QString vessel_;
  QString port_;
  QString nameError_;
  bool saving_ = false;
};

}  // namespace tw
