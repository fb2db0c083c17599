#pragma once
// Deductions: one survey's ballast and fresh-water tanks, the declared totals
// of the oils and the rest, and how the ballast densities are given, with the
// survey's total deductions at the foot. Typed totals and the common density
// are written 400 ms after the last keystroke and when the screen goes away;
// tanks are added and edited through the tank form. The screen has no named
// route: an opener pushes it for one survey and awaits it,
//
//   co_await pushDsDeductions(this, jobId, surveyId, surveyTitle);  // reload after
//
// or builds it with dsDeductionsBuilder(jobId, surveyId, caption) for its own
// navigator push (the route is named kDsDeductionsRouteName).

#include "modules/draft_survey/models/ds_deductible_tank.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "shell/screen_builder.h"

#include <qcoro/qcorotask.h>
#include <QLatin1StringView>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {

class BackGuard;
class NumberFieldCheck;
class DsDeductionsController;
class LoadStatePages;
class ScreenFrame;
struct DsCopySource;
struct DsTankFormInputs;

inline constexpr QLatin1StringView kDsDeductionsRouteName{"/draft-survey/deductions"};

class DsDeductionsScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database) and starts its
  // first load.
  DsDeductionsScreen(long long jobId, long long surveyId, const QString& caption,
                     DsDeductionsController* controller = nullptr, QWidget* parent = nullptr);

  DsDeductionsController* controller() const { return controller_; }
  BackGuard* backGuard() const { return back_; }
  static constexpr int kWideFrom = 700;
  static constexpr int kWideMaxWidth = 1080;
  bool isWide() const { return wide_; }

  // The menu's entries.
  QCoro::Task<> showEntryLog();
  QCoro::Task<> copyFrom();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct FieldWidgets {
    QWidget* block = nullptr;
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
    NumberFieldCheck* check = nullptr;
    QLabel* help = nullptr;
  };
  struct TankSection {
    QWidget* widget = nullptr;
    QToolButton* bookButton = nullptr;
    FieldWidgets manual;
    QWidget* cards = nullptr;
    QVBoxLayout* cardsLayout = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* sumLabel = nullptr;
    QWidget* countRow = nullptr;
  };

  void buildTankSection(DsDeductibleCategory category);
  FieldWidgets makeField(const QString& stem, QWidget* parent);
  void render();
  void fillFields();
  void rebuildCards();
  void arrange(bool wide);

  // The tank form over this screen's database.
  ScreenBuilder tankFormBuilder(DsTankFormInputs inputs) const;
  QCoro::Task<> addTank(DsDeductibleCategory category);
  QCoro::Task<> editTank(DsDeductibleCategory category, DsDeductibleTank tank);
  QCoro::Task<> deleteTankFromIcon(DsDeductibleCategory category, DsDeductibleTank tank);
  QCoro::Task<bool> confirmDeleteTank(const QString& name);
  QCoro::Task<> changeBookSettings();
  QCoro::Task<std::optional<DsCopySource>> pickCopySource();

  DsDeductionsController* controller_;
  ScreenFrame* frame_ = nullptr;
  BackGuard* back_ = nullptr;
  QAction* copyAction_ = nullptr;
  LoadStatePages* pages_ = nullptr;
  QWidget* column_ = nullptr;
  QBoxLayout* tanksRow_ = nullptr;
  std::array<TankSection, 2> sections_;
  QButtonGroup* modeGroup_ = nullptr;
  FieldWidgets commonDensity_;
  QWidget* declaredGroup_ = nullptr;
  std::array<FieldWidgets, 5> declared_;
  QLabel* totalValue_ = nullptr;
  std::vector<long long> shownTanks_;
  bool wide_ = false;
};

// Builds the screen for one survey (the caption is shown under the title).
ScreenBuilder dsDeductionsBuilder(long long jobId, long long surveyId, QString caption);
// Pushes it over context's navigator; completes when it has closed.
QCoro::Task<> pushDsDeductions(const QWidget* context, long long jobId, long long surveyId, QString caption);

// The two questions about the job's tank tables, as list dialogs: none when
// dismissed.
QCoro::Task<std::optional<DsTankCorrectionMode>> pickDsTankCorrectionMode(const QWidget* context);
QCoro::Task<std::optional<DsTankCorrectionUnit>> pickDsTankCorrectionUnit(const QWidget* context);

}  // namespace tw
