#pragma once
// The issue selector's state without widgets: the chosen issues in the order
// they were ticked, each with its sub-option, the check that every ticked
// rust or moisture issue has its cause or extent, and the catalogue grouped
// for display.

#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"
#include "modules/steel_coil/v2/models/coil.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace tw::coil {

class IssueSelectorController : public QObject {
  Q_OBJECT
 public:
  static inline const QString kBandTitle = QStringLiteral("Mechanical / Physical Damage");
  static inline const QString kMissingSubOptionNotice =
      QStringLiteral("Please select a cause/extent for highlighted items.");

  // One group of the catalogue as listed; bandBefore marks the one group
  // that the "Mechanical / Physical Damage" band stands above.
  struct Group {
    QString name;
    bool bandBefore = false;
    QList<const SteelCoilIssueCategory*> issues;
  };

  // Filled from initial in its order; an id given twice keeps its first
  // position and takes the later sub-option.
  explicit IssueSelectorController(const QList<SelectedIssue>& initial, QObject* parent = nullptr);

  // The catalogue's groups in catalogue order, each with its issues in order.
  static const QList<Group>& groups();

  int count() const { return static_cast<int>(selections_.size()); }
  bool isTicked(const QString& issueId) const;
  std::optional<QString> subOptionOf(const QString& issueId) const;
  // Ticked, takes a sub-option, and has none chosen.
  bool isHighlighted(const QString& issueId) const;

  // Ticking appends the issue without a sub-option; unticking forgets it and
  // its sub-option. A tick of a ticked issue (or the reverse) changes nothing.
  void setTicked(const QString& issueId, bool ticked);
  // Stores the sub-option of a ticked issue; ignored for an unticked one.
  void chooseSubOption(const QString& issueId, const QString& subOptionId);
  void clearAll();

  // False while a ticked catalogue issue that takes a sub-option has none;
  // ids the catalogue does not know never block.
  bool canClose() const;
  QList<SelectedIssue> toList() const;

  QString titleText() const;  // "Select Issues (n)"
  QString doneText() const;   // "Done (n selected)"

 Q_SIGNALS:
  // One issue changed (its tick or its sub-option); an empty id means every
  // issue may have changed.
  void changed(const QString& issueId);

 private:
  int indexOf(const QString& issueId) const;

  QList<std::pair<QString, std::optional<QString>>> selections_;
};

}  // namespace tw::coil
