#pragma once
// The workspace of one draft survey job ("/draft-survey/job", argument the
// DsJob): header, data tiles, surveys with their nets and deductions, the
// running cargo, particulars, vessel picture and the certificate tiles; its
// menu syncs, edits, completes, exports and deletes the job.

#include "modules/draft_survey/screens/ds_job_card_controller.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QMenu;
class QAction;

namespace tw {

class DsSyncBanners;
class LoadStatePages;
class PullToRefresh;
class ScreenFrame;

class DsJobCardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DsJobCardScreen(DsJobCardController* controller = nullptr, QWidget* parent = nullptr);

  DsJobCardController* controller() const { return controller_; }
  // Whether the wide arrangement is in use (700 px or more available).
  bool isWide() const { return wide_; }

  void render();

  QCoro::Task<> syncNow();
  QCoro::Task<> editJob();
  QCoro::Task<> markComplete();
  QCoro::Task<> deleteJob();
  QCoro::Task<> pullToRefresh();
  void reloadFromCloud();
  QCoro::Task<> openSurvey(int rowIndex);
  QCoro::Task<> openDeductions(int rowIndex);
  QCoro::Task<> addInterim();
  QCoro::Task<> showSurveyActions(int rowIndex);
  QCoro::Task<> openCalculationData();
  QCoro::Task<> openCertificateData();
  QCoro::Task<> openParticulars();
  QCoro::Task<> openPhotoBucket();
  QCoro::Task<> openScopeChooser();
  QCoro::Task<> showPastReportsSheet();
  // Saves the certificate of the scope for the job, with its checks,
  // progress dialog, save step and notices.
  QCoro::Task<> exportCertificate(DsJob job, DsReportScope scope);
  bool isExporting() const { return exporting_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<DsSurvey> madeSurvey(const std::function<DsSurvey()>& make);
  void takeArgument();
  void relayout();
  void renderSurveys();
  void renderCargo();
  void renderParticulars();
  void notify(const QString& text);
  // True once an account is signed in (after the sign-in screen, when asked)
  // and the card is still open.
  QCoro::Task<bool> signedIn();
  // The survey row of that label as loaded now.
  std::optional<DsSurveyRow> rowLabelled(const QString& label) const;
  QCoro::Task<> copyAsInterim(DsSurveyRow row);
  QCoro::Task<> deleteSurvey(DsSurveyRow row);
  QCoro::Task<> pushSurvey(long long surveyId, QString title);
  QCoro::Task<> showCapReached();

  DsJobCardController* controller_;
  ScreenFrame* frame_ = nullptr;
  DsSyncBanners* banners_ = nullptr;
  LoadStatePages* pages_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QAction* syncAction_ = nullptr;
  QVBoxLayout* headerLayout_ = nullptr;
  QVBoxLayout* dataTiles_ = nullptr;
  QVBoxLayout* reportTiles_ = nullptr;
  QList<QWidget*> dataTileList_;
  QList<QWidget*> reportTileList_;
  QLabel* requiredSubtitle_ = nullptr;
  QVBoxLayout* surveysLayout_ = nullptr;
  QWidget* cargoHost_ = nullptr;
  QWidget* particularsHost_ = nullptr;
  QLabel* pictureCount_ = nullptr;
  PullToRefresh* pull_ = nullptr;
  bool wide_ = false;
  bool wideSet_ = false;
  bool exporting_ = false;
};

}  // namespace tw
