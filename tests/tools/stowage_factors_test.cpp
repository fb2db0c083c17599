// The stowage factor catalogue reader, the search text, the filter and sorts,
// and the once-per-run load with its retry after a failure.

#include "core/utils/json.h"
#include "modules/tools/stowage_factors/stowage_cargo.h"
#include "modules/tools/stowage_factors/stowage_dataset.h"
#include "stowage_cargo_slugs.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using namespace tw;
using namespace tw::stowage_factors;
using namespace tw::test;

namespace {

// A cargo object with every key set.
Json fullCargo() {
  return Json::parse(R"({
    "slug": "wheat",
    "name": "Wheat",
    "aliases": ["Milling wheat", "Durum"],
    "category": ["grains", "agricultural"],
    "form": "bulk",
    "sf": {"min": 1.25, "max": 1.39, "typical": 1.32},
    "angle_of_repose": "about 25°",
    "imsbc_group": "C",
    "bcsn": "WHEAT",
    "broken_stowage_pct": 2.5,
    "summary": "A grain.",
    "sections": {"description": "Hard grain.", "stowage_and_loading": "Trim level."},
    "key_hazards": ["Shifting"],
    "loading_precautions": ["Dry holds", "Trim"],
    "related_cargoes": ["barley"],
    "unknown_key": {"ignored": true}
  })");
}

Json withCargoes(std::vector<Json> cargoes) {
  Json document = Json::object();
  document["cargoes"] = Json::array();
  for (Json& c : cargoes) document["cargoes"].push_back(std::move(c));
  return document;
}

StowageCargo cargo(const char* slug, const char* name, double typical, const char* group = "C",
                   std::vector<const char*> aliases = {}, std::optional<QString> bcsn = std::nullopt,
                   QStringList categories = {QStringLiteral("grains")}, const char* form = "bulk") {
  StowageCargo::Fields f;
  f.slug = QString::fromUtf8(slug);
  f.name = QString::fromUtf8(name);
  for (const char* a : aliases) f.aliases.append(QString::fromUtf8(a));
  f.categories = std::move(categories);
  f.form = QString::fromUtf8(form);
  f.sf = {typical, typical, typical};
  f.imsbcGroup = QString::fromUtf8(group);
  f.bcsn = std::move(bcsn);
  return StowageCargo(std::move(f));
}

// ---------------------------------------------------------------------------
// Reader

TEST(StowageReader, FullCargoIsDecodedAndUnknownKeysIgnored) {
  const StowageCargo c = StowageCargo::fromJson(fullCargo());
  EXPECT_EQ(c.slug(), "wheat");
  EXPECT_EQ(c.name(), "Wheat");
  EXPECT_EQ(c.aliases(), (QStringList{"Milling wheat", "Durum"}));
  EXPECT_EQ(c.categories(), (QStringList{"grains", "agricultural"}));
  EXPECT_EQ(c.form(), "bulk");
  EXPECT_EQ(c.sf(), (StowageFactorRange{1.25, 1.39, 1.32}));
  EXPECT_EQ(c.angleOfRepose(), QString::fromUtf8("about 25°"));
  EXPECT_EQ(c.imsbcGroup(), "C");
  EXPECT_EQ(c.bcsn(), QStringLiteral("WHEAT"));
  EXPECT_EQ(c.brokenStowagePct(), 2.5);
  EXPECT_EQ(c.summary(), "A grain.");
  EXPECT_EQ(c.sections().size(), 2);
  EXPECT_EQ(c.sections().value("stowage_and_loading"), "Trim level.");
  EXPECT_EQ(c.keyHazards(), QStringList{"Shifting"});
  EXPECT_EQ(c.loadingPrecautions(), (QStringList{"Dry holds", "Trim"}));
  EXPECT_EQ(c.relatedCargoes(), QStringList{"barley"});
  EXPECT_EQ(c.searchText(), QString::fromUtf8("wheat milling wheat durum wheat"));
}

// Each case breaks one thing in an otherwise valid catalogue of two cargoes
// (the second is the one broken); the whole load must fail.
struct BadCatalogue {
  std::string what;
  std::function<void(Json& document)> breakIt;
};

std::vector<BadCatalogue> badCatalogues() {
  std::vector<BadCatalogue> list;
  auto onCargo = [&list](std::string what, std::function<void(Json&)> change) {
    list.push_back({what, [change](Json& d) { change(d["cargoes"][1]); }});
  };
  for (const char* key : {"slug", "name", "form", "sf", "imsbc_group"}) {
    onCargo(std::string(key) + " missing", [key](Json& c) { c.erase(key); });
    onCargo(std::string(key) + " null", [key](Json& c) { c[key] = nullptr; });
  }
  for (const char* key : {"slug", "name", "form", "imsbc_group"}) {
    onCargo(std::string(key) + " a number", [key](Json& c) { c[key] = 7; });
    onCargo(std::string(key) + " a list", [key](Json& c) { c[key] = Json::array({"x"}); });
  }
  onCargo("sf a number", [](Json& c) { c["sf"] = 1.3; });
  for (const char* key : {"min", "max", "typical"}) {
    onCargo(std::string("sf ") + key + " missing", [key](Json& c) { c["sf"].erase(key); });
    onCargo(std::string("sf ") + key + " a string", [key](Json& c) { c["sf"][key] = "1.3"; });
    onCargo(std::string("sf ") + key + " null", [key](Json& c) { c["sf"][key] = nullptr; });
    onCargo(std::string("sf ") + key + " a boolean", [key](Json& c) { c["sf"][key] = true; });
  }
  for (const char* key : {"aliases", "category", "key_hazards", "loading_precautions", "related_cargoes"}) {
    onCargo(std::string(key) + " holding a number", [key](Json& c) { c[key] = Json::array({"fine", 3}); });
    onCargo(std::string(key) + " holding null", [key](Json& c) { c[key] = Json::array({"fine", nullptr}); });
    onCargo(std::string(key) + " a string", [key](Json& c) { c[key] = "not a list"; });
  }
  onCargo("section value a number", [](Json& c) { c["sections"]["description"] = 1; });
  onCargo("section value null", [](Json& c) { c["sections"]["description"] = nullptr; });
  onCargo("sections a list", [](Json& c) { c["sections"] = Json::array({"a"}); });
  onCargo("summary a list", [](Json& c) { c["summary"] = Json::array(); });
  onCargo("angle_of_repose a number", [](Json& c) { c["angle_of_repose"] = 30; });
  onCargo("bcsn a boolean", [](Json& c) { c["bcsn"] = false; });
  onCargo("broken_stowage_pct a string", [](Json& c) { c["broken_stowage_pct"] = "5"; });
  onCargo("element an array", [](Json& c) { c = Json::array({"wheat"}); });
  onCargo("element a string", [](Json& c) { c = "wheat"; });
  onCargo("element null", [](Json& c) { c = nullptr; });
  list.push_back({"cargoes an object", [](Json& d) { d["cargoes"] = Json::object(); }});
  list.push_back({"cargoes missing", [](Json& d) { d.erase("cargoes"); }});
  list.push_back({"cargoes null", [](Json& d) { d["cargoes"] = nullptr; }});
  list.push_back({"document an array", [](Json& d) {
                    Json inner = d;
                    d = Json::array({inner});
                  }});
  return list;
}

TEST(StowageReader, AnyBadKeyFailsTheWholeCatalogue) {
  Json second = fullCargo();
  second["slug"] = "barley";
  const Json good = withCargoes({fullCargo(), second});
  ASSERT_EQ(StowageDataset::fromJsonDocument(good).cargoes().size(), 2);
  for (const BadCatalogue& bad : badCatalogues()) {
    Json document = good;
    bad.breakIt(document);
    EXPECT_THROW(StowageDataset::fromJsonDocument(document), StowageFormatError) << bad.what;
    const QByteArray text = QByteArray::fromStdString(dumpJson(document));
    EXPECT_THROW(StowageDataset::fromJsonText(text), StowageFormatError) << bad.what;
  }
}

TEST(StowageReader, TextThatIsNotAJsonObjectFails) {
  for (const char* text : {"", "{", "[]", "\"cargoes\"", "{\"cargoes\": [}", "null"}) {
    EXPECT_THROW(StowageDataset::fromJsonText(QByteArray(text)), StowageFormatError) << text;
  }
}

TEST(StowageReader, OptionalKeysAbsentOrNullGiveEmptyValues) {
  Json minimal = Json::parse(R"({"slug":"s","name":"N","form":"bulk","sf":{"min":1,"max":2,"typical":1},
                                  "imsbc_group":"C"})");
  Json nulls = minimal;
  for (const char* key : {"aliases", "category", "angle_of_repose", "bcsn", "broken_stowage_pct", "summary", "sections",
                          "key_hazards", "loading_precautions", "related_cargoes"}) {
    nulls[key] = nullptr;
  }
  for (const Json& object : {minimal, nulls}) {
    const StowageCargo c = StowageCargo::fromJson(object);
    EXPECT_TRUE(c.aliases().isEmpty());
    EXPECT_TRUE(c.categories().isEmpty());
    EXPECT_FALSE(c.angleOfRepose().has_value());
    EXPECT_FALSE(c.bcsn().has_value());
    EXPECT_FALSE(c.brokenStowagePct().has_value());
    EXPECT_TRUE(c.summary().isEmpty());
    EXPECT_TRUE(c.sections().isEmpty());
    EXPECT_TRUE(c.keyHazards().isEmpty());
    EXPECT_TRUE(c.loadingPrecautions().isEmpty());
    EXPECT_TRUE(c.relatedCargoes().isEmpty());
    // Integer figures are read as reals.
    EXPECT_EQ(c.sf(), (StowageFactorRange{1.0, 2.0, 1.0}));
    EXPECT_EQ(c.searchText(), "n");
  }
  Json whole = minimal;
  whole["broken_stowage_pct"] = 5;
  EXPECT_EQ(StowageCargo::fromJson(whole).brokenStowagePct(), 5.0);
}

TEST(StowageReader, DuplicateSlugsStayInTheListAndTheIndexGivesTheLater) {
  Json first = fullCargo();
  Json second = fullCargo();
  second["name"] = "Wheat (second)";
  Json other = fullCargo();
  other["slug"] = "barley";
  const StowageDataset dataset = StowageDataset::fromJsonDocument(withCargoes({first, other, second}));
  ASSERT_EQ(dataset.cargoes().size(), 3);
  EXPECT_EQ(slugs(dataset.cargoes()), (QStringList{"wheat", "barley", "wheat"}));
  ASSERT_TRUE(dataset.cargoBySlug("wheat").has_value());
  EXPECT_EQ(dataset.cargoBySlug("wheat")->name(), "Wheat (second)");
  EXPECT_EQ(dataset.cargoBySlug("barley")->slug(), "barley");
  EXPECT_FALSE(dataset.cargoBySlug("oats").has_value());
  EXPECT_TRUE(StowageDataset::fromJsonDocument(withCargoes({})).cargoes().isEmpty());
}

TEST(StowageReader, SearchTextJoinsNameAliasesAndBcsnWithSingleBlanks) {
  EXPECT_EQ(cargo("s", "Soya Beans", 1.4, "C", {"Soybeans", "SOY"}, QStringLiteral("SOYA BEANS")).searchText(),
            "soya beans soybeans soy soya beans");
  EXPECT_EQ(cargo("s", "Soya Beans", 1.4, "C", {"Soybeans"}).searchText(), "soya beans soybeans");
  EXPECT_EQ(cargo("s", "Soya Beans", 1.4).searchText(), "soya beans");
  // Empty parts leave no doubled or trailing blank.
  EXPECT_EQ(cargo("s", "Soya Beans", 1.4, "C", {""}, QString()).searchText(), "soya beans");
}

// ---------------------------------------------------------------------------
// Filter and sort

class StowageFilterTest : public ::testing::Test {
 protected:
  QList<StowageCargo> list{
      cargo("iron-ore", "Iron Ore", 0.42, "A and C", {"Hematite"}, QStringLiteral("IRON ORE"), {"ores-concentrates"}),
      cargo("wheat", "wheat", 1.32, "C", {"Durum"}, std::nullopt, {"grains", "agricultural"}),
      cargo("barley", "Barley", 1.5, "C", {}, QStringLiteral("BARLEY")),
      cargo("oats", "Oats", 1.51, "C", {}, std::nullopt, {"grains"}, "bagged"),
      cargo("ammonium-nitrate", "Ammonium Nitrate", 1.05, "B", {}, QStringLiteral("AMMONIUM NITRATE"), {"fertilisers"}),
      cargo("nickel-ore", "nickel ore", 0.55, "A", {}, QStringLiteral("NICKEL ORE"), {"ores-concentrates"}),
      cargo("coal", "Coal", 1.3, "A and B", {"Steam coal"}, QStringLiteral("COAL"), {"coal-coke"}),
      cargo("coils", "Steel Coils", 0.5, "n/a", {}, std::nullopt, {"steel-metals"}, "unitised"),
  };

  QStringList run(StowageFilter filter) { return slugs(filterStowageCargoes(list, filter)); }
  QStringList query(const char* text) {
    StowageFilter f;
    f.query = QString::fromUtf8(text);
    f.sort = StowageSort::sfAsc;
    return run(f);
  }
};

TEST_F(StowageFilterTest, QueryMatchesTrimmedLowerCasedSearchText) {
  const QStringList everything = query("");
  EXPECT_EQ(everything.size(), list.size());
  EXPECT_EQ(query("   "), everything);
  EXPECT_EQ(query("WHEAT"), QStringList{"wheat"});
  EXPECT_EQ(query("  Nickel  "), QStringList{"nickel-ore"});
  // From the end of the name across the joining blank into the first alias.
  EXPECT_EQ(query("ore hem"), QStringList{"iron-ore"});
  EXPECT_EQ(query("wheat durum"), QStringList{"wheat"});
  // The BCSN is searched; an absent one adds nothing.
  EXPECT_EQ(query("ammonium nitrate"), QStringList{"ammonium-nitrate"});
  EXPECT_EQ(query("barley barley"), QStringList{"barley"});
  EXPECT_EQ(query("oats "), QStringList{"oats"});
  EXPECT_TRUE(query("oats oats").isEmpty());
  EXPECT_TRUE(query("steam  coal").isEmpty());
  EXPECT_TRUE(query("rice").isEmpty());
}

TEST_F(StowageFilterTest, GroupCodesMatchTheirPartsAndNotClassifiedOnlyItself) {
  struct Case {
    const char* group;
    QStringList expected;
  };
  const Case cases[] = {
      {"A", {"iron-ore", "nickel-ore", "coal"}},
      {"B", {"ammonium-nitrate", "coal"}},
      {"C", {"iron-ore", "wheat", "barley", "oats"}},
      {"n/a", {"coils"}},
  };
  for (const Case& c : cases) {
    StowageFilter f;
    f.group = QString::fromUtf8(c.group);
    QStringList got = run(f);
    QStringList expected = c.expected;
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected) << c.group;
  }
  EXPECT_TRUE(stowageGroupMatches("A and B", "B"));
  EXPECT_FALSE(stowageGroupMatches("A and B", "A and B"));
  EXPECT_FALSE(stowageGroupMatches("n/a", "A"));
  EXPECT_FALSE(stowageGroupMatches("A", "n/a"));
  EXPECT_FALSE(stowageGroupMatches("Band C", "B"));
  EXPECT_FALSE(stowageGroupMatches("", "A"));
}

TEST_F(StowageFilterTest, CategoryFormAndInclusiveBoundsCombine) {
  StowageFilter f;
  f.sort = StowageSort::sfAsc;
  f.minTypical = 1.0;
  f.maxTypical = 1.5;
  EXPECT_EQ(run(f), (QStringList{"ammonium-nitrate", "coal", "wheat", "barley"}));
  f.minTypical = 1.32;
  f.maxTypical.reset();
  EXPECT_EQ(run(f), (QStringList{"wheat", "barley", "oats"}));
  f.minTypical.reset();
  f.maxTypical = 0.5;
  EXPECT_EQ(run(f), (QStringList{"iron-ore", "coils"}));

  StowageFilter byCategory;
  byCategory.sort = StowageSort::sfAsc;
  byCategory.category = QStringLiteral("grains");
  EXPECT_EQ(run(byCategory), (QStringList{"wheat", "barley", "oats"}));
  byCategory.form = QStringLiteral("bagged");
  EXPECT_EQ(run(byCategory), QStringList{"oats"});
  byCategory.category = QStringLiteral("agricultural");
  EXPECT_TRUE(run(byCategory).isEmpty());
  byCategory.category = QStringLiteral("grain");  // a key is matched whole
  byCategory.form.reset();
  EXPECT_TRUE(run(byCategory).isEmpty());
}

TEST_F(StowageFilterTest, SortsIgnoreCaseOfNamesAndOrderByTypicalFactor) {
  const QList<StowageCargo> before = list;
  StowageFilter f;
  f.sort = StowageSort::nameAsc;
  EXPECT_EQ(run(f),
            (QStringList{"ammonium-nitrate", "barley", "coal", "iron-ore", "nickel-ore", "oats", "coils", "wheat"}));
  f.sort = StowageSort::sfAsc;
  EXPECT_EQ(run(f),
            (QStringList{"iron-ore", "coils", "nickel-ore", "ammonium-nitrate", "coal", "wheat", "barley", "oats"}));
  f.sort = StowageSort::sfDesc;
  EXPECT_EQ(run(f),
            (QStringList{"oats", "barley", "wheat", "coal", "ammonium-nitrate", "nickel-ore", "coils", "iron-ore"}));
  EXPECT_EQ(list, before);
  EXPECT_EQ(slugs(list).first(), "iron-ore");
}

TEST(StowageSortNames, ComparesLowerCasedCodeUnits) {
  // "Zinc" after "apatite" once case is ignored; "Étain" (U+00C9 lowered to
  // U+00E9) after every ASCII letter by code unit.
  const QList<StowageCargo> list{cargo("z", "Zinc", 1), cargo("e", "Étain", 1), cargo("a", "apatite", 1),
                                 cargo("b", "BAUXITE", 1)};
  EXPECT_EQ(slugs(filterStowageCargoes(list, {})), (QStringList{"a", "b", "z", "e"}));
}

// ---------------------------------------------------------------------------
// Loading

const QByteArray kTwoCargoes = R"({"cargoes":[
  {"slug":"wheat","name":"Wheat","form":"bulk","sf":{"min":1.25,"max":1.39,"typical":1.32},"imsbc_group":"C"},
  {"slug":"coal","name":"Coal","form":"bulk","sf":{"min":1.1,"max":1.5,"typical":1.3},"imsbc_group":"A and B"}]})";

class StowageLoaderTest : public TidewickTest {
 protected:
  // Answers the queued texts in turn; an empty text stands for a source that
  // cannot be read.
  StowageDatasetLoader::Source queuedSource(QList<QByteArray> answers) {
    auto queue = std::make_shared<QList<QByteArray>>(std::move(answers));
    return [this, queue]() {
      const int call = reads++;
      const QByteArray text = queue->value(std::min<qsizetype>(call, queue->size() - 1));
      if (text.isEmpty()) throw std::runtime_error("cannot read the catalogue");
      return text;
    };
  }

  std::atomic<int> reads{0};
};

TEST_F(StowageLoaderTest, FailedLoadsKeepNothingAndTheNextLoadReadsAgain) {
  StowageDatasetLoader loader(queuedSource({QByteArray(), R"({"cargoes":[{"slug":"x"}]})", kTwoCargoes}));
  EXPECT_THROW(awaitTask(loader.load()), std::runtime_error);
  EXPECT_FALSE(loader.loaded().has_value());
  EXPECT_THROW(awaitTask(loader.load()), StowageFormatError);
  EXPECT_FALSE(loader.loaded().has_value());

  const StowageDataset dataset = awaitTask(loader.load());
  EXPECT_EQ(slugs(dataset.cargoes()), (QStringList{"wheat", "coal"}));
  EXPECT_EQ(reads.load(), 3);
  ASSERT_TRUE(loader.loaded().has_value());
  // Kept for the run: never read again.
  EXPECT_EQ(awaitTask(loader.load()).cargoes(), dataset.cargoes());
  EXPECT_EQ(reads.load(), 3);
}

TEST_F(StowageLoaderTest, ConcurrentFirstLoadsShareOneRead) {
  StowageDatasetLoader loader(queuedSource({kTwoCargoes}));
  QCoro::Task<StowageDataset> first = loader.load();
  QCoro::Task<StowageDataset> second = loader.load();
  const StowageDataset a = awaitTask(std::move(first));
  const StowageDataset b = awaitTask(std::move(second));
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(a.cargoes(), b.cargoes());
  EXPECT_EQ(a.cargoes().size(), 2);
}

TEST_F(StowageLoaderTest, ConcurrentFailingLoadsFailEveryCaller) {
  StowageDatasetLoader loader(queuedSource({"not json", kTwoCargoes}));
  QCoro::Task<StowageDataset> first = loader.load();
  QCoro::Task<StowageDataset> second = loader.load();
  EXPECT_THROW(awaitTask(std::move(first)), StowageFormatError);
  EXPECT_THROW(awaitTask(std::move(second)), StowageFormatError);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(awaitTask(loader.load()).cargoes().size(), 2);
}

}  // namespace
