#include "modules/steel_coil/v2/widgets/waiting_scans_button.h"

#include "shell/icons.h"
#include "shell/theme.h"

#include <QMenu>

namespace tw::coil {

QString quotedBarcode(const QString& code) { return QStringLiteral("“") + code.trimmed() + QStringLiteral("”"); }

QString waitingScansLine(const QStringList& codes, bool locked) {
  if (codes.isEmpty()) return QString();
  QStringList quoted;
  for (const QString& code : codes) quoted << quotedBarcode(code);
  const bool one = codes.size() == 1;
  QString what;
  if (locked) {
    what = one ? QStringLiteral("it becomes the next coil once this one is saved.")
               : QStringLiteral("each becomes the next coil, in this order, once the one before is saved.");
  } else {
    what = one ? QStringLiteral("it becomes a coil as soon as this screen is free.")
               : QStringLiteral("each becomes a coil, in this order, as soon as this screen is free.");
  }
  return QStringLiteral("Waiting: ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" — ") + what;
}

WaitingScansButton::WaitingScansButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("dropWaitingScanButton"));
  setText(QStringLiteral("Drop"));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIcon(Icons::icon(QStringLiteral("close"), colors().primary));
  setAutoRaise(true);
  // A click on it leaves the keyboard where it was; Tab still reaches it.
  setFocusPolicy(Qt::TabFocus);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("dropWaitingScanMenu"));
  connect(this, &QToolButton::clicked, this, [this]() {
    if (codes_.size() == 1) Q_EMIT dropRequested(0);
  });
  hide();
}

void WaitingScansButton::setScans(const QStringList& codes) {
  codes_ = codes;
  menu_->clear();
  for (int i = 0; i < codes_.size(); ++i) {
    QAction* drop = menu_->addAction(QStringLiteral("Drop ") + quotedBarcode(codes_.at(i)));
    connect(drop, &QAction::triggered, this, [this, i]() { Q_EMIT dropRequested(i); });
  }
  // One scan is dropped by the click itself; several are picked from the menu.
  setMenu(codes_.size() > 1 ? menu_ : nullptr);
  setPopupMode(QToolButton::InstantPopup);
  setToolTip(codes_.size() == 1 ? QStringLiteral("Make no coil of ") + quotedBarcode(codes_.first())
                                : QStringLiteral("Pick a waiting scan to make no coil of"));
  setVisible(!codes_.isEmpty());
}

}  // namespace tw::coil
