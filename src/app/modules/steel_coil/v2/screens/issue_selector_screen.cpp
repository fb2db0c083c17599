#include "modules/steel_coil/v2/screens/issue_selector_screen.h"

#include "modules/steel_coil/v2/screens/issue_selector_controller.h"
#include "modules/steel_coil/v2/widgets/coil_entry_style.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tw::coil {

namespace {

constexpr std::chrono::milliseconds kNoticeDuration{4000};

QColor highlightColor() {
  QColor tint = colors().errorContainer.isValid() ? colors().errorContainer : colors().error;
  tint.setAlphaF(0.3f);
  return tint;
}

}  // namespace

IssueSelectorScreen::IssueSelectorScreen(const QList<SelectedIssue>& current, QWidget* parent)
    : QWidget(parent), controller_(new IssueSelectorController(current, this)) {
  setObjectName(QStringLiteral("issueSelectorScreen"));
  frame_ = ScreenFrame::fill(this, controller_->titleText());
  QToolButton* clear = frame_->addAction(QString(), QStringLiteral("Clear All"), QStringLiteral("clearAllButton"));
  clear->setToolButtonStyle(Qt::ToolButtonTextOnly);
  clear->setText(QStringLiteral("Clear All"));
  setTextColor(clear, colors().primary);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("issueSelectorBodyWidget"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  const ScrollColumn list = makeScrollColumn(QStringLiteral("issueSelector"), {8, 0, 8, 0}, 0);
  bodyLayout->addWidget(list.scroll, 1);

  for (const IssueSelectorController::Group& group : IssueSelectorController::groups()) {
    if (group.bandBefore) {
      auto* band = new QLabel(IssueSelectorController::kBandTitle, list.column);
      band->setObjectName(QStringLiteral("mechanicalBandLabel"));
      QFont bold = band->font();
      bold.setBold(true);
      band->setFont(bold);
      band->setAutoFillBackground(true);
      QPalette shade = band->palette();
      shade.setColor(QPalette::Window, colors().surfaceContainerHighest);
      band->setPalette(shade);
      band->setContentsMargins(12, 10, 12, 10);
      list.layout->addSpacing(8);
      list.layout->addWidget(band);
    }
    QLabel* heading = makeEntrySectionHeading(group.name, QStringLiteral("groupHeadingLabel"), list.column);
    heading->setContentsMargins(8, 14, 8, 4);
    list.layout->addWidget(heading);
    for (const SteelCoilIssueCategory* issue : group.issues) list.layout->addWidget(buildRow(*issue, list.column));
  }
  // Room to scroll the last rows clear of the button.
  list.layout->addSpacing(96);
  list.layout->addStretch(1);

  done_ = new QPushButton(body);
  done_->setObjectName(QStringLiteral("doneButton"));
  setButtonStyle(done_, ButtonStyle::Filled);
  done_->setFixedHeight(48);
  auto* doneHolder = new QWidget(body);
  auto* doneLayout = new QVBoxLayout(doneHolder);
  doneLayout->setContentsMargins(16, 8, 16, 16);
  doneLayout->addWidget(done_);
  bodyLayout->addWidget(doneHolder);
  frame_->setBody(body);

  connect(clear, &QToolButton::clicked, controller_, &IssueSelectorController::clearAll);
  connect(done_, &QPushButton::clicked, this, &IssueSelectorScreen::done);
  connect(controller_, &IssueSelectorController::changed, this, [this](const QString& issueId) {
    if (issueId.isEmpty()) {
      for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) renderRow(it.key());
    } else {
      renderRow(issueId);
    }
    render();
  });
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) renderRow(it.key());
  render();
}

QWidget* IssueSelectorScreen::buildRow(const SteelCoilIssueCategory& issue, QWidget* parent) {
  const QString id = issue.idText();
  Row row;
  row.frame = new QFrame(parent);
  row.frame->setObjectName(id + QStringLiteral("RowFrame"));
  auto* layout = new QVBoxLayout(row.frame);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setSpacing(0);
  row.check = new QCheckBox(issue.labelText(), row.frame);
  row.check->setObjectName(id + QStringLiteral("CheckBox"));
  row.check->setMinimumHeight(32);
  layout->addWidget(row.check);
  connect(row.check, &QCheckBox::toggled, this, [this, id](bool on) { controller_->setTicked(id, on); });

  if (issue.subOptionKind) {
    const auto options = subOptionsFor(*issue.subOptionKind);
    if (!options.empty()) {
      row.options = new QWidget(row.frame);
      row.options->setObjectName(id + QStringLiteral("OptionsWidget"));
      // Dense rows of two options each, so the room the options keep under
      // an issue that is not ticked is small.
      auto* optionsLayout = new QGridLayout(row.options);
      optionsLayout->setContentsMargins(32, 0, 0, 4);
      optionsLayout->setHorizontalSpacing(16);
      optionsLayout->setVerticalSpacing(0);
      optionsLayout->setColumnStretch(0, 1);
      optionsLayout->setColumnStretch(1, 1);
      row.group = new QButtonGroup(row.options);
      row.group->setExclusive(true);
      for (const SteelCoilSubOption& option : options) {
        auto* radio = new QRadioButton(option.labelText(), row.options);
        radio->setObjectName(id + QStringLiteral("_") + option.idText() + QStringLiteral("RadioButton"));
        radio->setProperty("subOptionId", option.idText());
        radio->setMinimumHeight(24);
        const int index = static_cast<int>(row.group->buttons().size());
        row.group->addButton(radio);
        optionsLayout->addWidget(radio, index / 2, index % 2);
        const QString sub = option.idText();
        connect(radio, &QRadioButton::clicked, this, [this, id, sub]() { controller_->chooseSubOption(id, sub); });
      }
      // The options' room stays while they are hidden: ticking an issue opens
      // them into it and moves no row below, so the next click lands on the
      // issue it aims at.
      QSizePolicy keep = row.options->sizePolicy();
      keep.setRetainSizeWhenHidden(true);
      row.options->setSizePolicy(keep);
      row.options->hide();
      layout->addWidget(row.options);
    }
  }
  rows_.insert(id, row);
  return row.frame;
}

void IssueSelectorScreen::renderRow(const QString& issueId) {
  const auto it = rows_.constFind(issueId);
  if (it == rows_.cend()) return;  // an id the catalogue does not know has no row
  const Row& row = *it;
  const bool ticked = controller_->isTicked(issueId);
  {
    const QSignalBlocker block(row.check);
    row.check->setChecked(ticked);
  }
  const bool highlighted = controller_->isHighlighted(issueId);
  if (row.frame->property("highlighted").toBool() != highlighted || row.frame->styleSheet().isEmpty()) {
    const QColor tint = highlighted ? highlightColor() : QColor(Qt::transparent);
    row.frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, %5); border-radius: 8px; }")
                                 .arg(row.frame->objectName())
                                 .arg(tint.red())
                                 .arg(tint.green())
                                 .arg(tint.blue())
                                 .arg(tint.alpha()));
    row.frame->setProperty("highlighted", highlighted);
  }
  if (!row.options) return;
  row.options->setVisible(ticked);
  const std::optional<QString> chosen = controller_->subOptionOf(issueId);
  // Exclusive groups cannot show no choice, so the group lets go while it is set.
  row.group->setExclusive(false);
  for (QAbstractButton* button : row.group->buttons()) {
    const QSignalBlocker block(button);
    button->setChecked(chosen && button->property("subOptionId").toString() == *chosen);
  }
  row.group->setExclusive(true);
}

void IssueSelectorScreen::render() {
  frame_->setTitle(controller_->titleText());
  done_->setText(controller_->doneText());
}

void IssueSelectorScreen::done() {
  if (!controller_->canClose()) {
    showNotice(this, IssueSelectorController::kMissingSubOptionNotice, std::nullopt, kNoticeDuration);
    return;
  }
  if (Route* route = Route::of(this)) route->close(QVariant::fromValue(controller_->toList()));
}

QCoro::Task<std::optional<QList<SelectedIssue>>> IssueSelectorScreen::pick(const QWidget* context,
                                                                           QList<SelectedIssue> current) {
  Navigator* nav = Navigator::of(context);
  if (!nav) co_return std::nullopt;
  ScreenBuilder builder = [current](const RouteContext&) { return new IssueSelectorScreen(current); };
  QCoro::Task<QVariant> pushed = nav->push(QStringLiteral("IssueSelectorScreen"), std::move(builder));
  const QVariant result = co_await std::move(pushed);
  if (!result.canConvert<QList<SelectedIssue>>()) co_return std::nullopt;
  co_return result.value<QList<SelectedIssue>>();
}

}  // namespace tw::coil
