// The module guide: section matching, the four guides' outline, and the
// guide screen's search, expansion and empty state.

#include "core/guide/module_guides.h"
#include "features/guide/guide_screen.h"
#include "shell/screen_frame.h"
#include "shell_test_support.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace tw::test {
namespace {

QStringList titlesMatching(const ModuleGuide& guide, const QString& query) {
  QStringList titles;
  for (const GuideSection& section : guide.sections) {
    if (section.matches(query)) titles << section.title;
  }
  return titles;
}

QStringList allTitles(const ModuleGuide& guide) { return titlesMatching(guide, QString()); }

TEST(GuideMatchingTest, LooksAtTitleSummaryStepsTipAndKeywordsIgnoringCase) {
  const GuideSection section{QStringLiteral("Draft Readings"),
                             QStringLiteral("Read the marks at the Waterline."),
                             {QStringLiteral("Open the Survey."), QStringLiteral("Enter the Forward draft.")},
                             QStringLiteral("Mind the Swell."),
                             {QStringLiteral("Hydrostatics"), QStringLiteral("LCF")}};
  GuideSection withoutTip = section;
  withoutTip.tip.reset();
  const struct {
    const char* query;
    bool matches;
    bool matchesWithoutTip;
  } cases[] = {
      {"", true, true},
      {"   ", true, true},
      {"readings", true, true},
      {"WATERLINE", true, true},
      {"forward draft", true, true},
      {"  survey  ", true, true},
      {"swell", true, false},
      {"lcf", true, true},
      {"hydro", true, true},
      {"ullage", false, false},
      {"draft  readings", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(section.matches(QString::fromLatin1(c.query)), c.matches);
    EXPECT_EQ(withoutTip.matches(QString::fromLatin1(c.query)), c.matchesWithoutTip);
  }
}

TEST(GuideMatchingTest, TheGuidesAnswerTheSearchesASurveyorMakes) {
  const ModuleGuide& draft = draftSurveyGuide();
  EXPECT_EQ(titlesMatching(draft, QStringLiteral("LCF")), QStringList{QStringLiteral("Recording a survey")});
  EXPECT_EQ(titlesMatching(draft, QStringLiteral("lcf")), QStringList{QStringLiteral("Recording a survey")});
  EXPECT_EQ(titlesMatching(draft, QStringLiteral("ullage")), QStringList{QStringLiteral("Tanks and deductions")});
  // "ullage" stands only among the keywords of that section.
  const GuideSection& tanks = draft.sections[3];
  GuideSection withoutKeywords = tanks;
  withoutKeywords.keywords.clear();
  EXPECT_FALSE(withoutKeywords.matches(QStringLiteral("ullage")));
  EXPECT_TRUE(titlesMatching(draft, QStringLiteral("zzqx")).isEmpty());
  EXPECT_EQ(titlesMatching(draft, QStringLiteral("  ")), allTitles(draft));
  EXPECT_EQ(titlesMatching(holdConditionGuide(), QStringLiteral("corrosion")),
            QStringList{QStringLiteral("Findings and photographs")});
  EXPECT_EQ(titlesMatching(coilInspectionGuide(), QStringLiteral("telescoping")),
            QStringList{QStringLiteral("Recording damage")});
  EXPECT_EQ(titlesMatching(stowagePlanGuide(), QStringLiteral("auto distribute")),
            QStringList{QStringLiteral("Planner")});
}

// Titles, step counts and tips as the modules' screens rely on them.
TEST(GuideContentTest, EachGuideHasItsSectionsStepsAndTips) {
  struct Section {
    const char* title;
    int steps;
    bool tip;
    int keywords;
  };
  const struct {
    const ModuleGuide& guide;
    const char* title;
    std::vector<Section> sections;
  } guides[] = {
      {draftSurveyGuide(),
       "Draft Survey Guide",
       {{"Overview", 0, false, 6},
        {"Create a job and vessel particulars", 3, true, 9},
        {"Recording a survey", 4, true, 15},
        {"Tanks and deductions", 3, true, 12},
        {"Cargo figure and constant", 0, false, 8},
        {"Certificate data and export", 2, true, 11},
        {"Completing a job", 0, false, 5}}},
      {holdConditionGuide(),
       "Hold Condition Guide",
       {{"Overview", 0, false, 5},
        {"Create a job and vessel particulars", 0, false, 6},
        {"Areas", 2, false, 6},
        {"Findings and photographs", 3, true, 10},
        {"Recommendations", 0, false, 5},
        {"Report export and completing", 0, false, 9}}},
      {coilInspectionGuide(),
       "Coil Inspection Guide",
       {{"Overview", 0, false, 6},
        {"Create a job and vessel particulars", 0, false, 6},
        {"Adding coils", 3, false, 7},
        {"Recording damage", 2, true, 10},
        {"General photographs", 0, false, 5},
        {"Report export", 0, false, 8},
        {"Completing a job", 0, false, 4}}},
      {stowagePlanGuide(),
       "Stowage Plan Guide",
       {{"Overview", 0, false, 5},
        {"Create a job and vessel particulars", 0, false, 6},
        {"Setup — holds, capacities and grades", 3, false, 7},
        {"Distribution", 2, false, 9},
        {"Planner", 0, false, 5},
        {"The diagram", 0, false, 7},
        {"Export and reports", 0, false, 7}}},
  };
  for (const auto& g : guides) {
    SCOPED_TRACE(g.title);
    EXPECT_EQ(g.guide.title, QString::fromUtf8(g.title));
    ASSERT_EQ(g.guide.sections.size(), static_cast<qsizetype>(g.sections.size()));
    for (size_t i = 0; i < g.sections.size(); ++i) {
      const GuideSection& s = g.guide.sections[static_cast<qsizetype>(i)];
      SCOPED_TRACE(g.sections[i].title);
      EXPECT_EQ(s.title, QString::fromUtf8(g.sections[i].title));
      EXPECT_EQ(s.steps.size(), g.sections[i].steps);
      EXPECT_EQ(s.tip.has_value(), g.sections[i].tip);
      EXPECT_EQ(s.keywords.size(), g.sections[i].keywords);
      EXPECT_FALSE(s.summary.trimmed().isEmpty());
    }
  }
  const GuideSection& create = draftSurveyGuide().sections[1];
  EXPECT_EQ(create.steps, (QStringList{"Tap Create New Job and enter the job name, vessel, port and cargo.",
                                       "Open the job and go to Ship's Particulars.",
                                       "Add a photo of the particulars sheet and extract, or enter the figures "
                                       "manually."}));
  EXPECT_EQ(create.tip, QStringLiteral("Particulars carry into the certificate — complete them before export."));
}

class GuideScreenTest : public TidewickTest {
 protected:
  void open(const ModuleGuide& guide = draftSurveyGuide()) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(QStringLiteral("/guide"),
              [](const RouteContext& ctx) { return new GuideScreen(ctx.arguments.value<ModuleGuide>()); });
    shell = makeShell(std::move(table));
    shell->navigator().pushNamed(QStringLiteral("/guide"), QVariant::fromValue(guide));
    screen = qobject_cast<GuideScreen*>(shell->navigator().currentRoute()->widget());
    ASSERT_TRUE(screen);
    processEvents();
  }
  void type(const QString& text) {
    screen->searchField()->setText(text);
    processEvents();
  }
  QStringList shownTitles() const {
    QStringList titles;
    for (GuideSectionTile* tile : screen->tiles()) titles << tile->title();
    return titles;
  }
  QList<bool> expansion() const {
    QList<bool> states;
    for (GuideSectionTile* tile : screen->tiles()) states << tile->isExpanded();
    return states;
  }
  GuideSectionTile* tile(const QString& title) const {
    for (GuideSectionTile* t : screen->tiles()) {
      if (t->title() == title) return t;
    }
    return nullptr;
  }

  std::unique_ptr<TidewickApp> shell;
  GuideScreen* screen = nullptr;
};

TEST_F(GuideScreenTest, OpensWithEverySectionCollapsedUnderTheSearchField) {
  open();
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Draft Survey Guide"));
  EXPECT_EQ(screen->searchField()->placeholderText(), QStringLiteral("Search the guide"));
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_FALSE(screen->clearAction()->isVisible());
  EXPECT_EQ(shownTitles(), allTitles(draftSurveyGuide()));
  EXPECT_EQ(expansion(), QList<bool>(7, false));
  EXPECT_FALSE(screen->noMatchesLabel()->isVisible());
  EXPECT_LE(screen->searchField()->width(), 640);
}

TEST_F(GuideScreenTest, SearchingListsTheMatchingSectionsOpenedAndClearingClosesThemAll) {
  open();
  // Opened by hand before a search.
  QTest::mouseClick(tile(QStringLiteral("Overview"))->header(), Qt::LeftButton);
  EXPECT_TRUE(tile(QStringLiteral("Overview"))->isExpanded());

  for (const QString& query : {QStringLiteral("LCF"), QStringLiteral("lcf")}) {
    type(query);
    EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Recording a survey")}) << query.toStdString();
    EXPECT_EQ(expansion(), QList<bool>{true});
    EXPECT_TRUE(screen->clearAction()->isVisible());
  }
  type(QStringLiteral("ullage"));
  EXPECT_EQ(shownTitles(), QStringList{QStringLiteral("Tanks and deductions")});
  EXPECT_EQ(expansion(), QList<bool>{true});

  // While searching, entries can be closed and opened by hand.
  type(QStringLiteral("trim"));
  const QStringList trimTitles = shownTitles();
  ASSERT_GE(trimTitles.size(), 2);
  QTest::mouseClick(tile(trimTitles[0])->header(), Qt::LeftButton);
  EXPECT_FALSE(tile(trimTitles[0])->isExpanded());
  type(QStringLiteral("trim "));
  EXPECT_FALSE(tile(trimTitles[0])->isExpanded()) << "a running search keeps the state of entries it still lists";

  screen->clearAction()->trigger();
  processEvents();
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_FALSE(screen->clearAction()->isVisible());
  EXPECT_EQ(shownTitles(), allTitles(draftSurveyGuide()));
  EXPECT_EQ(expansion(), QList<bool>(7, false)) << "ending the search closes every entry";
}

TEST_F(GuideScreenTest, NoMatchShowsTheEmptyTextAndBlanksDoNotFilter) {
  open();
  type(QStringLiteral("zzqx"));
  EXPECT_TRUE(screen->tiles().isEmpty());
  EXPECT_TRUE(screen->noMatchesLabel()->isVisible());
  EXPECT_EQ(screen->noMatchesLabel()->text(), QStringLiteral("No sections match"));

  type(QStringLiteral("   "));
  EXPECT_TRUE(screen->clearAction()->isVisible());
  EXPECT_FALSE(screen->noMatchesLabel()->isVisible());
  EXPECT_EQ(shownTitles(), allTitles(draftSurveyGuide()));
  EXPECT_EQ(expansion(), QList<bool>(7, false));
}

TEST_F(GuideScreenTest, AnOpenedEntryShowsSummaryNumberedStepsAndTipButNeverKeywords) {
  open();
  GuideSectionTile* overview = tile(QStringLiteral("Overview"));
  QTest::mouseClick(overview->header(), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(overview->details()->isVisible());
  EXPECT_EQ(overview->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text(),
            draftSurveyGuide().sections[0].summary);
  EXPECT_TRUE(overview->findChildren<QLabel*>(QStringLiteral("stepTextLabel")).isEmpty());
  EXPECT_FALSE(overview->findChild<QLabel*>(QStringLiteral("tipLabel")));

  GuideSectionTile* recording = tile(QStringLiteral("Recording a survey"));
  EXPECT_FALSE(recording->details()->isVisible());
  QTest::mouseClick(recording->header(), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(recording->details()->isVisible());
  const GuideSection& section = draftSurveyGuide().sections[2];
  const auto numbers = recording->findChildren<QLabel*>(QStringLiteral("stepNumberLabel"));
  const auto steps = recording->findChildren<QLabel*>(QStringLiteral("stepTextLabel"));
  ASSERT_EQ(steps.size(), 4);
  ASSERT_EQ(numbers.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(numbers[i]->text(), QStringLiteral("%1.  ").arg(i + 1));
    EXPECT_EQ(numbers[i]->font().weight(), QFont::DemiBold);
    EXPECT_EQ(steps[i]->text(), section.steps[i]);
    if (i > 0) {
      EXPECT_EQ(steps[i]->y() - (steps[i - 1]->y() + steps[i - 1]->height()), 8) << "8 px between steps";
    }
  }
  auto* tip = recording->findChild<QLabel*>(QStringLiteral("tipLabel"));
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->text(), *section.tip);
  EXPECT_TRUE(tip->font().italic());
  auto* bulb = recording->findChild<QLabel*>(QStringLiteral("tipIconLabel"));
  ASSERT_TRUE(bulb);
  EXPECT_EQ(bulb->size(), QSize(18, 18));
  EXPECT_EQ(bulb->x() + bulb->width() + 8, tip->x());

  for (QLabel* label : screen->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("ullage"))) << "keywords are never shown";
  }
  QTest::mouseClick(recording->header(), Qt::LeftButton);
  EXPECT_FALSE(recording->isExpanded());
}

TEST_F(GuideScreenTest, ATapOutsideAControlEndsEditingTheSearch) {
  open();
  shell->activateWindow();
  QApplication::setActiveWindow(shell.get());
  screen->searchField()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return screen->searchField()->hasFocus(); }));
  type(QStringLiteral("zzqx"));
  QTest::mouseClick(screen->noMatchesLabel(), Qt::LeftButton);
  EXPECT_FALSE(screen->searchField()->hasFocus());
}

}  // namespace
}  // namespace tw::test
