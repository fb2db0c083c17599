// The port record, the alias table and the five-pass search.

#include "shared/ports/port.h"
#include "shared/ports/port_aliases.h"
#include "shared/ports/port_search.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace tw;

namespace {

Port port(const char* code, const char* name, const char* country = "") {
  return Port{QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(country), 0, 0};
}

// Small enough to work every expected result out by hand.
const QList<Port>& fixture() {
  static const QList<Port> list = {
      port("NLRTM", "Rotterdam", "Netherlands"),
      port("HRSPU", "Split", "Croatia"),
      port("ITNAP", "Napoli", "Italy"),
      port("BRITJ", "Itajai", "Brazil"),
      port("ITLIV", "Livorno", "Italy"),
      port("PHLGP", "Legazpi", "Philippines"),
      port("USALG", "Allegheny Landing", "United States"),
      port("GGSPT", "St Peter Port", "Guernsey"),
      port("WPI28370", "Saint Petersburg", "Russian Federation"),
      port("RUARH", "Arkhangelsk", "Russian Federation"),
      port("AEDXB", "Dubai", "United Arab Emirates"),
      port("IEDUB", "Dublin", "Ireland"),
      port("IEDUB", "Dublin Port", "Ireland"),
      port("GBDUN", "Dundee", "United Kingdom"),
      port("ITGOA", "Genova", "Italy"),
      port("SEGOT", "Göteborg", "Sweden"),
      port("NOAES", "ÅLESUND", "Norway"),
  };
  return list;
}

std::vector<std::string> portCodes(const QList<Port>& ports) {
  std::vector<std::string> codes;
  for (const Port& p : ports) codes.push_back(p.code.toStdString());
  return codes;
}

struct SearchCase {
  const char* query;
  int limit;
  std::vector<std::string> codes;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << '"' << c.query << "\" limit " << c.limit; }

class SearchPortsCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchPortsCases, ReturnsPortsInPassOrder) {
  const SearchCase& c = GetParam();
  EXPECT_EQ(portCodes(searchPorts(QString::fromUtf8(c.query), fixture(), c.limit)), c.codes) << "query " << c.query;
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, SearchPortsCases,
    ::testing::Values(
        // Name starts (Itajai), name contains (Split), code contains in list
        // order (ITNAP, ITLIV, ITGOA), then countries (United ...) until 8.
        SearchCase{"it", 8, {"BRITJ", "HRSPU", "ITNAP", "ITLIV", "ITGOA", "USALG", "AEDXB", "GBDUN"}},
        SearchCase{"it", 60, {"BRITJ", "HRSPU", "ITNAP", "ITLIV", "ITGOA", "USALG", "AEDXB", "GBDUN"}},
        // The alias "leghorn" brings Livorno in pass 2, before a name that
        // merely contains the query.
        SearchCase{"leg", 8, {"PHLGP", "ITLIV", "USALG"}}, SearchCase{"st p", 8, {"GGSPT", "WPI28370"}},
        SearchCase{"arch", 8, {"RUARH"}},
        // Trimmed and lower-cased; the second Dublin shares the first's code.
        SearchCase{" DUB ", 8, {"AEDXB", "IEDUB"}}, SearchCase{"dub", 8, {"AEDXB", "IEDUB"}},
        SearchCase{"DUB", 8, {"AEDXB", "IEDUB"}},
        // Only the country matches: that country's ports in list order.
        SearchCase{"russian", 8, {"WPI28370", "RUARH"}}, SearchCase{"russian", 1, {"WPI28370"}},
        // Names outside ASCII are lower-cased too.
        SearchCase{"GÖ", 8, {"SEGOT"}}, SearchCase{"teb", 8, {"SEGOT"}}, SearchCase{"åles", 8, {"NOAES"}},
        // Inner blanks and punctuation stay as typed.
        SearchCase{"stpeter", 8, {}},
        // Too short, or no room.
        SearchCase{"d", 8, {}}, SearchCase{"  d  ", 8, {}}, SearchCase{"", 8, {}}, SearchCase{"dub", 0, {}},
        SearchCase{"dub", -1, {}}));

TEST(SearchPorts, SameCodeIsReturnedOnceAsTheFirstEntryThatMatches) {
  // "Dublin" does not contain "port", so the second IEDUB entry is the one taken.
  const QList<Port> found = searchPorts(QStringLiteral("port"), fixture());
  ASSERT_EQ(portCodes(found), (std::vector<std::string>{"GGSPT", "IEDUB"}));
  EXPECT_EQ(found[1].name, QStringLiteral("Dublin Port"));

  const QList<Port> dublin = searchPorts(QStringLiteral("dublin"), fixture());
  ASSERT_EQ(dublin.size(), 1);
  EXPECT_EQ(dublin[0].name, QStringLiteral("Dublin"));
}

TEST(SearchPorts, FullFirstPassStopsTheSearch) {
  QList<Port> list = {port("XXNEW", "Newport")};  // would match in pass 3
  for (int i = 1; i <= 20; ++i) {
    const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
    list.append(port(("XX" + n).constData(), ("Port " + n).constData()));
  }
  EXPECT_EQ(portCodes(searchPorts(QStringLiteral("port"), list)),
            (std::vector<std::string>{"XX01", "XX02", "XX03", "XX04", "XX05", "XX06", "XX07", "XX08"}));

  const QList<Port> all = searchPorts(QStringLiteral("port"), list, 60);
  ASSERT_EQ(all.size(), 21);
  EXPECT_EQ(all.last().code, QStringLiteral("XXNEW"));
}

TEST(SearchPorts, EmptyListGivesNothing) { EXPECT_TRUE(searchPorts(QStringLiteral("dubai"), {}).isEmpty()); }

TEST(Port, DisplayLabel) {
  EXPECT_EQ(port("ITGOA", "Genoa", "Italy").displayLabel(), QStringLiteral("Genoa, Italy"));
  EXPECT_EQ(port("XXAAA", "Nowhere", "  ").displayLabel(), QStringLiteral("Nowhere"));
  EXPECT_EQ(port("XXAAA", "Nowhere", "").displayLabel(), QStringLiteral("Nowhere"));
  EXPECT_EQ(port("ITGOA", "Genoa", " Italy ").displayLabel(), QStringLiteral("Genoa,  Italy "));
}

TEST(Port, FromJsonReadsTheListForm) {
  const Port full = Port::fromJson(Json::parse(
      R"({"code":"ITGOA","name":"Genova","country":"Italy","region":"Europe","lat":44,"lon":8.95,"extra":[1]})"));
  EXPECT_EQ(full, (Port{"ITGOA", "Genova", "Italy", 44.0, 8.95}));

  EXPECT_EQ(
      Port::fromJson(Json::parse(R"({"code":"A","name":"B","country":null,"region":null,"lat":1.5,"lon":-2})")).country,
      QString());
  EXPECT_EQ(Port::fromJson(Json::parse(R"({"code":"A","name":"B","lat":1,"lon":2})")).country, QString());
}

TEST(Port, FromJsonRejectsWrongTypes) {
  const char* bad[] = {
      R"([1, 2])",
      R"("ITGOA")",
      R"({"name":"B","lat":1,"lon":2})",
      R"({"code":"A","lat":1,"lon":2})",
      R"({"code":7,"name":"B","lat":1,"lon":2})",
      R"({"code":"A","name":null,"lat":1,"lon":2})",
      R"({"code":"A","name":"B","country":3,"lat":1,"lon":2})",
      R"({"code":"A","name":"B","region":4,"lat":1,"lon":2})",
      R"({"code":"A","name":"B","lat":"44.1","lon":2})",
      R"({"code":"A","name":"B","lat":1})",
      R"({"code":"A","name":"B","lat":1,"lon":true})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(Port::fromJson(Json::parse(text)), PortFormatError) << text;
  }
}

TEST(PortList, OneBadElementFailsTheWholeList) {
  EXPECT_EQ(
      parsePortList(R"([{"code":"A","name":"B","lat":1,"lon":2},{"code":"C","name":"D","lat":3,"lon":4}])").size(), 2);
  EXPECT_TRUE(parsePortList("[]").isEmpty());
  const char* bad[] = {
      R"([{"code":"A","name":"B","lat":1,"lon":2},{"code":"C","name":"D","region":5,"lat":3,"lon":4}])",
      R"([{"code":"A","name":"B","lat":1,"lon":2}, null])",
      R"({"code":"A","name":"B","lat":1,"lon":2})",
      R"([{"code":"A",)",
      "",
  };
  for (const char* text : bad) {
    EXPECT_THROW(parsePortList(text), PortFormatError) << text;
  }
}

TEST(PortAliases, TableAndInverse) {
  const QList<PortAlias>& table = portAliases();
  ASSERT_EQ(table.size(), 30);
  EXPECT_EQ(table.first().alias, QStringLiteral("dubai"));
  EXPECT_EQ(table.first().code, QStringLiteral("AEDXB"));
  EXPECT_EQ(table[6].alias, QStringLiteral("leghorn"));
  EXPECT_EQ(table[6].code, QStringLiteral("ITLIV"));
  EXPECT_EQ(table.last().alias, QStringLiteral("tientsin"));
  EXPECT_EQ(table.last().code, QStringLiteral("CNTXG"));
  for (const PortAlias& row : table) EXPECT_EQ(row.alias, row.alias.toLower());

  const QHash<QString, QStringList>& inverse = aliasKeysByCode();
  EXPECT_EQ(inverse.size(), 29);
  EXPECT_EQ(inverse.value(QStringLiteral("WPI28370")),
            (QStringList{QStringLiteral("saint petersburg"), QStringLiteral("st petersburg")}));
  EXPECT_FALSE(inverse.contains(QStringLiteral("wpi28370")));
}

}  // namespace
