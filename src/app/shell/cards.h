#pragma once
// The kit's cards and section labels, so every screen draws them alike.
//
//   layout->addWidget(makeSectionLabel("Account", "accountHeadingLabel"));
//   QFrame* card = makeCard("accountCardFrame");            // lay it out yourself
//   layout->addWidget(makeCardWith(tile, "companyCardFrame")); // one widget, no margins

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace tw {

// A rounded card in the surface container colour (setCardStyle).
QFrame* makeCard(const QString& objectName, QWidget* parent = nullptr);

// A card holding content edge to edge.
QFrame* makeCardWith(QWidget* content, const QString& objectName, QWidget* parent = nullptr);

// A section's heading above its cards: label style in the primary colour,
// slightly inset, with room above it.
QLabel* makeSectionLabel(const QString& text, const QString& objectName, QWidget* parent = nullptr);

}  // namespace tw
