#include "core/export/widgets/import_result_dialog.h"
#include "test_env.h"

#include <QLabel>
#include <QPushButton>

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
