#pragma once
// The particulars screen's state without widgets: one job's particulars
// record, its vessel name and the oldest photo of its particulars bucket,
// with the per-field edits, the photo intake and the extraction of a
// photographed document.
//
// Arguments (a map): "jobId" (integer) and "category" (text, the bucket);
// anything else refuses the screen. Every saved value is written at once,
// while the sheet that asked for it is still open: a write that fails keeps
// the sheet open with "Couldn't save — " and the reason (the detail goes to
// the console and the crash log). The questions to the surveyor (the field
// editor, the confirm sheet) are the screen's: it hands the controller their
// answers.

#include "core/extraction/particulars_cloud_client.h"
#include "core/photos/job_photo.h"
#include "core/vessel_particulars/particulars_confirm_form.h"
#include "core/vessel_particulars/particulars_field_rules.h"
#include "core/vessel_particulars/vessel_details.h"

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

class ParticularsController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kNotFoundText = "Particulars not found";
  static constexpr const char* kNothingReadNotice = "Couldn't read any fields — try a clearer photo.";
  static constexpr const char* kEmptyValueText = "—";

  // One of the sixteen rows, in screen order.
  struct Row {
    QString key;  // "imoNumber", ... as in the record
    QString label;
    ParticularsFieldKind kind;
    QString valueText;                // kEmptyValueText when empty
    std::optional<QString> editText;  // what the editor opens with; none when empty
  };

  // Stores a confirmed result: none when it was stored, else the sentence
  // to show on the sheet, which then stays open.
  using ConfirmStore = std::function<std::optional<QString>(const ParticularsConfirmResult&)>;

  // What the confirm sheet is opened with.
  struct ConfirmRequest {
    long long jobId = 0;
    std::optional<VesselDetails> current;
    ParticularsExtraction extraction;
    std::optional<QString> vesselName;
    // What the sheet's Save calls before it closes.
    ConfirmStore store;
  };
  // Opens the confirm sheet; none when it was dismissed. A result that did
  // not go through request.store is stored after the sheet closed.
  using ConfirmAsker = std::function<QCoro::Task<std::optional<ParticularsConfirmResult>>(ConfirmRequest)>;

  ParticularsController(const QVariant& arguments, AppDatabase& database, PhotoStorageService& storage,
                        ParticularsCloudClient client, QObject* parent = nullptr);
  // The program's database, photo store and extraction server (30 s).
  explicit ParticularsController(const QVariant& arguments, QObject* parent = nullptr);

  // The arguments were usable.
  bool isFound() const { return found_; }
  // Set until the first load has ended; cleared at once for refused
  // arguments. A first load that fails leaves it set.
  bool isLoading() const { return loading_; }
  bool isExtracting() const { return extracting_; }
  long long jobId() const { return jobId_; }
  const QString& category() const { return category_; }
  // "photos/<jobId>/job/<category>".
  QString folder() const;

  const std::optional<VesselDetails>& particulars() const { return particulars_; }
  const std::optional<QString>& vesselName() const { return vesselName_; }
  // The oldest photo of the bucket and its absolute path.
  const std::optional<JobPhoto>& photo() const { return photo_; }
  const std::optional<QString>& photoPath() const { return photoPath_; }
  bool canExtract() const { return found_ && photo_.has_value() && !extracting_; }

  QList<Row> rows() const;

  // Reads record, vessel name and photo; a reload keeps the old state shown
  // until the new one is read.
  QCoro::Task<> load();
  // Writes the editor's text (none: an empty field) into the row's
  // particular by the row's rule. None when it was stored, else the sentence
  // for the surveyor ("Couldn't save — …"); the detail is logged.
  std::optional<QString> storeField(int row, const std::optional<QString>& text);
  // storeField, a notice when it failed, then a reload.
  QCoro::Task<> saveField(int row, std::optional<QString> text);
  // Lets the surveyor pick a file for the bucket (screen: the dialog's owner)
  // and puts it in place of the shown photo. A failed write keeps the shown
  // photo and becomes a notice ("Couldn't save — …").
  QCoro::Task<> acquirePhoto(QObject* screen);
  // Sends the photo to the extraction server; a failure or an empty reply
  // becomes a notice, anything read goes to ask and what it confirms is
  // stored.
  QCoro::Task<> extract(ConfirmAsker ask);
  // Writes a confirmed record, then fills the job's vessel name while it is
  // blank, in one transaction. None when stored, else the sentence for the
  // surveyor; the detail is logged.
  std::optional<QString> storeConfirmed(const ParticularsConfirmResult& result);
  // storeConfirmed, a notice when it failed, then a reload.
  QCoro::Task<> applyConfirmed(ParticularsConfirmResult result);

 Q_SIGNALS:
  void changed();
  void notice(const QString& text);

 private:
  void readArguments(const QVariant& arguments);
  // The record an edit starts from: the stored one, or an empty one for the
  // job under a new server id.
  VesselDetails base() const;
  // The sentence for a failed write, after logging it.
  static QString writeFailed(std::exception_ptr error);

  AppDatabase& database_;
  PhotoStorageService& storage_;
  ParticularsCloudClient client_;
  bool found_ = false;
  bool loading_ = true;
  bool extracting_ = false;
  long long jobId_ = 0;
  QString category_;
  std::optional<VesselDetails> particulars_;
  std::optional<QString> vesselName_;
  std::optional<JobPhoto> photo_;
  std::optional<QString> photoPath_;
};

}  // namespace tw
