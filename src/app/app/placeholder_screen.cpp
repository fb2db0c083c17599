#include "app/placeholder_screen.h"

#include "shell/navigator.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& routeName, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("placeholderScreen"));
  setProperty("routeName", routeName);
  ScreenFrame* frame = ScreenFrame::fill(this, title);
  auto* note = new QLabel(QStringLiteral("This screen is not available in this version yet."));
  note->setObjectName(QStringLiteral("placeholderLabel"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setTextStyle(note, TextStyle::Body);
  setTextColor(note, colors().onSurfaceVariant);
  frame->setBody(note);
}

ScreenBuilder placeholderBuilder(const QString& title, const QString& routeName) {
  return [title, routeName](const RouteContext&) { return new PlaceholderScreen(title, routeName); };
}

}  // namespace tw
