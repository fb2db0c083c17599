// The draft survey job actions sheet over the shared sheet: its entries for
// each combination of the export and delete flags, the answer of each entry
// and none when dismissed.

#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "qt_printers.h"
#include "shell/kit_dialog.h"
#include "shell/navigator.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tw::test {
namespace {

// Runs one table of cases through the job actions sheet on a live shell. Each pass opens the sheet
// over the same page, reads which entry buttons exist and how they are stacked, then presses one
// or sends Escape and compares the collected answer. The passes share one navigator, so each waits
// for its answer before the next sheet opens.
class DsJobSheetsTest : public TidewickTest {};

TEST_F(DsJobSheetsTest, ActionsSheetEntriesFollowTheFlags) {
  auto shell = makeShell(pagesTable({QStringLiteral("/")}));
  Navigator& nav = shell->navigator();
  QWidget* page = nav.currentRoute()->widget();
  DsJob job;
  job.id = 4;
  job.name = QStringLiteral("Soya discharge");
  struct Case {
    const char* name;
    bool includeDelete;
    bool includeExport;
    QStringList entries;  // object names shown, in order
    QString press;        // empty to dismiss
    std::optional<DsJobAction> expected;
  };
  const QString exportName = QStringLiteral("exportJobButton");
  const QString copyName = QStringLiteral("copyJobButton");
  const QString deleteName = QStringLiteral("deleteJobButton");
  const std::vector<Case> cases = {
      {"defaults, copy", true, false, {copyName, deleteName}, copyName, DsJobAction::copy},
      {"defaults, delete", true, false, {copyName, deleteName}, deleteName, DsJobAction::delete_},
      {"export without delete", false, true, {exportName, copyName}, exportName, DsJobAction::export_},
      {"all three, dismissed", true, true, {exportName, copyName, deleteName}, QString(), std::nullopt},
      {"copy alone", false, false, {copyName}, copyName, DsJobAction::copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call returns while the sheet is still open; the result arrives in answer later, so value
    // is read only after done has turned true.
    auto answer = collectValue(showDsJobActionsSheet(page, job, c.includeDelete, c.includeExport));
    auto* sheet = topDialog<BottomSheet>(nav);
    ASSERT_TRUE(sheet);
    processEvents();
    EXPECT_LE(sheet->width(), BottomSheet::kMaxWidth);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), job.name);
    QStringList shown;
    // The names are looked up in a fixed order, so c.entries has to list them as export, copy,
    // delete. This proves which entries exist; their position on the sheet is proved by the y()
    // comparisons below.
    for (const QString& name : {exportName, copyName, deleteName}) {
      if (sheet->findChild<QPushButton*>(name)) shown << name;
    }
    EXPECT_EQ(shown, c.entries);
    if (auto* copy = sheet->findChild<QPushButton*>(copyName)) {
      EXPECT_EQ(copy->findChild<QLabel*>(QStringLiteral("entryTitleLabel"))->text(), QStringLiteral("Copy job"));
      EXPECT_EQ(copy->findChild<QLabel*>(QStringLiteral("entrySubtitleLabel"))->text(),
                QStringLiteral("Everything comes across - surveys, tanks, figures, photos"));
      // The copy entry sits between export and delete.
      if (auto* exportButton = sheet->findChild<QPushButton*>(exportName)) {
        EXPECT_LT(exportButton->y(), copy->y());
      }
      if (auto* deleteButton = sheet->findChild<QPushButton*>(deleteName)) {
        EXPECT_GT(deleteButton->y(), copy->y());
      }
    }
    if (c.press.isEmpty()) {
      QTest::keyClick(sheet, Qt::Key_Escape);
    } else {
      // A case's press name has to be among its own entries, because the button found here is
      // clicked directly.
      QTest::mouseClick(sheet->findChild<QPushButton*>(c.press), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return answer->done; }));
    // Escape must yield an empty optional, so a dismissed sheet cannot be mistaken for one of the
    // actions.
    EXPECT_EQ(answer->value, c.expected);
  }
}

}  // namespace
}  // namespace tw::test
