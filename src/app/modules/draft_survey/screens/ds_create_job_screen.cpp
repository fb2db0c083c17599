/*
 * Builds the new job form on top of the shared job form and ties its widgets to the controller.
 * Each edit goes straight into the controller, which holds the values a save writes, and its
 * changed() signal comes back to render(). The button and the Return key both run save(), which
 * waits for the controller's result and passes it to answerPress(), either as the new job or as an
 * empty value.
 */
#include "modules/draft_survey/screens/ds_create_job_screen.h"

#include "core/async/tasks.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_create_job_controller.h"
#include "modules/draft_survey/screens/ds_job_form_parts.h"
#include "shared/widgets/form_fields.h"
#include "shell/notice_area.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

using Controller = DsCreateJobController;

DsCreateJobScreen::DsCreateJobScreen(DsCreateJobController* given, QWidget* parent)
    : JobFormScreenOver(given ? given : new DsCreateJobController,
                        {QStringLiteral("dsCreateJob"), QStringLiteral("New Draft Survey Job")}, parent) {
  QVBoxLayout* column = this->column();
  QWidget* form = this->form();
  column->addSpacing(10);
  operation_ = makeDsOperationField(0, form);
  client_ = makeLineField(QStringLiteral("clientLineEdit"), form);
  ourRef_ = makeLineField(QStringLiteral("ourRefLineEdit"), form);
  cargo_ = makeLineField(QStringLiteral("cargoLineEdit"), form);
  // Only the first pair names its type and the others take theirs from it, so it has to say
  // QWidget* to fit the combo box and the line edits alike.
  for (const auto& [label, field] : {std::pair<QString, QWidget*>{QStringLiteral("Operation"), operation_},
                                     {QStringLiteral("Client"), client_},
                                     {QStringLiteral("Our Ref"), ourRef_},
                                     {QStringLiteral("Cargo"), cargo_}}) {
    column->addWidget(makeFieldLabel(label, field, form));
    column->addWidget(field);
    column->addSpacing(10);
  }

  standardTankSet_ = new QCheckBox(QStringLiteral("Start with standard tank set"), form);
  standardTankSet_->setObjectName(QStringLiteral("standardTankSetCheckBox"));
  auto* explanation = new QLabel(QStringLiteral("Forepeak, Deeptank, DB 1-5 P/S, Topside 1-5 P/S, Aftpeak, Fresh Water "
                                                "P/S - names editable, unused tanks are ignored"),
                                 form);
  explanation->setObjectName(QStringLiteral("standardTankSetLabel"));
  explanation->setWordWrap(true);
  setTextStyle(explanation, TextStyle::Small);
  setTextColor(explanation, colors().onSurfaceVariant);
  explanation->setContentsMargins(26, 0, 0, 0);
  column->addWidget(standardTankSet_);
  column->addWidget(explanation);

  QPushButton* create = pinAction(QStringLiteral("Create Job"), QStringLiteral("createJobButton"));
  guardLeaving([this]() { return controller()->hasUnsavedEdits(); });

  const JobHeaderFields& fields = header();
  // Follows the column from top to bottom, with the button last.
  setTabOrderAfterHeader({operation_, client_, ourRef_, cargo_, standardTankSet_, create});

  const std::pair<QLineEdit*, Controller::TextField> texts[] = {
      {client_, Controller::Client}, {ourRef_, Controller::OurRef}, {cargo_, Controller::Cargo}};
  for (const auto& [edit, field] : texts) {
    // f is a copy of the field: the loop's binding refers into texts, an array that is gone once
    // the constructor returns.
    connect(edit, &QLineEdit::textChanged, this,
            [this, f = field](const QString& text) { controller()->setText(f, text); });
  }
  pressOnReturn({fields.name, fields.vessel, client_, ourRef_, cargo_}, [this]() { runAndForget(save()); });
  // Index 1 is discharge; any other index, -1 for no choice included, counts as loading, which is
  // also the controller's default.
  connect(operation_, &QComboBox::currentIndexChanged, this, [this](int index) {
    controller()->setOperation(index == 1 ? DsOperation::discharge : DsOperation::loading);
  });
  connect(standardTankSet_, &QCheckBox::toggled, this, [this](bool on) { controller()->setStandardTankSet(on); });
  connect(create, &QPushButton::clicked, this, [this]() { runAndForget(save()); });
  connect(controller(), &Controller::changed, this, &DsCreateJobScreen::render);
  connect(controller(), &Controller::failed, this, [this](const QString& notice) {
    // Hides the notice of an earlier failed press before the new one is shown.
    hideNotice(this);
    showNotice(this, notice);
  });
  // Draws the first state by hand, since render() otherwise runs only on changed().
  render();
}

void DsCreateJobScreen::render() {
  renderForm();
  // The controller copies the choice when the press is accepted, so a tick made during the write
  // would not reach it.
  standardTankSet_->setEnabled(!controller()->isSaving());
}

QCoro::Task<> DsCreateJobScreen::save() {
  QPointer<DsCreateJobScreen> self(this);
  QCoro::Task<std::optional<DsJob>> saving = controller()->save();
  const std::optional<DsJob> job = co_await std::move(saving);
  // The screen can be closed while the write runs, and its members must not be touched after that.
  if (!self) co_return;
  // The form answers whoever opened it with the new job, so the opener
  // follows the card as it follows one it opened itself.
  const QVariant created = job ? QVariant::fromValue(*job) : QVariant();
  // A job whose survey or tanks failed still arrives here as a job, after failed() has already put
  // up its notice.
  answerPress(created, QString(), routes::kDraftSurveyJob, created);
}

}  // namespace tw
