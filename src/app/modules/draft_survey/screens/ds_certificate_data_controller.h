#pragma once
// The state of the certificate data screen without its widgets: the six
// header texts (our ref, client, cargo, master, chief engineer, chief
// officer), the berthing and the five times of the voyage timeline, each edit
// staged and written to the job's ds_job_data row 400 ms after the last one.
// Nothing here is logged.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <memory>
#include <optional>

namespace tw {

class AppDatabase;
class StagedWriter;

class DsCertificateDataController : public QObject {
  Q_OBJECT
 public:
  enum TextField { OurRef, Client, Cargo, Master, ChiefEngineer, ChiefOfficer };
  static constexpr int kTextFieldCount = 6;
  static constexpr std::array<TextField, kTextFieldCount> kTextFields{OurRef, Client,        Cargo,
                                                                      Master, ChiefEngineer, ChiefOfficer};
  enum TimeField { EndOfSeaPassage, PilotOnBoard, AllFast, Commenced, Completed };
  static constexpr int kTimeFieldCount = 5;
  static constexpr std::array<TimeField, kTimeFieldCount> kTimeFields{EndOfSeaPassage, PilotOnBoard, AllFast, Commenced,
                                                                      Completed};

  // clock null: Clock::current() (now for the pickers, the rows' stamps).
  DsCertificateDataController(long long jobId, AppDatabase& database, std::shared_ptr<Clock> clock,
                              QObject* parent = nullptr);
  // On the program's database.
  explicit DsCertificateDataController(long long jobId, QObject* parent = nullptr);
  // Writes what is still staged (not awaited).
  ~DsCertificateDataController() override;

  static QString column(TextField field);
  static QString label(TextField field);
  static QString column(TimeField field);
  static QString label(TimeField field);
  // "Not recorded", then the three berthings in the order of DsBerthing.
  static QStringList berthingEntries();
  // The time as the row shows it ("2024-03-05 14:30"), "Not recorded" for none.
  static QString timeText(const std::optional<QDateTime>& time);
  // The stored form: local time without a zone ("2024-03-05T14:30:00.000").
  static QString storedTimeText(const QDateTime& time);

  long long jobId() const { return jobId_; }
  bool isLoading() const { return loading_; }
  const QString& text(TextField field) const { return texts_[field]; }
  const std::optional<QDateTime>& time(TimeField field) const { return times_[field]; }
  const std::optional<DsBerthing>& berthing() const { return berthing_; }
  // The index of berthingEntries shown (0 for none).
  int berthingIndex() const;

  // A typed edit: stages the trimmed text, none when blank.
  void editText(TextField field, const QString& text);
  // An entry of berthingEntries chosen: "Not recorded" stages none.
  void chooseBerthing(int index);
  // A picked or cleared time.
  void setTime(TimeField field, std::optional<QDateTime> time);

  // The local time now, from the clock.
  QDateTime now() const;
  // The date pickers' range: 1 January 2020 to a year (365 days) after today.
  static QDate firstPickableDate();
  QDate lastPickableDate() const;
  // Where the pickers open: the held time, else now.
  QDateTime pickerStart(TimeField field) const;
  // The picked day with the picked hour and minute; midnight when the time
  // picker was dismissed.
  static QDateTime combine(QDate date, std::optional<QTime> time);

  // Reads the job's row into the fields; without one, shows the notice.
  QCoro::Task<> load();

  StagedWriter* writer() const { return writer_; }

 Q_SIGNALS:
  void changed();
  // The texts were set by the load: put them into the fields.
  void textsReplaced();
  void notice(const QString& text);

 private:
  long long jobId_;
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  StagedWriter* writer_;
  std::array<QString, kTextFieldCount> texts_;
  std::array<std::optional<QDateTime>, kTimeFieldCount> times_;
  std::optional<DsBerthing> berthing_;
  bool loading_ = true;
};

}  // namespace tw
