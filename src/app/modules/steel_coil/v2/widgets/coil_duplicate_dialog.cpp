#include "modules/steel_coil/v2/widgets/coil_duplicate_dialog.h"

#include "core/barcodes/barcode_display_text.h"

#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

QPushButton* choiceButton(KitDialog* dialog, const QString& text, const QString& name, ButtonStyle style,
                          CoilDuplicateChoice choice) {
  auto* button = new QPushButton(text, dialog);
  button->setObjectName(name);
  setButtonStyle(button, style);
  QObject::connect(button, &QPushButton::clicked, dialog,
                   [dialog, choice]() { dialog->finishWith(static_cast<int>(choice)); });
  return button;
}

KitDialog* duplicateDialog(const Coil& existing, const QString& fieldLabel) {
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("coilDuplicateDialog"));
  // A click outside does nothing (a dialog never closes that way); Escape
  // leaves it without a choice, which the screens take as "Cancel".
  const QString title = fieldLabel + QStringLiteral(" already in this job");
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 20);
  layout->setSpacing(16);
  auto* heading = new QLabel(title, dialog);
  heading->setObjectName(QStringLiteral("titleLabel"));
  heading->setWordWrap(true);
  setTextStyle(heading, TextStyle::Headline);
  layout->addWidget(heading);
  auto* message = new QLabel(QStringLiteral("Coil %1 already uses %2 \"%3\". What do you want to do?")
                                 .arg(existing.sequenceNum)
                                 .arg(fieldLabel, barcodeDisplayText(existing.barcode.value_or(QString()))),
                             dialog);
  message->setObjectName(QStringLiteral("messageLabel"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  setTextStyle(message, TextStyle::Body);
  setTextColor(message, colors().onSurfaceVariant);
  layout->addWidget(message);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(choiceButton(dialog, QStringLiteral("Cancel"), QStringLiteral("cancelButton"), ButtonStyle::Text,
                                  CoilDuplicateChoice::cancel));
  buttons->addWidget(choiceButton(dialog, QStringLiteral("Add anyway"), QStringLiteral("addAnywayButton"),
                                  ButtonStyle::Text, CoilDuplicateChoice::addAnyway));
  buttons->addWidget(choiceButton(dialog, QStringLiteral("View existing coil"), QStringLiteral("viewExistingButton"),
                                  ButtonStyle::Filled, CoilDuplicateChoice::viewExisting));
  layout->addLayout(buttons);
  dialog->setMinimumWidth(360);
  dialog->setMaximumWidth(560);
  return dialog;
}

}  // namespace

QCoro::Task<std::optional<CoilDuplicateChoice>> showCoilDuplicateDialog(const QWidget* context, Coil existing,
                                                                        QString fieldLabel) {
  DialogBuilder builder = [existing, fieldLabel](const RouteContext&) { return duplicateDialog(existing, fieldLabel); };
  QCoro::Task<QVariant> shown = showDialog(context, std::move(builder));
  const QVariant answer = co_await std::move(shown);
  if (answer.typeId() != QMetaType::Int) co_return std::nullopt;
  switch (answer.toInt()) {
    case static_cast<int>(CoilDuplicateChoice::cancel): co_return CoilDuplicateChoice::cancel;
    case static_cast<int>(CoilDuplicateChoice::addAnyway): co_return CoilDuplicateChoice::addAnyway;
    case static_cast<int>(CoilDuplicateChoice::viewExisting): co_return CoilDuplicateChoice::viewExisting;
    default: co_return std::nullopt;
  }
}

}  // namespace tw::coil
