// The particulars rows of a record and the table written from them.

#include "core/export/blocks/particulars_section.h"
#include "docx_checks.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

const QStringList kLabels = {"IMO Number",    "Call Sign",   "Flag", "Classification", "Owner",
                             "Year Built",    "LOA",         "LBP",  "Beam",           "Depth Moulded",
                             "Gross Tonnage", "Net Tonnage", "DWT",  "Summer Draft",   "Lightship"};

std::unique_ptr<pugi::xml_document> parseSection(const QString& xml) {
  return test::parseXml("<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                        xml.toUtf8() + "</root>");
}

TEST(ParticularRows, WithoutARecordEveryValueIsMissing) {
  const QList<ParticularRow> rows = particularRowsFor(std::nullopt);
  ASSERT_EQ(rows.size(), 15);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(rows[i].label, kLabels[i]);
    EXPECT_FALSE(rows[i].value.has_value()) << kLabels[i].toStdString();
  }
  // An empty record prints the same way.
  EXPECT_EQ(particularRowsFor(VesselDetails(7)), rows);
}

TEST(ParticularRows, PrintNumbersInTheirShortestTextWithUnits) {
  const VesselDetails details(7, {.imoNumber = QStringLiteral("9876543"),
                                  .owner = QStringLiteral("A & B Shipping"),
                                  .yearBuilt = 2009,
                                  .deliveryDate = QStringLiteral("2009-03-12"),
                                  .loa = 200.0,
                                  .lbp = 199.9,
                                  .beam = 32.26,
                                  .depthMoulded = 0.1,
                                  .grossTonnage = 250.0,
                                  .netTonnage = 123456789.0,
                                  .dwt = 580,
                                  .summerDraft = -1.5,
                                  .lightship = 0.0000005});
  QStringList printed;
  for (const ParticularRow& row : particularRowsFor(details)) printed << row.value.value_or(QStringLiteral("<none>"));
  EXPECT_EQ(printed, QStringList({"9876543", "<none>", "<none>", "<none>", "A & B Shipping", "2009", "200 m", "199.9 m",
                                  "32.26 m", "0.1 m", "250", "123456789", "580 mt", "-1.5 m", "0.0000005 mt"}));
}

TEST(ParticularsSection, IsTheHeadingOneTableOfTheRowsAndAnEmptyParagraph) {
  const VesselDetails details(
      7, {.owner = QStringLiteral("A & B <Shipping>"), .loa = 200.0, .lbp = 199.9, .grossTonnage = 250.0, .dwt = 580});
  const QList<ParticularRow> rows = particularRowsFor(details);
  const QString xml = particularsSection(rows);
  EXPECT_TRUE(xml.contains(QStringLiteral(">A &amp; B &lt;Shipping&gt;</w:t>")));

  auto doc = parseSection(xml);
  const pugi::xml_node root = doc->child("root");
  ASSERT_EQ(std::distance(root.begin(), root.end()), 3);
  const pugi::xml_node heading = root.first_child();
  EXPECT_STREQ(heading.name(), "w:p");
  EXPECT_TRUE(heading.child("w:r").child("w:rPr").child("w:b"));
  EXPECT_STREQ(heading.child("w:r").child("w:rPr").child("w:sz").attribute("w:val").value(), "24");
  EXPECT_STREQ(heading.child("w:r").child("w:t").text().get(), "Vessel Particulars");

  const pugi::xml_node table = heading.next_sibling();
  EXPECT_STREQ(table.name(), "w:tbl");
  EXPECT_STREQ(table.child("w:tblPr").child("w:tblW").attribute("w:w").value(), "9000");
  int borders = 0;
  for (const pugi::xml_node& border : table.child("w:tblPr").child("w:tblBorders").children()) {
    EXPECT_STREQ(border.attribute("w:val").value(), "single");
    EXPECT_STREQ(border.attribute("w:color").value(), "000000");
    ++borders;
  }
  EXPECT_EQ(borders, 6);
  std::vector<std::string> grid;
  for (const pugi::xml_node& col : table.child("w:tblGrid").children("w:gridCol"))
    grid.push_back(col.attribute("w:w").value());
  EXPECT_EQ(grid, (std::vector<std::string>{"3000", "6000"}));

  const pugi::xml_node after = table.next_sibling();
  EXPECT_STREQ(after.name(), "w:p");
  EXPECT_TRUE(after.first_child().empty());

  std::vector<std::pair<std::string, std::string>> printed;
  int row = 0;
  for (const pugi::xml_node& tr : table.children("w:tr")) {
    const pugi::xml_node label = tr.child("w:tc");
    const pugi::xml_node value = label.next_sibling("w:tc");
    EXPECT_STREQ(label.child("w:tcPr").child("w:tcW").attribute("w:w").value(), "3000");
    EXPECT_STREQ(value.child("w:tcPr").child("w:tcW").attribute("w:w").value(), "6000");
    EXPECT_TRUE(label.child("w:p").child("w:r").child("w:rPr").child("w:b"));
    const pugi::xml_node valueRun = value.child("w:p").child("w:r");
    const pugi::xml_node props = valueRun.child("w:rPr");
    if (rows[row].value) {
      EXPECT_TRUE(props.first_child().empty()) << "a value run has no options";
    } else {
      EXPECT_TRUE(props.child("w:i"));
      EXPECT_FALSE(props.child("w:b"));
      EXPECT_STREQ(props.child("w:color").attribute("w:val").value(), "8B0000");
    }
    printed.emplace_back(label.child("w:p").child("w:r").child("w:t").text().get(), valueRun.child("w:t").text().get());
    ++row;
  }
  EXPECT_EQ(row, 15);
  const std::vector<std::pair<std::string, std::string>> expected = {{"IMO Number", "[fill]"},
                                                                     {"Call Sign", "[fill]"},
                                                                     {"Flag", "[fill]"},
                                                                     {"Classification", "[fill]"},
                                                                     {"Owner", "A & B <Shipping>"},
                                                                     {"Year Built", "[fill]"},
                                                                     {"LOA", "200 m"},
                                                                     {"LBP", "199.9 m"},
                                                                     {"Beam", "[fill]"},
                                                                     {"Depth Moulded", "[fill]"},
                                                                     {"Gross Tonnage", "250"},
                                                                     {"Net Tonnage", "[fill]"},
                                                                     {"DWT", "580 mt"},
                                                                     {"Summer Draft", "[fill]"},
                                                                     {"Lightship", "[fill]"}};
  EXPECT_EQ(printed, expected);

  // Exactly the rows given, in their order.
  const QString two =
      particularsSection({{QStringLiteral("B"), QStringLiteral("2")}, {QStringLiteral("A"), std::nullopt}});
  auto small = parseSection(two);
  EXPECT_EQ(small->child("root").select_nodes("//w:tr").size(), 2u);
}

}  // namespace
