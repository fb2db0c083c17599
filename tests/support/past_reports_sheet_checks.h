#pragma once
// A job card's "Past Reports" sheet checked as the surveyor sees it once its
// list has loaded: sized to what it lists, up to its greatest height.

#include <gtest/gtest.h>

class QDialog;
class QWidget;

namespace tw::test {

// How much of what the sheet lists shows without scrolling.
enum class SheetRows {
  whole,      // the sheet is as tall as its rows (or its empty text), all in view
  scrolling,  // the rows are taller than the sheet may be: it stops there and scrolls
};

// Waits for the sheet's list to load `reports` rows, then checks that the
// sheet is as tall as its content (the bar, the rows or the empty text) and
// shows it all without a scroll bar when that fits within 85 % of the
// window's height; otherwise that it is exactly that high, scrolls, and
// shows its first row. Either way it is anchored to the window's bottom,
// inside the window. `expected` says which of the two the caller expects.
::testing::AssertionResult pastReportsSheetFits(QDialog* sheet, const QWidget* window, int reports, SheetRows expected);

}  // namespace tw::test
