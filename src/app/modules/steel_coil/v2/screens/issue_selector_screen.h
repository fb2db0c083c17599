#pragma once
// The full catalogue of coil issues in its groups, to tick issues and pick
// the cause or extent that rust and moisture issues need. Pushed directly
// over an entry screen (it has no route name of its own); "Done" hands the
// new list back, going back hands nothing.

#include "modules/steel_coil/v2/models/coil.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QPushButton;
class QToolButton;

namespace tw {
class ScreenFrame;
}

namespace tw::coil {

class IssueSelectorController;
struct SteelCoilIssueCategory;

class IssueSelectorScreen : public QWidget {
  Q_OBJECT
 public:
  explicit IssueSelectorScreen(const QList<SelectedIssue>& current, QWidget* parent = nullptr);

  // Pushes the selector over context's window with current; the new list
  // after "Done", none after going back.
  static QCoro::Task<std::optional<QList<SelectedIssue>>> pick(const QWidget* context, QList<SelectedIssue> current);

  IssueSelectorController* controller() const { return controller_; }

 private:
  struct Row {
    QFrame* frame = nullptr;
    QCheckBox* check = nullptr;
    QWidget* options = nullptr;  // the sub-option rows; null for an issue without
    QButtonGroup* group = nullptr;
  };

  QWidget* buildRow(const SteelCoilIssueCategory& issue, QWidget* parent);
  void render();
  void renderRow(const QString& issueId);
  void done();

  IssueSelectorController* controller_;
  ScreenFrame* frame_;
  QPushButton* done_;
  QHash<QString, Row> rows_;
};

}  // namespace tw::coil
