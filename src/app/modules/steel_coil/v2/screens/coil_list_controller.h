#pragma once
// The state of one job's coil list without its widgets: the job and its coils
// in number order, the search over them, the coils each batch run would take,
// and the list's actions (reorder, delete, offline switch, where to go for a
// new or an existing coil).
//
// Database failures are not caught here: they leave the state as it was and
// reach the caller, whose guarded task takes them to the crash log.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace tw {
class AppDatabase;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

struct CoilListEntry {
  Coil coil;
  int photoCount = 0;
};

// The small label at the right of a row that tells how a coil's data stand.
enum class CaptureChip { none, ocrFailed, notExtracted, duplicateBarcode };

// A route to push and its argument.
struct CoilRoutePush {
  QString route;
  QVariant argument;
};

class CoilListController : public QObject {
  Q_OBJECT
 public:
  // Whether an account is signed in, asked at the moment a coil is added.
  using SignedIn = std::function<bool()>;

  CoilListController(AppDatabase& database, PhotoStorageService& storage, SignedIn signedIn, QObject* parent = nullptr);
  // The program's database, photo store and sign-in.
  explicit CoilListController(QObject* parent = nullptr);

  AppDatabase& database() const { return database_; }
  PhotoStorageService& storage() const { return storage_; }

  // Takes the route argument once: a Job while none is held is kept (true);
  // anything else ends the loading state with no job ("Job not found").
  bool takeArgument(const QVariant& argument);

  // Reads the job again (a missing one keeps the job held) and its coils,
  // sorted by number. Does nothing without a job.
  QCoro::Task<> load();

  const std::optional<Job>& job() const { return job_; }
  bool isLoading() const { return loading_; }
  const QList<CoilListEntry>& entries() const { return entries_; }

  // "<job> · Coils (n)", n counting every coil whatever the search.
  QString title() const;

  void setSearchText(const QString& text);
  const QString& searchText() const { return search_; }
  bool isSearching() const { return !search_.trimmed().isEmpty(); }
  // The entries matching the search, in list order.
  QList<CoilListEntry> filteredEntries() const { return filter(entries_, search_); }
  // A coil matches when every white-space separated token of the lower-cased
  // search occurs in its lower-cased barcode or in its number's text.
  static QList<CoilListEntry> filter(const QList<CoilListEntry>& entries, const QString& search);

  // Coils whose status is pending or failed, in list order.
  QList<long long> coilsAwaitingLabels() const;
  // Pending coils without a barcode, in list order.
  QList<long long> coilsNeedingBarcode() const;
  // The notice that refuses a batch run with nothing to do, or none.
  std::optional<QString> labelBatchRefusal() const;
  std::optional<QString> barcodeBatchRefusal() const;

  // "Coil 3 · AB123", "—" for a coil without barcode.
  static QString headline(const Coil& coil);
  // Product, photos and damages joined by " · ".
  static QString detailLine(const CoilListEntry& entry);
  CaptureChip chipFor(const Coil& coil) const;
  static QString chipText(CaptureChip chip);

  // Moves the coil at from to to, counted among the rows without the moved
  // one, renumbers the coils in that order and loads again. Ignored while
  // searching, without a job, or when nothing moves.
  QCoro::Task<> moveCoil(int from, int to);

  // Deletes the coil with its photos and loads again; gives the notice text.
  QCoro::Task<QString> deleteCoil(Coil coil);

  // Turns the job's offline switch and reads the job again; gives the notice.
  QCoro::Task<QString> toggleOffline();

  // Where "Add Coil" leads: "/login" while signed out, else the entry route
  // of the job's mode with {"job", "coilId": none}. None without a job.
  std::optional<CoilRoutePush> addCoilTarget() const;
  // The entry route of the job's mode for that coil.
  std::optional<CoilRoutePush> openCoilTarget(long long coilId) const;

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
  SignedIn signedIn_;
  std::optional<Job> job_;
  QList<CoilListEntry> entries_;
  QString search_;
  bool loading_ = true;
};

}  // namespace tw::coil
