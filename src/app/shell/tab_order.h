#pragma once
// Tab in reading order: the controls a layout holds, in the order its items
// stand (a grid's cells row by row, nested layouts, the layouts of the
// widgets in it and the column of a scroll area included), whatever order
// they were created in. Hidden controls get their place too, so a part of the
// form shown later is reached where it stands without a new order. A scroll
// area whose column holds controls is passed over (its controls bring
// themselves into view); one that holds only text stays a stop, so that the
// arrow keys scroll it.
//
// A control that hands its focus to a child of its own (setFocusProxy, a
// port field and its text box) is chained right before that child, which is
// to be its first child widget.
//
// Every page and dialog of the navigator keeps its order by itself
// (keepTabOrder): after widgets were added, removed or moved under it, the
// order is laid again on the next turn of the event loop. A screen calls
// orderTabsByLayout only to have the order at once.
//
//   render();                        // rebuilt a card above the others
//   orderTabsByLayout(column->layout());

class QLayout;
class QWidget;

namespace tw {

void orderTabsByLayout(QLayout* layout);

// The whole of root in reading order (its own layout, or the column of a
// scroll area).
void orderTabsIn(QWidget* root);

// From now on root's order is laid again after each change of its widgets
// (added, removed, moved to another layout or parent, shown or hidden).
void keepTabOrder(QWidget* root);

}  // namespace tw
