#pragma once
// The survey entry screen: one survey's dates, draught readings, mark
// distances, dock water, hydrostatics and notes, with the survey's results
// and the job's cargo beside the form (below it when narrow) following every
// keystroke. Edits are written 400 ms after the last one and when the screen
// is left. The screen has no named route: the job card pushes it,
//
//   co_await pushDsSurvey(this, surveyId, jobId, title);  // "Initial Survey"
//
// or builds it with dsSurveyBuilder(surveyId, jobId, title) (route name
// kDsSurveyRouteName).

#include "core/auth/sign_in_gate.h"
#include "shell/screen_builder.h"

#include <qcoro/qcorotask.h>
#include <QLatin1StringView>
#include <QWidget>

#include <functional>
#include <map>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tw {

class BackGuard;
class DsResultsPanel;
class DsSurveyController;
class LoadStatePages;
class ScreenFrame;

inline constexpr QLatin1StringView kDsSurveyRouteName{"/draft-survey/survey"};

class DsSurveyScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database) and starts its
  // first load; signedIn null: the account service's check.
  DsSurveyScreen(long long surveyId, long long jobId, const QString& title, DsSurveyController* controller = nullptr,
                 SignedInCheck signedIn = nullptr, QWidget* parent = nullptr);

  DsSurveyController* controller() const { return controller_; }
  BackGuard* backGuard() const { return back_; }
  // What the deductions card pushes (dsDeductionsBuilder unless set).
  using DeductionsBuilder = std::function<ScreenBuilder(long long jobId, long long surveyId, QString caption)>;
  void setDeductionsBuilder(DeductionsBuilder builder) { deductionsBuilder_ = std::move(builder); }
  static constexpr int kWideFrom = 700;
  bool isWide() const { return wide_; }

  QCoro::Task<> showEntryLog();
  QCoro::Task<> deleteSurvey();
  QCoro::Task<> openDeductions();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct DateRow {
    QLabel* value = nullptr;
    QToolButton* clear = nullptr;
  };

  void build();
  QLineEdit* addNumber(QVBoxLayout* layout, const QString& column, const QString& label, const QString& help = {},
                       const QString& hint = {}, bool isSigned = false);
  QWidget* draftRow(const QString& title, const QString& port, const QString& starboard);
  QLineEdit* addText(QVBoxLayout* layout, const QString& column, const QString& label, const QString& help = {});
  DateRow addDateRow(QVBoxLayout* layout, const QString& label, const QString& stem, bool completed);
  QCoro::Task<> pickDateTime(bool completed);
  void render();
  void fillFields();
  void arrange(bool wide);

  DsSurveyController* controller_;
  SignedInCheck signedIn_;
  DeductionsBuilder deductionsBuilder_;
  long long surveyId_;
  long long jobId_;
  QString title_;
  ScreenFrame* frame_ = nullptr;
  BackGuard* back_ = nullptr;
  LoadStatePages* pages_ = nullptr;
  QWidget* content_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QScrollArea* formScroll_ = nullptr;
  QWidget* form_ = nullptr;
  QVBoxLayout* formLayout_ = nullptr;
  QWidget* resultsColumn_ = nullptr;
  DsResultsPanel* results_ = nullptr;
  std::map<QString, QLineEdit*> edits_;
  std::map<QString, QWidget*> blocks_;
  DateRow surveyed_;
  DateRow completed_;
  QComboBox* seastate_ = nullptr;
  QComboBox* lcfMode_ = nullptr;
  QWidget* lcfMidships_ = nullptr;
  QLineEdit* lcfMidshipsEdit_ = nullptr;
  QPushButton* fwdButton_ = nullptr;
  QPushButton* aftButton_ = nullptr;
  QLabel* lcfMidshipsHelp_ = nullptr;
  QLabel* quarterHint_ = nullptr;
  QLabel* derivedLcf_ = nullptr;
  QLabel* mtcPlusLabel_ = nullptr;
  QLabel* mtcMinusLabel_ = nullptr;
  QWidget* mtcWarning_ = nullptr;
  QLabel* deductionsValue_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  bool fillingNotes_ = false;
  bool wide_ = false;
};

ScreenBuilder dsSurveyBuilder(long long surveyId, long long jobId, QString title);
// Pushes the screen over context's navigator; completes when it has closed.
QCoro::Task<> pushDsSurvey(const QWidget* context, long long surveyId, long long jobId, QString title);

}  // namespace tw
