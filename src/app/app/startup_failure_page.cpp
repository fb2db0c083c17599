#include "app/startup_failure_page.h"

#include "shell/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {
namespace {

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return label;
}

}  // namespace

QString StartupFailurePage::databaseReason(const QString& path) {
  return QStringLiteral("The database file at %1 could not be opened.").arg(QDir::toNativeSeparators(path));
}

StartupFailurePage::StartupFailurePage(const QString& error, const QString& logPath, const QString& reason,
                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("startupFailurePage"));
  // The shell never started, so the theme is put in force here.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Theme::current().apply(*app);
  setAutoFillBackground(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);

  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("failureColumnWidget"));
  column->setMaximumWidth(560);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  auto* title = plainLabel(QStringLiteral("Tidewick could not start"), QStringLiteral("failureTitleLabel"), column);
  setTextStyle(title, TextStyle::Headline);
  layout->addWidget(title);

  if (!reason.isEmpty()) {
    auto* plain = plainLabel(reason, QStringLiteral("failureReasonLabel"), column);
    setTextStyle(plain, TextStyle::Body);
    layout->addWidget(plain);
  }
  // The error's own words: the sentence itself, or the detail under the
  // plain reason.
  auto* sentence = plainLabel(reason.isEmpty() ? error : QStringLiteral("Details: ") + error,
                              QStringLiteral("failureErrorLabel"), column);
  setTextStyle(sentence, reason.isEmpty() ? TextStyle::Body : TextStyle::Small);
  if (!reason.isEmpty()) setTextColor(sentence, colors().onSurfaceVariant);
  layout->addWidget(sentence);

  const QString where = logPath.isEmpty()
                            ? QStringLiteral("No crash log could be written; the details were printed to the console.")
                            : QStringLiteral("The details were written to the crash log:\n%1").arg(logPath);
  auto* path = plainLabel(where, QStringLiteral("failureLogPathLabel"), column);
  setTextStyle(path, TextStyle::Small);
  setTextColor(path, colors().onSurfaceVariant);
  layout->addWidget(path);

  auto* quit = new QPushButton(QStringLiteral("Quit"), column);
  quit->setObjectName(QStringLiteral("quitButton"));
  setButtonStyle(quit, ButtonStyle::Filled);
  quit->setDefault(true);
  connect(quit, &QPushButton::clicked, this, [this]() {
    if (QWidget* top = window()) top->close();
  });
  layout->addSpacing(8);
  layout->addWidget(quit, 0, Qt::AlignLeft);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(column, 4);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(2);
  setFocusProxy(quit);
}

StartupFailurePage* StartupFailurePage::show(QMainWindow* window, const QString& error, const QString& logPath,
                                             const QString& reason) {
  auto* page = new StartupFailurePage(error, logPath, reason);
  window->setCentralWidget(page);
  if (!window->isVisible()) window->show();
  page->setFocus();
  return page;
}

}  // namespace tw
