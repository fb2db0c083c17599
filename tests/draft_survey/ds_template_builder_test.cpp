// The certificate document read back with libzip and pugixml: the body's
// blocks in order, the computation table for one and two columns, number
// texts, the summary's deviation runs, the reference block, the time log,
// the annex, the page header, the picture control and the package parts.

#include "modules/draft_survey/report/ds_template_builder.h"
#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <cmath>
#include <string>
#include <vector>

using namespace tw;

namespace {

// Joins the text runs below the node in document order with no separator, so a table row reads as
// its cells run together, such as "INITIAL8000.000". Tabs, breaks and drawings add nothing.
std::string textOf(pugi::xml_node node) {
  std::string out;
  for (const pugi::xpath_node& t : node.select_nodes(".//w:t")) out += t.node().text().get();
  return out;
}

using Table = std::vector<std::vector<std::string>>;

// A built certificate: its parts, the body's top-level blocks as text, and
// its tables.
struct Certificate {
  // Must stay declared before doc: members are initialised in declaration order, and the document
  // is parsed out of these parts.
  std::vector<test::PackagePart> parts;
  std::unique_ptr<pugi::xml_document> doc;
  // Paragraph text or "[table]"; "[page]" before a block that starts a page
  // ("page break before" on its first paragraph) and for a page break.
  std::vector<std::string> blocks;
  // Handles into doc, not copies. They are valid only as long as the document that doc owns.
  std::vector<pugi::xml_node> tables;

  explicit Certificate(const QByteArray& bytes)
      : parts(test::readPackage(bytes)), doc(test::parseXml(test::partData(parts, "word/document.xml"))) {
    // Walks the direct children of the body, so paragraphs inside table cells are not blocks. The
    // closing section properties match neither name and add no entry.
    for (pugi::xml_node n : doc->child("w:document").child("w:body").children()) {
      const std::string name = n.name();
      // The marker is an extra entry ahead of the paragraph's own text. From the first such marker
      // on, an index into blocks is therefore higher than the index of the same element in the
      // body.
      if (n.child("w:pPr").child("w:pageBreakBefore")) blocks.push_back("[page]");
      if (name == "w:tbl") {
        tables.push_back(n);
        blocks.push_back("[table]");
      } else if (name == "w:p") {
        blocks.push_back(n.select_node(".//w:br[@w:type='page']") ? "[page]" : textOf(n));
      }
    }
  }
  static Table cells(pugi::xml_node table) {
    Table t;
    for (pugi::xml_node r : table.children("w:tr")) {
      std::vector<std::string> row;
      for (pugi::xml_node c : r.children("w:tc")) row.push_back(textOf(c));
      t.push_back(row);
    }
    return t;
  }
  // The grid's column widths in twentieths of a point, the unit WordprocessingML uses here; 1440
  // make an inch.
  static std::vector<int> widths(pugi::xml_node table) {
    std::vector<int> out;
    for (pugi::xml_node g : table.child("w:tblGrid").children("w:gridCol")) out.push_back(g.attribute("w:w").as_int());
    return out;
  }
  // The table whose first row starts with the text.
  pugi::xml_node tableStartingWith(const std::string& first) const {
    // rfind with position 0 can match only at the start, which makes it a prefix test. The first
    // match in document order wins, so a text shared by two tables needs a longer prefix. No match
    // gives an empty node, which tests as false.
    for (pugi::xml_node t : tables) {
      if (textOf(t.child("w:tr")).rfind(first, 0) == 0) return t;
    }
    return {};
  }
  bool hasBlock(const std::string& text) const { return std::find(blocks.begin(), blocks.end(), text) != blocks.end(); }
  // Returns blocks.size() when the text is absent, so a caller should check the result before
  // using it as an index.
  std::size_t indexOf(const std::string& text) const {
    return static_cast<std::size_t>(std::find(blocks.begin(), blocks.end(), text) - blocks.begin());
  }
};

// The figures are chosen for their printing: a negative zero, a negative that vanishes at three
// decimals but not at five, and a net displacement that ends on a half in the fourth decimal.
// Draughts, density and lightship are filled in so that a test can take one away.
DsCertificateColumn column(const QString& heading, const QString& name) {
  DsCertificateColumn c;
  c.heading = heading;
  c.name = name;
  c.draftFwdP = 9.5;
  c.draftFwdS = 9.52;
  c.draftAftP = 10.1;
  c.draftAftS = 10.12;
  c.draftMidP = 9.8;
  c.draftMidS = 9.81;
  c.densityObserved = 1.025;
  c.result.forwardMean = 9.51;
  c.result.displacement = 523.25;
  c.result.trueTrim = -0.0004;
  c.result.totalTrimCorrection = -0.0;
  c.result.densityCorrection = -0.0004;  // equal densities but for the last digit's rounding
  c.result.totalDeductions = 1234.5;
  c.result.netDisplacement = 38383.4345;
  c.lightship = 7800.0;
  // The order matters: index 2 below is IFO, and the annex test expects the rows in this sequence.
  // The single weight equals totalDeductions, so the table's total agrees with its rows.
  for (const char* label : {"Ballast", "Fresh Water", "IFO", "MDO", "Lub Oil", "Sludge", "Other"}) {
    c.deductions.push_back({QString::fromUtf8(label), std::nullopt});
  }
  c.deductions[2].weight = 1234.5;
  c.surveyCommenced = QStringLiteral("05/03/2024 09:10");
  c.seaCondition = QStringLiteral("Good (Rippled 1-10 cm)");
  return c;
}

// Gives two columns for 2 and one for any other count. The second column's heading and name
// differ, which lets tests tell which of them is printed where.
DsTemplateInputs inputs(int columns = 2) {
  DsTemplateInputs in;
  in.branding.companyName = QStringLiteral("Harbour Marine Surveys");
  in.columns = {column(QStringLiteral("INITIAL"), QStringLiteral("Initial"))};
  if (columns == 2) in.columns.push_back(column(QStringLiteral("INTERIM 2"), QStringLiteral("Interim 2 (grain)")));
  in.vesselName = QStringLiteral("Ocean Star");
  in.header.ourRef = QStringLiteral("TW-17");
  in.header.vessel = QStringLiteral("Ocean Star");
  in.header.endOfSeaPassage = QStringLiteral("04/03/2024 22:00");
  in.particulars = particularRowsFor(std::nullopt);
  // After label and value come the underline flag, the deviation flag that brings sign, unit and
  // colour, and the optional percentage. The cargo value's 0.0004 disappears at three decimals.
  in.summary = {{QStringLiteral("INITIAL"), 8000.0, false, false, std::nullopt},
                {QStringLiteral("CARGO"), 30000.0004, true, false, std::nullopt}};
  in.title = QStringLiteral("CERTIFICATE OF DRAFT SURVEY");
  return in;
}

// Uses a fresh builder for each document, so picture ids begin anew. A test that looks at the
// builder's state afterwards has to keep its own builder.
QByteArray built(const DsTemplateInputs& in) { return DsTemplateBuilder().build(in); }

// A company logo: a PNG of one colour at the size.
QByteArray pngLogo(QSize size) {
  QImage logo(size, QImage::Format_RGB32);
  logo.fill(Qt::darkBlue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  return png;
}

TEST(DsTemplateBuilder, TheBodyRunsInItsFifteenBlocks) {
  DsTemplateInputs in = inputs();
  in.pictureAlias = QStringLiteral("ds_vessel_picture_1");
  const Certificate c(built(in));
  const auto& b = c.blocks;
  // The first entries are read by fixed index right after this, so the test stops here if the body
  // is too short.
  ASSERT_GT(b.size(), 10u);
  EXPECT_EQ(b[0], "CERTIFICATE OF DRAFT SURVEY");
  EXPECT_EQ(b[1], "");
  EXPECT_EQ(b[2], "");  // the picture paragraph: a drawing, no text
  EXPECT_EQ(b[3], "");
  EXPECT_EQ(b[4], "Vessel Particulars");
  // The length of the first part depends on its rows, so these blocks are found by their text. The
  // assertions on their order also prove that all three exist before they serve as indexes, since
  // an absent one would equal blocks.size().
  const std::size_t timeLog = c.indexOf("TIME LOG");
  const std::size_t condition = c.indexOf("CONDITION");
  const std::size_t breakOne = c.indexOf("[page]");
  ASSERT_LT(timeLog, condition);
  ASSERT_LT(condition, breakOne);
  EXPECT_EQ(b[timeLog - 1], "");
  EXPECT_EQ(b[condition - 1], "");
  // The eight blocks after the marker: title, spacer, five reference lines and spacer. Fields that
  // the header leaves unset print as a dash.
  EXPECT_EQ(std::vector<std::string>(b.begin() + breakOne + 1, b.begin() + breakOne + 9),
            (std::vector<std::string>{"CERTIFICATE OF DRAFT SURVEY", "", "OUR REF: TW-17", "ACCOUNT: -",
                                      "VESSEL: Ocean Star", "PORT: -", "CARGO: -", ""}));
  EXPECT_EQ(b[breakOne + 9], "[table]");  // computation
  EXPECT_EQ(b[breakOne + 10], "");
  EXPECT_EQ(b[breakOne + 11], "[table]");  // summary
  EXPECT_EQ(b[breakOne + 12], "");
  EXPECT_EQ(b[breakOne + 13],
            "This survey was held without prejudice and is subject to the terms and conditions of all parties "
            "concerned. Respectfully submitted,");
  EXPECT_EQ(b[breakOne + 14], "");
  EXPECT_EQ(b[breakOne + 15], "[table]");  // stamps
  EXPECT_EQ(b[breakOne + 16], "[page]");
  EXPECT_EQ(b[breakOne + 17], "Annex A — Deductions Detail");
  // One marker is for the computation part and one for the annex. The first part has none, as it
  // begins on the first page anyway.
  EXPECT_EQ(std::count(b.begin(), b.end(), "[page]"), 2);
  // The parts start their pages from their first paragraph: no paragraph
  // holds only a page break, which a full page would push onto an empty one.
  EXPECT_FALSE(c.doc->select_node("//w:br[@w:type='page']"));
  // The blocks of the first part keep together: every paragraph from the
  // title to the end of the time log but each block's last moves with the next.
  const pugi::xml_node body = c.doc->child("w:document").child("w:body");
  const auto keepsWithNext = [](pugi::xml_node p) { return static_cast<bool>(p.child("w:pPr").child("w:keepNext")); };
  // Up to the first page marker each body element gives exactly one block, so the block indexes
  // found above also fit this list. Beyond breakOne they would be off by one.
  std::vector<pugi::xml_node> top;
  for (pugi::xml_node n : body.children()) top.push_back(n);
  EXPECT_TRUE(keepsWithNext(top[0]));  // the title with the picture
  EXPECT_TRUE(keepsWithNext(top[4]));  // "Vessel Particulars" with its table
  for (pugi::xml_node tr : top[5].children("w:tr")) EXPECT_TRUE(tr.child("w:trPr").child("w:cantSplit"));
  EXPECT_TRUE(keepsWithNext(top[timeLog]));
  EXPECT_TRUE(keepsWithNext(top[condition]));
  EXPECT_TRUE(keepsWithNext(top[condition + 1]));
  EXPECT_FALSE(keepsWithNext(top[breakOne - 1])) << "the last condition line ends its block";

  const pugi::xml_node stamps = c.tableStartingWith("For the Vessel");
  ASSERT_TRUE(stamps);
  EXPECT_EQ(Certificate::widths(stamps), (std::vector<int>{4500, 4500}));
  // Seven paragraphs are the box's label and six blank lines for the stamp. The blank ones do not
  // show in the cell text compared below.
  for (pugi::xml_node cell : stamps.child("w:tr").children("w:tc")) {
    EXPECT_EQ(cell.select_nodes("w:p").size(), 7u);
  }
  EXPECT_EQ(Certificate::cells(stamps)[0],
            (std::vector<std::string>{"For the Vessel / Ship's Stamp", "For the Surveyor / Company Stamp"}));
}

TEST(DsTemplateBuilder, TheComputationTableForOneAndTwoColumns) {
  const std::vector<std::string> labels{"",
                                        "FORWARD PORT",
                                        "FORWARD STARBOARD",
                                        "FORWARD MEAN",
                                        "CORRECTION TO PERPENDICULAR",
                                        "CORRECTED FORWARD MEAN",
                                        "AFT PORT",
                                        "AFT STARBOARD",
                                        "AFT MEAN",
                                        "CORRECTION TO PERPENDICULAR",
                                        "CORRECTED AFTER MEAN",
                                        "FORE AND AFT MEAN",
                                        "MIDSHIPS PORT",
                                        "MIDSHIPS STARBOARD",
                                        "MIDSHIPS MEAN",
                                        "CORRECTION TO MIDPOINT",
                                        "CORRECTED MIDSHIPS MEAN",
                                        "MEAN OF MEANS 1",
                                        "MEAN OF MEANS 2",
                                        "DISPLACEMENT",
                                        "TRIM",
                                        "TRIM CORRECTION",
                                        "CORRECTED DISPLACEMENT",
                                        "DENSITY",
                                        "DENSITY CORRECTION",
                                        "CORRECTED DISPLACEMENT",
                                        "TOTAL DEDUCTIONS",
                                        "NET DISPLACEMENT",
                                        "LIGHTSHIP"};
  for (const int count : {1, 2}) {
    SCOPED_TRACE(count);
    DsTemplateInputs in = inputs(count);
    // Only the first column loses these two values. The second keeps its lightship, which shows
    // that an absent value empties its own cell and not the whole row.
    in.columns[0].draftFwdS.reset();
    in.columns[0].lightship.reset();
    const Certificate c(built(in));
    const pugi::xml_node table = c.tableStartingWith("INITIAL");
    ASSERT_TRUE(table);
    // Both layouts add up to 9000: the label column stays at 3600 and the remaining 5400 is given
    // to one column or halved between two.
    EXPECT_EQ(Certificate::widths(table),
              (count == 1 ? std::vector<int>{3600, 5400} : std::vector<int>{3600, 2700, 2700}));
    const Table t = Certificate::cells(table);
    // Fatal on purpose, because the checks below read rows by fixed index up to 28.
    ASSERT_EQ(t.size(), 29u);
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i][0], labels[i]) << i;
      EXPECT_EQ(t[i].size(), static_cast<std::size_t>(count + 1));
    }
    EXPECT_EQ(t[0][1], "INITIAL");
    EXPECT_EQ(t[1][1], "9.50000");  // a draught with five decimals
    EXPECT_EQ(t[2][1], "-");        // an absent draught
    EXPECT_EQ(t[3][1], "9.51000");
    EXPECT_EQ(t[4][1], "-");           // a result the column lacks
    EXPECT_EQ(t[19][1], "523.250");    // tonnes with three decimals
    // Trim and density correction both hold -0.0004. Trim has five decimals, so a digit and its
    // sign survive; the correction has three, rounds to zero and must then lose the sign.
    EXPECT_EQ(t[20][1], "-0.00040");   // a negative value keeps its sign
    EXPECT_EQ(t[21][1], "0.000");      // a negative zero prints without a minus
    EXPECT_EQ(t[23][1], "1.0250");     // density with four decimals
    EXPECT_EQ(t[24][1], "0.000");      // a correction that rounds to zero is no negative figure
    EXPECT_EQ(t[27][1], "38383.435");  // ties away from zero on the exact value
    EXPECT_EQ(t[28][1], "");           // no lightship: an empty cell
    if (count == 2) {
      EXPECT_EQ(t[0][2], "INTERIM 2");
      EXPECT_EQ(t[28][2], "7800.000");
    }
    // Only the net row's values and the headings are bold.
    const auto rows = table.select_nodes("w:tr");
    // XPath counts from 1, so w:tc[2] is the first value cell, while rows counts from 0 and 27 is
    // the net displacement. Row 26, total deductions, is the plain row to compare it with.
    EXPECT_TRUE(rows[27].node().select_node("w:tc[2]//w:b"));
    EXPECT_FALSE(rows[26].node().select_node("w:tc[2]//w:b"));
    EXPECT_TRUE(rows[0].node().select_node("w:tc[2]//w:jc[@w:val='right']"));
    EXPECT_STREQ(rows[5].node().select_node("w:tc[1]/w:tcPr/w:tcW").node().attribute("w:w").value(), "3600");
  }
}

TEST(DsTemplateBuilder, SummaryRunsAndDeviationColours) {
  // Pairs a summary line with the text, colour and underline its value run must have.
  struct Case {
    DsSummaryLine line;
    const char* text;
    const char* colour;  // "" for none
    bool underlined;
  };
  // Sign and colour follow the rounded figure, not the raw one: -0.0005 rounds to -0.001 and is
  // red, while -0.0001 rounds to zero and is green. 30000.0625 is exact in binary, so its
  // 30000.063 proves that halves go away from zero and not to the even digit. NaN takes the plus
  // sign and green.
  const std::vector<Case> cases{
      {{QStringLiteral("DEVIATION VS B/L"), -12.3456, false, true, -0.41}, "-12.346 mt (-0.410%)", "C00000", false},
      {{QStringLiteral("DEVIATION VS B/L"), 0.0, false, true, std::nullopt}, "+0.000 mt", "00B050", false},
      {{QStringLiteral("DEVIATION VS B/L"), 73.434, false, true, 0.24235643}, "+73.434 mt (+0.242%)", "00B050", false},
      // A deviation that rounds to zero prints +0.000 in green, never -0.000 in red.
      {{QStringLiteral("DEVIATION VS B/L"), -0.0001, false, true, -0.0004}, "+0.000 mt (+0.000%)", "00B050", false},
      {{QStringLiteral("DEVIATION VS B/L"), -0.0005, false, true, std::nullopt}, "-0.001 mt", "C00000", false},
      {{QStringLiteral("DEVIATION VS B/L"), std::nan(""), false, true, std::nullopt}, "+NaN mt", "00B050", false},
      {{QStringLiteral("CARGO"), 30000.0625, true, false, std::nullopt}, "30000.063", "", true},
      {{QStringLiteral("CONSTANT"), 200.0, false, false, std::nullopt}, "200.000", "", false},
  };
  DsTemplateInputs in = inputs();
  in.summary.clear();
  for (const Case& c : cases) in.summary.push_back(c.line);
  const Certificate doc(built(in));
  const pugi::xml_node table = doc.tableStartingWith("DEVIATION VS B/L");
  ASSERT_TRUE(table);
  EXPECT_EQ(Certificate::widths(table), (std::vector<int>{5400, 3600}));
  const auto rows = table.select_nodes("w:tr");
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Takes the first run of each cell. The value's text is compared with this one run, so amount,
    // unit and percentage must not be split over several runs.
    const pugi::xml_node label = rows[i].node().select_node("w:tc[1]//w:r").node();
    const pugi::xml_node value = rows[i].node().select_node("w:tc[2]//w:r").node();
    EXPECT_EQ(textOf(value), cases[i].text);
    // Where a run has no colour element, pugixml gives an empty node whose attribute reads as "",
    // which is what the cases without colour expect.
    EXPECT_STREQ(value.select_node("w:rPr/w:color").node().attribute("w:val").value(), cases[i].colour);
    EXPECT_TRUE(value.child("w:rPr").child("w:b"));
    EXPECT_TRUE(label.child("w:rPr").child("w:b"));
    EXPECT_EQ(static_cast<bool>(value.child("w:rPr").child("w:u")), cases[i].underlined);
    EXPECT_EQ(static_cast<bool>(label.child("w:rPr").child("w:u")), cases[i].underlined);
  }

  // Without lines there is no summary table: the closing follows the computation.
  in.summary.clear();
  const Certificate none(built(in));
  // The computation table stands nine entries after the marker: the title, a blank, five reference
  // lines and another blank come between. Only the summary table goes away; the blanks on either
  // side of it stay, so the closing is three entries further on.
  const std::size_t table0 = none.indexOf("[page]") + 9;
  EXPECT_EQ(none.blocks[table0], "[table]");
  EXPECT_EQ(none.blocks[table0 + 1], "");
  EXPECT_EQ(none.blocks[table0 + 2], "");
  EXPECT_EQ(none.blocks[table0 + 3].rfind("This survey was held", 0), 0u);
}

// The two fields treat blanks differently. A reference that is present but empty prints nothing
// after the colon and keeps its spaces, and only an absent one becomes a dash. The account is
// trimmed, and a dash replaces it when nothing is left.
TEST(DsTemplateBuilder, ReferenceLines) {
  struct Case {
    std::optional<QString> ourRef;
    std::optional<QString> account;
    const char* refLine;
    const char* accountLine;
  };
  const std::vector<Case> cases{
      {QString(), QStringLiteral("   "), "OUR REF: ", "ACCOUNT: -"},
      {std::nullopt, std::nullopt, "OUR REF: -", "ACCOUNT: -"},
      {QStringLiteral(" R<1> "), QStringLiteral(" Grain & Co "), "OUR REF:  R<1> ", "ACCOUNT: Grain & Co"},
  };
  for (const Case& c : cases) {
    DsTemplateInputs in = inputs();
    in.header.ourRef = c.ourRef;
    in.header.account = c.account;
    const Certificate doc(built(in));
    const std::size_t ref = doc.indexOf(c.refLine);
    ASSERT_LT(ref, doc.blocks.size()) << c.refLine;
    EXPECT_EQ(doc.blocks[ref + 1], c.accountLine);
    // The XPath compares the paragraph's whole string value, so the line is found however its text
    // is split into runs, and it must be right-aligned.
    EXPECT_TRUE(doc.doc->select_node("//w:p[w:pPr/w:jc/@w:val='right'][starts-with(., 'OUR REF:')]"));
  }
}

TEST(DsTemplateBuilder, TimeLogAndConditionLinesForTwoColumns) {
  DsTemplateInputs in = inputs();
  in.header.berthing = QStringLiteral("Anchored");
  const Certificate c(built(in));
  // Ten lines: the heading, five from the header and a commenced and completed pair for each of
  // the two columns. The lines use the column's name, "Interim 2 (grain)", not its table heading
  // "INTERIM 2".
  const std::size_t at = c.indexOf("TIME LOG");
  EXPECT_EQ(std::vector<std::string>(c.blocks.begin() + at, c.blocks.begin() + at + 10),
            (std::vector<std::string>{"TIME LOG", "End of Sea Passage: 04/03/2024 22:00", "Pilot on Board: -",
                                      "All Fast: -", "Operation Commenced: -", "Operation Completed: -",
                                      "Initial Survey Commenced: 05/03/2024 09:10", "Initial Survey Completed: -",
                                      "Interim 2 (grain) Survey Commenced: 05/03/2024 09:10",
                                      "Interim 2 (grain) Survey Completed: -"}));
  // The berthing line appears once for the whole certificate, while the sea condition is repeated
  // for each column.
  const std::size_t cond = c.indexOf("CONDITION");
  EXPECT_EQ(std::vector<std::string>(c.blocks.begin() + cond, c.blocks.begin() + cond + 4),
            (std::vector<std::string>{"CONDITION", "Berthing Position: Anchored",
                                      "Sea Condition (Initial Survey): Good (Rippled 1-10 cm)",
                                      "Sea Condition (Interim 2 (grain) Survey): Good (Rippled 1-10 cm)"}));
}

// The certificate ends on its last rows: the stamp boxes, or the annex's
// last table, go along with the paragraph that closes the document, so no
// page of it holds nothing of the body.
TEST(DsTemplateBuilder, NothingAfterTheLastTableTakesAPageAlone) {
  for (const int columns : {1, 2}) {
    for (const bool tanks : {false, true}) {
      SCOPED_TRACE(std::to_string(columns) + (tanks ? " columns, tank tables" : " columns"));
      DsTemplateInputs in = inputs(columns);
      if (!tanks) {
        // With no deductions there is no annex, so the stamp table is the last one. With tank
        // tables the last one is a tank table of the annex. Both endings are tried with one column
        // and with two.
        for (DsCertificateColumn& c : in.columns) c.deductions.clear();
      } else {
        in.columns.back().tankTables = {
            {QStringLiteral("Ballast"), {{QStringLiteral("No.1 WBT P"), 1.0625, -0.0105, 500.0, 1.02449, 512.245}}}};
      }
      const Certificate c(built(in));
      // The check returns its findings as a list, so comparing with an empty list prints the
      // faults themselves when it fails.
      EXPECT_EQ(test::documentEndFaults(c.parts), QStringList());
      EXPECT_EQ(c.blocks.back(), "") << "the closing paragraph, after the last table";
    }
  }
}

TEST(DsTemplateBuilder, TheAnnexWithAndWithoutTankTables) {
  DsTemplateInputs in = inputs();
  // Tank tables go to the second column alone, so the first must show just its deductions. Each
  // tank holds a name, sounding, correction, volume, density and weight, and the second tank has
  // no more than a weight.
  in.columns[1].tankTables = {
      {QStringLiteral("Ballast"),
       {{QStringLiteral("No.1 WBT P"), 1.0625, -0.0105, 500.0, 1.02449, 512.245},
        {QStringLiteral("AP Tank"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 12.0}}},
      {QStringLiteral("Fresh Water"), {{QStringLiteral("FW S"), std::nullopt, std::nullopt, 88.0, 1.0, 88.0}}}};
  const Certificate c(built(in));
  const std::size_t annex = c.indexOf("Annex A — Deductions Detail");
  const std::vector<std::string> tail(c.blocks.begin() + annex, c.blocks.end());
  // Deduction tables of all columns come first, then the tank tables, one for each category,
  // headed by column name and category. A blank paragraph follows each table.
  EXPECT_EQ(tail, (std::vector<std::string>{"Annex A — Deductions Detail", "Initial Survey", "[table]", "",
                                            "Interim 2 (grain) Survey", "[table]", "", "Interim 2 (grain) — Ballast",
                                            "[table]", "", "Interim 2 (grain) — Fresh Water", "[table]", ""}));
  // The annex closes the document, so its tables are the last four: two of deductions, then
  // Ballast and Fresh Water.
  const auto annexTables = std::vector<pugi::xml_node>(c.tables.end() - 4, c.tables.end());
  const Table initial = Certificate::cells(annexTables[0]);
  EXPECT_EQ(Certificate::widths(annexTables[0]), (std::vector<int>{5400, 3600}));
  EXPECT_EQ(initial, (Table{{"Category", "Weight (mt)"},
                            {"Ballast", "-"},
                            {"Fresh Water", "-"},
                            {"IFO", "1234.500"},
                            {"MDO", "-"},
                            {"Lub Oil", "-"},
                            {"Sludge", "-"},
                            {"Other", "-"},
                            {"TOTAL DEDUCTIONS", "1234.500"}}));
  // The six widths add up to 9000, the same overall width as the two-column deduction table.
  EXPECT_EQ(Certificate::widths(annexTables[2]), (std::vector<int>{2100, 1400, 1500, 1400, 1200, 1400}));
  // Every heading and label of the certificate's tables breaks between words
  // only ("Correction" kept whole), even in the widest stand-in font.
  EXPECT_EQ(test::boldCellWordsThatBreak(test::partData(c.parts, "word/document.xml"), 10), QStringList());
  // Density has four decimals and the other figures three: 1.02449 becomes 1.0245 and the
  // correction -0.0105 becomes -0.011. Absent values are dashes, and the given weight is printed
  // even when the volume is missing.
  EXPECT_EQ(Certificate::cells(annexTables[2]),
            (Table{{"Tank", "Sounding", "Correction", "Volume", "Density", "Weight"},
                   {"No.1 WBT P", "1.063", "-0.011", "500.000", "1.0245", "512.245"},
                   {"AP Tank", "-", "-", "-", "-", "12.000"}}));
  EXPECT_EQ(Certificate::cells(annexTables[3])[1],
            (std::vector<std::string>{"FW S", "-", "-", "88.000", "1.0000", "88.000"}));
  // Sizes are in half-points, so 22 is 11 pt. Time log lines such as "Initial Survey Commenced"
  // start with the same words; the size picks out the annex heading, which must occur once.
  EXPECT_EQ(c.doc->select_nodes("//w:p[starts-with(., 'Initial Survey')]/w:r/w:rPr/w:sz[@w:val='22']").size(), 1u);

  // Columns without deduction rows give no annex and no page break for it.
  in.columns[0].deductions.clear();
  in.columns[1].deductions.clear();
  const Certificate bare(built(in));
  EXPECT_FALSE(bare.hasBlock("Annex A — Deductions Detail"));
  EXPECT_EQ(std::count(bare.blocks.begin(), bare.blocks.end(), "[page]"), 1);
  EXPECT_EQ(DsTemplateBuilder::_annex(QString()), QString());
}

// No row of the certificate's tables (particulars, computation, summary,
// stamps, deductions, tanks) splits across a page, with one survey column or
// two.
TEST(DsTemplateBuilder, EveryTableRowStaysWholeOnItsPage) {
  for (const int columns : {1, 2}) {
    SCOPED_TRACE(columns);
    DsTemplateInputs in = inputs(columns);
    in.columns.back().tankTables = {
        {QStringLiteral("Ballast"), {{QStringLiteral("No.1 WBT P"), 1.0625, -0.0105, 500.0, 1.02449, 512.245}}}};
    const Certificate c(built(in));
    // One column gives exactly six: particulars, computation, summary, stamps, deductions and
    // tanks. A second column adds another deductions table, hence the lower bound. Without it, a
    // missing table would leave its rows unchecked.
    ASSERT_GE(c.tables.size(), 6u);
    for (const pugi::xml_node& table : c.tables) {
      for (const pugi::xml_node& tr : table.children("w:tr")) {
        EXPECT_TRUE(tr.child("w:trPr").child("w:cantSplit")) << textOf(tr);
      }
    }
  }
}

TEST(DsTemplateBuilder, PageHeaderLinesFromTheBranding) {
  // The address is split at line breaks, each line is trimmed and blank ones are dropped. The
  // contact details share one line, and the empty one among them leaves no stray separator.
  CompanyBranding branding{QStringLiteral("Harbour Marine"), QStringLiteral(" 12 Quay Street \n  \nRouen"),
                           QStringLiteral("+33 2"), QString(), QStringLiteral("harbour.example")};
  EXPECT_EQ(_brandingLines(branding),
            (QStringList{"Harbour Marine", "12 Quay Street", "Rouen", "+33 2 | harbour.example"}));
  EXPECT_EQ(_brandingLines({}), QStringList());

  DsTemplateInputs in = inputs();
  in.branding = branding;
  const Certificate c(built(in));
  const auto header = test::parseXml(test::partData(c.parts, "word/header1.xml"));
  std::vector<std::string> lines;
  // Selects paragraphs that hold a run directly, which leaves out empty ones, so the list can be
  // compared line by line with the branding lines above.
  for (const pugi::xpath_node& p : header->select_nodes("//w:p[w:r]")) lines.push_back(textOf(p.node()));
  EXPECT_EQ(lines, (std::vector<std::string>{"Harbour Marine", "12 Quay Street", "Rouen", "+33 2 | harbour.example"}));
  const auto footer = test::parseXml(test::partData(c.parts, "word/footer1.xml"));
  EXPECT_NE(textOf(footer->document_element()).find("Ocean Star"), std::string::npos);
}

TEST(DsTemplateBuilder, ThePictureControlOnlyWithAPicture) {
  {
    const Certificate c(built(inputs()));
    // With a picture this heading stands at index 4. Without one, the picture paragraph and the
    // blank after it are both gone, not left empty.
    EXPECT_EQ(c.blocks[2], "Vessel Particulars");  // straight from the title
    EXPECT_FALSE(test::hasPart(c.parts, "word/media/ds_vessel_placeholder.jpg"));
    EXPECT_EQ(test::partData(c.parts, "word/_rels/document.xml.rels").indexOf("rIdSingleImg1"), -1);
    EXPECT_EQ(c.doc->select_nodes("//w:sdt").size(), 0u);
  }
  DsTemplateInputs in = inputs();
  in.pictureAlias = QStringLiteral("ds_vessel_picture_1");
  in.pictureSize = PixelSize{1000, 1000};
  // Kept in a variable, unlike in built(), because the id counter is read after the build.
  DsTemplateBuilder builder;
  const Certificate c(builder.build(in));
  const auto controls = c.doc->select_nodes("//w:sdt");
  ASSERT_EQ(controls.size(), 1u);
  const pugi::xml_node pr = controls.first().node().child("w:sdtPr");
  EXPECT_STREQ(pr.child("w:alias").attribute("w:val").value(), "ds_vessel_picture_1");
  EXPECT_STREQ(pr.child("w:tag").attribute("w:val").value(), "img");
  EXPECT_STREQ(pr.child("w:id").attribute("w:val").value(), "1001");
  EXPECT_EQ(builder._id(), 1002);  // the picture took the only id
  EXPECT_TRUE(test::hasPart(c.parts, "word/media/ds_vessel_placeholder.jpg"));
  EXPECT_NE(test::partData(c.parts, "word/_rels/document.xml.rels").indexOf("media/ds_vessel_placeholder.jpg"), -1);
  const pugi::xml_node extent = c.doc->select_node("//wp:extent").node();
  // 3017520 EMU is 3.3 inches at 914400 to the inch. The picture is square and the box is wider
  // than it is high, so the height sets both sides.
  EXPECT_STREQ(extent.attribute("cx").value(), "3017520");  // a square fitted into the box's height
  EXPECT_STREQ(extent.attribute("cy").value(), "3017520");
  test::expectOpensInWordProcessor(builder.build(in), QStringLiteral("certificate with picture"));
}

// The picture's box shrinks to what the first page has left: the full 3.3
// inch without a tall header; less under a logo and six header lines with two
// survey columns; never below an inch.
TEST(DsTemplateBuilder, ThePictureBoxLeavesTheFirstPartItsPage) {
  const QByteArray logoPng = pngLogo(QSize(600, 300));

  DsTemplateInputs plain = inputs(1);
  plain.branding = {};
  // With neither logo nor branding the header takes no extra room, so the box keeps its full size.
  EXPECT_EQ(DsTemplateBuilder::_firstPagePictureBox(plain), kSinglePictureBox);

  DsTemplateInputs branded = inputs(2);
  branded.logo = logoPng;
  branded.branding.address = QStringLiteral("12 Quay Street\nPort Authority Building\n76000 Rouen");
  branded.branding.phone = QStringLiteral("+33 2 00 00 00");
  branded.branding.email = QStringLiteral("office@harbour.example");
  branded.branding.website = QStringLiteral("harbour.example");
  const EmuExtent box = DsTemplateBuilder::_firstPagePictureBox(branded);
  // Only the height gives way to the header; the width stays. The bound of 2 * 914400 means that
  // more than two inches remain even under this header.
  EXPECT_EQ(box.cx, kSinglePictureBox.cx);
  EXPECT_LT(box.cy, kSinglePictureBox.cy);
  EXPECT_GT(box.cy, 2 * 914400);
  // A long value that wraps takes its lines from the picture.
  DsTemplateInputs longOwner = branded;
  longOwner.particulars[4].value = QString(160, QLatin1Char('x'));
  EXPECT_LT(DsTemplateBuilder::_firstPagePictureBox(longOwner).cy, box.cy);
  DsTemplateInputs crowded = branded;
  // With 400 characters in each particulars row nothing would be left for the picture, so the
  // height stops exactly at its floor of one inch.
  for (ParticularRow& row : crowded.particulars) row.value = QString(400, QLatin1Char('x'));
  EXPECT_EQ(DsTemplateBuilder::_firstPagePictureBox(crowded).cy, 914400);

  // The picture keeps its proportions inside the lowered box.
  branded.pictureAlias = QStringLiteral("ds_vessel_picture_1");
  branded.pictureSize = PixelSize{1600, 900};
  const Certificate c(built(branded));
  const pugi::xml_node extent = c.doc->select_node("//wp:extent").node();
  const EmuExtent fitted = fitIntoBox(PixelSize{1600, 900}, box);
  EXPECT_EQ(extent.attribute("cx").as_llong(), fitted.cx);
  EXPECT_EQ(extent.attribute("cy").as_llong(), fitted.cy);
  // The 16:9 picture fills the box's height exactly, so the height is the side that limits it and
  // the width follows from the proportions.
  EXPECT_EQ(fitted.cy, box.cy);
}

// The summary and the closing keep the second page: the stamp boxes give up
// lines to a tall page header and long reference lines (never below two),
// and the summary is kept with the closing, so that a page never holds the
// closing alone.
TEST(DsTemplateBuilder, TheClosingKeepsTheSummarysPage) {
  DsTemplateInputs plain = inputs();
  // Six is the full number of stamp lines, and the reductions below are measured against it.
  EXPECT_EQ(DsTemplateBuilder::_stampLines(plain), 6);

  // Both the header and the reference lines are made tall: a logo, a company name and address
  // lines that are long, and account and cargo texts repeated three times so that they wrap.
  DsTemplateInputs tall = plain;
  tall.logo = pngLogo(QSize(600, 300));
  tall.branding.companyName = QStringLiteral("Harbour Marine Surveys and Cargo Superintendence International Limited");
  tall.branding.address = QStringLiteral(
      "Port Authority Building, Quai de Boisguilbert, Entrance C, Third Floor\nZone Industrielle Portuaire\n"
      "76000 Rouen, Seine-Maritime, Normandy\nFrance");
  tall.branding.phone = QStringLiteral("+33 2 35 00 00 00");
  tall.branding.email = QStringLiteral("operations.department@harbour-marine-surveys.example");
  tall.branding.website = QStringLiteral("www.harbour-marine-surveys.example");
  tall.header.account = QStringLiteral("Nordic Grain Trading and Shipping Corporation for account of ").repeated(3);
  tall.header.cargo = QStringLiteral("Milling wheat in bulk, 12.5 % protein, crop 2024, ").repeated(3);
  const int lines = DsTemplateBuilder::_stampLines(tall);
  EXPECT_LT(lines, 6);
  EXPECT_GE(lines, DsTemplateBuilder::kMinStampLines);
  DsTemplateInputs crowded = tall;
  // An account of 3000 characters asks for more room than the stamp boxes can give, so the count
  // rests on its lower limit.
  crowded.header.account = QString(3000, QLatin1Char('x'));
  EXPECT_EQ(DsTemplateBuilder::_stampLines(crowded), DsTemplateBuilder::kMinStampLines);

  const Certificate c(built(tall));
  const pugi::xml_node stamps = c.tableStartingWith("For the Vessel");
  ASSERT_TRUE(stamps);
  for (pugi::xml_node cell : stamps.child("w:tr").children("w:tc")) {
    // One paragraph more than the stamp lines, for the box's label. This ties the built document
    // to the number computed above.
    EXPECT_EQ(cell.select_nodes("w:p").size(), static_cast<std::size_t>(lines + 1));
  }
  // From the summary's first row to the stamps, every paragraph keeps with
  // the next (the stamp boxes' last ends the block) and no row splits.
  const pugi::xml_node summary = c.tableStartingWith("INITIAL8000.000");
  ASSERT_TRUE(summary) << textOf(c.tables[c.tables.size() - 2].child("w:tr"));
  std::vector<pugi::xml_node> paragraphs;
  // Runs over the siblings from the summary up to and including the stamp table. The inner query
  // finds descendants only, so a paragraph standing directly in the body is added separately;
  // paragraphs in cells come from the query.
  for (pugi::xml_node n = summary; n && n != stamps.next_sibling(); n = n.next_sibling()) {
    if (std::string(n.name()) == "w:p") paragraphs.push_back(n);
    for (const pugi::xpath_node& p : n.select_nodes(".//w:p")) paragraphs.push_back(p.node());
    for (pugi::xml_node tr : n.children("w:tr")) EXPECT_TRUE(tr.child("w:trPr").child("w:cantSplit"));
  }
  // Keeps the next loop from passing on an almost empty list.
  ASSERT_GT(paragraphs.size(), 4u);
  for (std::size_t i = 0; i + 1 < paragraphs.size(); ++i) {
    EXPECT_TRUE(paragraphs[i].child("w:pPr").child("w:keepNext")) << i << " " << textOf(paragraphs[i]);
  }
}

TEST(DsTemplateBuilder, StylesAndA4Section) {
  const Certificate c(built(inputs()));
  const auto styles = test::parseXml(test::partData(c.parts, "word/styles.xml"));
  const pugi::xml_node rpr = styles->select_node("//w:rPrDefault/w:rPr").node();
  // Sizes count half-points, so 20 is 10 pt. The complex-script font and size are separate
  // settings from the ordinary ones and are checked in their own right.
  EXPECT_STREQ(rpr.child("w:rFonts").attribute("w:cs").value(), "Calibri");
  EXPECT_STREQ(rpr.child("w:sz").attribute("w:val").value(), "20");
  EXPECT_STREQ(rpr.child("w:szCs").attribute("w:val").value(), "20");
  EXPECT_FALSE(styles->select_node("//w:style"));
  const pugi::xml_node sect = c.doc->select_node("//w:body/w:sectPr").node();
  // The order of these children is compared, not just their presence, because the WordprocessingML
  // schema defines them as a sequence.
  std::vector<std::string> order;
  for (pugi::xml_node n : sect.children()) order.push_back(n.name());
  EXPECT_EQ(order, (std::vector<std::string>{"w:headerReference", "w:footerReference", "w:pgSz", "w:pgMar"}));
  // A4 in twentieths of a point. Less the two side margins of 1440, 9026 remain for text, which
  // just holds the tables' 9000.
  EXPECT_STREQ(sect.child("w:pgSz").attribute("w:w").value(), "11906");
  EXPECT_STREQ(sect.child("w:pgSz").attribute("w:h").value(), "16838");
  const pugi::xml_node mar = sect.child("w:pgMar");
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{{"w:top", "720"},
                                                                                    {"w:right", "1440"},
                                                                                    {"w:bottom", "720"},
                                                                                    {"w:left", "1440"},
                                                                                    {"w:header", "360"},
                                                                                    {"w:footer", "360"},
                                                                                    {"w:gutter", "0"}}) {
    EXPECT_STREQ(mar.attribute(name).value(), value) << name;
  }
}

TEST(DsTemplateBuilder, UnreadableCharactersAndMarkupStayText) {
  DsTemplateInputs in = inputs();
  // The control characters \x01 and, below, \x0B cannot appear in XML 1.0, so they have to be
  // dropped. The angle brackets, ampersand and quotes must be escaped instead and read back
  // unchanged.
  in.vesselName = QStringLiteral("Star <&> \"Q\"\x01");
  in.header.vessel = in.vesselName;
  in.columns[0].name = QStringLiteral("Initial\x0B & more");
  const Certificate c(built(in));
  EXPECT_TRUE(c.hasBlock("VESSEL: Star <&> \"Q\""));
  EXPECT_TRUE(c.hasBlock("Initial & more Survey Commenced: 05/03/2024 09:10"));
  test::expectOpensInWordProcessor(built(in), QStringLiteral("certificate with markup"));
}

TEST(DsTemplateBuilder, OnlyOneOrTwoColumns) {
  for (const int count : {0, 3}) {
    DsTemplateInputs in = inputs();
    // Shrinks the list to none or fills it up to three with copies of the first column, so the
    // count is the only thing wrong with the inputs.
    in.columns.resize(static_cast<std::size_t>(count), in.columns[0]);
    try {
      built(in);
      // Reached only when the build does not throw. It is not fatal, so the other count is still
      // tried.
      ADD_FAILURE() << count;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                "DsTemplateBuilder.build needs 1 column (initial survey report) or 2 (full/leg certificate); got " +
                    std::to_string(count) + ".");
    }
  }
}

}  // namespace
