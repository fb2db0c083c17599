#pragma once
// The area screen's state without widgets: one inspection area with its
// grade and notes, the number of photos in its bucket, and its findings with
// their photo counts; the texts of its cards, the arguments of the screens it
// opens, the grade update and the finding deletion.

#include "core/auth/sign_in_gate.h"
#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_finding.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class PhotoStorageService;

class HcAreaController : public QObject {
  Q_OBJECT
 public:
  HcAreaController(AppDatabase& database, PhotoStorageService& storage, CrashLogger& crashLogger,
                   SignedInCheck signedIn, QObject* parent = nullptr);
  // The program's database, photo store, crash log and account.
  explicit HcAreaController(QObject* parent = nullptr);

  // Takes the route argument once: an HcArea while none is held. True when
  // taken (the screen then loads).
  bool takeArgument(const QVariant& argument);

  // Reads the area again (a missing row keeps the one held), its findings,
  // their photo counts and the bucket's photo count, then shows them at
  // once. A failure is recorded in the crash log; before the first load
  // completed it also becomes loadError().
  void load();

  const std::optional<HcArea>& area() const { return area_; }
  const std::vector<HcFinding>& findings() const { return findings_; }
  int photoCount(long long findingId) const { return photoCounts_.value(findingId, 0); }
  int areaPhotoCount() const { return areaPhotoCount_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }

  // The area's label, or "Area" while none is held.
  QString title() const;
  // The summary card shows: a grade is set or the notes are not empty.
  bool hasSummary() const;
  // "Overall grade: Good", or empty without a grade.
  QString gradeLine() const;
  QString notesText() const;
  QString issuesHeading() const;  // "Issues (n)"

  static QString findingTitle(const HcFinding& finding);
  // Location, action and "n photo(s)" (only with photos), joined by " - ".
  QString findingSubtitle(const HcFinding& finding) const;
  static QString deleteQuestion(const HcFinding& finding);

  bool isSignedIn() const { return signedIn_(); }
  // {"jobId", "category": "hc_area_<id>", "title": "<label> Photos"}.
  QVariantMap bucketArguments() const;
  HcFindingScreenArgs findingArguments(std::optional<HcFinding> finding) const;

  // Drops the finding from the list, deletes it with its photos and reloads.
  // On failure the list is read again (the finding comes back) and the
  // notice to show is returned.
  QCoro::Task<std::optional<QString>> deleteFinding(long long findingId);
  // Stores the grade (or none) and the notes, then reloads. A failure is
  // recorded in the crash log, nothing is reloaded and the notice to show
  // ("Couldn't save — …") is returned.
  std::optional<QString> updateGradeAndNotes(std::optional<HcOverallGrade> grade, const QString& notes);

 Q_SIGNALS:
  void changed();

 private:
  QString record(const QString& what, std::exception_ptr error);
  // record for a write; gives the reason in the surveyor's words.
  QString recordWrite(const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  PhotoStorageService& storage_;
  CrashLogger& crashLogger_;
  SignedInCheck signedIn_;
  std::optional<HcArea> area_;
  std::vector<HcFinding> findings_;
  QMap<long long, int> photoCounts_;
  int areaPhotoCount_ = 0;
  bool loading_ = true;
  QString loadError_;
};

}  // namespace tw
