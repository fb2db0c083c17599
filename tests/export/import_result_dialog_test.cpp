#include "core/export/widgets/import_result_dialog.h"
#include "screen_shots.h"
#include "shell_test_support.h"
#include "test_env.h"
#include "visibility_checks.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace tw;

namespace {

ImportResult resultWith(int created, int replaced) {
  ImportResult r;
  for (int i = 0; i < created; ++i)
    r.jobs.push_back({QStringLiteral("Job %1").arg(i + 1), ImportOutcome::created, i + 1});
  for (int i = 0; i < replaced; ++i)
    r.jobs.push_back({QStringLiteral("Old %1").arg(i + 1), ImportOutcome::replaced, 100 + i});
  r.created = created;
  r.replaced = replaced;
  return r;
}

QStringList labelTexts(const QWidget& w, const char* name) {
  QStringList out;
  for (auto* l : w.findChildren<QLabel*>(name)) out << l->text();
  return out;
}

}  // namespace

TEST(ImportResultTexts, CountsMissingPhotosAndJobLines) {
  ImportResult r = resultWith(1, 1);
  r.jobs.push_back({"Skipped one", ImportOutcome::skipped, 9});
  r.jobs.push_back({"Coil job", ImportOutcome::unavailable, std::nullopt});
  r.skipped = 1;
  r.unavailable.insert("coil", 1);
  r.photosMissing = 1;
  const auto t = importResultTexts(r);
  EXPECT_EQ(t.counts, (QStringList{"Created: 1", "Replaced: 1", "Skipped: 1", "Not available on this app: 1"}));
  EXPECT_EQ(t.photosMissing, "1 photo was not in the file.");
  EXPECT_EQ(t.jobLines, (QStringList{"Job 1", "Old 1 (replaced)"}));

  r.photosMissing = 3;
  EXPECT_EQ(importResultTexts(r).photosMissing, "3 photos were not in the file.");
  r.photosMissing = 0;
  EXPECT_EQ(importResultTexts(r).photosMissing, "");
}

TEST(ImportResultTexts, ListsTwentyJobsThenHowManyMore) {
  const auto t = importResultTexts(resultWith(25, 0));
  ASSERT_EQ(t.jobLines.size(), 21);
  EXPECT_EQ(t.jobLines[19], "Job 20");
  EXPECT_EQ(t.jobLines[20], "and 5 more");
  EXPECT_TRUE(importResultTexts(ImportResult{}).jobLines.isEmpty());
}

TEST(ImportResultDialogWidget, ShowsTheTextsAndCloses) {
  ImportResult r = resultWith(2, 0);
  r.photosMissing = 1;
  ImportResultDialog dialog(r);
  dialog.show();
  tw::test::processEvents();
  EXPECT_EQ(labelTexts(dialog, "titleLabel"), QStringList{"Import finished"});
  EXPECT_EQ(labelTexts(dialog, "countLabel").size(), 4);
  EXPECT_EQ(labelTexts(dialog, "photosMissingLabel"), QStringList{"1 photo was not in the file."});
  EXPECT_EQ(labelTexts(dialog, "jobLineLabel"), (QStringList{"Job 1", "Job 2"}));
  auto* close = dialog.findChild<QPushButton*>("closeButton");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), "Close");
  close->click();
  tw::test::processEvents();
  EXPECT_FALSE(dialog.isVisible());
}

// Over the program's window, at the smallest and the usual size: every count
// and every job line shows whole, without a scroll bar.
TEST(ImportResultDialogWidget, ShowsEveryLineWholeWithoutAScrollBarAtBothWindowSizes) {
  ImportResult r = resultWith(2, 1);
  r.jobs.push_back({QStringLiteral("MV Ocean Star Nordic Pioneer wheat discharge at Port of Rotterdam Europoort"),
                    ImportOutcome::created, 7});
  r.created = 3;
  r.skipped = 2;
  r.unavailable.insert(QStringLiteral("coil"), 0);
  r.photosMissing = 2;
  auto shell = tw::test::makeShell(tw::test::pagesTable({QStringLiteral("/")}));
  for (const QSize size : {QSize(1000, 700), QSize(1280, 820)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    shell->resize(size);
    tw::test::processEvents();
    auto closed = tw::test::collectValue([](const QWidget* page, ImportResult result) -> QCoro::Task<bool> {
      QCoro::Task<> showing = showImportResultDialog(page, std::move(result));
      co_await std::move(showing);
      co_return true;
    }(shell->navigator().currentRoute()->widget(), r));
    auto* dialog = tw::test::topDialog<ImportResultDialog>(shell->navigator());
    ASSERT_NE(dialog, nullptr);
    tw::test::processEvents();
    EXPECT_EQ(labelTexts(*dialog, "countLabel").last(), QStringLiteral("Not available on this app: 0"));
    for (const QScrollBar* bar : dialog->findChildren<QScrollBar*>()) EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(tw::test::everyLabelWhole(dialog, shell.get()));
    if (size == QSize(1000, 700)) tw::test::saveScreenShots(shell.get(), QStringLiteral("import_finished"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
    ASSERT_TRUE(tw::test::waitUntil([&] { return closed->done; }));
  }
}
