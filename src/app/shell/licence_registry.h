#pragma once
// The program's list of licences of the third-party data and code it ships.
// An entry's text is read only when somebody reads the list.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tw {

struct LicenceEntry {
  QStringList packages;
  QString text;
};

class LicenceRegistry {
 public:
  using TextSource = std::function<QString()>;

  static LicenceRegistry& instance();

  // Adds an entry whose text comes from source when the list is read.
  void add(QStringList packages, TextSource source);
  // Adds an entry whose text is a file or resource (":/assets/...").
  void addFile(QStringList packages, QString path);

  int count() const { return static_cast<int>(entries_.size()); }
  QStringList packagesAt(int index) const;
  // Reads every entry's text now.
  QList<LicenceEntry> entries() const;

 private:
  struct Pending {
    QStringList packages;
    TextSource source;
  };
  QList<Pending> entries_;
};

// Where start-up lists the sea route data's licence.
inline constexpr const char* kSeaRouteLicencePackage = "searoute";
inline constexpr const char* kSeaRouteLicencePath = ":/assets/tools/sea_distance/SEAROUTE_LICENCE.txt";

}  // namespace tw
