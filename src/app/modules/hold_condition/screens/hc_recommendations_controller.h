#pragma once
// The recommendations screen's state without widgets: one job's
// recommendations, their generation from findings (one run at a time), and
// adding, editing and deleting them.

#include "core/auth/sign_in_gate.h"
#include "modules/hold_condition/models/hc_job.h"
#include "modules/hold_condition/models/hc_recommendation.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;

// What the edit sheet gives back: the text as typed, the priority and the
// due date.
struct HcRecommendationDraft {
  QString text;
  HcRecommendationPriority priority = HcRecommendationPriority::medium;
  std::optional<QDate> dueBy;
};

class HcRecommendationsController : public QObject {
  Q_OBJECT
 public:
  HcRecommendationsController(AppDatabase& database, CrashLogger& crashLogger, SignedInCheck signedIn,
                              QObject* parent = nullptr);
  // The program's database, crash log and account.
  explicit HcRecommendationsController(QObject* parent = nullptr);

  // Takes the route argument once: an HcJob while none is held. True when
  // taken (the screen then loads).
  bool takeArgument(const QVariant& argument);
  bool hasJob() const { return job_.has_value(); }

  // Reads the job's recommendations. A failure is recorded in the crash log
  // and the list stays as it was.
  void load();

  const std::vector<HcRecommendation>& recommendations() const { return recommendations_; }
  bool isLoading() const { return loading_; }
  bool isGenerating() const { return generating_; }
  bool isSignedIn() const { return signedIn_(); }

  // "Due 2025-03-07", or empty without a due date.
  static QString dueText(const HcRecommendation& recommendation);
  // The notice of a generation that added that many.
  static QString generatedNotice(int added);

  // Adds one recommendation per uncovered significant or critical finding,
  // then reloads; the notice to show (what was added, or "Couldn't save — "
  // and why), or none while another generation runs.
  std::optional<QString> generate();
  // Each reloads after the change. A failure is recorded in the crash log
  // and its notice ("Couldn't save — …") returned; none when stored.
  std::optional<QString> add(const HcRecommendationDraft& draft);
  std::optional<QString> update(long long recommendationId, const HcRecommendationDraft& draft);
  // Drops the card at once, deletes the row and reloads (the card comes
  // back when the delete failed).
  std::optional<QString> remove(long long recommendationId);

 Q_SIGNALS:
  void changed();

 private:
  void record(const QString& what, std::exception_ptr error);
  // record for a write; gives its notice ("Couldn't save — …").
  QString recordWrite(const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  CrashLogger& crashLogger_;
  SignedInCheck signedIn_;
  std::optional<HcJob> job_;
  std::vector<HcRecommendation> recommendations_;
  bool loading_ = true;
  bool generating_ = false;
};

}  // namespace tw
