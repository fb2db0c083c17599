#pragma once
// A module's short user guide: titled sections, each with a summary, numbered
// steps, an optional tip and search keywords that are never shown. The guide
// screen (route "/guide") takes a ModuleGuide as its route argument.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

struct GuideSection {
  QString title;
  QString summary;
  QStringList steps;  // may be empty
  std::optional<QString> tip;
  QStringList keywords;

  // True when the query, trimmed and lower-cased, is empty or is contained in
  // the lower-cased title, summary, a step, the tip or a keyword.
  bool matches(const QString& query) const;
};

struct ModuleGuide {
  QString title;
  QList<GuideSection> sections;
};

// The query as matching uses it: surrounding white space removed, lower case.
QString normalizedGuideQuery(const QString& query);

}  // namespace tw

Q_DECLARE_METATYPE(tw::ModuleGuide)
