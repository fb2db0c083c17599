/*
 * Holds one job's certificate values in memory and turns edits into staged column writes. load
 * fills the texts, times and berthing from the job's row and then signals; editText,
 * chooseBerthing and setTime update the held value and hand its column to the one StagedWriter.
 * State is set before a signal goes out, so a listener can read the new values back at once. The
 * field enums double as array indexes, so the lists built here must keep the enum order.
 */
#include "modules/draft_survey/screens/ds_certificate_data_controller.h"

#include "core/database/app_database.h"
#include "core/database/staged_writer.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"

#include <QPointer>

namespace tw {
namespace {

const QString kMissingRow = QStringLiteral("This job is missing its vessel data record.");

// The write of the staged columns; the repository lives as long as a write
// that is still running after the screen has gone.
QCoro::Task<> writeColumns(std::shared_ptr<DsJobDataRepository> repository, long long jobId, DbRow values) {
  repository->updateOrCreateFields(jobId, values);
  co_return;
}

// A time that was not stored stays empty, so it reaches the screen as "Not recorded" and not as
// some default date.
std::optional<QDateTime> localTime(const std::optional<TimePoint>& value) {
  return value ? std::optional<QDateTime>(localDateTime(*value)) : std::nullopt;
}

}  // namespace

DsCertificateDataController::DsCertificateDataController(long long jobId, AppDatabase& database,
                                                         std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), jobId_(jobId), database_(database), clock_(std::move(clock)) {
  // Uses the member clock_, because the clock parameter has already been moved from. The writer's
  // function holds the repository and the job id by value and so never reaches back into this
  // controller.
  auto repository = std::make_shared<DsJobDataRepository>(database, clock_);
  writer_ = new StagedWriter(
      [repository, jobId](DbRow values) { return writeColumns(repository, jobId, std::move(values)); }, this);
  // A failed write reaches the screen through the same signal as the missing row message.
  connect(writer_, &StagedWriter::failed, this, &DsCertificateDataController::notice);
}

DsCertificateDataController::DsCertificateDataController(long long jobId, QObject* parent)
    : DsCertificateDataController(jobId, AppDatabase::instance(), nullptr, parent) {}

// The flush has to happen in this body: the writer is a child object, and QObject's destructor
// deletes it only after the body has run.
DsCertificateDataController::~DsCertificateDataController() { writer_->flushOnExit(); }

// The column names that edits are staged under. They must match the fields load reads back:
// Client, for example, is written to "account" and read from data->account. The empty string after
// the switch is reached only by a value outside the enum.
QString DsCertificateDataController::column(TextField field) {
  switch (field) {
    case OurRef: return QStringLiteral("our_ref");
    case Client: return QStringLiteral("account");
    case Cargo: return QStringLiteral("cargo_description");
    case Master: return QStringLiteral("master");
    case ChiefEngineer: return QStringLiteral("chief_engineer");
    case ChiefOfficer: return QStringLiteral("chief_officer");
  }
  return {};
}

QString DsCertificateDataController::label(TextField field) {
  switch (field) {
    case OurRef: return QStringLiteral("Our Ref");
    case Client: return QStringLiteral("Client");
    case Cargo: return QStringLiteral("Cargo");
    case Master: return QStringLiteral("Master");
    case ChiefEngineer: return QStringLiteral("Chief Engineer");
    case ChiefOfficer: return QStringLiteral("Chief Officer");
  }
  return {};
}

QString DsCertificateDataController::column(TimeField field) {
  switch (field) {
    case EndOfSeaPassage: return QStringLiteral("eosp_at");
    case PilotOnBoard: return QStringLiteral("pilot_on_board_at");
    case AllFast: return QStringLiteral("all_fast_at");
    case Commenced: return QStringLiteral("commenced_at");
    case Completed: return QStringLiteral("completed_at");
  }
  return {};
}

QString DsCertificateDataController::label(TimeField field) {
  switch (field) {
    case EndOfSeaPassage: return QStringLiteral("End of Sea Passage (EOSP)");
    case PilotOnBoard: return QStringLiteral("Pilot on Board");
    case AllFast: return QStringLiteral("All Fast");
    case Commenced: return QStringLiteral("Operation commenced");
    case Completed: return QStringLiteral("Operation completed");
  }
  return {};
}

// The positions are a contract with berthingIndex and chooseBerthing; a new or moved entry has to
// change in all three.
QStringList DsCertificateDataController::berthingEntries() {
  return {QStringLiteral("Not recorded"), QStringLiteral("Berthed portside to"),
          QStringLiteral("Berthed starboardside to"), QStringLiteral("Anchored")};
}

QString DsCertificateDataController::timeText(const std::optional<QDateTime>& time) {
  return time ? dsFormatDateTime(*time) : QStringLiteral("Not recorded");
}

// The quoted T is a literal, not a format letter. Times from combine have no seconds, so their
// stored text ends in ":00.000".
QString DsCertificateDataController::storedTimeText(const QDateTime& time) {
  return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

int DsCertificateDataController::berthingIndex() const {
  if (!berthing_) return 0;
  switch (*berthing_) {
    case DsBerthing::portSide: return 1;
    case DsBerthing::stbdSide: return 2;
    case DsBerthing::anchored: return 3;
  }
  return 0;
}

// Keeps the text as typed but stages it trimmed, so " Acme " stays in the field while "Acme" is
// staged. No changed signal follows, since the line edit already shows the text.
void DsCertificateDataController::editText(TextField field, const QString& text) {
  texts_[field] = text;
  writer_->stage(column(field), trimmedTextOrNull(text));
}

// The reverse of berthingIndex: entry 0 is none, so entry 2 takes kByIndex[1], stbdSide, for which
// berthingIndex gives 2 again. An index outside 0 to 3 is ignored, which also keeps the array
// access in range.
void DsCertificateDataController::chooseBerthing(int index) {
  static const DsBerthing::Value kByIndex[] = {DsBerthing::portSide, DsBerthing::stbdSide, DsBerthing::anchored};
  if (index < 0 || index > 3) return;
  berthing_ = index == 0 ? std::nullopt : std::optional<DsBerthing>(kByIndex[index - 1]);
  Q_EMIT changed();
  writer_->stage(QStringLiteral("berthing"), berthing_ ? DbValue(berthing_->codeText()) : DbValue(DbNull{}));
}

void DsCertificateDataController::setTime(TimeField field, std::optional<QDateTime> time) {
  times_[field] = std::move(time);
  Q_EMIT changed();
  // Reads the held value, since time was moved from above. A cleared time is staged as an explicit
  // null, so the column is part of the write.
  writer_->stage(column(field), times_[field] ? DbValue(storedTimeText(*times_[field])) : DbValue(DbNull{}));
}

QDateTime DsCertificateDataController::now() const {
  return localDateTime((clock_ ? clock_ : Clock::current())->now());
}

QDate DsCertificateDataController::firstPickableDate() { return QDate(2020, 1, 1); }

// Counts days, not a calendar year: from 2024-03-05 it gives 2025-03-05, but from 2023-03-05 it
// gives 2024-03-04 because of the leap day.
QDate DsCertificateDataController::lastPickableDate() const { return now().addDays(365).date(); }

QDateTime DsCertificateDataController::pickerStart(TimeField field) const { return times_[field].value_or(now()); }

// Builds the time from hour and minute only, so seconds are dropped.
QDateTime DsCertificateDataController::combine(QDate date, std::optional<QTime> time) {
  const QTime picked = time ? QTime(time->hour(), time->minute()) : QTime(0, 0);
  return QDateTime(date, picked, Qt::LocalTime);
}

QCoro::Task<> DsCertificateDataController::load() {
  QPointer<DsCertificateDataController> self(this);
  const std::optional<DsJobData> data = DsJobDataRepository(database_, clock_).dataForJob(jobId_);
  if (!self) co_return;
  // Without a row the loading state still ends, so the screen leaves its progress page; the fields
  // stay empty and the notice explains why.
  if (!data) {
    loading_ = false;
    Q_EMIT changed();
    Q_EMIT notice(kMissingRow);
    co_return;
  }
  // Listed in TextField order because the loop below indexes by enum value: Cargo is 2 and picks
  // cargoDescription. The times array follows TimeField the same way.
  const std::optional<QString> texts[kTextFieldCount] = {data->ourRef, data->account,       data->cargoDescription,
                                                         data->master, data->chiefEngineer, data->chiefOfficer};
  for (const TextField field : kTextFields) texts_[field] = texts[field].value_or(QString());
  const std::optional<TimePoint> times[kTimeFieldCount] = {data->eospAt, data->pilotOnBoardAt, data->allFastAt,
                                                           data->commencedAt, data->completedAt};
  for (const TimeField field : kTimeFields) times_[field] = localTime(times[field]);
  berthing_ = data->berthing;
  loading_ = false;
  // The texts go first, so the line edits are filled before changed makes the screen switch to the
  // form page.
  Q_EMIT textsReplaced();
  Q_EMIT changed();
}

}  // namespace tw
