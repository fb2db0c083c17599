#pragma once
// The module guide, route "/guide": the guide's sections as expandable
// entries under a search field. While a search is active only the matching
// sections are listed, each opened; ending the search closes them all again.

#include "core/guide/module_guide.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class ScreenFrame;

// One section: its title as a header that opens and closes the entry, and
// below it the summary, the numbered steps and the tip.
class GuideSectionTile : public QWidget {
  Q_OBJECT
 public:
  GuideSectionTile(const GuideSection& section, bool expanded, QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  void toggle() { setExpanded(!expanded_); }
  QWidget* header() const { return header_; }
  QWidget* details() const { return details_; }

 private:
  QString title_;
  QWidget* header_;
  QLabel* chevron_;
  QWidget* details_;
  bool expanded_ = false;
};

class GuideScreen : public QWidget {
  Q_OBJECT
 public:
  explicit GuideScreen(ModuleGuide guide, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QAction* clearAction() const { return clear_; }
  // The entries shown, in list order.
  QList<GuideSectionTile*> tiles() const;
  QLabel* noMatchesLabel() const { return noMatches_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  ModuleGuide guide_;
  ScreenFrame* frame_;
  QLineEdit* search_;
  QAction* clear_;
  QScrollArea* scroll_;
  QVBoxLayout* list_;
  QLabel* noMatches_;
  // Entries by section title and whether a search was active when they were
  // made: starting or ending a search makes every entry anew.
  QHash<QString, QPointer<GuideSectionTile>> tiles_;
};

}  // namespace tw
