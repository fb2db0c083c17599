#pragma once
// The text field in which a port is typed on job forms. While the surveyor
// types, a list under the field offers matching ports of the port catalogue;
// choosing one writes its label into the field. The field stays free text:
// the placing screen stores whatever lineEdit() holds.
//
// The list is a small frameless window of its own that never takes the focus,
// so typing stays in the field; Up and Down move the highlight, Enter or a
// click chooses, Escape closes it.

#include "shared/ports/port.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tw {

class PortCatalog;

class PortField : public QWidget {
  Q_OBJECT

 public:
  // Data role of a suggestion row holding its second line, "<code> · <country>".
  static constexpr int DetailRole = Qt::UserRole + 1;
  static constexpr int kMaxListHeight = 320;
  static constexpr int kFallbackListWidth = 400;

  // `catalog` defaults to PortCatalog::instance().
  explicit PortField(const QString& label, QWidget* parent = nullptr, PortCatalog* catalog = nullptr);
  ~PortField() override;

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);

  // The suggestion list (a separate window) and what it offers.
  QFrame* suggestionPopup() const { return popup_; }
  QListWidget* suggestionList() const { return list_; }
  const QList<Port>& suggestions() const { return suggestions_; }
  int highlightedIndex() const { return highlighted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static QCoro::Task<> requestCatalog(PortCatalog* catalog);
  void updateSuggestions(const QString& text);
  void showPopup();
  void hidePopup();
  void highlight(int index);
  void choose(int index);

  PortCatalog* catalog_;
  QLabel* label_;
  QLineEdit* edit_;
  QFrame* popup_;
  QListWidget* list_;
  QList<Port> suggestions_;
  int highlighted_ = -1;
  bool loadRequested_ = false;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace tw
