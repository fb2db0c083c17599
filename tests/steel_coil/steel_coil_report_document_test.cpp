// The steel coil supervision report document read back from its package with
// libzip and pugixml: section order and the survey-type tables, hold tables,
// the particulars photo heading, the bill of lading line, the coil tables,
// content-control ids, the input checks, header branding, styles, and text
// with characters XML forbids.

#include "docx_checks.h"
#include "modules/steel_coil/v2/report/steel_coil_template_builder.h"
#include "report_docx_reader.h"

#include <gtest/gtest.h>

#include <set>

namespace tw::test {
namespace {

using coil::DamageSummaryRow;
using coil::PieceListBlock;
using coil::reportLexiconFor;
using coil::SteelCoilDocumentInputs;
using coil::SteelCoilTemplateBuilder;

// Gives the smallest input set that builds without an error. Photo lists, coil lists and captions
// stay at their defaults, so a test sets just the fields it is about. The vessel name set here
// shows up in the footer, while the cover line is still expected to read "Vessel: ___".
SteelCoilDocumentInputs baseInputs(SurveyType type = SurveyType::discharging, int holds = 2) {
  SteelCoilDocumentInputs in;
  in.branding.companyName = QStringLiteral("Harbour Marine Surveys");
  in.vesselName = QStringLiteral("MV Nordic Star");
  in.holdCount = holds;
  in.particularRows = particularRowsFor(std::nullopt);
  in.lexicon = reportLexiconFor(type);
  return in;
}

// Each call makes a fresh builder, so content-control ids restart for every document and don't
// depend on earlier builds in the same test. The id test relies on the 1000: its first control is
// expected to get 1001.
QByteArray build(const SteelCoilDocumentInputs& in) { return SteelCoilTemplateBuilder(1000).build(in); }

// What differs between survey types: the heading of the operations section, and whether the three
// extra sections (distribution by discharge port, comparison, distribution by hold) are expected.
struct SurveyCase {
  SurveyType type;
  QString operations;
  bool switched;

  // GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
  // it a failure would show the raw bytes of the struct.
  friend void PrintTo(const SurveyCase& c, std::ostream* os) { *os << surveyTypeCode(c.type).toStdString(); }
};

class SteelCoilDocumentSurveyTest : public ::testing::TestWithParam<SurveyCase> {};

// Compares the full heading list, so a missing, extra or moved section fails. With two holds that
// makes 16 headings, or 19 when the three extra sections are present.
TEST_P(SteelCoilDocumentSurveyTest, SectionsComeInOrderWithTheSurveyTypesTables) {
  const SurveyCase& c = GetParam();
  const ReadBack doc = readBack(build(baseInputs(c.type, 2)));

  // Built up in document order. The optional sections have to be appended where they occur,
  // because the comparison below is by position.
  QStringList expected{QStringLiteral("Supervision Report"), QStringLiteral("Vessel Particulars"),
                       QStringLiteral("Time Log"), QStringLiteral("Vessel:"), QStringLiteral("Cargo Loaded by Port")};
  if (c.switched) {
    expected << QStringLiteral("Cargo Distribution by Discharge Port")
             << QStringLiteral("Comparison (Load vs Discharge)");
  }
  expected << QStringLiteral("Total Cargo in Each Hold (Stowage)");
  // Tested apart from the first two optional sections because the stowage heading, which every
  // survey type has, lies between them.
  if (c.switched) expected << QStringLiteral("Cargo Distribution by Hold");
  expected << QStringLiteral("Hold 1 Inspection:") << QStringLiteral("Hold 2 Inspection:")
           << QStringLiteral("Packaging:") << c.operations << QStringLiteral("Condition of Cargo:")
           << QStringLiteral("Damage Summary") << QStringLiteral("Piece List")
           << QStringLiteral("Weather Conditions / Rainy Periods") << QStringLiteral("Working Periods (Shifts)")
           << QStringLiteral("Enclosures:");
  EXPECT_EQ(doc.headings(), expected);
  // The empty strings are blank paragraphs, so this also pins the spacing of the cover. Both
  // quantity and weight read "___" here because no weight is flagged as missing; compare the
  // "[fill]" text in the particulars test.
  EXPECT_EQ(doc.blocks().mid(0, 12),
            (QStringList{QStringLiteral("Reference: ___"), QStringLiteral("Date: ___"), QString(),
                         QStringLiteral("Supervision Report"), reportLexiconFor(c.type).introSentence, QString(),
                         QStringLiteral("Advised Material: Steel Coils"), QStringLiteral("Vessel: ___"),
                         QStringLiteral("BL of Quantity: ___ pcs / ___ MT"), QStringLiteral("Location: ___"),
                         QStringLiteral("Inspection Dates: [Surveyor to complete]"), QString()}));

  // Every hold table has its header and one row per hold.
  const QList<QStringList> holdRows{
      {QStringLiteral("Hold"), QStringLiteral("Number of Coils"), QStringLiteral("Weight (MT)")},
      {QStringLiteral("Hold 1"), QStringLiteral("[fill]"), QStringLiteral("[fill]")},
      {QStringLiteral("Hold 2"), QStringLiteral("[fill]"), QStringLiteral("[fill]")}};
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Total Cargo in Each Hold (Stowage)")), holdRows);
  if (c.switched) {
    EXPECT_EQ(doc.tableAfter(QStringLiteral("Cargo Distribution by Hold")), holdRows);
    // Unlike the hold tables, this one has a single row to fill in, even though the document has
    // two holds.
    EXPECT_EQ(
        doc.tableAfter(QStringLiteral("Comparison (Load vs Discharge)")),
        (QList<QStringList>{{QStringLiteral("Hold"), QStringLiteral("Load (MT)"), QStringLiteral("Discharge (MT)")},
                            {QStringLiteral("[fill]"), QStringLiteral("[fill]"), QStringLiteral("[fill]")}}));
  }
  // Outside the condition on purpose: the shifts table is expected for every survey type, with one
  // blank row.
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Working Periods (Shifts)")),
            (QList<QStringList>{{QStringLiteral("Date"), QStringLiteral("Shift"), QStringLiteral("Start"),
                                 QStringLiteral("End"), QStringLiteral("Notes")},
                                {QStringLiteral("[fill]"), QStringLiteral("[fill]"), QStringLiteral("[fill]"),
                                 QStringLiteral("[fill]"), QStringLiteral("[fill]")}}));
}

// Discharging is the sole type with the extra sections. The other three differ from each other
// just in the operations heading and the intro sentence taken from the lexicon.
INSTANTIATE_TEST_SUITE_P(
    AllSurveyTypes, SteelCoilDocumentSurveyTest,
    ::testing::Values(SurveyCase{SurveyType::discharging, QStringLiteral("Discharging Operations:"), true},
                      SurveyCase{SurveyType::loading, QStringLiteral("Loading Operations:"), false},
                      SurveyCase{SurveyType::preShipment, QStringLiteral("Pre-shipment Inspection:"), false},
                      SurveyCase{SurveyType::transit, QStringLiteral("Transit Inspection:"), false}));

// Builds the document twice from one input object: first with the weight missing and no
// particulars photo, then with both conditions reversed. Each check in the first half has its
// counterpart in the second.
TEST(SteelCoilDocument, ParticularsPhotoHeadingAndWeightLineFollowTheirInputs) {
  SteelCoilDocumentInputs in = baseInputs();
  in.weightMissing = true;
  const ReadBack without = readBack(build(in));
  EXPECT_FALSE(without.headings().contains(QStringLiteral("Ship's Particulars Document")));
  // With the weight missing, plain text takes the place of the content control, so the alias must
  // be gone as well.
  EXPECT_FALSE(without.hasAlias(QStringLiteral("bl_weight_mt")));
  // The placeholder sits between the two texts, blanks kept.
  const pugi::xml_node line = without.paragraph(QStringLiteral("BL of Quantity: ___ pcs / [fill] MT"));
  // Fatal, because the checks below walk from this node. A null pugixml node gives empty values
  // instead of failing, so they would report wrong text or colour and hide that the line itself
  // was not found.
  ASSERT_TRUE(line);
  // The leading dot keeps the search inside this paragraph; other "[fill]" texts exist in the
  // tables. The parent of the text node is the run, which holds the colour and whose siblings are
  // the neighbouring runs.
  const pugi::xml_node fill = line.select_node(".//w:t[text()='[fill]']").node().parent();
  EXPECT_STREQ(fill.child("w:rPr").child("w:color").attribute("w:val").value(), "8B0000");
  EXPECT_STREQ(fill.previous_sibling("w:r").child("w:t").text().get(), " pcs / ");
  // A word processor may drop blanks at the ends of a run's text unless this attribute is set,
  // which would join the placeholder to the slash before it.
  EXPECT_STREQ(fill.previous_sibling("w:r").child("w:t").attribute("xml:space").value(), "preserve");
  EXPECT_STREQ(fill.next_sibling("w:r").child("w:t").text().get(), " MT");

  in.weightMissing = false;
  in.particularsPhotoAliases = {QStringLiteral("particulars_photo_1")};
  const ReadBack with = readBack(build(in));
  const QStringList headings = with.headings();
  ASSERT_TRUE(headings.contains(QStringLiteral("Ship's Particulars Document")));
  // The photo heading must follow the particulars heading directly, with no other heading between.
  EXPECT_EQ(headings.indexOf(QStringLiteral("Ship's Particulars Document")),
            headings.indexOf(QStringLiteral("Vessel Particulars")) + 1);
  EXPECT_TRUE(with.hasAlias(QStringLiteral("bl_weight_mt")));
  EXPECT_TRUE(with.hasAlias(QStringLiteral("particulars_photo_1")));
  EXPECT_TRUE(hasPart(with.parts, "word/media/particulars_placeholder_1.jpg"));
}

// Covers both states of the coil lists: empty, then filled with two damaged coils of which one has
// a piece list block.
TEST(SteelCoilDocument, CoilTablesShowEachIssueLineAsItsOwnParagraph) {
  SteelCoilDocumentInputs in = baseInputs();
  const ReadBack empty = readBack(build(in));
  // With no coils the summary table is still there, but with its header row alone.
  EXPECT_EQ(empty.tableAfter(QStringLiteral("Damage Summary")),
            (QList<QStringList>{{QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Issues")}}));
  // Two, since the note stands once for the damage summary and once for the piece list.
  EXPECT_EQ(empty.blocks().count(QStringLiteral("[No damaged coils on this job]")), 2);
  const QStringList blocks = empty.blocks();
  const qsizetype pieceList = blocks.indexOf(QStringLiteral("Piece List"));
  // The piece list, unlike the summary, has no table at all when empty: heading, note and a blank
  // paragraph.
  EXPECT_EQ(blocks.mid(pieceList, 3),
            (QStringList{QStringLiteral("Piece List"), QStringLiteral("[No damaged coils on this job]"), QString()}));

  // The line break inside the issues text is what must become a paragraph boundary; it reads back
  // as a slash in the expected cell. The second coil has no issues and must still get its row,
  // with an empty last cell.
  in.damageSummary = {DamageSummaryRow{QStringLiteral("BC-1"), QStringLiteral("CR STEEL COIL"),
                                       QStringLiteral("Dented edge\nSilver Nitrate Test: Positive")},
                      DamageSummaryRow{QStringLiteral("Coil 2"), QStringLiteral("STEEL COIL"), QString()}};
  // The doubled line break checks that an empty issue line adds no paragraph: the expected cell is
  // the same as for the single break above.
  in.pieceList = {PieceListBlock{QStringLiteral("BC-1"),
                                 QStringLiteral("CR STEEL COIL"),
                                 QStringLiteral("Dented edge\n\nSilver Nitrate Test: Positive"),
                                 {QStringLiteral("coil_1_photo_1"), QStringLiteral("coil_1_photo_2")}}};
  const ReadBack doc = readBack(build(in));
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Damage Summary")),
            (QList<QStringList>{{QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Issues")},
                                {QStringLiteral("BC-1"), QStringLiteral("CR STEEL COIL"),
                                 QStringLiteral("Dented edge/Silver Nitrate Test: Positive")},
                                {QStringLiteral("Coil 2"), QStringLiteral("STEEL COIL"), QString()}}));
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Piece List")),
            (QList<QStringList>{{QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Issues")},
                                {QStringLiteral("BC-1"), QStringLiteral("CR STEEL COIL"),
                                 QStringLiteral("Dented edge/Silver Nitrate Test: Positive")}}));
  EXPECT_FALSE(doc.blocks().contains(QStringLiteral("[No damaged coils on this job]")));
  // The name counts the block first and the photo second, so this is the second photo of the first
  // coil.
  EXPECT_TRUE(hasPart(doc.parts, "word/media/coil_block1_placeholder_2.jpg"));
  // The coil's table and its photo grid never touch, so they stay two tables.
  const QStringList docBlocks = doc.blocks();
  EXPECT_EQ(docBlocks.mid(docBlocks.indexOf(QStringLiteral("Piece List")), 6),
            (QStringList{QStringLiteral("Piece List"), QStringLiteral("<table>"), QString(), QStringLiteral("<table>"),
                         QString(), QString()}));
}

// Image ids follow the order holds, general, particulars, coils, which is not the order on the
// page, as the particulars section comes before the holds. Six images take 1001 to 1006 and the
// cover controls continue from 1007.
TEST(SteelCoilDocument, ImageControlsTakeTheFirstIdsThenTheCoverControls) {
  SteelCoilDocumentInputs in = baseInputs(SurveyType::discharging, 3);
  // The second hold is left without photos to show that an empty list uses up no id: the third
  // hold goes on with 1002.
  in.holdPhotoAliases = {
      {QStringLiteral("hold1_photo_1")}, {}, {QStringLiteral("hold3_photo_1"), QStringLiteral("hold3_photo_2")}};
  in.generalPhotoAliases = {QStringLiteral("general_photo_1")};
  in.particularsPhotoAliases = {QStringLiteral("particulars_photo_1")};
  // The number in the alias plays no part in the id. This coil is numbered 4 but is the first and
  // only block, and gets the next free id, 1006.
  in.pieceList = {PieceListBlock{
      QStringLiteral("A"), QStringLiteral("STEEL COIL"), QStringLiteral("x"), {QStringLiteral("coil_4_photo_1")}}};
  in.captions.insert(QStringLiteral("hold1_photo_1"), QStringLiteral("Hold 1_1"));
  const ReadBack doc = readBack(build(in));

  std::map<QString, long long> ids;
  std::set<long long> seen;
  for (const Control& c : doc.controls()) {
    // An alias that is absent reads back as 0 through the map's subscript, so the comparisons
    // below fail for it too.
    ids[c.alias] = c.id;
    EXPECT_TRUE(seen.insert(c.id).second) << "id used twice: " << c.id;
  }
  EXPECT_EQ(ids[QStringLiteral("hold1_photo_1")], 1001);
  EXPECT_EQ(ids[QStringLiteral("hold3_photo_1")], 1002);
  EXPECT_EQ(ids[QStringLiteral("hold3_photo_2")], 1003);
  EXPECT_EQ(ids[QStringLiteral("general_photo_1")], 1004);
  EXPECT_EQ(ids[QStringLiteral("particulars_photo_1")], 1005);
  EXPECT_EQ(ids[QStringLiteral("coil_4_photo_1")], 1006);
  EXPECT_EQ(ids[QStringLiteral("reference")], 1007);
  EXPECT_EQ(ids[QStringLiteral("report_date")], 1008);
  EXPECT_EQ(ids[QStringLiteral("port")], 1012);
  // Six images and six cover controls. The total catches a control that none of the lines above
  // name.
  EXPECT_EQ(doc.controls().size(), 12u);
  // The caption sits under its photo; the photo without one has none.
  EXPECT_NE(doc.xml->select_node("//w:tc[.//w:alias/@w:val='hold1_photo_1']//w:t[text()='Hold 1_1']"), nullptr);
}

// Two of the cases break two rules at once. The message they expect shows which check comes first,
// so reordering the checks in the builder fails here.
TEST(SteelCoilDocument, InputChecksRefuseWithTheirMessagesInOrder) {
  const QStringList seven{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                          QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")};
  struct Case {
    const char* name;
    std::function<void(SteelCoilDocumentInputs&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {"hold count 0 (before a general list that is also too long)",
       [&](SteelCoilDocumentInputs& in) {
         in.holdCount = 0;
         in.generalPhotoAliases = seven;
       },
       "Invalid argument (holdCount): must be >= 1: 0"},
      {"two hold lists for three holds",
       [](SteelCoilDocumentInputs& in) {
         // The general rule is one photo list per hold, with empty lists for holds that have none.
         // Leaving the list out altogether is accepted, as the base inputs do.
         in.holdCount = 3;
         in.holdPhotoAliases = {{}, {}};
       },
       "holdPhotoAliases.length (2) must equal holdCount (3)."},
      {"seven photos in the second hold",
       [&](SteelCoilDocumentInputs& in) {
         // Two lists match the two holds of the base inputs, so the count check passes and the
         // length check is reached. The index in the message counts from zero: the second hold is
         // [1].
         in.holdPhotoAliases = {{}, seven};
       },
       "holdPhotoAliases[1] has 7 entries; must be 0..6 (caller filters to first 6)."},
      {"seven general photos",
       [&](SteelCoilDocumentInputs& in) {
         // Both lists are too long, seven against six and two against one; the general list must
         // be reported.
         in.generalPhotoAliases = seven;
         in.particularsPhotoAliases = {QStringLiteral("p1"), QStringLiteral("p2")};
       },
       "generalPhotoAliases has 7 entries; must be 0..6 (caller filters to first 6)."},
      {"two particulars photos",
       [](SteelCoilDocumentInputs& in) {
         in.particularsPhotoAliases = {QStringLiteral("p1"), QStringLiteral("p2")};
       },
       "particularsPhotoAliases has 2 entries; must be 0..1 (the bucket is capped at one photo)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so one case's change can't set off the check meant for another.
    SteelCoilDocumentInputs in = baseInputs();
    c.change(in);
    try {
      build(in);
      // Reached just when the build returns normally. An exception of another type isn't caught
      // here, and GoogleTest reports it as a failure of the test.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      // The right side is a std::string, so this compares the whole text and not pointers.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(SteelCoilDocument, HeaderFooterAndStylesCarryTheBrandingAndVessel) {
  struct Case {
    const char* name;
    CompanyBranding branding;
    QStringList lines;
  };
  // The first case has blanks around the address lines, an empty line among them and an empty
  // field between phone and website. None of these may leave a trace: the lines come out trimmed
  // and the join has one " | ". The second case shows that a lone website gets no separator.
  const std::vector<Case> cases{
      {"address with an empty middle line",
       {QStringLiteral("Harbour Marine"), QStringLiteral(" 1 Quay Road \n\n  Rotterdam"), QStringLiteral("+31 10 555"),
        QString(), QStringLiteral("harbour.example")},
       {QStringLiteral("Harbour Marine"), QStringLiteral("1 Quay Road"), QStringLiteral("Rotterdam"),
        QStringLiteral("+31 10 555 | harbour.example")}},
      {"only a website",
       {QString(), QString(), QString(), QString(), QStringLiteral("harbour.example")},
       {QStringLiteral("harbour.example")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SteelCoilDocumentInputs in = baseInputs();
    // Replaces the branding alone; the vessel name from the base inputs stays, and the footer
    // check needs it.
    in.branding = c.branding;
    const ReadBack doc = readBack(build(in));
    const auto header = parseXml(partData(doc.parts, "word/header1.xml"));
    QStringList lines;
    for (const pugi::xpath_node& p : header->select_nodes("//w:p")) {
      const QString t = textOf(p.node());
      // Empty paragraphs are skipped, so the comparison covers the text of the header and its
      // order, not its spacing.
      if (!t.isEmpty()) lines << t;
    }
    EXPECT_EQ(lines, c.lines);
    const auto footer = parseXml(partData(doc.parts, "word/footer1.xml"));
    EXPECT_TRUE(textOf(footer->document_element()).contains(QStringLiteral("MV Nordic Star")));
  }

  const ReadBack doc = readBack(build(baseInputs()));
  const auto styles = parseXml(partData(doc.parts, "word/styles.xml"));
  const pugi::xml_node defaults = styles->child("w:styles").child("w:docDefaults");
  const pugi::xml_node rPr = defaults.child("w:rPrDefault").child("w:rPr");
  for (const char* attribute : {"w:ascii", "w:hAnsi", "w:cs"}) {
    EXPECT_STREQ(rPr.child("w:rFonts").attribute(attribute).value(), "Calibri") << attribute;
  }
  // Font sizes are in half-points, so 22 is 11 pt. The second value sets the same size for complex
  // scripts.
  EXPECT_STREQ(rPr.child("w:sz").attribute("w:val").value(), "22");
  EXPECT_STREQ(rPr.child("w:szCs").attribute("w:val").value(), "22");
  const pugi::xml_node spacing = defaults.child("w:pPrDefault").child("w:pPr").child("w:spacing");
  EXPECT_STREQ(spacing.attribute("w:after").value(), "0");
  // With the "auto" rule the value counts in 240ths of a line, so 240 is single spacing.
  EXPECT_STREQ(spacing.attribute("w:line").value(), "240");
  EXPECT_STREQ(spacing.attribute("w:lineRule").value(), "auto");
}

// The report is on A4 and ends with its last words: no paragraph after them
// that a word processor could lay out alone on a page of its own, whatever
// the survey type and whether coils are listed or not.
TEST(SteelCoilDocument, TheReportIsOnA4AndEndsWithItsLastWords) {
  for (const SurveyType type : {SurveyType::discharging, SurveyType::loading, SurveyType::transit}) {
    for (const bool coils : {false, true}) {
      SCOPED_TRACE(surveyTypeCode(type).toStdString() + (coils ? " with coils" : " without coils"));
      SteelCoilDocumentInputs in = baseInputs(type, 3);
      if (coils) {
        in.damageSummary = {DamageSummaryRow{QStringLiteral("C-1"), QStringLiteral("CR"), QStringLiteral("Dent")}};
        in.pieceList = {PieceListBlock{QStringLiteral("C-1"), QStringLiteral("CR"), QStringLiteral("Dent"), {}}};
      }
      const ReadBack doc = readBack(build(in));
      // Compared with an empty list instead of testing for emptiness, so that a failure prints the
      // faults found.
      EXPECT_EQ(documentEndFaults(doc.parts), QStringList());
      // The section properties are the last child of the body in WordprocessingML, after all
      // paragraphs and tables.
      const pugi::xml_node section = doc.xml->document_element().child("w:body").last_child();
      // Page sizes are in twentieths of a point, 1440 to the inch: 11906 by 16838 is 210 by 297
      // mm, upright.
      EXPECT_STREQ(section.child("w:pgSz").attribute("w:w").value(), "11906");
      EXPECT_STREQ(section.child("w:pgSz").attribute("w:h").value(), "16838");
      EXPECT_EQ(doc.blocks().constLast(), QStringLiteral("[Surveyor to complete]"));
    }
  }
}

// XML 1.0 doesn't allow U+001D even as a character reference, so it has to be dropped, while & and
// < must be escaped and come back unchanged.
TEST(SteelCoilDocument, ABarcodeWithAGroupSeparatorStillGivesADocumentThatOpens) {
  // A hex escape in C++ runs on for as long as hex digits follow. Here the & ends it; a letter
  // from A to F or a digit put right after it would become part of the character.
  const QString barcode = QStringLiteral("01095011010209171719050810ABCD\x1D&<");
  SteelCoilDocumentInputs in = baseInputs();
  // The vessel name carries the character into the footer, a part of its own, so the document body
  // isn't the only place tested.
  in.vesselName = QStringLiteral("MV \x1D<Star>");
  in.damageSummary = {DamageSummaryRow{barcode, QStringLiteral("R&D <coil>"), QStringLiteral("Dent\x1D&<")}};
  in.pieceList = {PieceListBlock{barcode, QStringLiteral("R&D <coil>"), QStringLiteral("Dent\x1D&<"), {}}};
  const QByteArray docx = build(in);
  const ReadBack doc = readBack(docx);
  // Fatal, because the next check reads the document, and row 1 of its table, the first one below
  // the header.
  ASSERT_TRUE(doc.xml);
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Damage Summary"))[1],
            (QStringList{QStringLiteral("01095011010209171719050810ABCD&<"), QStringLiteral("R&D <coil>"),
                         QStringLiteral("Dent&<")}));
  // Parses each .xml part separately, since a single malformed one can stop the whole file from
  // opening.
  for (const auto& part : doc.parts) {
    if (QString::fromStdString(part.name).endsWith(QStringLiteral(".xml"))) {
      EXPECT_TRUE(parseXml(part.data)) << part.name;
    }
  }
  expectOpensInWordProcessor(docx, QStringLiteral("steel coil report with a group separator"));
}

}  // namespace
}  // namespace tw::test
