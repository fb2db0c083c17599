// The stowage factor catalogue embedded in the program: it loads through the
// real resource path and its content holds together.

#include "modules/tools/stowage_factors/stowage_cargo.h"
#include "modules/tools/stowage_factors/stowage_dataset.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tw::stowage_factors;
using namespace tw::test;

namespace {

const QStringList kSectionKeys{"description", "stowage_and_loading", "hazards_and_handling", "carriage_and_discharge"};
const QStringList kGroups{"A", "B", "C", "A and B", "A and C", "n/a"};

class ShippedStowageCatalogue : public TidewickTest {
 protected:
  static const StowageDataset& dataset() {
    static const StowageDataset loaded = awaitTask(StowageDataset::load());
    return loaded;
  }

  // Every text a screen shows for the cargo, with where it comes from.
  static QList<std::pair<QString, QString>> texts(const StowageCargo& c) {
    QList<std::pair<QString, QString>> out{{"name", c.name()}, {"summary", c.summary()}, {"group", c.imsbcGroup()}};
    for (const QString& a : c.aliases()) out.append({"alias", a});
    for (auto it = c.sections().cbegin(); it != c.sections().cend(); ++it) out.append({it.key(), it.value()});
    for (const QString& h : c.keyHazards()) out.append({"hazard", h});
    for (const QString& p : c.loadingPrecautions()) out.append({"precaution", p});
    if (c.bcsn()) out.append({"bcsn", *c.bcsn()});
    if (c.angleOfRepose()) out.append({"angle of repose", *c.angleOfRepose()});
    return out;
  }
};

TEST_F(ShippedStowageCatalogue, LoadsFromTheEmbeddedResourceAndIsKept) {
  EXPECT_EQ(StowageDatasetLoader::resourcePath(), ":/assets/tools/stowage_factors/stowage-factors.json");
  const StowageDataset& shipped = dataset();
  EXPECT_GE(shipped.cargoes().size(), 90);
  ASSERT_TRUE(StowageDatasetLoader::instance().loaded().has_value());
  EXPECT_EQ(awaitTask(StowageDataset::load()).cargoes(), shipped.cargoes());
}

TEST_F(ShippedStowageCatalogue, FiguresAreOrderedAndPositive) {
  for (const StowageCargo& c : dataset().cargoes()) {
    const StowageFactorRange& sf = c.sf();
    EXPECT_GT(sf.typical, 0) << c.slug().toStdString();
    EXPECT_LE(sf.min, sf.typical) << c.slug().toStdString();
    EXPECT_LE(sf.typical, sf.max) << c.slug().toStdString();
    // Dry cargoes in m3/t: nothing denser than lead or lighter than bulky bales.
    EXPECT_GE(sf.min, 0.1) << c.slug().toStdString();
    EXPECT_LE(sf.max, 10.0) << c.slug().toStdString();
    if (c.brokenStowagePct()) {
      EXPECT_GT(*c.brokenStowagePct(), 0) << c.slug().toStdString();
      EXPECT_LT(*c.brokenStowagePct(), 50) << c.slug().toStdString();
    }
  }
}

TEST_F(ShippedStowageCatalogue, SlugsAreUniqueAndRelatedCargoesResolve) {
  QSet<QString> seen;
  for (const StowageCargo& c : dataset().cargoes()) {
    EXPECT_FALSE(seen.contains(c.slug())) << "duplicate slug " << c.slug().toStdString();
    seen.insert(c.slug());
  }
  for (const StowageCargo& c : dataset().cargoes()) {
    for (const QString& related : c.relatedCargoes()) {
      EXPECT_TRUE(seen.contains(related)) << c.slug().toStdString() << " names " << related.toStdString();
      EXPECT_NE(related, c.slug()) << c.slug().toStdString() << " names itself";
    }
  }
}

TEST_F(ShippedStowageCatalogue, EveryCategoryFormAndGroupIsUsedAndNoOtherKey) {
  QSet<QString> categories;
  QSet<QString> forms;
  QSet<QString> groups;
  for (const StowageCargo& c : dataset().cargoes()) {
    EXPECT_FALSE(c.categories().isEmpty()) << c.slug().toStdString();
    for (const QString& category : c.categories()) {
      EXPECT_TRUE(stowageCategoryLabel(category)) << c.slug().toStdString() << ": " << category.toStdString();
      categories.insert(category);
    }
    EXPECT_TRUE(stowageFormLabel(c.form())) << c.slug().toStdString() << ": " << c.form().toStdString();
    forms.insert(c.form());
    EXPECT_TRUE(kGroups.contains(c.imsbcGroup())) << c.slug().toStdString() << ": " << c.imsbcGroup().toStdString();
    groups.insert(c.imsbcGroup());
    for (const QString& key : c.sections().keys()) {
      EXPECT_TRUE(kSectionKeys.contains(key)) << c.slug().toStdString() << ": section " << key.toStdString();
    }
    // Cargoes outside the solid bulk schedules carry no shipping name.
    if (c.imsbcGroup() == "n/a") {
      EXPECT_FALSE(c.bcsn().has_value()) << c.slug().toStdString();
    }
  }
  for (const StowageKeyLabel& entry : kStowageCategories) EXPECT_TRUE(categories.contains(entry.key)) << entry.key;
  for (const StowageKeyLabel& entry : kStowageForms) EXPECT_TRUE(forms.contains(entry.key)) << entry.key;
  for (const QString& group : kGroups) EXPECT_TRUE(groups.contains(group)) << group.toStdString();
}

TEST_F(ShippedStowageCatalogue, TextsAreNeitherBlankNorPaddedAndWriteUnitsAsTheScreensDo) {
  for (const StowageCargo& c : dataset().cargoes()) {
    EXPECT_FALSE(c.summary().trimmed().isEmpty()) << c.slug().toStdString();
    for (const auto& [where, text] : texts(c)) {
      const std::string at = c.slug().toStdString() + " " + where.toStdString();
      EXPECT_FALSE(text.trimmed().isEmpty()) << at;
      EXPECT_EQ(text, text.trimmed()) << at;
      EXPECT_FALSE(text.contains(QChar(0xB3))) << at << ": write m3, not a superscript";
      EXPECT_FALSE(text.contains(QChar(0xFFFD))) << at;
      EXPECT_FALSE(text.contains("  ")) << at;
    }
  }
}

TEST_F(ShippedStowageCatalogue, NoticeNamesTheSourcesOfEveryCargo) {
  QFile notice(":/assets/tools/stowage_factors/STOWAGE_FACTORS_NOTICE.txt");
  ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(notice.readAll());
  for (const StowageCargo& c : dataset().cargoes()) {
    // The slug as a word of its own: "map" inside another word does not count.
    const QRegularExpression entry(
        QStringLiteral("(?<![a-z0-9-])%1(?![a-z0-9-])").arg(QRegularExpression::escape(c.slug())));
    EXPECT_TRUE(text.contains(entry)) << c.slug().toStdString() << " has no source entry";
  }
}

}  // namespace
