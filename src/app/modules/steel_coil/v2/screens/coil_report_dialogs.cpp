/*
 * Opens the two dialogs of the report export and waits for them as coroutines. The scope dialog is
 * made by a builder passed to showDialog, and its choice travels back as an int in a QVariant,
 * which is turned into the enum again here. The past reports sheet is a shared one, given the
 * module's type and empty text.
 */
#include "modules/steel_coil/v2/screens/coil_report_dialogs.h"

#include "shared/jobs/widgets/report_export.h"
#include "shell/kit_dialog.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw::coil {

QCoro::Task<std::optional<CoilReportScope>> chooseReportScope(const QWidget* context) {
  // The builder makes a new dialog with its default set inside, so an earlier choice is not
  // carried over to the next opening.
  DialogBuilder builder = [](const RouteContext&) {
    auto* dialog = new KitDialog;
    dialog->setObjectName(QStringLiteral("reportScopeDialog"));
    dialog->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Export Report"), dialog);
    title->setObjectName(QStringLiteral("titleLabel"));
    setTextStyle(title, TextStyle::Headline);
    auto* damaged = new QRadioButton(QStringLiteral("Damaged coils only"), dialog);
    damaged->setObjectName(QStringLiteral("damagedOnlyRadioButton"));
    damaged->setChecked(true);
    auto* all = new QRadioButton(QStringLiteral("All coils"), dialog);
    all->setObjectName(QStringLiteral("allCoilsRadioButton"));
    // A QButtonGroup is exclusive by default. With one button checked from the start, exactly one
    // stays checked, so the export handler needs to look at only one of them.
    auto* group = new QButtonGroup(dialog);
    group->addButton(damaged);
    group->addButton(all);
    auto* note = new QLabel(
        QStringLiteral("All coils lists every coil on the job. On large jobs this makes a bigger file and a slower "
                       "export."),
        dialog);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setWordWrap(true);
    setTextStyle(note, TextStyle::Small);
    setTextColor(note, colors().onSurfaceVariant);
    const DialogButtonRow buttons = makeDialogButtonRow(dialog, QStringLiteral("Export"),
                                                        QStringLiteral("exportButton"), ButtonStyle::Filled, false);
    QPushButton* cancel = buttons.cancel;
    QPushButton* exportButton = buttons.action;
    layout->addWidget(title);
    layout->addWidget(damaged);
    layout->addWidget(all);
    layout->addWidget(note);
    layout->addLayout(buttons.layout);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog]() { dialog->dismiss(); });
    QObject::connect(exportButton, &QPushButton::clicked, dialog, [dialog, all]() {
      // The scope is sent as a plain int because the caller tests for exactly that type. Another
      // type here would make every export look cancelled.
      dialog->finishWith(static_cast<int>(all->isChecked() ? CoilReportScope::allCoils : CoilReportScope::damagedOnly));
    });
    return dialog;
  };
  const QVariant answer = co_await showDialog(context, std::move(builder));
  // Only the Export button answers with an int; any other answer counts as no choice.
  if (answer.typeId() != QMetaType::Int) co_return std::nullopt;
  co_return answer.toInt() == static_cast<int>(CoilReportScope::allCoils) ? CoilReportScope::allCoils
                                                                          : CoilReportScope::damagedOnly;
}

// The repository is passed on by address and the sheet is awaited, so it has to outlive the sheet.
QCoro::Task<> showPastReportsSheet(const QWidget* context, long long jobId, ReportGenerationsRepository& reports) {
  PastReportsSheetLook look;
  look.moduleType = QStringLiteral("steel_coil");
  look.emptyText = QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one.");
  co_await showJobPastReports(context, jobId, &reports, std::move(look));
}

}  // namespace tw::coil
