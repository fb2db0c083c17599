// The certificate's pure rules over records: scope titles, file names and
// keys, the gap rules shared with the scope chooser, the header texts, the
// summary lines and the picture size read from JPEG bytes.

#include "core/utils/number_text.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/report/ds_report_assembler.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cmath>

using namespace tw;

namespace {

// A survey with every input the calculation needs.
DsSurvey completeSurvey(long long id, DsSurveyKind kind, long long sequence) {
  DsSurvey s;
  s.id = id;
  s.jobId = 1;
  s.kind = kind;
  s.sequence = sequence;
  s.draftFwdP = 7.50;
  s.draftFwdS = 7.52;
  s.draftMidP = 8.01;
  s.draftMidS = 8.03;
  s.draftAftP = 8.60;
  s.draftAftS = 8.62;
  s.nearDraft = 8.00;
  s.nearDisplacement = 40000.0;
  s.tpc = 50.0;
  s.lcfMode = DsLcfMode::midships;
  s.lcfValue = -2.5;
  s.mtcPlus = 720.0;
  s.mtcMinus = 700.0;
  s.densityObserved = 1.015;
  return s;
}

DsSurvey initialSurvey() { return completeSurvey(10, DsSurveyKind::initial, 0); }
DsSurvey interim(long long id, long long sequence) { return completeSurvey(id, DsSurveyKind::intermediate, sequence); }
DsSurvey finalSurvey() { return completeSurvey(90, DsSurveyKind::finalSurvey, 1000000); }

DsJobData completeJobData() {
  DsJobData d;
  d.lbp = 180.0;
  d.breadth = 30.0;
  d.lf = -3.0;
  d.la = 5.0;
  d.lm = -0.5;
  d.keelPlateM = 0.02;
  d.tableDensity = 1.025;
  d.lightship = 7800.0;
  d.declaredConstant = 210.0;
  d.blQuantity = 30300.0;
  return d;
}

DsJob job(DsOperation operation = DsOperation::loading) {
  DsJob j;
  j.id = 1;
  j.name = QStringLiteral("job");
  j.vessel = QStringLiteral("M/V Ocean Star ");
  j.date = *parseIsoTime("2024-03-05");
  j.operation = operation;
  return j;
}

// Inputs whose every survey has a deductions total.
DsScopeInputs inputsOf(std::vector<DsSurvey> surveys, DsOperation operation = DsOperation::loading,
                       std::optional<DsJobData> data = completeJobData()) {
  DsScopeInputs in{job(operation), std::move(data), {}, std::move(surveys)};
  for (const DsSurvey& s : in.surveys) in.deductionsBySurvey[s.id] = 1200.0;
  return in;
}

QStringList prefixed(const QString& name, const QStringList& items) {
  QStringList out;
  for (const QString& item : items) out << name + QStringLiteral(" survey: ") + item;
  return out;
}

// -- Titles, file names, keys ---------------------------------------------------

TEST(DsCertificateRules, EachScopeHasItsTitleFilePartKeyAndColumns) {
  DsSurvey grain = interim(21, 2);
  grain.parcelLabel = QStringLiteral("  grain  ");
  DsSurvey blank = interim(22, 3);
  blank.parcelLabel = QStringLiteral("   ");
  struct Case {
    DsReportScope scope;
    const char* title;
    const char* filePart;
    const char* key;
    QStringList labels;
  };
  const std::vector<Case> cases{
      {DsInitialScope{initialSurvey()}, "INITIAL DRAFT SURVEY REPORT", "Draft_Survey_Initial", "initial", {"Initial"}},
      {DsLegScope{2, interim(20, 1), grain},
       "CERTIFICATE OF DRAFT SURVEY",
       "Draft_Survey_Leg_2",
       "leg_2",
       {"Initial", "Final"}},
      {DsCumulativeScope{2, initialSurvey(), grain},
       "INTERIM (GRAIN) DRAFT SURVEY REPORT",
       "Draft_Survey_Cumulative_2",
       "cumulative_2",
       {"Initial", "Interim 2"}},
      {DsCumulativeScope{3, initialSurvey(), blank},
       "INTERIM DRAFT SURVEY REPORT",
       "Draft_Survey_Cumulative_3",
       "cumulative_3",
       {"Initial", "Interim 3"}},
      {DsFullScope{initialSurvey(), finalSurvey()},
       "CERTIFICATE OF DRAFT SURVEY",
       "Draft_Survey_Certificate",
       "full",
       {"Initial", "Final"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(dsTitleFor(c.scope), QString::fromUtf8(c.title));
    EXPECT_EQ(dsFilenameScope(c.scope), QString::fromUtf8(c.filePart));
    EXPECT_EQ(dsScopeKey(c.scope), QString::fromUtf8(c.key));
    QStringList labels;
    for (const auto& [label, survey] : _columnLabels(c.scope)) labels << label;
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(DsCertificateRules, FileNamePartsFollowTheVesselAndTheJobDate) {
  const TimePoint date = *parseIsoTime("2024-03-05");
  EXPECT_EQ(_yyyymmdd(date), QStringLiteral("2024-03-05"));
  const std::vector<std::pair<QString, QString>> names{
      {QStringLiteral("M/V Ocean Star "), QStringLiteral("M_V_Ocean_Star")},
      {QStringLiteral("__Star  of -- Rouen__"), QStringLiteral("Star_of_Rouen")},
      {QStringLiteral(" /.-!? "), QStringLiteral("Unknown_Vessel")},
      {QString(), QStringLiteral("Unknown_Vessel")},
  };
  for (const auto& [vessel, stem] : names) EXPECT_EQ(_sanitise(vessel), stem) << vessel.toStdString();
}

TEST(DsCertificateRules, SurveyNamesCountInterimsByTheirPlaceInTheList) {
  const std::vector<DsSurvey> surveys{initialSurvey(), interim(31, 4), interim(32, 9), finalSurvey()};
  EXPECT_EQ(dsSurveyName(surveys[0], surveys), QStringLiteral("Initial"));
  EXPECT_EQ(dsSurveyName(surveys[1], surveys), QStringLiteral("Interim 1"));
  EXPECT_EQ(dsSurveyName(surveys[2], surveys), QStringLiteral("Interim 2"));
  EXPECT_EQ(dsSurveyName(surveys[3], surveys), QStringLiteral("Final"));
  // An interim survey no longer in the list takes the fallback.
  EXPECT_EQ(_trueNameOr(interim(77, 2), surveys, QStringLiteral("Final")), QStringLiteral("Final"));
  EXPECT_EQ(_trueNameOr(finalSurvey(), {}, QStringLiteral("X")), QStringLiteral("Final"));
}

// -- Gap rules ------------------------------------------------------------------

TEST(DsCertificateRules, ACompleteScopeHasNoGaps) {
  const std::vector<DsSurvey> surveys{initialSurvey(), interim(20, 1), interim(21, 2), finalSurvey()};
  for (const DsOperation op : {DsOperation::loading, DsOperation::discharge}) {
    const DsScopeInputs in = inputsOf(surveys, op);
    EXPECT_EQ(dsScopeGaps(DsInitialScope{surveys[0]}, in), QStringList());
    EXPECT_EQ(dsScopeGaps(DsLegScope{2, surveys[1], surveys[2]}, in), QStringList());
    EXPECT_EQ(dsScopeGaps(DsCumulativeScope{2, surveys[0], surveys[2]}, in), QStringList());
    EXPECT_EQ(dsScopeGaps(DsFullScope{surveys[0], surveys[3]}, in), QStringList());
  }
}

TEST(DsCertificateRules, MissingInputsAreListedInTheirFixedOrder) {
  DsSurvey bare;
  bare.id = 10;
  bare.kind = DsSurveyKind::initial;
  const QStringList all{"forward port draft",
                        "forward starboard draft",
                        "midships port draft",
                        "midships starboard draft",
                        "aft port draft",
                        "aft starboard draft",
                        "LBP",
                        "mark distances",
                        "nearest table draft",
                        "table displacement",
                        "TPC",
                        "LCF",
                        "MTC at +0.5 m",
                        "MTC at -0.5 m",
                        "density",
                        "deductions"};
  EXPECT_EQ(_missingInputsFor(bare, {}, std::nullopt), all);

  // The survey's own mark distances stand in for the job's, each on its own.
  DsSurvey own = initialSurvey();
  own.lf = 1.0;
  own.la = 2.0;
  DsJobCalcParams params = completeJobData().toCalcParams();
  params.lf.reset();
  params.la.reset();
  EXPECT_EQ(_missingInputsFor(own, params, 0.0), QStringList());
  params.lm.reset();
  EXPECT_EQ(_missingInputsFor(own, params, 0.0), QStringList{"mark distances"});
}

TEST(DsCertificateRules, ASurveyWithoutDraughtsGivesTheSixDraughtGapsAndNoCalculationGap) {
  DsSurvey s = initialSurvey();
  s.draftFwdP.reset();
  s.draftFwdS.reset();
  s.draftMidP.reset();
  s.draftMidS.reset();
  s.draftAftP.reset();
  s.draftAftS.reset();
  EXPECT_EQ(dsScopeGaps(DsInitialScope{s}, inputsOf({s})),
            prefixed("Initial", {"forward port draft", "forward starboard draft", "midships port draft",
                                 "midships starboard draft", "aft port draft", "aft starboard draft"}));
}

TEST(DsCertificateRules, LcfAndDeductionsGaps) {
  struct Case {
    const char* what;
    std::function<void(DsSurvey&)> change;
    std::optional<double> deductions;
    QStringList gaps;
  };
  const std::vector<Case> cases{
      {"trim factors with the forward one only",
       [](DsSurvey& s) {
         s.lcfMode = DsLcfMode::trimFactors;
         s.trimFactorFwd = 1.2;
       },
       100.0, prefixed("Initial", {"LCF"})},
      {"trim factors with both",
       [](DsSurvey& s) {
         s.lcfMode = DsLcfMode::trimFactors;
         s.trimFactorFwd = 1.2;
         s.trimFactorAft = 1.4;
       },
       100.0,
       {}},
      {"midships mode without a value", [](DsSurvey& s) { s.lcfValue.reset(); }, 100.0, prefixed("Initial", {"LCF"})},
      {"app mode with a value", [](DsSurvey& s) { s.lcfMode = DsLcfMode::app; }, 100.0, {}},
      {"no mode", [](DsSurvey& s) { s.lcfMode.reset(); }, 100.0, prefixed("Initial", {"LCF"})},
      {"deductible rows that all hold 0", [](DsSurvey&) {}, 0.0, {}},
      {"no deductible row", [](DsSurvey&) {}, std::nullopt, prefixed("Initial", {"deductions"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DsSurvey s = initialSurvey();
    c.change(s);
    DsScopeInputs in = inputsOf({s});
    in.deductionsBySurvey[s.id] = c.deductions;
    EXPECT_EQ(dsScopeGaps(DsInitialScope{s}, in), c.gaps);
  }
}

TEST(DsCertificateRules, ScopeExtrasOfADischargeJob) {
  DsJobData data = completeJobData();
  data.lightship.reset();
  data.declaredConstant.reset();
  data.blQuantity.reset();
  DsSurvey first = initialSurvey();
  first.tpc.reset();
  const std::vector<DsSurvey> surveys{first, finalSurvey()};
  const DsScopeInputs discharge = inputsOf(surveys, DsOperation::discharge, data);
  EXPECT_EQ(dsScopeGaps(DsInitialScope{first}, discharge),
            (QStringList{"Initial survey: TPC", "lightship", "Loadport Constant"}));
  EXPECT_EQ(dsScopeGaps(DsFullScope{first, surveys[1]}, discharge),
            (QStringList{"Initial survey: TPC", "lightship", "B/L quantity"}));
  // A loading job needs neither the constant nor the B/L quantity; a leg needs no lightship.
  const DsScopeInputs loading = inputsOf({initialSurvey(), finalSurvey()}, DsOperation::loading, data);
  EXPECT_EQ(dsScopeGaps(DsInitialScope{initialSurvey()}, loading), QStringList{"lightship"});
  EXPECT_EQ(dsScopeGaps(DsFullScope{initialSurvey(), finalSurvey()}, loading), QStringList{"lightship"});
  EXPECT_EQ(dsScopeGaps(DsLegScope{1, initialSurvey(), finalSurvey()}, discharge), QStringList());
}

TEST(DsCertificateRules, WithoutJobDataEveryColumnLacksTheShipData) {
  const std::vector<DsSurvey> surveys{initialSurvey(), finalSurvey()};
  EXPECT_EQ(dsScopeGaps(DsLegScope{1, surveys[0], surveys[1]}, inputsOf(surveys, DsOperation::loading, std::nullopt)),
            (QStringList{"Initial survey: LBP", "Initial survey: mark distances", "Final survey: LBP",
                         "Final survey: mark distances"}));
}

TEST(DsCertificateRules, ALegColumnIsNamedAfterItsOwnSurvey) {
  DsSurvey second = interim(21, 5);
  second.tpc.reset();
  const std::vector<DsSurvey> surveys{initialSurvey(), interim(20, 2), second, finalSurvey()};
  EXPECT_EQ(dsScopeGaps(DsLegScope{2, surveys[1], second}, inputsOf(surveys)), QStringList{"Interim 2 survey: TPC"});
}

TEST(DsCertificateRules, InputsThatGiveNoNetAreACalculationGap) {
  DsJobData data = completeJobData();
  data.lbp = 0.0;  // present, but no trim correction can be worked out over it
  const DsSurvey s = initialSurvey();
  const DsScopeInputs in = inputsOf({s}, DsOperation::loading, data);
  ASSERT_FALSE(DsCalculationEngine::computeSurvey(s.toInputs(1200.0), data.toCalcParams()).netDisplacement);
  EXPECT_EQ(dsScopeGaps(DsInitialScope{s}, in), QStringList{"Initial survey: calculation incomplete"});
}

TEST(DsCertificateRules, TheCumulativeScopeAlsoChecksTheEarlierInterims) {
  DsSurvey first = interim(20, 1);
  first.densityObserved.reset();
  DsSurvey second = interim(21, 2);
  second.mtcPlus.reset();
  second.tpc.reset();
  DsSurvey third = interim(22, 3);
  third.draftAftS.reset();
  DsSurvey fourth = interim(23, 4);
  fourth.tpc.reset();  // beyond the scope: not checked
  const std::vector<DsSurvey> surveys{initialSurvey(), first, second, third, fourth, finalSurvey()};
  DsScopeInputs in = inputsOf(surveys);
  in.deductionsBySurvey[first.id] = std::nullopt;
  EXPECT_EQ(dsScopeGaps(DsCumulativeScope{3, surveys[0], third}, in),
            (QStringList{"Interim 3 survey: aft starboard draft", "Interim 1 survey: density",
                         "Interim 1 survey: deductions", "Interim 2 survey: TPC", "Interim 2 survey: MTC at +0.5 m"}));
}

TEST(DsCertificateRules, TheExceptionTextJoinsTheGaps) {
  const DsCertificateIncompleteException e({"lightship", "Initial survey: TPC"});
  EXPECT_EQ(e.text(), QStringLiteral("Certificate incomplete — missing: lightship, Initial survey: TPC"));
  EXPECT_EQ(e.gaps, (QStringList{"lightship", "Initial survey: TPC"}));
}

// -- Header -------------------------------------------------------------------------

TEST(DsCertificateRules, HeaderTextsFromTheJobData) {
  DsJobData data = completeJobData();
  data.ourRef = QStringLiteral("TW-17");
  data.account = QStringLiteral("Grain Co");
  data.cargoDescription = QStringLiteral("  wheat ");
  data.commencedAt = parseIsoTime("2024-03-05T07:05");
  data.allFastAt = parseIsoTime("2024-03-04T23:59:30");
  data.berthing = DsBerthing::stbdSide;
  DsSurvey grain = interim(21, 1);
  grain.parcelLabel = QStringLiteral("  grain  ");
  DsSurvey unlabelled = interim(22, 2);

  const DsCertificateHeader full =
      dsCertificateHeaderFor(job(), data, DsFullScope{initialSurvey(), finalSurvey()}, QStringLiteral("Ocean Star"));
  EXPECT_EQ(full.ourRef, QStringLiteral("TW-17"));
  EXPECT_EQ(full.account, QStringLiteral("Grain Co"));
  EXPECT_EQ(full.vessel, QStringLiteral("Ocean Star"));
  EXPECT_EQ(full.port, std::nullopt);
  EXPECT_EQ(full.cargo, QStringLiteral("  wheat "));
  EXPECT_EQ(full.operationCommenced, QStringLiteral("05/03/2024 07:05"));
  EXPECT_EQ(full.allFast, QStringLiteral("04/03/2024 23:59"));
  EXPECT_EQ(full.operationCompleted, std::nullopt);
  EXPECT_EQ(full.berthing, QStringLiteral("Berthed starboardside to"));

  EXPECT_EQ(dsCertificateHeaderFor(job(), data, DsCumulativeScope{1, initialSurvey(), grain}, {}).cargo,
            QStringLiteral("grain"));
  EXPECT_EQ(dsCertificateHeaderFor(job(), data, DsLegScope{2, grain, unlabelled}, {}).cargo, QStringLiteral("wheat"));
  data.cargoDescription = QStringLiteral(" ");
  EXPECT_EQ(dsCertificateHeaderFor(job(), data, DsLegScope{2, grain, unlabelled}, {}).cargo, std::nullopt);

  DsJob withPort = job();
  withPort.port = QStringLiteral("Rouen");
  const DsCertificateHeader bare =
      dsCertificateHeaderFor(withPort, std::nullopt, DsCumulativeScope{1, initialSurvey(), grain}, QStringLiteral("V"));
  EXPECT_EQ(bare.port, QStringLiteral("Rouen"));
  EXPECT_EQ(bare.vessel, QStringLiteral("V"));
  EXPECT_EQ(bare.cargo, std::nullopt);
  EXPECT_EQ(bare.ourRef, std::nullopt);
  EXPECT_EQ(bare.berthing, std::nullopt);

  for (const auto& [berthing, text] : std::vector<std::pair<DsBerthing, const char*>>{
           {DsBerthing::portSide, "Berthed portside to"}, {DsBerthing::anchored, "Anchored"}}) {
    data.berthing = berthing;
    EXPECT_EQ(dsCertificateHeaderFor(job(), data, DsInitialScope{initialSurvey()}, {}).berthing,
              QString::fromUtf8(text));
  }
}

TEST(DsCertificateRules, SeaStatesAndDateTimes) {
  const std::vector<std::pair<std::optional<long long>, std::optional<QString>>> states{
      {1, QStringLiteral("Excellent (0-1 cm)")},
      {2, QStringLiteral("Good (Rippled 1-10 cm)")},
      {3, QStringLiteral("Fair (Wavelets 10-25 cm)")},
      {4, QStringLiteral("Poor (Waves 25-50 cm)")},
      {5, QStringLiteral("Very Poor (Waves over 50 cm)")},
      {0, std::nullopt},
      {6, std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto& [code, label] : states) EXPECT_EQ(dsSeastateLabel(code), label);

  EXPECT_EQ(_dateTime(std::nullopt), std::nullopt);
  // Local times without a zone print as they were picked.
  EXPECT_EQ(_dateTime(parseIsoTime("2025-12-31T18:07:59")), QStringLiteral("31/12/2025 18:07"));
  EXPECT_EQ(_firstNonEmpty({std::nullopt, QStringLiteral("  "), QStringLiteral(" a "), QStringLiteral("b")}),
            QStringLiteral("a"));
  EXPECT_EQ(_firstNonEmpty({std::nullopt, QStringLiteral("")}), std::nullopt);
}

// -- Summary lines --------------------------------------------------------------

struct Line {
  Line(std::string l, std::string v, bool u = false, bool d = false, std::optional<std::string> p = std::nullopt)
      : label(std::move(l)), value(std::move(v)), underlined(u), deviation(d), percent(std::move(p)) {}
  std::string label;
  std::string value;
  bool underlined;
  bool deviation;
  std::optional<std::string> percent;
  bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.label << "=" << l.value << (l.underlined ? " U" : "") << (l.deviation ? " D" : "")
      << (l.percent ? " %" + *l.percent : "");
}

std::vector<Line> linesOf(const std::vector<DsSummaryLine>& lines) {
  std::vector<Line> out;
  for (const DsSummaryLine& l : lines) {
    out.push_back({l.label.toStdString(), fixedText(l.value, 6), l.underlined, l.deviation,
                   l.percent ? std::optional<std::string>(fixedText(*l.percent, 6)) : std::nullopt});
  }
  return out;
}

// Results whose nets are given, and the job's cargo over them in order.
struct Nets {
  std::vector<DsSurvey> surveys;
  std::map<long long, DsSurveyResult> results;
  DsCargoResult cargo;

  Nets(std::vector<std::pair<DsSurvey, std::optional<double>>> nets, std::optional<double> bl,
       std::optional<double> declared, bool loading, std::optional<double> lightship) {
    std::vector<DsJobSurveyNet> list;
    for (const auto& [s, net] : nets) surveys.push_back(s);
    for (const auto& [s, net] : nets) {
      results[s.id].netDisplacement = net;
      list.push_back({dsSurveyName(s, surveys).toStdString(), net});
    }
    cargo = DsCalculationEngine::computeJob(bl, declared, loading, lightship, list);
  }
};

TEST(DsCertificateRules, FullScopeOfALoadingJob) {
  const Nets n({{initialSurvey(), 8000.0}, {finalSurvey(), 38000.0}}, std::nullopt, 210.0, true, 7800.0);
  EXPECT_EQ(linesOf(dsSummaryLinesFor(std::nullopt, n.cargo, true, n.results, DsFullScope{n.surveys[0], n.surveys[1]})),
            (std::vector<Line>{{"INITIAL", "8000.000000"},
                               {"FINAL", "38000.000000"},
                               {"CARGO", "30000.000000", true},
                               {"CONSTANT", "200.000000"},
                               {"DECLARED CONSTANT", "210.000000"}}));
  const Nets undeclared({{initialSurvey(), 8000.0}, {finalSurvey(), 38000.0}}, std::nullopt, std::nullopt, true,
                        7800.0);
  EXPECT_EQ(linesOf(dsSummaryLinesFor(std::nullopt, undeclared.cargo, true, undeclared.results,
                                      DsInitialScope{undeclared.surveys[0]})),
            (std::vector<Line>{{"NET DISPLACEMENT", "8000.000000"}, {"CONSTANT", "200.000000"}}));
}

TEST(DsCertificateRules, InitialScopeOfADischargeJob) {
  const Nets n({{initialSurvey(), 38383.434}}, 30300.0, 210.0, false, 7800.0);
  const auto lines = dsSummaryLinesFor(30300.0, n.cargo, false, n.results, DsInitialScope{n.surveys[0]});
  EXPECT_EQ(linesOf(lines), (std::vector<Line>{{"NET DISPLACEMENT", "38383.434000"},
                                               {"B/L QUANTITY", "30300.000000"},
                                               {"ESTIMATED CARGO ON BOARD", "30373.434000"},
                                               {"DEVIATION VS B/L", "73.434000", false, true, "0.242356"}}));

  // A B/L quantity of 0 still gives the deviation, without a percentage.
  const Nets zero({{initialSurvey(), 38383.434}}, 0.0, 210.0, false, 7800.0);
  const auto zeroLines =
      linesOf(dsSummaryLinesFor(0.0, zero.cargo, false, zero.results, DsInitialScope{zero.surveys[0]}));
  ASSERT_EQ(zeroLines.size(), 4u);
  EXPECT_EQ(zeroLines.back(), (Line{"DEVIATION VS B/L", "30373.434000", false, true, std::nullopt}));
}

TEST(DsCertificateRules, FullScopeOfADischargeJobEndsWithTheIndicatedConstant) {
  const Nets n({{initialSurvey(), 38383.434}, {finalSurvey(), 8010.0}}, 30300.0, 210.0, false, 7800.0);
  const auto lines =
      linesOf(dsSummaryLinesFor(30300.0, n.cargo, false, n.results, DsFullScope{n.surveys[0], n.surveys[1]}));
  EXPECT_EQ(lines, (std::vector<Line>{{"INITIAL", "38383.434000"},
                                      {"FINAL", "8010.000000"},
                                      {"CARGO", "30373.434000", true},
                                      {"INDICATED CONSTANT", fixedText(*n.cargo.indicatedConstant, 6)}}));
}

TEST(DsCertificateRules, LegAndCumulativeLines) {
  const Nets loading({{initialSurvey(), 8000.0},
                      {interim(20, 1), std::nullopt},
                      {interim(21, 2), 20000.0},
                      {interim(22, 3), 26000.5},
                      {finalSurvey(), 38000.0}},
                     std::nullopt, std::nullopt, true, 7800.0);
  EXPECT_EQ(
      linesOf(dsSummaryLinesFor(std::nullopt, loading.cargo, true, loading.results,
                                DsLegScope{3, loading.surveys[2], loading.surveys[3]})),
      (std::vector<Line>{{"INITIAL", "20000.000000"}, {"FINAL", "26000.500000"}, {"CARGO", "6000.500000", true}}));
  // The legs into and out of the interim without a net have no figure: no line.
  EXPECT_EQ(linesOf(dsSummaryLinesFor(std::nullopt, loading.cargo, true, loading.results,
                                      DsCumulativeScope{3, loading.surveys[0], loading.surveys[3]})),
            (std::vector<Line>{{"INITIAL", "8000.000000"},
                               {"INTERIM 3", "26000.500000"},
                               {"CARGO", "18000.500000", true},
                               {"Interim 2 -> Interim 3", "6000.500000"}}));

  const Nets discharge({{initialSurvey(), 38000.0}, {interim(20, 1), 30000.0}, {finalSurvey(), 8000.0}}, 30000.0, 200.0,
                       false, 7800.0);
  EXPECT_EQ(linesOf(dsSummaryLinesFor(30000.0, discharge.cargo, false, discharge.results,
                                      DsCumulativeScope{1, discharge.surveys[0], discharge.surveys[1]})),
            (std::vector<Line>{{"INITIAL", "38000.000000"},
                               {"INTERIM 1", "30000.000000"},
                               {"CARGO", "8000.000000", true},
                               {"Initial -> Interim 1", "8000.000000"}}));
}

// -- Picture size ---------------------------------------------------------------

QByteArray jpegOf(QSize size, bool progressive) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

TEST(DsCertificateRules, JpegDimensionsOfBaselineProgressiveAndBrokenBytes) {
  const QByteArray baseline = jpegOf(QSize(640, 427), false);
  const QByteArray progressive = jpegOf(QSize(300, 1200), true);
  ASSERT_TRUE(progressive.contains(QByteArray::fromHex("ffc2")));  // a progressive frame header
  EXPECT_EQ(_jpegDimensions(baseline), QSize(640, 427));
  EXPECT_EQ(_jpegDimensions(progressive), QSize(300, 1200));

  const qsizetype frame = baseline.indexOf(QByteArray::fromHex("ffc0"));
  ASSERT_GT(frame, 0);
  EXPECT_EQ(_jpegDimensions(baseline.left(frame + 6)), std::nullopt);  // the frame header cut short
  EXPECT_EQ(_jpegDimensions(baseline.left(frame)), std::nullopt);      // no frame header
  EXPECT_EQ(_jpegDimensions(QByteArray::fromHex("ffd8ffe0ff00") + QByteArray(10, 'x')),
            std::nullopt);  // length past the end
  QByteArray zeroWidth = baseline;
  zeroWidth[frame + 7] = 0;
  zeroWidth[frame + 8] = 0;
  EXPECT_EQ(_jpegDimensions(zeroWidth), std::nullopt);
  EXPECT_EQ(_jpegDimensions(QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24)), std::nullopt);
  EXPECT_EQ(_jpegDimensions(QByteArray()), std::nullopt);
}

}  // namespace
