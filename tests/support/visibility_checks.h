#pragma once
// Checks that what a surveyor must read or press is really on screen: inside
// every widget around it (a scroll area's viewport, a dialog) and inside the
// program's window.

#include <gtest/gtest.h>

class QWidget;

namespace tw::test {

// The whole of widget lies inside each of its ancestors up to its own window,
// and inside hostWindow's window when one is given (a dialog over the main
// window). Visible widgets only.
::testing::AssertionResult wholeOnScreen(const QWidget* widget, const QWidget* hostWindow = nullptr);

// Nothing of widget is cut off at the left or the right: its width lies
// inside each of its ancestors' up to its own window, and inside hostWindow's
// window when one is given. It may lie above or below a scroll area's view.
// Visible widgets only.
::testing::AssertionResult wholeAcross(const QWidget* widget, const QWidget* hostWindow = nullptr);

// Every visible label under root is whole on screen (wholeOnScreen) and big
// enough for its whole text: a wrapping label as tall as its lines at its
// width, any other as wide and tall as its text.
::testing::AssertionResult everyLabelWhole(const QWidget* root, const QWidget* hostWindow = nullptr);

}  // namespace tw::test
