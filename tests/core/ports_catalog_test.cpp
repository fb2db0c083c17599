// The shared port catalogue: one read per load, shared by concurrent callers,
// kept after a success, forgotten after a failure.

#include "shared/ports/port_catalog.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace tw;
using namespace tw::test;

namespace {

const QByteArray kTwoPorts =
    R"([{"code":"ITGOA","name":"Genova","country":"Italy","region":null,"lat":44.42,"lon":8.95},
        {"code":"NLRTM","name":"Rotterdam","country":null,"lat":51,"lon":4.5}])";

class PortCatalogTest : public TidewickTest {
 protected:
  QString listPath() const { return env.scratchDir() + QStringLiteral("/ports.json"); }

  void writeList(const QByteArray& text) const {
    QFile file(listPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  PortCatalog::FileReader countingReader() {
    return [this](const QString& path) {
      ++reads;
      return PortCatalog::readFile(path);
    };
  }

  int reads = 0;
};

TEST_F(PortCatalogTest, ConcurrentLoadsShareOneReadAndTheListIsKept) {
  writeList(kTwoPorts);
  PortCatalog catalog(listPath(), countingReader());
  EXPECT_FALSE(catalog.loadedPorts().has_value());

  QCoro::Task<QList<Port>> first = catalog.load();
  QCoro::Task<QList<Port>> second = catalog.load();
  const QList<Port> a = awaitTask(std::move(first));
  const QList<Port> b = awaitTask(std::move(second));
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(a.size(), 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[0], (Port{"ITGOA", "Genova", "Italy", 44.42, 8.95}));
  EXPECT_EQ(a[1], (Port{"NLRTM", "Rotterdam", "", 51.0, 4.5}));
  ASSERT_TRUE(catalog.loadedPorts().has_value());
  EXPECT_EQ(*catalog.loadedPorts(), a);

  // Never read again during the run, even when the file changes.
  writeList("[]");
  EXPECT_EQ(awaitTask(catalog.load()), a);
  EXPECT_EQ(reads, 1);
}

TEST_F(PortCatalogTest, MissingFileFailsEveryWaiterAndALaterLoadReadsAgain) {
  PortCatalog catalog(listPath(), countingReader());
  QCoro::Task<QList<Port>> first = catalog.load();
  QCoro::Task<QList<Port>> second = catalog.load();
  EXPECT_THROW(awaitTask(std::move(first)), std::runtime_error);
  EXPECT_THROW(awaitTask(std::move(second)), std::runtime_error);
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(catalog.loadedPorts().has_value());

  writeList(kTwoPorts);
  EXPECT_EQ(awaitTask(catalog.load()).size(), 2);
  EXPECT_EQ(reads, 2);
}

TEST_F(PortCatalogTest, BadListFailsWholeAndIsRetried) {
  const QByteArray bad[] = {
      R"([{"code":"ITGOA","name":"Genova","lat":44.42,"lon":8.95},{"code":"XX","name":"Y","lat":"1","lon":2}])",
      R"([{"code":"ITGOA","name":"Genova","region":12,"lat":44.42,"lon":8.95}])",
      R"([{"code":"ITGOA")",
      R"({"ports":[]})",
  };
  for (const QByteArray& text : bad) {
    writeList(text);
    reads = 0;
    PortCatalog catalog(listPath(), countingReader());
    try {
      awaitTask(catalog.load());
      ADD_FAILURE() << "loaded " << text.constData();
    } catch (const PortFormatError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_FALSE(catalog.loadedPorts().has_value()) << text.constData();

    writeList(kTwoPorts);
    EXPECT_EQ(awaitTask(catalog.load()).size(), 2);
    EXPECT_EQ(reads, 2);
  }
}

TEST_F(PortCatalogTest, InstanceIsOneCatalogOfTheShippedList) {
  EXPECT_EQ(&PortCatalog::instance(), &PortCatalog::instance());
  EXPECT_EQ(PortCatalog::defaultPath(), QStringLiteral(":/assets/tools/sea_distance/ports.json"));
}

}  // namespace
