// Recommendations on a real database file: manual ones, their order and
// dates, and generation from significant and critical findings (text,
// priority, one batch, never twice for one finding).

#include "modules/hold_condition/repository/hc_recommendation_repository.h"
#include "core/database/row_reader.h"
#include "core/utils/time_stamps.h"
#include "hc_test_support.h"

#include <gtest/gtest.h>
#include <QTimer>

using namespace tw;
using tw::test::HoldConditionTest;

namespace {

class HcRecommendationTest : public HoldConditionTest {
 protected:
  void SetUp() override {
    HoldConditionTest::SetUp();
    job = addJob();
  }

  HcFinding finding(long long areaId, HcSeverity severity, const char* damage, HcSubComponent component,
                    std::optional<HcPosition> position = std::nullopt, std::optional<long long> from = std::nullopt,
                    std::optional<long long> to = std::nullopt,
                    HcActionRequired action = HcActionRequired::repairNextPort) {
    clock->advance(std::chrono::milliseconds(1));
    HcFindingValues v;
    v.damageTypeId = QString::fromLatin1(damage);
    v.severity = severity;
    v.subComponent = component;
    v.position = position;
    v.frameFrom = from;
    v.frameTo = to;
    v.actionRequired = action;
    return findings.createFinding(areaId, v);
  }

  QStringList texts() {
    QStringList out;
    for (const HcRecommendation& r : recommendations.listForJob(job)) out << r.text;
    return out;
  }

  long long job = 0;
  HcRecommendationRepository recommendations{database};
};

TEST_F(HcRecommendationTest, GeneratedTextsAndPrioritiesFollowTheFindings) {
  const HcArea hold2 = areas.createArea(job, HcAreaType::hold, 2);
  const HcArea deck = areas.createArea(job, HcAreaType::mainDeck, std::nullopt);
  const HcFinding dent =
      finding(hold2.id, HcSeverity::critical, "deform_denting", HcSubComponent::shellPlating, HcPosition::port, 12, 15);
  finding(deck.id, HcSeverity::significant, "corrosion_general", HcSubComponent::deckPlating, std::nullopt,
          std::nullopt, std::nullopt, HcActionRequired::monitor);
  finding(hold2.id, HcSeverity::minor, "contam_debris", HcSubComponent::tankTop);
  finding(hold2.id, HcSeverity::moderate, "contam_debris", HcSubComponent::tankTop);
  finding(hold2.id, HcSeverity::significant, "deform_web_frame", HcSubComponent::webFrame, std::nullopt, std::nullopt,
          30);
  const HcFinding odd =
      finding(deck.id, HcSeverity::critical, "from_a_later_version", HcSubComponent::bitt, HcPosition::aft, 7, 7);
  db().execute("UPDATE hc_findings SET action_required = 'later_action', position = 'later_position' WHERE id = ?",
               {odd.id});
  // Another job's critical finding is not this job's.
  finding(areas.createArea(addJob(), HcAreaType::hold, 1).id, HcSeverity::critical, "contam_debris",
          HcSubComponent::tankTop);

  clock->advance(std::chrono::seconds(1));
  EXPECT_EQ(recommendations.generateFromFindings(job), 4);
  const std::vector<HcRecommendation> list = recommendations.listForJob(job);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].text, "Denting - Port - Shell Plating - Fr 12-15, Hold 2: Repair at Next Port.");
  EXPECT_EQ(list[0].priority, HcRecommendationPriority::urgent);
  EXPECT_EQ(list[0].findingId, dent.id);
  EXPECT_EQ(list[0].dueBy, std::nullopt);
  EXPECT_EQ(list[1].text, "Unknown damage type - Bitt - Fr 7, Main Deck: Monitor.");
  EXPECT_EQ(list[1].priority, HcRecommendationPriority::urgent);
  EXPECT_EQ(list[2].text, "General corrosion - Deck Plating, Main Deck: Monitor.");
  EXPECT_EQ(list[2].priority, HcRecommendationPriority::high);
  EXPECT_EQ(list[3].text, "Deformed web frame - Web Frame - Fr 30, Hold 2: Repair at Next Port.");
  EXPECT_EQ(count("SELECT COUNT(DISTINCT created_at) AS n FROM hc_recommendations WHERE job_id = ?", {job}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE job_id = ? AND created_at = updated_at "
                  "AND created_at = ? AND due_by IS NULL",
                  {job, QString::fromStdString(isoUtc(clock->now()))}),
            4);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT server_id) AS n FROM hc_recommendations"), 4);

  EXPECT_EQ(recommendations.generateFromFindings(job), 0);
  EXPECT_EQ(recommendations.countForJob(job), 4);

  // A job without significant or critical findings gets nothing.
  const long long quiet = addJob();
  finding(areas.createArea(quiet, HcAreaType::hold, 1).id, HcSeverity::moderate, "contam_debris",
          HcSubComponent::tankTop);
  EXPECT_EQ(recommendations.generateFromFindings(quiet), 0);
  EXPECT_EQ(recommendations.countForJob(quiet), 0);
}

TEST_F(HcRecommendationTest, LinksDecideWhatANewGenerationAdds) {
  const HcArea hold = areas.createArea(job, HcAreaType::hold, 1);
  const HcFinding a = finding(hold.id, HcSeverity::significant, "contam_debris", HcSubComponent::tankTop);
  const HcFinding b = finding(hold.id, HcSeverity::significant, "contam_debris", HcSubComponent::shellPlating);
  const HcFinding c = finding(hold.id, HcSeverity::minor, "contam_debris", HcSubComponent::hatchCover);

  // A manual recommendation never covers a finding.
  recommendations.create(job, HcRecommendationPriority::low, "Clean the hold", std::nullopt);
  EXPECT_EQ(recommendations.generateFromFindings(job), 2);
  EXPECT_EQ(recommendations.generateFromFindings(job), 0);

  // An edited generated recommendation stays linked.
  const auto linkedTo = [&](long long findingId) {
    for (const HcRecommendation& r : recommendations.listForJob(job)) {
      if (r.findingId == findingId) return r;
    }
    throw std::runtime_error("no recommendation for the finding");
  };
  recommendations.update(linkedTo(a.id).id, HcRecommendationPriority::low, "  Edited  ", QDate(2025, 3, 5));
  EXPECT_EQ(linkedTo(a.id).text, "Edited");
  EXPECT_EQ(linkedTo(a.id).dueBy, QDate(2025, 3, 5));
  EXPECT_EQ(recommendations.generateFromFindings(job), 0);

  // A deleted generated one comes back; a lowered finding keeps its own; a
  // raised one gets one.
  recommendations.deleteRecommendation(linkedTo(b.id).id);
  HcFindingValues lowered;
  lowered.damageTypeId = "contam_debris";
  lowered.severity = HcSeverity::minor;
  findings.updateFinding(a.id, lowered);
  HcFindingValues raised;
  raised.damageTypeId = "contam_debris";
  raised.severity = HcSeverity::critical;
  raised.subComponent = HcSubComponent::hatchCover;
  findings.updateFinding(c.id, raised);
  EXPECT_EQ(recommendations.generateFromFindings(job), 2);
  EXPECT_EQ(linkedTo(a.id).text, "Edited");
  EXPECT_EQ(linkedTo(c.id).priority, HcRecommendationPriority::urgent);
  EXPECT_EQ(recommendations.countForJob(job), 4);
}

TEST_F(HcRecommendationTest, TwoGenerationsStartedBackToBackAddEachOnce) {
  const HcArea hold = areas.createArea(job, HcAreaType::hold, 1);
  for (int i = 0; i < 5; ++i) finding(hold.id, HcSeverity::critical, "contam_debris", HcSubComponent::tankTop);

  // Two screens' starts in one turn of the event loop, and a second
  // connection to the same file (its write waits for the first).
  AppDatabase second(database.filePath());
  second.registerModule(std::make_shared<HoldConditionDatabaseModule>());
  second.initialize();
  HcRecommendationRepository other(second);
  int added = 0;
  QTimer::singleShot(0, [&] { added += recommendations.generateFromFindings(job); });
  QTimer::singleShot(0, [&] { added += other.generateFromFindings(job); });
  tw::test::processEvents();
  EXPECT_EQ(added, 5);
  EXPECT_EQ(other.generateFromFindings(job), 0);
  EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations"), 5);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT finding_id) AS n FROM hc_recommendations"), 5);
}

TEST_F(HcRecommendationTest, AFailingInsertAddsNothing) {
  const HcArea hold = areas.createArea(job, HcAreaType::hold, 1);
  for (int i = 0; i < 3; ++i) finding(hold.id, HcSeverity::critical, "contam_debris", HcSubComponent::tankTop);
  db().execute(
      "CREATE TRIGGER t BEFORE INSERT ON hc_recommendations WHEN "
      "(SELECT COUNT(*) FROM hc_recommendations) = 2 BEGIN SELECT RAISE(ABORT, 'full'); END");
  EXPECT_THROW(recommendations.generateFromFindings(job), DatabaseError);
  EXPECT_EQ(recommendations.countForJob(job), 0);
  db().execute("DROP TRIGGER t");
  EXPECT_EQ(recommendations.generateFromFindings(job), 3);
}

TEST_F(HcRecommendationTest, ManualRecommendationsOrderAndDates) {
  const char* priorities[] = {"low", "medium", "urgent", "later_code", "high", "medium", "low", "urgent"};
  for (const char* p : priorities) {
    clock->advance(std::chrono::milliseconds(1));
    recommendations.create(job, HcRecommendationPriority::medium, QString::fromLatin1(p), std::nullopt);
    db().execute("UPDATE hc_recommendations SET priority = ? WHERE id = ?",
                 {QString::fromLatin1(p), db().lastInsertRowId()});
  }
  EXPECT_EQ(texts(), QStringList({"urgent", "urgent", "high", "medium", "medium", "low", "later_code", "low"}));
  EXPECT_EQ(recommendations.listForJob(job)[6].priority, HcRecommendationPriority::medium);
  EXPECT_EQ(recommendations.countForJob(job), 8);
  EXPECT_EQ(recommendations.countForJob(addJob()), 0);

  db().execute("DELETE FROM hc_recommendations");
  struct Case {
    std::optional<QDate> due;
    DbValue stored;
  };
  const Case cases[] = {
      {std::nullopt, DbNull{}},
      {QDate(2025, 3, 5), QStringLiteral("2025-03-05")},
      {QDate(987, 12, 31), QStringLiteral("0987-12-31")},
  };
  for (const Case& c : cases) {
    recommendations.create(job, HcRecommendationPriority::high, QStringLiteral("  Renew seals \n"), c.due);
    const long long id = db().lastInsertRowId();
    const DbRow row = *db().queryFirst("SELECT * FROM hc_recommendations WHERE id = ?", {id});
    EXPECT_EQ(row.value("due_by"), c.stored);
    EXPECT_TRUE(isNull(row.value("finding_id")));
    EXPECT_EQ(row.asText("text"), QStringLiteral("Renew seals"));
    EXPECT_EQ(row.asText("priority"), QStringLiteral("high"));
  }
  const std::vector<HcRecommendation> list = recommendations.listForJob(job);
  EXPECT_EQ(list[1].dueBy, QDate(2025, 3, 5));

  recommendations.update(list[1].id, HcRecommendationPriority::urgent, "Now", std::nullopt);
  EXPECT_TRUE(
      isNull(db().queryFirst("SELECT due_by FROM hc_recommendations WHERE id = ?", {list[1].id})->value("due_by")));
  recommendations.deleteRecommendation(list[0].id);
  EXPECT_EQ(recommendations.countForJob(job), 2);

  // A due date that does not parse fails the list.
  db().execute("UPDATE hc_recommendations SET due_by = 'next week' WHERE id = ?", {list[2].id});
  EXPECT_THROW(recommendations.listForJob(job), RowFormatError);
}

TEST_F(HcRecommendationTest, ClosedDatabaseIsAStateError) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  HcRecommendationRepository repository(closed);
  EXPECT_THROW(repository.generateFromFindings(1), std::logic_error);
  EXPECT_THROW(repository.countForJob(1), std::logic_error);
  EXPECT_THROW(repository.create(1, HcRecommendationPriority::low, "x", std::nullopt), std::logic_error);
}

}  // namespace
