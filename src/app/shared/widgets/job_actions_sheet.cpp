#include "shared/widgets/job_actions_sheet.h"

#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {
namespace {

QPushButton* sheetEntry(const QString& iconName, const QString& text, const QString& objectName, const QColor& color,
                        QWidget* parent) {
  auto* button = new QPushButton(Icons::icon(iconName, color), text, parent);
  button->setObjectName(objectName);
  button->setIconSize(QSize(24, 24));
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 14px 24px; border: none; "
                                       "background: transparent; color: %1; font-size: 11pt; }"
                                       "QPushButton:hover { background: rgba(0, 0, 0, 18); }")
                            .arg(color.name()));
  return button;
}

}  // namespace

QCoro::Task<std::optional<JobSheetAction>> showJobActionsSheet(const QWidget* context, QString jobName,
                                                               bool includeDelete) {
  DialogBuilder builder = [jobName, includeDelete](const RouteContext&) {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("jobActionsSheet"));
    auto* heading = new QLabel(jobName, sheet);
    heading->setObjectName(QStringLiteral("titleLabel"));
    heading->setContentsMargins(24, 4, 24, 12);
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::Title);
    setTextColor(heading, colors().onSurface);
    sheet->body()->addWidget(heading);
    QPushButton* exportButton = sheetEntry(QStringLiteral("share"), QStringLiteral("Export job"),
                                           QStringLiteral("exportJobButton"), colors().onSurface, sheet);
    sheet->body()->addWidget(exportButton);
    QObject::connect(exportButton, &QPushButton::clicked, sheet,
                     [sheet]() { sheet->finishWith(static_cast<int>(JobSheetAction::Export)); });
    if (includeDelete) {
      QPushButton* deleteButton = sheetEntry(QStringLiteral("delete"), QStringLiteral("Delete job"),
                                             QStringLiteral("deleteJobButton"), colors().error, sheet);
      sheet->body()->addWidget(deleteButton);
      QObject::connect(deleteButton, &QPushButton::clicked, sheet,
                       [sheet]() { sheet->finishWith(static_cast<int>(JobSheetAction::Delete)); });
    }
    return sheet;
  };
  const QVariant answer = co_await showSheet(context, std::move(builder));
  if (answer.typeId() != QMetaType::Int) co_return std::nullopt;
  switch (answer.toInt()) {
    case static_cast<int>(JobSheetAction::Export): co_return JobSheetAction::Export;
    case static_cast<int>(JobSheetAction::Delete): co_return JobSheetAction::Delete;
    default: co_return std::nullopt;
  }
}

}  // namespace tw
