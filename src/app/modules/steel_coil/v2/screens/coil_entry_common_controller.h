#pragma once

// Rules both coil entry controllers (barcode and data mode) follow. Widget-free:
// the file name keeps it in the core library beside the controllers.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tw {
class CrashLogger;
}

namespace tw::coil {

class CoilRepository;

// Tells a press of "Save & Scan Next" that belongs to the press which just
// saved the last coil (the second click of a double click, a click a beat
// late) from a press made for the next coil. Such a press is taken together
// with the save before it: it is neither refused for want of a coil nor
// allowed to save anything.
class SaveNextPressGate {
 public:
  // How long after a save a press with no new coil still counts as part of it.
  static constexpr std::chrono::milliseconds kJoinWindow{1000};

  // "Save & Scan Next" stored a coil and the form is ready for the next one.
  void saved() { sinceSave_.start(); }
  // The next coil began: every press counts on its own again.
  void coilStarted() { sinceSave_.invalidate(); }
  // True for a press that belongs to the last save.
  bool joinsLastSave() const { return sinceSave_.isValid() && !sinceSave_.hasExpired(kJoinWindow.count()); }

 private:
  QElapsedTimer sinceSave_;
};

// What a coil entry route carries in its {"job", "coilId"} map.
struct CoilEntryArguments {
  Job job;
  std::optional<long long> coilId;
};

// The job and coil id of a route map; none when it is not a map or holds no job.
std::optional<CoilEntryArguments> coilEntryArgumentsOf(const QVariant& arguments);

// "Edit Coil 3" while editing, "<job> · New Coil" before the coil exists,
// "<job> · Coil 3" after.
QString coilEntryTitle(const Job& job, bool editing, bool coilExists, const std::optional<long long>& sequenceNum);

// The text of the leave guard: what is lost by discarding.
QString coilEntryDiscardText(bool editing);

// The folder a coil's photos are stored in.
QString coilPhotoFolder(long long jobId, long long coilId);

// Records error with crashLogger under "<screen>: <prefix>" and gives the
// notice: prefix and the failure in the surveyor's words (never a database's
// own text).
QString coilEntryFailureNotice(CrashLogger& crashLogger, const QString& screen, const QString& prefix,
                               std::exception_ptr error);

// coilEntryFailureNotice for a write: the detail also logged, the notice ends
// with the write's reason.
QString coilEntryWriteFailureNotice(CrashLogger& crashLogger, const QString& screen, const QString& prefix,
                                    std::exception_ptr error);

// prefix followed by "Coil <n>" for each of coils.
QString coilNamesNote(const QString& prefix, const QList<Coil>& coils);

// The capture status an edited coil is saved with: pending without a barcode,
// duplicate when another coil of the job carries it, otherwise success for a
// coil that was pending, failed or duplicate, and the loaded status else.
CaptureStatus coilEditSaveStatus(CoilRepository& coils, const QString& barcode, const std::optional<long long>& coilId,
                                 const std::optional<Job>& job, CaptureStatus loaded);

// Asks confirm, then deletes photos[index] from coils and from photos. False
// for an index outside photos, without confirm, on "Cancel", or when owner
// (which holds photos) went away meanwhile.
QCoro::Task<bool> deleteCoilPhotoAt(QPointer<QObject> owner, CoilRepository& coils, QList<CoilPhoto>& photos, int index,
                                    std::function<QCoro::Task<bool>()> confirm);

// Opens pick over issues and keeps its choice in issues. False without pick,
// when left without a choice, or when owner (which holds issues) went away
// meanwhile.
QCoro::Task<bool> pickCoilIssuesInto(
    QPointer<QObject> owner, QList<SelectedIssue>& issues,
    std::function<QCoro::Task<std::optional<QList<SelectedIssue>>>(QList<SelectedIssue> current)> pick);

}  // namespace tw::coil
