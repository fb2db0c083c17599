/*
 * Judges a sheet's size and position by measuring its widgets. One function looks at the sheet
 * once and returns the first fault as text, or nothing; the public check polls it until no fault
 * is left or the wait ends, then looks once more and lets that last result decide. The looks run
 * from general to specific: list loaded, row count, placement, then the empty, whole or scrolling
 * case, each relying on the ones before it.
 */
#include "past_reports_sheet_checks.h"

#include "core/export/widgets/past_exports_list.h"
#include "test_env.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <optional>
#include <sstream>
#include <string>

namespace tw::test {

namespace {

std::string rectText(const QRect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

// What is wrong with the sheet now, or none.
std::optional<std::string> sheetFault(QDialog* sheet, const QWidget* window, int reports, SheetRows expected) {
  auto* list = sheet->findChild<PastExportsList*>();
  if (!list) return "the sheet holds no list of reports";
  // Tested ahead of the count, so that a list still loading is not taken for an empty one when 0
  // reports are expected.
  if (!list->rows()) return "the list has not loaded";
  const QList<PastExportRow*> rows = list->rowWidgets();
  if (rows.size() != reports) return "the list shows " + std::to_string(rows.size()) + " rows";
  // The two rectangles are compared directly, so both must be in the same coordinates, as those of
  // two top-level windows are.
  const QRect frame = window->geometry();
  const QRect placed = sheet->geometry();
  if (placed.bottom() != frame.bottom() || !frame.contains(placed)) {
    return "the sheet at " + rectText(placed) + " is not anchored to the bottom of the window at " + rectText(frame);
  }
  // Integer division rounds down: a window 801 px high gives 68085 / 100 = 680.
  const int greatest = window->height() * 85 / 100;
  const std::string high =
      " (the sheet is " + std::to_string(sheet->height()) + " px high, at most " + std::to_string(greatest) + ")";

  if (reports == 0) {
    auto* empty = list->findChild<QLabel*>(QStringLiteral("emptyLabel"));
    if (!empty || !empty->isVisible()) return "no empty text";
    if (expected != SheetRows::whole) return "an empty list always fits";
    const QRect shown(empty->mapTo(sheet, QPoint(0, 0)), empty->size());
    // A label can lie inside the sheet and still lose wrapped lines, hence the second test against
    // the height its text needs at this width.
    if (!sheet->rect().contains(shown) || empty->height() < empty->heightForWidth(empty->width())) {
      return "the empty text is cut" + high;
    }
    // The list holds the empty text's box and nothing more.
    auto* box = list->findChild<QWidget*>(QStringLiteral("emptyWidget"));
    if (!box || list->height() - box->height() > 2 || sheet->height() >= greatest) {
      return "the sheet has room to spare below the empty text" + high;
    }
    return std::nullopt;
  }

  auto* area = list->findChild<QScrollArea*>(QStringLiteral("rowsScrollArea"));
  if (!area || !area->isVisible()) return "no rows area";
  const QWidget* viewport = area->viewport();
  // A row counts as in view only when its whole rectangle is inside the viewport; the mapping
  // takes the scroll position into account.
  const auto inView = [viewport](const PastExportRow* row) {
    return viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
  };
  const bool bar = area->verticalScrollBar()->isVisible();
  if (expected == SheetRows::whole) {
    for (const PastExportRow* row : rows) {
      if (!inView(row)) return "a row is out of view" + high;
    }
    if (bar) return "a scroll bar shows" + high;
    // As tall as its rows: no free room under the last one.
    const PastExportRow* last = rows.last();
    // With a viewport of 300 px and a last row at y 240, a row 58 px high leaves 2 and passes; one
    // of 57 leaves 3 and fails. There is a last row here, since 0 reports returned earlier.
    const int below = viewport->height() - (last->mapTo(viewport, QPoint(0, 0)).y() + last->height());
    if (below > 2) return std::to_string(below) + " px of free room below the last row" + high;
    // Content that fits must leave the sheet strictly below the limit; reaching it exactly counts
    // as a fault.
    if (sheet->height() >= greatest) return "the sheet is at its greatest height" + high;
    return std::nullopt;
  }
  if (sheet->height() != greatest) return "the sheet is not at its greatest height" + high;
  if (!bar) return "no scroll bar";
  if (!inView(rows.first())) return "the first row is out of view";
  // A last row that is partly visible still passes, as inView wants all of it.
  if (inView(rows.last())) return "the last row is in view: the rows fit";
  return std::nullopt;
}

}  // namespace

::testing::AssertionResult pastReportsSheetFits(QDialog* sheet, const QWidget* window, int reports,
                                                SheetRows expected) {
  if (!sheet || !window) return ::testing::AssertionFailure() << "no sheet";
  // The sheet fits itself to its rows once they have loaded and been laid
  // out: wait for that, then say what is still wrong, if anything.
  waitUntil([&] { return !sheetFault(sheet, window, reports, expected); });
  // Handles events still queued after the wait, so a late layout change shows in the deciding
  // look.
  processEvents();
  if (const std::optional<std::string> fault = sheetFault(sheet, window, reports, expected)) {
    return ::testing::AssertionFailure() << *fault;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tw::test
