#pragma once
// The "Damages" block of a coil entry screen: the chosen issues as coloured
// chips, each removable by its close mark, and the button that opens the
// issue selector. It shows the list it is given and reports the surveyor's
// actions; it never changes the list itself.

#include "modules/steel_coil/v2/models/coil.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tw {
class FlowLayout;
}

namespace tw::coil {

class DamagesSection : public QWidget {
  Q_OBJECT
 public:
  explicit DamagesSection(QWidget* parent = nullptr);

  void setIssues(const QList<SelectedIssue>& issues);
  void setOnEdit(std::function<void()> onEdit) { onEdit_ = std::move(onEdit); }
  void setOnRemove(std::function<void(const QString& issueId)> onRemove) { onRemove_ = std::move(onRemove); }

  // The chip colour: the colour of the issue's catalogue group, grey for an
  // unknown issue or a group without a colour.
  static QColor colorFor(const SelectedIssue& issue);

 private:
  QWidget* makeChip(const SelectedIssue& issue);

  QWidget* chips_;
  FlowLayout* flow_;
  QLabel* empty_;
  QPushButton* edit_;
  std::function<void()> onEdit_;
  std::function<void(const QString&)> onRemove_;
};

}  // namespace tw::coil
