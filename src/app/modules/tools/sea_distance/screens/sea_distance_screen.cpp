#include "modules/tools/sea_distance/screens/sea_distance_screen.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "modules/tools/screens/cargo_intake_controller.h"
#include "modules/tools/sea_distance/widgets/port_search_sheet.h"
#include "modules/tools/sea_distance/widgets/sea_distance_map.h"
#include "modules/tools/widgets/choice_chip.h"
#include "shared/ports/port_search.h"
#include "shared/widgets/date_time_pickers.h"
#include "shared/widgets/number_field.h"
#include "shell/cards.h"
#include "shell/desktop_input.h"
#include "shell/focus_return.h"
#include "shell/icons.h"
#include "shell/pressable_row.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"
#include "shell/type_ahead.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace tw {

using namespace sea_distance;

namespace {

constexpr int kLineLabelWidth = 130;
const QString kViaFocusKey = QStringLiteral("sea-via-port");

QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

// Forward for Tab, backward for Shift+Tab; none for any other key.
std::optional<bool> tabDirection(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  if (key.key() == Qt::Key_Backtab) return false;
  if (key.key() == Qt::Key_Tab) return !(key.modifiers() & Qt::ShiftModifier);
  return std::nullopt;
}

// A key that types text: printable, without Control, Alt or Meta.
bool typesText(const QKeyEvent& key) {
  const QString text = key.text();
  const bool plain = (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  return plain && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// A character a figure starts with: a digit or a decimal sign. No port's
// name starts with one.
bool startsAFigure(const QString& text) {
  return text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.') || text.at(0) == QLatin1Char(','));
}

QLabel* iconLabel(const QString& icon, const QColor& color, int size = 20) {
  auto* label = new QLabel;
  label->setPixmap(Icons::pixmap(icon, size, color));
  label->setFixedSize(size, size);
  label->setProperty("iconName", icon);
  return label;
}

// A read-only field that opens a picker when pressed: its text (dimmed while
// it only prompts), then a search or calendar sign, or a clear button.
class PickField : public PressableRow {
 public:
  PickField(const QString& objectName, const QString& icon) {
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // As tall as the text fields beside it.
    setFixedHeight(QLineEdit().sizeHint().height());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 6, 0);
    layout->setSpacing(8);
    text_ = textLabel(QString(), QStringLiteral("fieldTextLabel"), TextStyle::Body, colors().onSurface);
    text_->setWordWrap(false);
    layout->addWidget(text_, 1);
    icon_ = iconLabel(icon, colors().onSurfaceVariant);
    layout->addWidget(icon_);
    clear_ = makeIconButton(QStringLiteral("close"), QStringLiteral("Clear"),
                            objectName.chopped(6) + QStringLiteral("ClearToolButton"), this, 16);
    clear_->setFixedSize(28, 28);
    clear_->setStyleSheet(QStringLiteral("QToolButton { padding: 4px; border-radius: 14px; }"));
    clear_->hide();
    layout->addWidget(clear_);
  }

  QToolButton* clearButton() const { return clear_; }

  // Letters typed while the field has the focus (a port field's search);
  // without it they do nothing.
  std::function<void(const QString&)> onTyped;
  // A blank typed while the field has the focus: true when it was taken as
  // text (a search under way), else it presses the field.
  std::function<bool()> onBlank;
  // Tab (forward) or Shift+Tab while the field has the focus: true when it
  // was taken (a search under way), else the keyboard moves on as usual.
  std::function<bool(bool forward)> onTab;
  // A dead key (^ on a French keyboard): true when it was taken (a search
  // under way, whose next letter it accents).
  std::function<bool(int key)> onDeadKey;

  // The value's text, or the prompt when there is none; the clear button
  // replaces the sign while clearable and set.
  void show(const std::optional<QString>& value, const QString& prompt, bool clearable) {
    text_->setText(value.value_or(prompt));
    setTextColor(text_, value ? colors().onSurface : colors().onSurfaceVariant);
    const bool showClear = clearable && value.has_value();
    clear_->setVisible(showClear);
    icon_->setVisible(!showClear);
  }

 protected:
  bool event(QEvent* event) override {
    // Tab is taken before the key reaches keyPressEvent.
    if (event->type() == QEvent::KeyPress && onTab) {
      if (const std::optional<bool> forward = tabDirection(*static_cast<QKeyEvent*>(event));
          forward && onTab(*forward)) {
        event->accept();
        return true;
      }
    }
    return PressableRow::event(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (onDeadKey && isDeadKey(event->key()) && onDeadKey(event->key())) {
      event->accept();
      return;
    }
    const QString text = event->text();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const bool printable =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
    // A blank is the press key of the row, unless a search is under way;
    // letters go to the search.
    const bool blank = text == QStringLiteral(" ");
    if (onTyped && plain && printable && (!blank || (onBlank && onBlank()))) {
      if (!blank) onTyped(text);
      event->accept();
      return;
    }
    PressableRow::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    QColor fill = colors().surfaceContainerLowest;
    if (isHovered()) fill = colors().surfaceContainerLow;
    painter.setBrush(fill);
    painter.setPen(QPen(focused ? colors().primary : colors().outline, focused ? 2 : 1));
    const qreal inset = focused ? 1 : 0.5;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
  }

 private:
  QLabel* text_;
  QLabel* icon_;
  QToolButton* clear_;
};

// A caption over a control.
QWidget* captioned(const QString& caption, QWidget* control) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  QLabel* label = textLabel(caption, control->objectName() + QStringLiteral("CaptionLabel"), TextStyle::Label,
                            colors().onSurfaceVariant);
  label->setBuddy(control);
  layout->addWidget(label);
  layout->addWidget(control);
  return box;
}

// A decimal field with its unit after it.
QWidget* numberField(const QString& caption, const QString& unit, const QString& objectName, const QString& text,
                     QLineEdit** edit) {
  *edit = new QLineEdit(text);
  (*edit)->setObjectName(objectName);
  QLabel* notANumber = attachNumberCheck(*edit, kToolsNumberFormat);
  auto* row = new QWidget;
  row->setObjectName(objectName.chopped(8) + QStringLiteral("RowWidget"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(*edit, 1);
  line->addWidget(
      textLabel(unit, objectName.chopped(8) + QStringLiteral("UnitLabel"), TextStyle::Body, colors().onSurfaceVariant));
  auto* box = captioned(caption, row);
  static_cast<QLabel*>(box->layout()->itemAt(0)->widget())->setBuddy(*edit);
  box->layout()->addWidget(notANumber);
  return box;
}

QVBoxLayout* titledCard(QFrame* card, const QString& title, const QString& titleName) {
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  layout->addWidget(textLabel(title, titleName, TextStyle::Title, colors().onSurface));
  return layout;
}

QFrame* divider() {
  auto* line = new QFrame;
  line->setObjectName(QStringLiteral("dividerFrame"));
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(colors().outlineVariant.name()));
  return line;
}

// A label column 130 px wide with the value beside it.
QWidget* kvLine(const QString& label, const QString& value, const QString& name) {
  auto* row = new QWidget;
  row->setObjectName(name + QStringLiteral("LineWidget"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel* caption = textLabel(label, QStringLiteral("lineLabel"), TextStyle::Small, colors().onSurfaceVariant);
  caption->setFixedWidth(kLineLabelWidth);
  layout->addWidget(caption, 0, Qt::AlignTop);
  QLabel* text = textLabel(value, QStringLiteral("lineValueLabel"), TextStyle::Body, colors().onSurface);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text, 1);
  return row;
}

PickField* pickField(QWidget* widget) { return static_cast<PickField*>(widget); }

}  // namespace

SeaDistanceScreen::SeaDistanceScreen(QWidget* parent)
    : SeaDistanceScreen(SeaDistanceController::shippedSources(), parent) {}

SeaDistanceScreen::SeaDistanceScreen(SeaDistanceController::Sources sources, QWidget* parent)
    : QWidget(parent), controller_(new SeaDistanceController(std::move(sources), this)) {
  setObjectName(QStringLiteral("seaDistanceScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Sea Distance"));
  frame_->setCenteredTitle(true);
  const ScrollColumn body = makeScrollColumn(QStringLiteral("seaDistance"), {16, 16, 16, 24}, 16);
  scroll_ = body.scroll;
  column_ = body.column;
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  frame_->setBody(scroll_, BodyWidth::Full);

  for (QWidget* card : {buildRouteCard(), buildParamsCard()}) {
    auto* narrow = new ContentWidth(card);
    narrowCards_.append(narrow);
    body.layout->addWidget(narrow);
  }
  resultsCard_ = makeCard(QStringLiteral("resultsCardFrame"));
  auto* resultsLayout = titledCard(resultsCard_, QStringLiteral("Results"), QStringLiteral("resultsTitleLabel"));
  resultsBody_ = new QWidget;
  resultsLayout->addWidget(resultsBody_);
  auto* narrowResults = new ContentWidth(resultsCard_);
  narrowCards_.append(narrowResults);
  body.layout->addWidget(narrowResults);

  mapCard_ = makeCard(QStringLiteral("mapCardFrame"));
  auto* mapLayout = titledCard(mapCard_, QStringLiteral("Route map"), QStringLiteral("mapTitleLabel"));
  mapLayout->addWidget(
      textLabel(QStringLiteral("Drag to pan, pinch to zoom; the fit button reframes the route. Indicative routing."),
                QStringLiteral("mapHintLabel"), TextStyle::Small, colors().onSurfaceVariant));
  mapCard_->hide();
  body.layout->addWidget(mapCard_);
  body.layout->addStretch(1);

  connect(controller_, &SeaDistanceController::changed, this, &SeaDistanceScreen::render);
  updateLayout();
  render();
}

QWidget* SeaDistanceScreen::buildRouteCard() {
  QFrame* card = makeCard(QStringLiteral("routeCardFrame"));
  QVBoxLayout* layout = titledCard(card, QStringLiteral("Route"), QStringLiteral("routeTitleLabel"));

  auto* from = new PickField(QStringLiteral("fromPortWidget"), QStringLiteral("search"));
  connect(from, &PressableRow::clicked, this, [this]() { requestPick(PortSlot::from); });
  // A letter typed into the field opens the picker with it in the search.
  from->onTyped = [this](const QString& text) { requestPick(PortSlot::from, text); };
  from->onBlank = [this]() { return typeIntoOpeningPick(QStringLiteral(" ")); };
  from->onTab = [this](bool forward) { return tabFromOpeningPick(forward); };
  from->onDeadKey = [this](int key) { return deadKeyIntoOpeningPick(key); };
  fromField_ = from;
  layout->addWidget(captioned(QStringLiteral("From port"), from));

  swap_ = new QPushButton(Icons::icon(QStringLiteral("swap_horiz"), colors().primary), QStringLiteral("Swap"));
  swap_->setObjectName(QStringLiteral("swapButton"));
  setButtonStyle(swap_, ButtonStyle::Text);
  connect(swap_, &QPushButton::clicked, controller_, &SeaDistanceController::swap);
  layout->addWidget(swap_, 0, Qt::AlignLeft);

  auto* to = new PickField(QStringLiteral("toPortWidget"), QStringLiteral("search"));
  connect(to, &PressableRow::clicked, this, [this]() { requestPick(PortSlot::to); });
  // A letter typed into the field opens the picker with it in the search.
  to->onTyped = [this](const QString& text) { requestPick(PortSlot::to, text); };
  to->onBlank = [this]() { return typeIntoOpeningPick(QStringLiteral(" ")); };
  to->onTab = [this](bool forward) { return tabFromOpeningPick(forward); };
  to->onDeadKey = [this](int key) { return deadKeyIntoOpeningPick(key); };
  toField_ = to;
  layout->addWidget(captioned(QStringLiteral("To port"), to));

  addVia_ = new QPushButton(Icons::icon(QStringLiteral("add_location"), colors().primary),
                            QStringLiteral("Add via port (optional)"));
  addVia_->setObjectName(QStringLiteral("addViaButton"));
  setButtonStyle(addVia_, ButtonStyle::Text);
  connect(addVia_, &QPushButton::clicked, this, [this]() { requestPick(PortSlot::via); });
  // Letters typed on the button start the via port's search, as in a port
  // field (Tab from the To port comes here while there is no via port).
  addVia_->installEventFilter(this);
  layout->addWidget(addVia_, 0, Qt::AlignLeft);
  // The button and the via field stand in one place for the via port: the
  // keyboard goes from the one to the other when a via port is picked or
  // cleared (shell/focus_return.h).
  setFocusKey(addVia_, kViaFocusKey);

  auto* via = new PickField(QStringLiteral("viaPortWidget"), QStringLiteral("search"));
  connect(via, &PressableRow::clicked, this, [this]() { requestPick(PortSlot::via); });
  // A letter typed into the field opens the picker with it in the search.
  via->onTyped = [this](const QString& text) { requestPick(PortSlot::via, text); };
  via->onBlank = [this]() { return typeIntoOpeningPick(QStringLiteral(" ")); };
  via->onTab = [this](bool forward) { return tabFromOpeningPick(forward); };
  via->onDeadKey = [this](int key) { return deadKeyIntoOpeningPick(key); };
  viaPort_ = via;
  connect(via->clearButton(), &QToolButton::clicked, controller_, &SeaDistanceController::clearVia);
  setFocusKey(via, kViaFocusKey);
  viaField_ = captioned(QStringLiteral("Via port (optional)"), via);
  viaField_->setObjectName(QStringLiteral("viaFieldWidget"));
  layout->addWidget(viaField_);
  return card;
}

QWidget* SeaDistanceScreen::buildParamsCard() {
  QFrame* card = makeCard(QStringLiteral("paramsCardFrame"));
  QVBoxLayout* layout = titledCard(card, QStringLiteral("Voyage parameters"), QStringLiteral("paramsTitleLabel"));
  QLineEdit* speed = nullptr;
  QLineEdit* margin = nullptr;
  QLineEdit* consumption = nullptr;
  auto* pair = new QWidget;
  auto* pairLayout = new QHBoxLayout(pair);
  pairLayout->setContentsMargins(0, 0, 0, 0);
  pairLayout->setSpacing(12);
  pairLayout->addWidget(numberField(QStringLiteral("Speed"), QStringLiteral("kn"), QStringLiteral("speedLineEdit"),
                                    controller_->speedText(), &speed),
                        1, Qt::AlignTop);
  pairLayout->addWidget(numberField(QStringLiteral("Weather margin"), QStringLiteral("%"),
                                    QStringLiteral("marginLineEdit"), controller_->marginText(), &margin),
                        1, Qt::AlignTop);
  layout->addWidget(pair);
  layout->addWidget(numberField(QStringLiteral("Consumption (optional)"), QStringLiteral("MT/day"),
                                QStringLiteral("consumptionLineEdit"), controller_->consumptionText(), &consumption));
  speed_ = speed;
  connect(speed, &QLineEdit::textChanged, controller_, &SeaDistanceController::setSpeedText);
  connect(margin, &QLineEdit::textChanged, controller_, &SeaDistanceController::setMarginText);
  connect(consumption, &QLineEdit::textChanged, controller_, &SeaDistanceController::setConsumptionText);

  auto* departure = new PickField(QStringLiteral("departureWidget"), QStringLiteral("calendar_today"));
  connect(departure, &PressableRow::clicked, this, [this]() { runAndForget(pickDeparture()); });
  connect(departure->clearButton(), &QToolButton::clicked, controller_,
          [this]() { controller_->setDeparture(std::nullopt); });
  departureField_ = departure;
  layout->addWidget(captioned(QStringLiteral("Departure (optional)"), departure));
  return card;
}

void SeaDistanceScreen::render() {
  const auto portValue = [](const std::optional<Port>& port) {
    return port ? std::optional<QString>(SeaDistanceController::portText(*port)) : std::nullopt;
  };
  const QString prompt = QStringLiteral("Search port...");
  pickField(fromField_)->show(portValue(controller_->from()), prompt, false);
  pickField(toField_)->show(portValue(controller_->to()), prompt, false);
  auto* via = viaField_->findChild<PickField*>(QStringLiteral("viaPortWidget"));
  via->show(portValue(controller_->via()), prompt, true);
  viaField_->setVisible(controller_->via().has_value());
  addVia_->setVisible(!controller_->via().has_value());
  addVia_->setEnabled(controller_->isLoaded());
  swap_->setEnabled(controller_->canSwap());
  const std::optional<QDateTime>& departure = controller_->departure();
  pickField(departureField_)
      ->show(departure ? std::optional<QString>(SeaDistanceController::fmtDateTime(*departure)) : std::nullopt,
             QStringLiteral("Set departure date & time"), true);
  renderResults();
  renderMap();
}

void SeaDistanceScreen::renderResults() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("resultsBodyWidget"));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  const std::optional<SeaDistanceController::ActiveRoute>& route = controller_->activeRoute();
  if (!route) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(iconLabel(QStringLiteral("info_outline"), colors().onSurfaceVariant), 0, Qt::AlignTop);
    line->addWidget(
        textLabel(controller_->message(), QStringLiteral("messageLabel"), TextStyle::Body, colors().onSurface), 1);
    layout->addLayout(line);
  } else {
    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("distanceBadgeFrame"));
    badge->setStyleSheet(QStringLiteral("QFrame#distanceBadgeFrame { background: %1; border-radius: 12px; }")
                             .arg(colors().primaryContainer.name()));
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(16, 12, 16, 12);
    badgeLayout->setSpacing(2);
    badgeLayout->addWidget(textLabel(QStringLiteral("Sea distance"), QStringLiteral("badgeCaptionLabel"),
                                     TextStyle::Small, colors().onPrimaryContainer));
    QLabel* distance = textLabel(controller_->distanceText(), QStringLiteral("distanceLabel"), TextStyle::Headline,
                                 colors().onPrimaryContainer);
    QFont bold = distance->font();
    bold.setBold(true);
    distance->setFont(bold);
    badgeLayout->addWidget(distance);
    badgeLayout->addWidget(
        textLabel(route->label, QStringLiteral("routeLabelLabel"), TextStyle::Body, colors().onPrimaryContainer));
    layout->addWidget(badge);
    layout->addWidget(kvLine(QStringLiteral("Route"), controller_->routeDescription(), QStringLiteral("route")));
    if (const std::optional<QString> canals = controller_->canalsText()) {
      layout->addWidget(kvLine(QStringLiteral("Canals"), *canals, QStringLiteral("canals")));
    }
    layout->addWidget(divider());
    const SeaDistanceController::Voyage voyage = controller_->voyage();
    if (!voyage.hasSpeed) {
      layout->addWidget(textLabel(SeaDistanceController::speedPrompt(), QStringLiteral("speedPromptLabel"),
                                  TextStyle::Body, colors().onSurfaceVariant));
    }
    for (const SeaDistanceController::Line& line : voyage.lines) {
      layout->addWidget(kvLine(line.label, line.value, line.key));
    }
    const QStringList alternatives = controller_->alternativeLabels();
    if (alternatives.size() >= 2) {
      layout->addWidget(divider());
      layout->addWidget(textLabel(QStringLiteral("Alternatives"), QStringLiteral("alternativesTitleLabel"),
                                  TextStyle::Label, colors().onSurface));
      auto* chips = new QWidget;
      chips->setObjectName(QStringLiteral("alternativesWidget"));
      auto* chipsLayout = new QVBoxLayout(chips);
      chipsLayout->setContentsMargins(0, 0, 0, 0);
      chipsLayout->setSpacing(8);
      for (int i = 0; i < alternatives.size(); ++i) {
        auto* chip = new ChoiceChip(alternatives[i], QStringLiteral("alternative%1ChoiceChip").arg(i));
        chip->setChecked(i == controller_->shownOption());
        // Queued: drawing the card anew removes the chip that was clicked.
        connect(
            chip, &ChoiceChip::clicked, controller_, [this, i]() { controller_->select(i); }, Qt::QueuedConnection);
        chipsLayout->addWidget(chip, 0, Qt::AlignLeft);
      }
      layout->addWidget(chips);
    }
  }
  layout->addWidget(textLabel(SeaDistanceController::footnote(), QStringLiteral("footnoteLabel"), TextStyle::Small,
                              colors().onSurfaceVariant));

  resultsCard_->layout()->replaceWidget(resultsBody_, body);
  delete resultsBody_;
  resultsBody_ = body;
}

void SeaDistanceScreen::renderMap() {
  const bool shown = controller_->activeRoute() && controller_->land();
  if (shown) {
    if (!map_) {
      map_ = new SeaDistanceMap(*controller_->land(), controller_->mapPoints(),
                                wide_ ? std::optional<int>(kWideMapHeight) : std::nullopt);
      map_->setObjectName(QStringLiteral("seaDistanceMap"));
      auto* layout = static_cast<QVBoxLayout*>(mapCard_->layout());
      layout->insertWidget(1, map_);
    } else {
      map_->setRoute(controller_->mapPoints());
    }
  }
  mapCard_->setVisible(shown);
}

void SeaDistanceScreen::updateLayout() {
  wide_ = width() >= kWideFrom;
  column_->setMaximumWidth(wide_ ? kWideColumn : ContentWidth::kMaxWidth);
  if (map_) map_->setMapHeight(wide_ ? std::optional<int>(kWideMapHeight) : std::nullopt);
}

void SeaDistanceScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateLayout();
}

void SeaDistanceScreen::mousePressEvent(QMouseEvent* event) {
  // A press outside the fields takes the focus away from them.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

void SeaDistanceScreen::requestPick(PortSlot slot, const QString& typed) {
  if (!controller_->isLoaded()) return;
  if (opening_) {
    typeIntoOpeningPick(typed);
    return;
  }
  opening_ = Opening{slot, typed};
  // The picker opens on the next turn of the event loop: keys already on
  // their way with the one that opens it reach this page first and join the
  // search (the picker's own window would not have the keyboard for them).
  openPickWhenFree();
}

void SeaDistanceScreen::openPickWhenFree(int after) {
  QTimer::singleShot(after, this, [this]() {
    if (!opening_) return;
    // The picker before has closed, but its pick is still being taken: the
    // letter typed right after it waits for it, it is not lost.
    if (picking_) {
      openPickWhenFree(10);
      return;
    }
    const Opening opening = *opening_;
    opening_.reset();
    runAndForget(pickPort(opening.slot, opening.query));
  });
}

bool SeaDistanceScreen::typeIntoOpeningPick(const QString& text) {
  if (!opening_) return false;
  // A dead key typed before accents the letter, as in a field.
  const QString accented = composedAfterDeadKey(std::exchange(opening_->deadKey, 0), text);
  opening_->query += accented.isEmpty() ? text : accented;
  return true;
}

bool SeaDistanceScreen::deadKeyIntoOpeningPick(int key) {
  if (!opening_) return false;
  opening_->deadKey = key;
  return true;
}

bool SeaDistanceScreen::tabFromOpeningPick(bool forward) {
  if (!opening_) return false;
  // The picker has not opened yet: Tab picks what it would have picked (the
  // first match of the letters so far) and moves on.
  const Opening opening = *opening_;
  opening_.reset();
  PortPick pick;
  if (opening.query.trimmed().size() >= 2) {
    const QList<Port> first = searchPorts(opening.query, controller_->ports(), 1);
    if (!first.isEmpty()) pick.port = first.front();
  }
  pick.move = forward ? PortPick::Move::next : PortPick::Move::previous;
  takePick(opening.slot, pick);
  return true;
}

void SeaDistanceScreen::takePick(PortSlot slot, const PortPick& pick) {
  if (pick.port) {
    switch (slot) {
      case PortSlot::from: controller_->setFrom(*pick.port); break;
      case PortSlot::to: controller_->setTo(*pick.port); break;
      case PortSlot::via: controller_->setVia(*pick.port); break;
    }
  }
  if (pick.move == PortPick::Move::stay) return;
  const bool forward = pick.move == PortPick::Move::next;
  // From, To and Via follow one another, then the speed; before From the
  // keyboard goes back as Shift+Tab goes from it. The field moved to has its
  // value selected, as Tab selects it: what is typed next replaces it (the
  // picker may still have the keyboard, and Qt selects only in a window that
  // has it).
  QWidget* viaControl = controller_->via() ? viaPort_ : static_cast<QWidget*>(addVia_);
  QWidget* target = nullptr;
  switch (slot) {
    case PortSlot::from: target = forward ? toField_ : nullptr; break;
    case PortSlot::to: target = forward ? viaControl : fromField_; break;
    case PortSlot::via: target = forward ? static_cast<QWidget*>(speed_) : toField_; break;
  }
  const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  if (target) {
    focusAsTabDoes(target, reason);
    return;
  }
  fromField_->setFocus(reason);
  focusNextPrevChild(false);
  if (QWidget* now = window()->focusWidget(); now && now != fromField_) focusAsTabDoes(now, reason);
}

bool SeaDistanceScreen::eventFilter(QObject* watched, QEvent* event) {
  if (holdingKeys_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      watched->isWidgetType() && (watched == this || isAncestorOf(static_cast<QWidget*>(watched)))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    heldKeys_.append({event->type(), key->key(), key->modifiers(), key->text()});
    return true;
  }
  if (watched == addVia_ && event->type() == QEvent::KeyPress) {
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (const std::optional<bool> forward = tabDirection(key)) {
      if (tabFromOpeningPick(*forward)) return true;
      // On to the speed with its value selected, as Tab selects it, also
      // while the window has not got the keyboard back yet (Qt selects only
      // in a window that has it).
      if (!*forward) return false;
      focusAsTabDoes(speed_);
      return true;
    }
    // A figure typed here belongs to the voyage, not to a port's name: the
    // keyboard goes on to the speed, whose value it replaces (a surveyor who
    // tabs past the ports types the speed).
    if (typesText(key) && !opening_ && startsAFigure(key.text())) {
      focusAsTabDoes(speed_);
      QKeyEvent figure(key.type(), key.key(), key.modifiers(), key.text());
      QCoreApplication::sendEvent(speed_, &figure);
      return true;
    }
    // Letters start the via port's search. A blank presses the button,
    // unless a search is under way.
    if (typesText(key) && (key.text() != QStringLiteral(" ") || opening_)) {
      requestPick(PortSlot::via, key.text());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SeaDistanceScreen::keyPressEvent(QKeyEvent* event) {
  // Letters that reached the page (past a button with the keyboard) while a
  // picker is opening belong to its search.
  if (typesText(*event) && typeIntoOpeningPick(event->text())) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QCoro::Task<> SeaDistanceScreen::pickPort(PortSlot slot, QString query) {
  if (!controller_->isLoaded() || picking_) co_return;
  picking_ = true;
  holdingKeys_ = true;
  qApp->installEventFilter(this);
  QPointer<SeaDistanceScreen> self(this);
  QCoro::Task<PortPick> picking = tw::pickPort(this, controller_->ports(), std::move(query));
  const PortPick pick = co_await std::move(picking);
  if (!self) co_return;
  picking_ = false;
  // Before the keys typed meanwhile are handed on: after a Tab they belong
  // to the field the keyboard moves to.
  takePick(slot, pick);
  handOnHeldKeys();
}

void SeaDistanceScreen::handOnHeldKeys() {
  holdingKeys_ = false;
  qApp->removeEventFilter(this);
  const QList<HeldKey> keys = std::exchange(heldKeys_, {});
  for (const HeldKey& held : keys) {
    // Each to the control that has the keyboard by then (a key may open the
    // next picker, whose own keys it then holds).
    QWidget* to = QApplication::focusWidget();
    if (!to || !(to == this || isAncestorOf(to))) to = window()->focusWidget();
    if (!to || !(to == this || isAncestorOf(to))) to = this;
    if (holdingKeys_) {
      heldKeys_.append(held);
      continue;
    }
    QKeyEvent key(held.type, held.key, held.modifiers, held.text);
    QCoreApplication::sendEvent(to, &key);
  }
}

QCoro::Task<> SeaDistanceScreen::pickDeparture() {
  if (picking_) co_return;
  picking_ = true;
  QPointer<SeaDistanceScreen> self(this);
  const QDateTime now = QDateTime::currentDateTime();
  const std::optional<QDateTime> current = controller_->departure();
  const auto [first, last] = SeaDistanceController::departureRange(now.date());
  QCoro::Task<std::optional<QDate>> dating = pickDate(this, current ? current->date() : now.date(), first, last);
  const std::optional<QDate> day = co_await std::move(dating);
  if (!self) co_return;
  if (!day) {
    picking_ = false;
    co_return;
  }
  QCoro::Task<std::optional<QTime>> timing = pickTime(this, current ? current->time() : now.time());
  const std::optional<QTime> time = co_await std::move(timing);
  if (!self) co_return;
  picking_ = false;
  controller_->setDeparture(SeaDistanceController::departureAt(*day, time));
}

}  // namespace tw
