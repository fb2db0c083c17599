#pragma once
// Company Details, route "/settings/company": the logo card and the five
// texts that head every exported report. Nothing is stored before "Save";
// leaving with unsaved edits asks "Discard changes?" first.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tw {

class CompanyConfigController;
class CompanyConfigService;
class LeaveGuard;
class ProgressCircle;
class ScreenFrame;

class CompanyConfigScreen : public QWidget {
  Q_OBJECT
 public:
  // service null: the program's store.
  explicit CompanyConfigScreen(CompanyConfigService* service = nullptr, QWidget* parent = nullptr);

  CompanyConfigController* controller() const { return controller_; }

  // Back, Escape and the mouse's back button: closes at once without unsaved
  // edits, else asks first (LeaveGuard).
  QCoro::Task<> requestLeave();
  QCoro::Task<> save();

 private:
  void render();
  void fillFields();
  void updatePreview();
  QCoro::Task<> showPreview(QByteArray bytes, int generation);

  CompanyConfigController* controller_;
  ScreenFrame* frame_;
  LeaveGuard* guard_;
  QStackedWidget* pages_;
  QWidget* preview_;  // the logo preview strip
  std::optional<QByteArray> shownPreview_;
  int previewGeneration_ = 0;
  QPushButton* chooseLogo_;
  QPushButton* removeLogo_;
  QLineEdit* name_;
  QPlainTextEdit* address_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLineEdit* website_;
  QPushButton* save_;
  ProgressCircle* saveCircle_;
};

}  // namespace tw
