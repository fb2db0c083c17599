#include "modules/draft_survey/screens/ds_calculation_data_controller.h"

#include "core/database/app_database.h"
#include "core/database/staged_writer.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"

#include <QPointer>

#include <algorithm>

namespace tw {
namespace {

const QString kMissingRow = QStringLiteral("This job is missing its vessel data record.");

QString labelFor(DsCalculationDataController::Field field, bool discharge) {
  using F = DsCalculationDataController;
  switch (field) {
    case F::Lbp: return QStringLiteral("LBP (m)");
    case F::Breadth: return QStringLiteral("Breadth (m)");
    case F::Lightship: return QStringLiteral("Lightship (mt)");
    case F::KeelPlate: return QStringLiteral("Keel plate thickness (m)");
    case F::TableDensity: return QStringLiteral("Hydrostatic table density");
    case F::Constant:
      return discharge ? QStringLiteral("Loadport constant (mt)") : QStringLiteral("Declared constant (mt)");
    case F::BlQuantity: return QStringLiteral("B/L quantity (mt)");
  }
  return {};
}

DbValue numberValue(std::optional<double> value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

}  // namespace

// What the writes need; shared with a write still running after the screen
// has gone.
struct DsCalculationDataController::Store {
  long long jobId;
  DsJobDataRepository jobData;
  DsEntryLogRepository entryLog;
  DsFieldTracker tracker;
  bool discharge = false;

  // Column to label, as the tracker takes them.
  std::vector<std::pair<QString, QString>> labels() const {
    std::vector<std::pair<QString, QString>> out;
    for (const Field field : kFields) out.emplace_back(column(field), labelFor(field, discharge));
    return out;
  }
};

DsCalculationDataController::DsCalculationDataController(long long jobId, AppDatabase& database,
                                                         std::shared_ptr<Clock> clock, DsDeviceLabelSource deviceLabel,
                                                         QObject* parent)
    : QObject(parent),
      jobId_(jobId),
      database_(database),
      store_(std::make_shared<Store>(
          Store{jobId, DsJobDataRepository(database, clock), DsEntryLogRepository(database, clock, deviceLabel), {}})) {
  writer_ = new StagedWriter([store = store_](DbRow values) { return writeAndLog(store, std::move(values)); }, this);
  connect(writer_, &StagedWriter::failed, this, &DsCalculationDataController::notice);
}

DsCalculationDataController::DsCalculationDataController(long long jobId, QObject* parent)
    : DsCalculationDataController(jobId, AppDatabase::instance(), nullptr, nullptr, parent) {}

DsCalculationDataController::~DsCalculationDataController() { writer_->flushOnExit(); }

QString DsCalculationDataController::column(Field field) {
  switch (field) {
    case Lbp: return QStringLiteral("lbp");
    case Breadth: return QStringLiteral("breadth");
    case Lightship: return QStringLiteral("lightship");
    case KeelPlate: return QStringLiteral("keel_plate_m");
    case TableDensity: return QStringLiteral("table_density");
    case Constant: return QStringLiteral("declared_constant");
    case BlQuantity: return QStringLiteral("bl_quantity");
  }
  return {};
}

QString DsCalculationDataController::label(Field field) const { return labelFor(field, store_->discharge); }

bool DsCalculationDataController::isRequired(Field field) {
  return field == Lbp || field == Breadth || field == Lightship;
}

bool DsCalculationDataController::isSigned(Field field) { return field == Constant; }

QString DsCalculationDataController::hint(Field field) {
  return field == TableDensity ? QStringLiteral("1.025") : QString();
}

QString DsCalculationDataController::helpLine(Field field) {
  return field == BlQuantity ? QStringLiteral("Discharge jobs: arrival check") : QString();
}

bool DsCalculationDataController::isDischarge() const { return store_->discharge; }

QString DsCalculationDataController::errorText(Field field) const {
  return isRequired(field) && texts_[field].trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

std::optional<QString> DsCalculationDataController::baselineText(Field field) const {
  return store_->tracker.baselineText(column(field));
}

void DsCalculationDataController::editText(Field field, const QString& text, std::optional<double> value) {
  texts_[field] = text;
  Q_EMIT changed();
  // While the text is not a number, value is the field's value from before
  // this edit began, and the row gets it back.
  writer_->stage(column(field), numberValue(value));
}

void DsCalculationDataController::seedTracker() {
  DsFieldTracker::Texts texts;
  for (const Field field : kFields) texts.emplace_back(column(field), texts_[field]);
  store_->tracker.seed(texts);
}

QCoro::Task<DsCalculationDataController::RowRead> DsCalculationDataController::readRow() {
  RowRead read;
  const std::optional<DsJob> job = DsJobRepository(database_).jobById(jobId_);
  read.discharge = job && job->operation == DsOperation::discharge;
  read.data = store_->jobData.dataForJob(jobId_);
  co_return read;
}

QCoro::Task<std::optional<VesselDetails>> DsCalculationDataController::readParticulars() {
  co_return VesselDetailsRepository(database_).forJob(jobId_);
}

QCoro::Task<> DsCalculationDataController::load() {
  QPointer<DsCalculationDataController> self(this);
  QCoro::Task<RowRead> reading = readRow();
  const RowRead read = co_await std::move(reading);
  if (!self) co_return;
  store_->discharge = read.discharge;
  const std::optional<DsJobData>& data = read.data;
  if (!data) {
    loading_ = false;
    Q_EMIT changed();
    Q_EMIT notice(kMissingRow);
    co_return;
  }
  const std::optional<double> values[kFieldCount] = {data->lbp,        data->breadth,      data->lightship,
                                                     data->keelPlateM, data->tableDensity, data->declaredConstant,
                                                     data->blQuantity};
  for (const Field field : kFields) texts_[field] = dsFormatForField(values[field]);
  seedTracker();
  loading_ = false;
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  QCoro::Task<> prefill = prefillFromParticulars(data->lbp, data->breadth, data->lightship);
  co_await std::move(prefill);
}

QCoro::Task<> DsCalculationDataController::prefillFromParticulars(std::optional<double> lbp,
                                                                  std::optional<double> breadth,
                                                                  std::optional<double> lightship) {
  QPointer<DsCalculationDataController> self(this);
  QCoro::Task<std::optional<VesselDetails>> reading = readParticulars();
  const std::optional<VesselDetails> details = co_await std::move(reading);
  if (!details || !self) co_return;
  const struct {
    Field field;
    std::optional<double> stored;
    std::optional<double> particular;
  } pairs[] = {
      {Lbp, lbp, details->lbp()}, {Breadth, breadth, details->beam()}, {Lightship, lightship, details->lightship()}};
  std::vector<std::pair<Field, double>> noted;
  for (const auto& pair : pairs) {
    if (pair.stored || !pair.particular || !texts_[pair.field].trimmed().isEmpty()) continue;
    texts_[pair.field] = dsFormatForField(pair.particular);
    noted.emplace_back(pair.field, *pair.particular);
  }
  if (noted.empty()) co_return;
  // The filled values become the baseline: no undo for them and, since the
  // tracker holds them as stored, no entry log rows when they are written.
  // The other fields keep theirs: one typed into while the particulars were
  // read is still a change to log.
  DsFieldTracker::Texts texts;
  DsFieldTracker::Values values;
  for (const Field field : kFields) {
    const QString key = column(field);
    const bool filled = std::any_of(noted.begin(), noted.end(), [field](const auto& n) { return n.first == field; });
    texts.emplace_back(key, filled ? texts_[field] : store_->tracker.baselineText(key).value_or(QString()));
    values.emplace_back(key, filled ? dsParse(texts_[field]) : store_->tracker.storedValue(key));
  }
  store_->tracker.seed(texts, values);
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  for (const auto& [field, value] : noted) writer_->stage(column(field), value);
  QCoro::Task<bool> writing = writer_->flush();
  co_await std::move(writing);
}

QCoro::Task<bool> DsCalculationDataController::leave() {
  QCoro::Task<bool> writing = writer_->flush();
  co_return co_await std::move(writing);
}

std::vector<DsEntryLogEntry> DsCalculationDataController::jobEntries() {
  return store_->entryLog.entriesForJob(jobId_);
}

std::optional<DsCalculationDataController::Field> DsCalculationDataController::fieldForLabel(const QString& key) const {
  for (const Field field : kFields) {
    if (label(field) == key) return field;
  }
  return std::nullopt;
}

QCoro::Task<> DsCalculationDataController::restore(DsEntryLogEntry entry) {
  const std::optional<Field> field = fieldForLabel(entry.fieldKey);
  if (!field) co_return;
  QPointer<DsCalculationDataController> self(this);
  const std::optional<double> old = entry.oldValue ? dsLoggedNumber(*entry.oldValue) : std::nullopt;
  texts_[*field] = dsFormatForField(old);
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  writer_->stage(column(*field), numberValue(old));
  QCoro::Task<bool> writing = writer_->flush();
  co_await std::move(writing);
  if (!self) co_return;
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
}

// Writes the staged columns, then records each changed number in the job's
// entry log under its label.
QCoro::Task<> DsCalculationDataController::writeAndLog(std::shared_ptr<Store> store, DbRow values) {
  store->jobData.updateOrCreateFields(store->jobId, values);
  DsFieldTracker::Values current;
  for (const auto& [column, value] : values.columns()) {
    current.emplace_back(
        column, std::holds_alternative<double>(value) ? std::optional<double>(std::get<double>(value)) : std::nullopt);
  }
  for (const DsFieldChange& change : store->tracker.drain(current, store->labels())) {
    store->entryLog.logChange(change.label, DsLoggedValues{change.newValue, change.oldValue},
                              DsLogOwner::job(store->jobId));
  }
  co_return;
}

}  // namespace tw
