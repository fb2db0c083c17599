// The vessel particulars card built offscreen and read back.

#include "core/widgets/vessel_particulars_card.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QLabel>

using namespace tw;

namespace {

using Rows = QList<QPair<QString, QString>>;

// Label and value texts of the card's rows, as drawn.
Rows shownRows(const VesselDetailsCard& card) {
  // Name and value labels are collected apart and paired by position, so this relies on the card
  // creating both in row order.
  const QList<QLabel*> names = card.findChildren<QLabel*>(QStringLiteral("particularNameLabel"));
  const QList<QLabel*> values = card.findChildren<QLabel*>(QStringLiteral("particularValueLabel"));
  // An EXPECT, because ASSERT macros return without a value and cannot be used in a function that
  // returns one. The loop stops at the shorter list, so a mismatch is reported without an index
  // running past the end.
  EXPECT_EQ(names.size(), values.size());
  Rows rows;
  for (qsizetype i = 0; i < std::min(names.size(), values.size()); ++i)
    rows.append({names[i]->text(), values[i]->text()});
  return rows;
}

// Each case is checked twice, once on the labels of a built card and once on
// vesselDetailsCardRows, so that the widget and the row function cannot drift apart. A delivery
// date gives no row, alone or among all the others. In doubles 0.1 + 0.2 is 0.30000000000000004,
// and the text must still read 0.3.
TEST(VesselDetailsCard, ShowsTheTitleAndOneRowPerPresentParticular) {
  struct Case {
    const char* what;
    VesselParticulars particulars;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"only the IMO number", {.imoNumber = QStringLiteral("9876543")}, {{"IMO Number", "9876543"}}},
      {"only a delivery date", {.deliveryDate = QStringLiteral("2009-03-12")}, {}},
      {"numbers in their shortest text",
       {.loa = 189.0, .lbp = 189.95, .grossTonnage = 250.0, .dwt = 450.5, .lightship = 5e-7},
       {{"LOA", "189 m"},
        {"LBP", "189.95 m"},
        {"Gross Tonnage", "250"},
        {"DWT", "450.5 mt"},
        {"Lightship", "0.0000005 mt"}}},
      {"sums and products without their binary tail",
       {.beam = 0.1 + 0.2, .dwt = 1.1 * 1.1 * 10000},
       {{"Beam", "0.3 m"}, {"DWT", "12100 mt"}}},
      {"every particular, in order",
       {.imoNumber = QStringLiteral("9876543"),
        .callSign = QStringLiteral("V7AB2"),
        .flag = QStringLiteral("Malta"),
        .classification = QStringLiteral("DNV"),
        .owner = QStringLiteral("A & B <Shipping>"),
        .yearBuilt = 2009,
        .deliveryDate = QStringLiteral("2009-03-12"),
        .loa = 199.9,
        .lbp = 190.0,
        .beam = 32.26,
        .depthMoulded = 18.5,
        .grossTonnage = 25000.0,
        .netTonnage = 14000.5,
        .dwt = 45000.0,
        .summerDraft = 12.1,
        .lightship = 9800.0},
       {{"IMO Number", "9876543"},
        {"Call Sign", "V7AB2"},
        {"Flag", "Malta"},
        {"Classification", "DNV"},
        {"Owner", "A & B <Shipping>"},
        {"Year Built", "2009"},
        {"LOA", "199.9 m"},
        {"LBP", "190 m"},
        {"Beam", "32.26 m"},
        {"Depth Moulded", "18.5 m"},
        {"Gross Tonnage", "25000"},
        {"Net Tonnage", "14000.5"},
        {"DWT", "45000 mt"},
        {"Summer Draft", "12.1 m"},
        {"Lightship", "9800 mt"}}},
  };
  for (const Case& c : cases) {
    VesselDetailsCard card(VesselDetails(7, c.particulars));
    const QLabel* title = card.findChild<QLabel*>(QStringLiteral("titleLabel"));
    // Stops the test here, because the next line dereferences the pointer.
    ASSERT_TRUE(title) << c.what;
    EXPECT_EQ(title->text(), QStringLiteral("Vessel Particulars"));
    EXPECT_EQ(shownRows(card), c.rows) << c.what;
    EXPECT_EQ(vesselDetailsCardRows(VesselDetails(7, c.particulars)), c.rows) << c.what;
  }
}

TEST(VesselDetailsCard, ALongValueWrapsInItsColumnAndTheLabelStaysOnTop) {
  VesselDetailsCard card(VesselDetails(7, {.imoNumber = QStringLiteral("9876543"),
                                           .owner = QStringLiteral("Northern Coastal Bulk Shipping and Chartering "
                                                                   "Company Limited of the Outer Isles")}));
  card.setFixedWidth(320);
  card.show();
  // The height depends on the width through wrapping, so the width is fixed first and the matching
  // height asked for afterwards. Events are then processed to let the layout settle before any
  // geometry is read.
  card.resize(320, card.heightForWidth(320));
  test::processEvents();

  const QList<QLabel*> names = card.findChildren<QLabel*>(QStringLiteral("particularNameLabel"));
  const QList<QLabel*> values = card.findChildren<QLabel*>(QStringLiteral("particularValueLabel"));
  // Two particulars give two rows; the check keeps index 1 below within range.
  ASSERT_EQ(values.size(), 2);
  for (const QLabel* name : names) EXPECT_EQ(name->width(), 120);
  const QLabel* ownerName = names[1];
  const QLabel* owner = values[1];
  EXPECT_TRUE(owner->wordWrap());
  // Two full lines less 2 px of slack: with a font height of 15 px the label must be taller than
  // 28 px.
  EXPECT_GT(owner->height(), 2 * owner->fontMetrics().height() - 2) << "the value wraps over several lines";
  EXPECT_LE(owner->geometry().right(), card.contentsRect().right());
  // Qt's right() is the last pixel inside the rectangle, so a value that starts strictly beyond it
  // does not overlap the name.
  EXPECT_GT(owner->x(), ownerName->geometry().right());
  EXPECT_EQ(ownerName->y(), owner->y()) << "label and value align at their tops";
  EXPECT_LT(ownerName->height(), owner->height());
  EXPECT_LT(ownerName->fontInfo().pointSizeF(), owner->fontInfo().pointSizeF()) << "labels are smaller";
}

// Values as an extraction may read them, one without a blank where a line
// could break: the card keeps its width, each value wraps inside its column
// and ends in "…" once it runs past a few lines.
TEST(VesselDetailsCard, ValuesOfAnyLengthStayInTheirColumn) {
  // 51 characters six times make 306 with blanks to break at. The classification has 192
  // characters and no blank, so wrapping at words alone could not keep it in the column.
  const QString owner = QStringLiteral("Ocean Star Shipping and Chartering Company Limited ").repeated(6);
  const QString classification = QStringLiteral("LloydsRegisterOfShipping").repeated(8);
  VesselDetailsCard card(VesselDetails(7, {.classification = classification, .owner = owner}));
  // Asked before any width is set: the unbroken text must not raise the card's own minimum above
  // 320.
  EXPECT_LE(card.minimumSizeHint().width(), 320);
  card.setFixedWidth(320);
  card.show();
  card.resize(320, card.heightForWidth(320));
  test::processEvents();
  const QList<QLabel*> values = card.findChildren<QLabel*>(QStringLiteral("particularValueLabel"));
  ASSERT_EQ(values.size(), 2);
  for (const QLabel* value : values) {
    EXPECT_LE(value->geometry().right(), card.contentsRect().right());
    // The ellipsis is in the label's text itself, not merely painted.
    EXPECT_TRUE(value->text().endsWith(QStringLiteral("…"))) << value->text().toStdString();
    // At most four lines, each allowed one extra pixel, plus 2 px: a line spacing of 15 px gives a
    // limit of 66 px.
    EXPECT_LE(value->height(), 4 * (value->fontMetrics().lineSpacing() + 1) + 2);
    // Tall enough for the lines it draws: the last one keeps its descenders.
    EXPECT_GE(value->height(), value->QLabel::heightForWidth(value->width()));
  }
}

}  // namespace
