#pragma once
// The two batch runs of the coil list: reading the labels of the coils that
// wait for data, and detecting the barcodes of the pending coils without one.
//
// At most maxInFlight coils are worked on at once, taken in list order; a
// cancel request on the progress notifier starts no further coil while those
// in flight finish and are counted. Progress is published as a whole new
// record after every coil. The barcode run gives each coil a time limit: a
// coil whose time ran out is counted failed at that moment, and its late work
// writes nothing (every write checks that the coil is not settled yet).
//
// Still-image barcode analyses pass through a gate held by the runner (one per
// open list): each starts when every earlier one has ended, a failure does not
// stop the ones after it, and the caller gets its own result or failure.

#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/ocr/ocr_result.h"
#include "platform/barcode_scanner.h"
#include "shared/models/batch_progress.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace tw {
class AppDatabase;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

// One analysis at a time, in the order asked.
class ScannerGate final : public QObject {
  Q_OBJECT
 public:
  explicit ScannerGate(QObject* parent = nullptr) : QObject(parent) {}
  // The scanner is held for the analysis by shared ownership, so the run may
  // let it go while a queued analysis still waits.
  QCoro::Task<QList<ScannedBarcode>> analyse(std::shared_ptr<BarcodeScanner> scanner, QString path);

 Q_SIGNALS:
  void advanced();

 private:
  long long nextTicket_ = 0;
  long long serving_ = 0;
};

// A coil's end as its run counts it: the first of done or timed out.
class CoilSettlement final : public QObject {
  Q_OBJECT
 public:
  bool isSettled() const { return settled_; }
  bool result() const { return result_; }
  // Only the first settle counts.
  void settle(bool result) {
    if (settled_) return;
    settled_ = true;
    result_ = result;
    Q_EMIT settled();
  }

 Q_SIGNALS:
  void settled();

 private:
  bool settled_ = false;
  bool result_ = false;
};

// The title and text of a run's summary.
struct BatchSummary {
  QString title;
  QString text;
};

// What a label run came to: its last progress record, and the numbers of the
// coils whose label gave a mass no coil can have, which was left out
// (ascending).
struct LabelRunResult {
  BatchProgress progress;
  QList<int> massesLeftOut;
};

class CoilBatchRunner {
 public:
  static constexpr int kMaxInFlight = 3;
  static constexpr std::chrono::milliseconds kCoilTimeLimit{std::chrono::seconds(60)};

  // Reads one label photo (by default CloudOcrClient::instance().extract).
  using Extract = std::function<QCoro::Task<OcrResult>(QString imagePath)>;
  // The scanner of one barcode run (by default the program's zxing scanner).
  using ScannerFactory = std::function<std::shared_ptr<BarcodeScanner>()>;

  struct Options {
    Extract extract;
    ScannerFactory scannerFactory;
    int maxInFlight = kMaxInFlight;
    std::chrono::milliseconds coilTimeLimit = kCoilTimeLimit;
  };

  CoilBatchRunner(AppDatabase& database, PhotoStorageService& storage, Options options);
  // The program's label reader and barcode scanner.
  CoilBatchRunner(AppDatabase& database, PhotoStorageService& storage);

  // progress starts as BatchProgress::start(coilIds.size()) and must outlive
  // the call; the last record is returned.
  QCoro::Task<LabelRunResult> runLabels(Job job, QList<long long> coilIds, BatchProgressNotifier& progress);
  QCoro::Task<BatchProgress> runBarcodes(Job job, QList<long long> coilIds, BatchProgressNotifier& progress);

  // The label run's summary; the coils whose mass was left out are named.
  static BatchSummary labelSummary(const BatchProgress& progress, const QList<int>& massesLeftOut = {});
  static BatchSummary barcodeSummary(const BatchProgress& progress);

  ScannerGate& gate() { return *gate_; }

  struct Context;

 private:
  using ProcessCoil = std::function<QCoro::Task<bool>(long long coilId)>;
  QCoro::Task<BatchProgress> run(QList<long long> coilIds, BatchProgressNotifier& progress, ProcessCoil process);

  AppDatabase& database_;
  PhotoStorageService& storage_;
  Options options_;
  std::shared_ptr<ScannerGate> gate_;
};

}  // namespace tw::coil
