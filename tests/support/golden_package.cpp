#include "golden_package.h"

#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sstream>
#include <string>

namespace tw::test {

namespace {

bool isXmlPart(const std::string& name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// The part parsed and written again without formatting: two parts that say
// the same in the same order come out equal.
std::string canonicalXml(const QByteArray& bytes) {
  const std::unique_ptr<pugi::xml_document> doc = parseXml(bytes);
  std::ostringstream out;
  doc->save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// Where two texts part, with a little of each around it.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const std::size_t at = static_cast<std::size_t>(e - expected.begin());
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "differs at " + std::to_string(at) + "\n  golden:   " + expected.substr(from, 200) +
         "\n  produced: " + actual.substr(from, 200);
}

}  // namespace

void expectMatchesGoldenPackage(const QByteArray& docx, const QString& relativePath) {
  const QString source = qEnvironmentVariable("TIDEWICK_SOURCE_DIR");
  if (source.isEmpty()) GTEST_SKIP() << "TIDEWICK_SOURCE_DIR is not set; the golden package cannot be found";
  const QString path = source + QLatin1Char('/') + relativePath;
  if (qEnvironmentVariableIsSet("TIDEWICK_UPDATE_GOLDEN")) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    out.write(docx);
    GTEST_SKIP() << "wrote the golden package " << path.toStdString();
  }
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden package at " << path.toStdString();
  const std::vector<PackagePart> golden = readPackage(in.readAll());
  const std::vector<PackagePart> produced = readPackage(docx);
  ASSERT_EQ(partNames(produced), partNames(golden));
  for (std::size_t i = 0; i < golden.size(); ++i) {
    const std::string& name = golden[i].name;
    if (isXmlPart(name)) {
      const std::string expected = canonicalXml(golden[i].data);
      const std::string actual = canonicalXml(produced[i].data);
      EXPECT_TRUE(expected == actual) << name << " " << firstDifference(expected, actual);
    } else {
      EXPECT_TRUE(golden[i].data == produced[i].data)
          << name << ": " << produced[i].data.size() << " bytes, the golden part " << golden[i].data.size();
    }
  }
}

}  // namespace tw::test
