#include "modules/steel_coil/v2/services/coil_batch_runner.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/barcodes/zxing_barcode_scanner.h"
#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/number_text.h"
#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/utils/product_type_matcher.h"

#include <qcoro/qcorosignal.h>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <vector>

namespace tw::coil {
namespace {

const QString kBatch = QStringLiteral("[BATCH]");
const QString kBarcodes = QStringLiteral("[PROCESS_BARCODES]");

QString coilTag(long long id) { return QStringLiteral("coil=") + QString::number(id); }

// The fields a coil keeps as they are, with its capture status.
CoilFields fieldsOf(const Coil& coil) {
  CoilFields fields;
  fields.barcode = coil.barcode;
  fields.captureStatus = coil.captureStatus;
  fields.issues = coil.issues;
  fields.notes = coil.notes;
  fields.productType = coil.productType;
  fields.productTypeOther = coil.productTypeOther;
  fields.silverNitrateTest = coil.silverNitrateTest;
  fields.netMassKg = coil.netMassKg;
  fields.grossMassKg = coil.grossMassKg;
  fields.manufacturer = coil.manufacturer;
  fields.specification = coil.specification;
  fields.sizeMm = coil.sizeMm;
  fields.coatingCode = coil.coatingCode;
  fields.heatNumber = coil.heatNumber;
  return fields;
}

std::optional<QString> trimmedText(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace

// What a coil's work needs, shared with work that may outlive its run.
struct CoilBatchRunner::Context {
  AppDatabase& database;
  PhotoStorageService& storage;
  Job job;
  CoilBatchRunner::Extract extract;
  std::shared_ptr<BarcodeScanner> scanner;
  std::shared_ptr<ScannerGate> gate;
  QList<int> massesLeftOut;  // coil numbers, label runs only
};

namespace {

using Context = CoilBatchRunner::Context;

void markFailed(CoilRepository& coils, long long id) {
  try {
    coils.updateCaptureStatus(id, CaptureStatus::failed);
  } catch (...) {
    // The coil already counts as failed; a status that cannot be written changes nothing more.
  }
}

// After a failed reading: the job's default product type (with its text for
// Other) and failed, or only failed when there is no default.
void markFailedWithDefault(CoilRepository& coils, const Job& job, long long id) {
  const std::optional<Coil> coil = job.defaultProductType ? coils.getCoilById(id) : std::nullopt;
  if (!coil) {
    coils.updateCaptureStatus(id, CaptureStatus::failed);
    return;
  }
  CoilFields fields = fieldsOf(*coil);
  fields.captureStatus = CaptureStatus::failed;
  fields.productType = job.defaultProductType;
  fields.productTypeOther =
      job.defaultProductType == ProductType::other ? job.defaultProductTypeOther : std::optional<QString>();
  coils.updateCoilFields(id, fields);
}

QCoro::Task<bool> readLabel(std::shared_ptr<Context> ctx, long long id) {
  CoilRepository coils(ctx->database, ctx->storage);
  try {
    std::optional<CoilPhoto> label;
    for (const CoilPhoto& photo : coils.listPhotosForCoil(id)) {
      if (photo.photoType == CoilPhotoType::label) {
        label = photo;
        break;
      }
    }
    if (!label) {
      logLine(kBatch, coilTag(id) + QStringLiteral(" no label photo — marking failed"));
      coils.updateCaptureStatus(id, CaptureStatus::failed);
      co_return false;
    }
    const QString path = ctx->storage.absolutePath(label->filepath);
    if (!QFileInfo(path).isFile()) {
      logLine(kBatch, coilTag(id) + QStringLiteral(" label file missing — marking failed"));
      coils.updateCaptureStatus(id, CaptureStatus::failed);
      co_return false;
    }
    const OcrResult reading = co_await ctx->extract(path);
    if (reading.status == CaptureStatus::failed) {
      logLine(kBatch, coilTag(id) + QStringLiteral(" OCR failed: ") + reading.detail.value_or(QString()));
      markFailedWithDefault(coils, ctx->job, id);
      co_return false;
    }
    const std::optional<Coil> coil = coils.getCoilById(id);
    if (!coil) {
      logLine(kBatch, coilTag(id) + QStringLiteral(" disappeared mid-batch"));
      co_return false;
    }
    const auto [type, other] = matchProductType(reading.productType);
    CaptureStatus status = reading.status;
    const std::optional<QString> coilId = trimmedText(reading.coilId);
    if (coilId && !coils.findCoilsByBarcode(*coilId, id, ctx->job.id).isEmpty()) status = CaptureStatus::duplicate;
    CoilFields fields = fieldsOf(*coil);
    fields.barcode = reading.coilId;
    fields.productType = type;
    fields.productTypeOther = type == ProductType::other ? other : std::nullopt;
    fields.netMassKg = reading.netMassKg;
    fields.grossMassKg = reading.grossMassKg;
    // A mass no coil can have is a misread: nobody confirms it here, so it is
    // left out (and never summed) and the coil counts as partly read.
    const std::pair<const char*, std::optional<double>*> masses[] = {{"netMassKg", &fields.netMassKg},
                                                                     {"grossMassKg", &fields.grossMassKg}};
    bool massLeftOut = false;
    for (const auto& [key, mass] : masses) {
      if (!reading.flaggedFields.contains(QString::fromLatin1(key))) continue;
      logLine(kBatch, coilTag(id) + QStringLiteral(" %1 %2 kg is not a coil's mass — not stored")
                                        .arg(QString::fromLatin1(key), QString::fromStdString(numberText(**mass))));
      mass->reset();
      massLeftOut = true;
      if (status == CaptureStatus::success) status = CaptureStatus::partial;
    }
    fields.captureStatus = status;
    fields.manufacturer = reading.manufacturer;
    fields.specification = reading.specification;
    fields.sizeMm = reading.sizeMm;
    fields.coatingCode = reading.coatingCode;
    fields.heatNumber = reading.heatNumber;
    coils.updateCoilFields(id, fields);
    // Told in the run's summary: the surveyor enters that mass by hand.
    if (massLeftOut) ctx->massesLeftOut << coil->sequenceNum;
    logLine(kBatch, coilTag(id) + QStringLiteral(" OCR ") + status.codeText());
    co_return true;
  } catch (...) {
    logLine(kBatch, coilTag(id) + QStringLiteral(" unexpected error: ") + describeException(std::current_exception()));
  }
  markFailed(coils, id);
  co_return false;
}

QCoro::Task<bool> detectBarcode(std::shared_ptr<Context> ctx, long long id, std::shared_ptr<CoilSettlement> settled) {
  CoilRepository coils(ctx->database, ctx->storage);
  // Held from the start: the run lets its scanner go when it ends, even while this coil still waits at the gate.
  const std::shared_ptr<BarcodeScanner> scanner = ctx->scanner;
  try {
    const QList<CoilPhoto> photos = coils.listPhotosForCoil(id);
    if (photos.isEmpty()) {
      logLine(kBarcodes, coilTag(id) + QStringLiteral(" no photo — failed"));
      co_return false;
    }
    const QString path = ctx->storage.absolutePath(photos.front().filepath);
    if (!QFileInfo(path).isFile()) {
      logLine(kBarcodes, coilTag(id) + QStringLiteral(" file missing — failed"));
      co_return false;
    }
    std::optional<QString> found;
    try {
      const QList<ScannedBarcode> codes = co_await ctx->gate->analyse(scanner, path);
      // A value of blanks is no barcode.
      if (!codes.isEmpty() && !codes.first().text.trimmed().isEmpty()) {
        found = codes.first().text;
        logLine(kBarcodes, coilTag(id) + QStringLiteral(" scanner found ") + *found);
      }
    } catch (...) {
      logLine(kBarcodes,
              coilTag(id) + QStringLiteral(" scanner error: ") + describeException(std::current_exception()));
    }
    if (!found) {
      logLine(kBarcodes, coilTag(id) + QStringLiteral(" scanner found nothing — trying the label reader"));
      const OcrResult reading = co_await ctx->extract(path);
      found = trimmedText(reading.coilId);
      if (found)
        logLine(kBarcodes, coilTag(id) + QStringLiteral(" label reader found ") + *found);
      else if (reading.detail)
        logLine(kBarcodes, coilTag(id) + QStringLiteral(" label reader failed: ") + *reading.detail);
      else
        logLine(kBarcodes, coilTag(id) + QStringLiteral(" label reader returned no coil id"));
    }
    if (settled->isSettled()) co_return false;  // its time ran out: nothing is written now
    if (!found) {
      coils.updateCaptureStatus(id, CaptureStatus::failed);
      co_return false;
    }
    const std::optional<Coil> coil = coils.getCoilById(id);
    if (!coil) {
      logLine(kBarcodes, coilTag(id) + QStringLiteral(" disappeared mid-batch"));
      co_return false;
    }
    const CaptureStatus status =
        coils.findCoilsByBarcode(*found, id, ctx->job.id).isEmpty() ? CaptureStatus::success : CaptureStatus::duplicate;
    CoilFields fields = fieldsOf(*coil);
    fields.barcode = found;
    fields.captureStatus = status;
    coils.updateCoilFields(id, fields);
    logLine(kBarcodes,
            coilTag(id) + QStringLiteral(" stored ") + found->trimmed() + QLatin1Char(' ') + status.codeText());
    co_return true;
  } catch (...) {
    logLine(kBarcodes, coilTag(id) + QStringLiteral(" error: ") + describeException(std::current_exception()) +
                           QLatin1Char('\n') + captureStack());
  }
  if (!settled->isSettled()) markFailed(coils, id);
  co_return false;
}

QCoro::Task<> settleWhenDone(std::shared_ptr<CoilSettlement> settled, QCoro::Task<bool> work) {
  const bool result = co_await std::move(work);
  settled->settle(result);
}

// The coil's work raced against its time limit; the first to end counts.
QCoro::Task<bool> detectWithinLimit(std::shared_ptr<Context> ctx, long long id, std::chrono::milliseconds limit) {
  auto settled = std::make_shared<CoilSettlement>();
  QCoro::Task<bool> work = detectBarcode(ctx, id, settled);
  runAndForget(settleWhenDone(settled, std::move(work)));
  if (!settled->isSettled()) {
    QTimer timer;
    timer.setSingleShot(true);
    CoilSettlement* watched = settled.get();
    QObject::connect(&timer, &QTimer::timeout, watched, [watched, id]() {
      if (watched->isSettled()) return;
      logLine(kBarcodes, coilTag(id) + QStringLiteral(" timed out"));
      watched->settle(false);
    });
    timer.start(limit);
    co_await qCoro(watched, &CoilSettlement::settled);
  }
  co_return settled->result();
}

// One run's queue and progress, shared by its workers on the user-interface thread.
struct RunState {
  BatchProgressNotifier& progress;
  std::deque<long long> queue;

  bool mayStart() const { return !queue.empty() && !progress.value().cancelRequested(); }
};

QCoro::Task<> worker(RunState& run, std::function<QCoro::Task<bool>(long long)> process) {
  while (run.mayStart()) {
    const long long id = run.queue.front();
    run.queue.pop_front();
    bool done = false;
    try {
      QCoro::Task<bool> processing = process(id);
      done = co_await std::move(processing);
    } catch (...) {
      done = false;
    }
    // Built from the current record, so a cancel request set meanwhile stays.
    const BatchProgress current = run.progress.value();
    BatchProgress::Changes changes;
    changes.completed = current.completed() + 1;
    if (done)
      changes.succeeded = current.succeeded() + 1;
    else
      changes.failed = current.failed() + 1;
    run.progress.setValue(current.copyWith(changes));
  }
}

}  // namespace

QCoro::Task<QList<ScannedBarcode>> ScannerGate::analyse(std::shared_ptr<BarcodeScanner> scanner, QString path) {
  const long long ticket = nextTicket_++;
  while (serving_ != ticket) co_await qCoro(this, &ScannerGate::advanced);
  // The next call starts once this one has ended, whichever way.
  struct Advance {
    ScannerGate* gate;
    ~Advance() {
      ++gate->serving_;
      QMetaObject::invokeMethod(
          gate, [g = gate]() { Q_EMIT g->advanced(); }, Qt::QueuedConnection);
    }
  } advance{this};
  if (!scanner) throw std::logic_error("No barcode scanner for this analysis.");
  QCoro::Task<QList<ScannedBarcode>> scanning = scanner->scanImageFile(std::move(path));
  co_return co_await std::move(scanning);
}

CoilBatchRunner::CoilBatchRunner(AppDatabase& database, PhotoStorageService& storage, Options options)
    : database_(database), storage_(storage), options_(std::move(options)), gate_(std::make_shared<ScannerGate>()) {
  if (!options_.extract)
    options_.extract = [](QString path) { return CloudOcrClient::instance().extract(std::move(path)); };
  if (!options_.scannerFactory) options_.scannerFactory = [] { return std::make_shared<ZxingBarcodeScanner>(); };
}

CoilBatchRunner::CoilBatchRunner(AppDatabase& database, PhotoStorageService& storage)
    : CoilBatchRunner(database, storage, Options()) {}

QCoro::Task<BatchProgress> CoilBatchRunner::run(QList<long long> coilIds, BatchProgressNotifier& progress,
                                                ProcessCoil process) {
  RunState state{progress, std::deque<long long>(coilIds.begin(), coilIds.end())};
  std::vector<QCoro::Task<>> workers;
  for (int i = 0; i < options_.maxInFlight && state.mayStart(); ++i) workers.push_back(worker(state, process));
  // Every worker is awaited: they share the run's state.
  for (QCoro::Task<>& running : workers) co_await std::move(running);
  co_return BatchProgress(progress.value());
}

QCoro::Task<LabelRunResult> CoilBatchRunner::runLabels(Job job, QList<long long> coilIds,
                                                       BatchProgressNotifier& progress) {
  auto ctx =
      std::make_shared<Context>(Context{database_, storage_, std::move(job), options_.extract, nullptr, gate_, {}});
  ProcessCoil process = [ctx](long long id) { return readLabel(ctx, id); };
  const BatchProgress last = co_await run(std::move(coilIds), progress, std::move(process));
  QList<int> massesLeftOut = ctx->massesLeftOut;
  std::sort(massesLeftOut.begin(), massesLeftOut.end());
  co_return LabelRunResult{last, massesLeftOut};
}

QCoro::Task<BatchProgress> CoilBatchRunner::runBarcodes(Job job, QList<long long> coilIds,
                                                        BatchProgressNotifier& progress) {
  // One scanner for the run; coils whose time ran out may still hold it.
  auto ctx = std::make_shared<Context>(
      Context{database_, storage_, std::move(job), options_.extract, options_.scannerFactory(), gate_, {}});
  const std::chrono::milliseconds limit = options_.coilTimeLimit;
  ProcessCoil process = [ctx, limit](long long id) { return detectWithinLimit(ctx, id, limit); };
  const BatchProgress last = co_await run(std::move(coilIds), progress, std::move(process));
  ctx->scanner.reset();
  co_return BatchProgress(last);
}

namespace {

// " The label of Coil 2 gave a mass no coil can have; it was left out." for
// the coils whose mass was dropped, five named and the rest counted; empty
// for none.
QString massesLeftOutText(const QList<int>& coils) {
  if (coils.isEmpty()) return {};
  if (coils.size() == 1)
    return QStringLiteral(" The label of Coil %1 gave a mass no coil can have; it was left out.").arg(coils.first());
  constexpr qsizetype kNamed = 5;
  QStringList names;
  for (qsizetype i = 0; i < coils.size() && i < kNamed; ++i) names << QStringLiteral("Coil %1").arg(coils[i]);
  QString text =
      QStringLiteral(" The labels of %1 coils gave masses no coil can have; they were left out: ").arg(coils.size()) +
      names.join(QStringLiteral(", "));
  if (coils.size() > kNamed) text += QStringLiteral(" and %1 more").arg(coils.size() - kNamed);
  return text + QLatin1Char('.');
}

}  // namespace

BatchSummary CoilBatchRunner::labelSummary(const BatchProgress& p, const QList<int>& massesLeftOut) {
  const QString leftOut = massesLeftOutText(massesLeftOut);
  if (p.cancelRequested())
    return {QStringLiteral("Cancelled"),
            QStringLiteral("Cancelled. %1 of %2 scanned.").arg(p.completed()).arg(p.total()) + leftOut};
  if (p.failed() > 0)
    return {
        QStringLiteral("Scan complete"),
        QStringLiteral("Scanned %1 coils: %2 succeeded, %3 failed.").arg(p.total()).arg(p.succeeded()).arg(p.failed()) +
            leftOut};
  // A mass left out is no full success: the summary says so instead.
  if (!leftOut.isEmpty()) {
    const QString scanned =
        p.total() == 1 ? QStringLiteral("Coil scanned.") : QStringLiteral("All %1 coils scanned.").arg(p.total());
    return {QStringLiteral("Scan complete"), scanned + leftOut};
  }
  if (p.total() == 1) return {QStringLiteral("Scan complete"), QStringLiteral("Coil scanned successfully.")};
  return {QStringLiteral("Scan complete"), QStringLiteral("All %1 coils scanned successfully.").arg(p.total())};
}

BatchSummary CoilBatchRunner::barcodeSummary(const BatchProgress& p) {
  if (p.cancelRequested())
    return {QStringLiteral("Cancelled"),
            QStringLiteral("Cancelled. %1 of %2 barcodes detected.").arg(p.succeeded()).arg(p.total())};
  if (p.failed() > 0 && p.succeeded() > 0)
    return {QStringLiteral("Detection complete"),
            QStringLiteral("Detected %1 of %2 barcodes. %3 need manual entry via Edit Coil.")
                .arg(p.succeeded())
                .arg(p.total())
                .arg(p.failed())};
  if (p.failed() > 0)
    return {QStringLiteral("No barcodes detected"),
            QStringLiteral("Could not detect a barcode in any of the %1 photos. Use Edit Coil to enter barcodes "
                           "manually.")
                .arg(p.total())};
  if (p.total() == 1) return {QStringLiteral("Detection complete"), QStringLiteral("Barcode detected.")};
  return {QStringLiteral("Detection complete"), QStringLiteral("Detected barcodes for all %1 coils.").arg(p.total())};
}

}  // namespace tw::coil
