#pragma once
// Tab order in reading order: the controls a layout holds, in the order its
// items stand (nested layouts and widgets' own layouts included), whatever
// order they were created in.
//
//   render();                        // rebuilt a card above the others
//   orderTabsByLayout(column->layout());

class QLayout;

namespace tw {

void orderTabsByLayout(QLayout* layout);

}  // namespace tw
