#pragma once
// The keyboard's mark on every control that has the focus and draws no mark
// of its own: a 2 px ring in the primary colour, as strong as the text
// fields' ring. Text fields, the kit's buttons and icon buttons (style sheet)
// and pressable rows (PressableRow) draw their own; drop-downs, spin boxes,
// check boxes, sliders, colour swatches, plain buttons and scroll areas that
// are Tab stops get this one.
//
// Field-like controls and scroll areas get the ring just inside their edge
// (corner radius 8); other controls outside it, past a 3 px gap that keeps
// the ring apart from the control's own colour and edge, following the
// control's own corner radius when it sets one:
//
//   swatch->setProperty(kFocusRingRadiusProperty, 18);  // a round swatch
//
// A control that paints a mark of its own says so with
// setProperty(kOwnFocusMarkProperty, true).
//
// Installed once on the application by installDesktopInput.

class QApplication;
class QWidget;

namespace tw {

inline constexpr const char* kFocusRingRadiusProperty = "twFocusRingRadius";
inline constexpr const char* kOwnFocusMarkProperty = "twOwnFocusMark";

void installFocusMark(QApplication& app);

// The ring drawn now for the focused control; null while none is drawn (no
// focus, or a control with a mark of its own).
QWidget* shownFocusMark();

}  // namespace tw
