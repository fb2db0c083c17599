#include "screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tw::test {

void ScreenFixture::useRoutes(RouteTable table, const QString& initial) {
  shell.reset();
  shell = makeShell(std::move(table), initial);
}

std::optional<QString> ScreenFixture::noticeText() const {
  if (!shell) return std::nullopt;
  const auto& notice = shell->notices().currentNotice();
  return notice ? std::optional<QString>(notice->text) : std::nullopt;
}

bool ScreenFixture::expectConfirm(const ExpectedConfirm& expected, ConfirmAnswer answer) {
  auto* dialog = topDialog<ConfirmDialog>(nav());
  if (!dialog) {
    ADD_FAILURE() << "no confirmation dialog is open (expected \"" << expected.title.toStdString() << "\")";
    return false;
  }
  const auto labelText = [dialog](const char* name) {
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
  };
  EXPECT_EQ(labelText("titleLabel"), expected.title);
  EXPECT_EQ(labelText("messageLabel"), expected.message);
  EXPECT_EQ(dialog->confirmButton()->text(), expected.confirmLabel);
  EXPECT_EQ(dialog->cancelButton()->text(), expected.cancelLabel);
  EXPECT_EQ(dialog->confirmButton()->property("twStyle").toString(), expected.style);
  switch (answer) {
    case ConfirmAnswer::Confirm: QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); break;
    case ConfirmAnswer::Cancel: QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); break;
    case ConfirmAnswer::Dismiss: QTest::keyClick(dialog, Qt::Key_Escape); break;
  }
  QPointer<ConfirmDialog> asked(dialog);
  const bool closed = waitUntil([&] { return !asked || topDialog<ConfirmDialog>(nav()) != asked; });
  EXPECT_TRUE(closed) << "the dialog stays open";
  processEvents();
  return closed;
}

}  // namespace tw::test
