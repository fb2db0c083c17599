/*
 * Shows a bottom sheet with two import sources and returns the chosen one, or nothing. The buttons
 * finish the sheet with the enum's number, which travels back as a QVariant and is turned into an
 * ImportSource again after the await. An answer of another type or value becomes nullopt.
 */
#include "modules/steel_coil/v2/screens/import_source_sheet.h"

#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

// The line is the background colour of a frame one pixel high; the border is switched off so that
// the frame adds no drawing of its own.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
  return line;
}

// One choice: its icon, its text and a chevron at the right.
QPushButton* choice(const QString& iconName, const QString& text, const QString& objectName, QWidget* parent) {
  // The button's own text and icon stay unset. Labels in a layout take their place, which allows a
  // second icon at the far right.
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(52);
  // Since the button has no text of its own, this gives assistive tools such as screen readers a
  // name for it.
  button->setAccessibleName(text);
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; }"
                     "QPushButton:hover { background: rgba(0, 0, 0, 18); }"));
  auto* row = new QHBoxLayout(button);
  row->setContentsMargins(24, 8, 16, 8);
  row->setSpacing(16);
  auto* icon = new QLabel(button);
  icon->setPixmap(Icons::pixmap(iconName, 24, colors().primary));
  auto* label = new QLabel(text, button);
  label->setObjectName(objectName + QStringLiteral("Label"));
  setTextColor(label, colors().onSurface);
  auto* chevron = new QLabel(button);
  chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, colors().onSurfaceVariant));
  // The labels let the mouse through, so the button gets hover and clicks over its whole area.
  for (QLabel* part : {icon, label, chevron}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon);
  // The text takes the spare width and so pushes the chevron to the right edge.
  row->addWidget(label, 1);
  row->addWidget(chevron);
  return button;
}

}  // namespace

// The widgets are created inside the builder, with the sheet as their parent, so they are deleted
// together with it.
QCoro::Task<std::optional<ImportSource>> showImportSourceSheet(const QWidget* context) {
  DialogBuilder builder = [](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("importSourceSheet"));
    auto* heading = new QLabel(QStringLiteral("Import labels"), sheet);
    heading->setObjectName(QStringLiteral("headingLabel"));
    heading->setContentsMargins(24, 4, 24, 12);
    setTextStyle(heading, TextStyle::Title);
    setTextColor(heading, colors().onSurface);
    sheet->body()->addWidget(heading);
    sheet->body()->addWidget(divider(sheet));
    QPushButton* gallery = choice(QStringLiteral("photo_library"), QStringLiteral("Pick from Gallery"),
                                  QStringLiteral("pickFromGalleryButton"), sheet);
    QPushButton* files = choice(QStringLiteral("folder"), QStringLiteral("Pick from Files"),
                                QStringLiteral("pickFromFilesButton"), sheet);
    sheet->body()->addWidget(gallery);
    sheet->body()->addWidget(files);
    sheet->body()->addWidget(divider(sheet));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonStyle(cancel, ButtonStyle::Text);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 8);
    actions->addStretch(1);
    actions->addWidget(cancel);
    sheet->body()->addLayout(actions);
    // The number is the enum's value, 0 for gallery and 1 for files; the switch below must know
    // every value sent from here.
    QObject::connect(gallery, &QPushButton::clicked, sheet,
                     [sheet]() { sheet->finishWith(static_cast<int>(ImportSource::gallery)); });
    QObject::connect(files, &QPushButton::clicked, sheet,
                     [sheet]() { sheet->finishWith(static_cast<int>(ImportSource::files)); });
    // Cancel sends no number, so it ends in the type check below like any other dismissal.
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet]() { sheet->dismiss(); });
    return sheet;
  };
  const QVariant answer = co_await showSheet(context, std::move(builder));
  // The check must come before toInt(): an invalid QVariant converts to 0, which is the number of
  // ImportSource::gallery, so a dismissed sheet would count as a choice.
  if (answer.typeId() != QMetaType::Int) co_return std::nullopt;
  switch (answer.toInt()) {
    case static_cast<int>(ImportSource::gallery): co_return ImportSource::gallery;
    case static_cast<int>(ImportSource::files): co_return ImportSource::files;
    default: co_return std::nullopt;
  }
}

}  // namespace tw::coil
