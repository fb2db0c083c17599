// The batch progress record and dialog, and the load error panel.

#include "shared/models/batch_progress.h"
#include "shared/widgets/batch_progress_dialog.h"
#include "shared/widgets/load_error_panel.h"
#include "shell_test_support.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

TEST(BatchProgressTest, CopyWithReplacesTheGivenCountsAndKeepsTheTotal) {
  const BatchProgress start = BatchProgress::start(10);
  EXPECT_EQ(start.completed(), 0);
  EXPECT_EQ(start.total(), 10);
  EXPECT_FALSE(start.cancelRequested());
  const BatchProgress later = start.copyWith({.completed = 3, .succeeded = 2, .failed = 1});
  EXPECT_EQ(later.completed(), 3);
  EXPECT_EQ(later.succeeded(), 2);
  EXPECT_EQ(later.failed(), 1);
  EXPECT_EQ(later.total(), 10);
  const BatchProgress cancelled = later.copyWith({.cancelRequested = true});
  EXPECT_EQ(cancelled,
            BatchProgress::start(10).copyWith({.completed = 3, .succeeded = 2, .failed = 1, .cancelRequested = true}));
}

class BatchDialogTest : public TidewickTest {
 protected:
  void SetUp() override { shell = makeShell(pagesTable({QStringLiteral("/")})); }
  std::unique_ptr<TidewickApp> shell;
};

TEST_F(BatchDialogTest, ShowsTheCountsAndTurnsCancelIntoADisabledCancelling) {
  BatchProgressNotifier progress(BatchProgress::start(10));
  int cancels = 0;
  QPointer<BatchProgressDialog> dialog;
  auto closed = collect(showDialog(shell->navigator().currentRoute()->widget(), [&](const RouteContext&) {
    dialog = new BatchProgressDialog(QStringLiteral("Importing labels"), QStringLiteral("Photo"), &progress,
                                     [&] { ++cancels; });
    return dialog.data();
  }));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("Importing labels"));
  EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("Photo 0 of 10"));

  progress.setValue(progress.value().copyWith({.completed = 3, .succeeded = 3}));
  EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("Photo 3 of 10"));
  EXPECT_EQ(dialog->progressBar()->value(), 3);
  EXPECT_EQ(dialog->progressBar()->maximum(), 10);

  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);
  progress.setValue(progress.value().copyWith({.cancelRequested = true}));
  EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancelling…"));
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(cancels, 1);

  progress.setValue(progress.value().copyWith({.completed = 4, .succeeded = 3, .failed = 1}));
  EXPECT_EQ(dialog->progressLabel()->text(), QStringLiteral("Photo 4 of 10")) << "counts go on updating";

  // Neither Esc nor the batch's records close it; its owner does.
  QTest::keyClick(dialog, Qt::Key_Escape);
  processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(closed->done);
  dialog->dismiss();
  ASSERT_TRUE(waitUntil([&] { return closed->done; }));
}

TEST_F(BatchDialogTest, ABatchOfNothingShowsZeroOfZeroWithAnEmptyBar) {
  BatchProgressNotifier progress(BatchProgress::start(0));
  BatchProgressDialog dialog(QStringLiteral("Detecting barcodes"), QStringLiteral("Coil"), &progress, [] {});
  EXPECT_EQ(dialog.progressLabel()->text(), QStringLiteral("Coil 0 of 0"));
  EXPECT_EQ(dialog.progressBar()->value(), 0);
  EXPECT_GT(dialog.progressBar()->maximum(), 0) << "an empty bar, not a busy indicator";
}

TEST_F(BatchDialogTest, LoadErrorPanelCutsALongErrorAtSixLinesAndKeepsRetryVisible) {
  int retries = 0;
  QString longError;
  for (int i = 0; i < 40; ++i) longError += QStringLiteral("SqliteException(14): unable to open database file. ");
  LoadErrorPanel panel(longError, [&] { ++retries; });
  panel.resize(480, 420);
  panel.show();
  processEvents();
  EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
            QStringLiteral("Could not load this screen"));
  EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("errorIconLabel"))->pixmap().isNull());
  ElidedTextLabel* error = panel.errorLabel();
  EXPECT_TRUE(error->isElided());
  EXPECT_EQ(error->shownLineCount(), 6);
  EXPECT_TRUE(error->text().endsWith(QStringLiteral("…")));
  EXPECT_LE(error->height(), QFontMetrics(error->font()).lineSpacing() * 6 + 4);
  QPushButton* retry = panel.retryButton();
  EXPECT_EQ(retry->text(), QStringLiteral("Retry"));
  EXPECT_TRUE(retry->isVisible());
  EXPECT_TRUE(panel.rect().contains(retry->geometry()));
  QTest::mouseClick(retry, Qt::LeftButton);
  EXPECT_EQ(retries, 1);

  // A short error is shown whole.
  LoadErrorPanel shortPanel(QStringLiteral("Bad state: no job"), [] {});
  shortPanel.resize(480, 420);
  shortPanel.show();
  processEvents();
  EXPECT_FALSE(shortPanel.errorLabel()->isElided());
  EXPECT_EQ(shortPanel.errorLabel()->text(), QStringLiteral("Bad state: no job"));
}

}  // namespace
}  // namespace tw::test
