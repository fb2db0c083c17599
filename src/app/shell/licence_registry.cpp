/*
 * Keeps package names beside a function that gives the licence text, and runs those functions
 * afresh on each entries() call.
 */
#include "shell/licence_registry.h"

#include <QFile>

namespace tw {

LicenceRegistry& LicenceRegistry::instance() {
  static LicenceRegistry registry;
  return registry;
}

void LicenceRegistry::add(QStringList packages, TextSource source) {
  entries_.append(Pending{std::move(packages), std::move(source)});
}

void LicenceRegistry::addFile(QStringList packages, QString path) {
  add(std::move(packages), [path]() {
    QFile file(path);
    // A file that cannot be opened gives an empty text, and its entry stays listed.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  });
}

// An index out of range gives an empty list, through value()'s default Pending.
QStringList LicenceRegistry::packagesAt(int index) const { return entries_.value(index).packages; }

QList<LicenceEntry> LicenceRegistry::entries() const {
  QList<LicenceEntry> out;
  for (const Pending& p : entries_) out.append(LicenceEntry{p.packages, p.source ? p.source() : QString()});
  return out;
}

}  // namespace tw
