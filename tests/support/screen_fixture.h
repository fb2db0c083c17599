#pragma once
// The fixture of a screen test: a shell offscreen at 1280 x 820 over the
// test's routes, the screen opened by name, its controls found by object
// name, the current notice, and the confirmation dialogs checked and
// answered.
//
//   class DiagnosticsTest : public TidewickTest, protected ScreenFixture {};
//   useRoutes(table);
//   auto* screen = open<DebugLogsScreen>("/debug/logs");
//   QTest::mouseClick(find<QPushButton>("deleteAllButton"), Qt::LeftButton);
//   ASSERT_TRUE(expectConfirm({"Delete all logs?", "All 3 log files ...", "Delete"}, ConfirmAnswer::Confirm));
//   EXPECT_EQ(noticeText(), "...");

#include "shell/confirm_dialog.h"
#include "shell_test_support.h"

#include <QDate>
#include <QPointer>
#include <QTime>

#include <memory>
#include <optional>
#include <utility>

namespace tw::test {

// What a confirmation dialog must show; style is the confirm button's kit
// style ("destructive", "destructiveTonal", "tonal", "filled").
struct ExpectedConfirm {
  QString title;
  QString message;
  QString confirmLabel;
  QString cancelLabel = QStringLiteral("Cancel");
  QString style = QStringLiteral("destructive");
};

// The question a form asks before typed input is discarded.
inline const ExpectedConfirm kDiscardChangesConfirm{
    QStringLiteral("Discard changes?"), QStringLiteral("Your edits have not been saved."), QStringLiteral("Discard"),
    QStringLiteral("Keep editing"), QStringLiteral("tonal")};

// A job module's create form in shell at the smallest window (1000 x 700):
// "Create Job" stands whole on screen, pinned under the scroll area named
// scrollArea rather than in it; the pictures are saved as shot; a press on
// the empty form shows the name's error, which goes once typed is typed into
// the name; then Escape is pressed in the name field (the caller answers the
// question that follows).
void checkCreateFormAtTheSmallestWindow(QWidget* shell, const char* scrollArea, const QString& shot,
                                        const QString& typed);

// The control of that object name under root; null when there is none.
template <typename W = QWidget>
W* findIn(const QWidget* root, const char* objectName) {
  return root ? root->findChild<W*>(QString::fromLatin1(objectName)) : nullptr;
}

enum class ConfirmAnswer {
  Confirm,  // the confirming button
  Cancel,   // the cancel button
  Dismiss,  // Escape
};

class ScreenFixture {
 public:
  virtual ~ScreenFixture() = default;

 protected:
  // The shell over table, replacing any earlier one; it starts on initial.
  void useRoutes(RouteTable table, const QString& initial = QStringLiteral("/"));
  bool hasShell() const { return shell != nullptr; }
  Navigator& nav() const { return shell->navigator(); }

  // Pushes route and gives the screen it shows as S; null (with a failure
  // recorded) when the top page is not an S.
  template <typename S = QWidget>
  S* open(const QString& route, QVariant arguments = {}) {
    nav().pushNamed(route, std::move(arguments));
    processEvents();
    opened_ = nav().currentRoute() ? nav().currentRoute()->widget() : nullptr;
    auto* screen = qobject_cast<S*>(opened_.data());
    EXPECT_TRUE(screen) << "no such screen on " << route.toStdString();
    return screen;
  }

  // The control of that object name in the screen opened last; null when it
  // has none.
  template <typename W = QWidget>
  W* find(const char* objectName) const {
    return findIn<W>(opened_.data(), objectName);
  }

  // The text of the notice shown now, if any.
  std::optional<QString> noticeText() const;

  // Checks that the dialog on top asks exactly what is expected, answers it
  // and waits until it has closed. False, with the failures recorded, when
  // no confirmation dialog is open.
  bool expectConfirm(const ExpectedConfirm& expected, ConfirmAnswer answer);

  // Answer the date or time picker on top (pickDate / pickTime) as the
  // surveyor would: choose the value and press "OK", or press Esc. False,
  // with the failures recorded, when no picker is open or the date cannot be
  // chosen (outside the picker's range).
  bool answerDatePicker(QDate day);
  bool answerTimePicker(QTime time);
  bool dismissPicker();
  // The range the open date picker offers; invalid dates when none is open.
  std::pair<QDate, QDate> datePickerRange() const;
  // The day the open date picker shows as chosen; invalid when none is open.
  QDate datePickerDay() const;

  std::unique_ptr<TidewickApp> shell;

 private:
  QPointer<QWidget> opened_;
};

}  // namespace tw::test
