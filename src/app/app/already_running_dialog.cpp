#include "app/already_running_dialog.h"

#include "shell/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

namespace {

QLabel* dialogLabel(const QString& text, const QString& objectName, TextStyle style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setTextStyle(label, style);
  return label;
}

}  // namespace

QString AlreadyRunningDialog::text(const QString& documentsFolder, Why why) {
  return title() + QLatin1Char('\n') + lead(why) + QLatin1Char('\n') + QDir::toNativeSeparators(documentsFolder) +
         QLatin1Char('\n') + advice(why);
}

AlreadyRunningDialog::AlreadyRunningDialog(const QString& documentsFolder, Why why, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("alreadyRunningDialog"));
  // No shell runs in this start, so the theme is put in force here.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Theme::current().apply(*app);
  setWindowTitle(QStringLiteral("Tidewick"));
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(12);

  layout->addWidget(dialogLabel(title(), QStringLiteral("alreadyRunningTitleLabel"), TextStyle::Title, this));
  layout->addWidget(dialogLabel(lead(why), QStringLiteral("alreadyRunningLeadLabel"), TextStyle::Body, this));
  auto* folder = dialogLabel(QDir::toNativeSeparators(documentsFolder), QStringLiteral("alreadyRunningFolderLabel"),
                             TextStyle::Label, this);
  setTextColor(folder, colors().onSurface);
  layout->addWidget(folder);
  layout->addWidget(dialogLabel(advice(why), QStringLiteral("alreadyRunningAdviceLabel"), TextStyle::Body, this));

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  setButtonStyle(close, ButtonStyle::Filled);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addSpacing(4);
  layout->addWidget(close, 0, Qt::AlignRight);

  // Wrapped labels take the height they need at this width, no more.
  constexpr int kWidth = 480;
  setFixedSize(kWidth, layout->totalHeightForWidth(kWidth));
  setFocusProxy(close);
}

}  // namespace tw
