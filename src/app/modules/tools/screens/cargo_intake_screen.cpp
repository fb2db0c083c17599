/*
 * Builds the cargo intake form and keeps it in step with its controller. Edits flow one way: an
 * input's change signal calls a controller setter, and when the controller emits changed, render()
 * updates visibility, button states and the results card, without writing text back into an
 * existing input. The port rows come from render() rather than from the card builder, and are
 * rebuilt when their number differs from the controller's. The results body is replaced on each
 * render. The card builders must all have run before the first render, which uses the widgets they
 * leave in the members.
 */
#include "modules/tools/screens/cargo_intake_screen.h"

#include "shared/widgets/number_field.h"
#include "shared/widgets/port_field.h"
#include "shell/cards.h"
#include "shell/icons.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tw {

using namespace cargo_intake;
using Field = CargoIntakeController::Field;
using PortFieldKind = CargoIntakeController::PortFieldKind;

namespace {

// Wraps by default; a caller that needs one line turns that off again. The text format stays at
// Qt's automatic detection, so callers showing text that may hold typed words set plain text
// themselves.
QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& color) {
  auto* label = new QLabel(text);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  setTextStyle(label, style);
  setTextColor(label, color);
  return label;
}

// The icon's name is kept as a property because a pixmap no longer tells which icon it was drawn
// from.
QLabel* iconLabel(const QString& icon, const QColor& color, int size = 20) {
  auto* label = new QLabel;
  label->setPixmap(Icons::pixmap(icon, size, color));
  label->setFixedSize(size, size);
  label->setProperty("iconName", icon);
  return label;
}

// A label over the input, the unit after it and the hint below.
QWidget* labelled(const QString& label, QWidget* input, const QString& unit = {}, const QString& hint = {}) {
  // The box takes over the input, since adding it to the layout reparents it. The input must
  // already have its object name, because the caption, unit and hint names are derived from it:
  // "tpcLineEdit" gives "tpcLineEditCaptionLabel".
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* caption = textLabel(label, input->objectName() + QStringLiteral("CaptionLabel"), TextStyle::Label,
                            colors().onSurfaceVariant);
  // The buddy ties the caption to its input, which is also how assistive tools can find a name for
  // the field.
  caption->setBuddy(input);
  layout->addWidget(caption);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  // The input takes all spare width and the unit, with stretch 0, stays as wide as its text.
  line->addWidget(input, 1);
  if (!unit.isEmpty()) {
    line->addWidget(
        textLabel(unit, input->objectName() + QStringLiteral("UnitLabel"), TextStyle::Body, colors().onSurfaceVariant),
        0);
  }
  // The input line goes in before the error line and the hint, so these stack beneath it in that
  // order. Dropdowns come through here too, and for them the cast to a line edit below yields
  // null.
  layout->addLayout(line);
  // A number field's "Not a number" line stands right under it.
  if (const auto* check = NumberFieldCheck::of(qobject_cast<QLineEdit*>(input))) layout->addWidget(check->errorLabel());
  if (!hint.isEmpty()) {
    layout->addWidget(textLabel(hint, input->objectName() + QStringLiteral("HintLabel"), TextStyle::Small,
                                colors().onSurfaceVariant));
  }
  return box;
}

// A line edit that says "Not a number" for text the tool cannot read
// (labelled places that line); draughts and densities no ship could have
// say "Check this value".
QLineEdit* numberEdit(const QString& objectName, const QString& text,
                      std::optional<PlausibleRange> range = std::nullopt) {
  // The starting text goes in through the constructor, before a caller connects textChanged, so
  // filling the field does not call back into the controller.
  auto* edit = new QLineEdit(text);
  edit->setObjectName(objectName);
  auto* check = new NumberFieldCheck(edit, kToolsNumberFormat);
  // Without a range the field is only checked for being a number, whatever its size.
  if (range) check->setPlausibleRange(*range);
  return edit;
}

// The callers cast between the index and an enum value in both directions, so the items must stand
// in the enum's order. The index is set here, before the caller connects to currentIndexChanged,
// so building a dropdown changes nothing in the controller.
QComboBox* dropdown(const QString& objectName, const QStringList& items, int current) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  box->addItems(items);
  box->setCurrentIndex(current);
  return box;
}

// Two fields on one row, widths in the given proportion, tops aligned.
QWidget* sideBySide(QWidget* left, QWidget* right, int leftStretch = 1, int rightStretch = 1) {
  // Top alignment keeps the two captions level when only one side has a hint or shows an error
  // line. Stretches of 3 and 2 give the left field three fifths of the shared width, as far as the
  // minimum widths allow.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(left, leftStretch, Qt::AlignTop);
  layout->addWidget(right, rightStretch, Qt::AlignTop);
  return row;
}

// A card with its title above the content; gives the content's layout.
QVBoxLayout* titledCard(QFrame* card, const QString& title, const QString& titleName) {
  // The layout is installed on the card, so whatever is added to it becomes the card's child. The
  // 16 px side margins are part of the 32 px that renderResults() subtracts from the card's width;
  // change both together.
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  if (!title.isEmpty()) layout->addWidget(textLabel(title, titleName, TextStyle::Title, colors().onSurface));
  return layout;
}

}  // namespace

// The controller is a child of the screen and so lives as long as the lambdas that call it through
// this screen.
CargoIntakeScreen::CargoIntakeScreen(QWidget* parent) : QWidget(parent), controller_(new CargoIntakeController(this)) {
  setObjectName(QStringLiteral("cargoIntakeScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Cargo Intake"));
  frame_->setCenteredTitle(true);
  QVBoxLayout* column = frame_->setScrollingBody(QStringLiteral("cargoIntake"), {16, 16, 16, 24}, 16);
  // The order of these calls is the order on the page. It also leaves lastDeductible_ and addPort_
  // set before the first render, which needs both to chain the Tab order of the port rows.
  column->addWidget(buildVesselCard());
  column->addWidget(buildDeductiblesCard());
  column->addWidget(buildPortsCard());
  column->addWidget(buildCubicCard());
  column->addWidget(buildResultsCard());
  column->addStretch(1);

  // Connected once all cards exist, because render() uses widgets from nearly all of them. The
  // direct call after it fills in what the builders leave open: the port rows, the add button's
  // text, which FWA field shows and the results.
  connect(controller_, &CargoIntakeController::changed, this, &CargoIntakeScreen::render);
  render();
}

// The name is a stem: "summerDraft" becomes "summerDraftLineEdit", and the labels around the field
// build on that in turn. Of the fields made here only the summer draft gets a plausible range; a
// port's draft and density get theirs in buildPortRow().
QWidget* CargoIntakeScreen::topField(Field field, const QString& unit, const QString& name, const QString& hint) {
  const std::optional<PlausibleRange> range =
      field == Field::summerDraft ? std::optional<PlausibleRange>(kDraughtRangeM) : std::nullopt;
  QLineEdit* edit = numberEdit(name + QStringLiteral("LineEdit"), controller_->text(field), range);
  // The field is captured by value, as the lambda outlives this call.
  connect(edit, &QLineEdit::textChanged, controller_,
          [this, field](const QString& text) { controller_->setText(field, text); });
  return labelled(CargoIntakeController::label(field), edit, unit, hint);
}

QWidget* CargoIntakeScreen::buildVesselCard() {
  QFrame* card = makeCard(QStringLiteral("vesselCardFrame"));
  QVBoxLayout* layout = titledCard(card, QStringLiteral("Vessel particulars"), QStringLiteral("vesselTitleLabel"));

  // A plain line edit, as a name must not be checked for being a number.
  auto* name = new QLineEdit(controller_->text(Field::vesselName));
  name->setObjectName(QStringLiteral("vesselNameLineEdit"));
  connect(name, &QLineEdit::textChanged, controller_,
          [this](const QString& text) { controller_->setText(Field::vesselName, text); });
  layout->addWidget(labelled(CargoIntakeController::label(Field::vesselName), name));
  layout->addWidget(sideBySide(topField(Field::summerDwt, QStringLiteral("MT"), QStringLiteral("summerDwt")),
                               topField(Field::summerDraft, QStringLiteral("m"), QStringLiteral("summerDraft"))));
  layout->addWidget(topField(Field::tpc, QStringLiteral("MT/cm"), QStringLiteral("tpc")));

  // The items follow FwaBasis: displacement is 0, lightship 1 and manualFwa 2. Choosing "Manual
  // FWA" sends index 2, which is cast straight to the enum.
  QComboBox* basis =
      dropdown(QStringLiteral("fwaBasisComboBox"),
               {QStringLiteral("Summer displacement"), QStringLiteral("Lightship"), QStringLiteral("Manual FWA")},
               static_cast<int>(controller_->fwaBasis()));
  connect(basis, &QComboBox::currentIndexChanged, controller_,
          [this](int index) { controller_->setFwaBasis(static_cast<CargoIntakeController::FwaBasis>(index)); });
  layout->addWidget(labelled(QStringLiteral("FWA basis"), basis));

  // Must keep the order of FwaBasis as well, since render() shows the field whose index equals the
  // basis. All three are built at once and merely hidden, so each keeps its text while another
  // basis is chosen.
  fwaFields_ = {topField(Field::displacement, QStringLiteral("MT"), QStringLiteral("displacement")),
                topField(Field::lightship, QStringLiteral("MT"), QStringLiteral("lightship")),
                topField(Field::manualFwa, QStringLiteral("mm"), QStringLiteral("manualFwa"))};
  for (QWidget* field : fwaFields_) layout->addWidget(field);
  layout->addWidget(textLabel(
      QStringLiteral("Used to compute the Fresh Water Allowance. Enter whichever figure you have; with none, FWA is "
                     "treated as 0."),
      QStringLiteral("fwaNoteLabel"), TextStyle::Small, colors().onSurfaceVariant));
  return card;
}

QWidget* CargoIntakeScreen::buildDeductiblesCard() {
  QFrame* card = makeCard(QStringLiteral("deductiblesCardFrame"));
  QVBoxLayout* layout =
      titledCard(card, QStringLiteral("Deductibles (departure)"), QStringLiteral("deductiblesTitleLabel"));
  const QString mt = QStringLiteral("MT");
  layout->addWidget(sideBySide(topField(Field::bunkersRob, mt, QStringLiteral("bunkersRob")),
                               topField(Field::freshWater, mt, QStringLiteral("freshWater"))));
  layout->addWidget(sideBySide(topField(Field::constants, mt, QStringLiteral("constants")),
                               topField(Field::unpumpableBallast, mt, QStringLiteral("unpumpableBallast"))));
  // The search goes through nested children, and finds the edit only because the rows above have
  // already been added to the card. It relies on the stem "unpumpableBallast" plus the "LineEdit"
  // added by topField(). If another field becomes the last one here, this name must follow, or Tab
  // will enter the port rows from the wrong place.
  lastDeductible_ = card->findChild<QLineEdit*>(QStringLiteral("unpumpableBallastLineEdit"));
  return card;
}

QWidget* CargoIntakeScreen::buildPortsCard() {
  QFrame* card = makeCard(QStringLiteral("portsCardFrame"));
  QVBoxLayout* layout = titledCard(card, QStringLiteral("Port rotation"), QStringLiteral("portsTitleLabel"));
  layout->addWidget(textLabel(QStringLiteral("Ordered 1-6 ports. Bunkers / fresh water consumed since the previous "
                                             "port burn off the deductibles (ignored on the first port). Full cargo "
                                             "is assumed aboard at every port."),
                              QStringLiteral("portsNoteLabel"), TextStyle::Small, colors().onSurfaceVariant));
  // The rows get a container and layout of their own, so they can be taken out and appended again
  // without disturbing the note above or the button below. It stays empty until the first render.
  auto* rows = new QWidget;
  rows->setObjectName(QStringLiteral("portRowsWidget"));
  portsLayout_ = new QVBoxLayout(rows);
  portsLayout_->setContentsMargins(0, 0, 0, 0);
  portsLayout_->setSpacing(12);
  layout->addWidget(rows);

  // The text is left empty because render() sets it, along with the enabled state, from the number
  // of ports.
  addPort_ = new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QString());
  addPort_->setObjectName(QStringLiteral("addPortButton"));
  setButtonStyle(addPort_, ButtonStyle::Text);
  connect(addPort_, &QPushButton::clicked, controller_, &CargoIntakeController::addPort);
  layout->addWidget(addPort_, 0, Qt::AlignLeft);
  return card;
}

// Builds the widgets of one row from the controller's current values. The handlers capture the row
// index by value, so the widgets are valid only while that row keeps its number; rebuildPortRows()
// replaces them all when the count changes. The index counts from 0 and the frame's name from 1,
// so row 0 is "portRow1Frame". The names inside the frame repeat in every row, so a lookup by name
// has to start at the frame.
CargoIntakeScreen::PortRowWidgets CargoIntakeScreen::buildPortRow(int row) {
  const CargoIntakeController::PortInputs& port = controller_->ports().at(row);
  PortRowWidgets w;
  w.frame = new QFrame;
  w.frame->setObjectName(QStringLiteral("portRow%1Frame").arg(row + 1));
  w.frame->setFrameShape(QFrame::StyledPanel);
  // The selector names this one frame, because QLabel is a QFrame too and a rule for all frames
  // would draw a border round every label inside. The object name must therefore be set before
  // this line.
  w.frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(w.frame->objectName(), colors().outlineVariant.name()));
  auto* layout = new QVBoxLayout(w.frame);
  layout->setContentsMargins(12, 8, 12, 12);
  layout->setSpacing(10);

  auto* header = new QHBoxLayout;
  // Left empty here; render() writes the number.
  w.header = textLabel(QString(), QStringLiteral("portHeaderLabel"), TextStyle::Title, colors().onSurface);
  header->addWidget(w.header, 1);
  w.remove =
      makeIconButton(QStringLiteral("delete"), QStringLiteral("Remove port"), QStringLiteral("removePortToolButton"));
  connect(w.remove, &QToolButton::clicked, controller_, [this, row]() { controller_->removePort(row); });
  header->addWidget(w.remove);
  layout->addLayout(header);

  auto* name = new PortField(CargoIntakeController::portLabel(PortFieldKind::name));
  // Filled before the connection below, so the text is not sent back to the controller as an edit.
  name->setText(port.name);
  connect(name->lineEdit(), &QLineEdit::textChanged, controller_,
          [this, row](const QString& text) { controller_->setPortText(row, PortFieldKind::name, text); });
  layout->addWidget(name);

  // Here too the item order has to match the enum, as the index is cast to PortType, and likewise
  // to LoadLineZone for the zone below.
  QComboBox* type = dropdown(QStringLiteral("portTypeComboBox"), {QStringLiteral("Load"), QStringLiteral("Discharge")},
                             static_cast<int>(port.type));
  connect(type, &QComboBox::currentIndexChanged, controller_,
          [this, row](int index) { controller_->setPortType(row, static_cast<PortType>(index)); });
  QComboBox* zone = dropdown(QStringLiteral("zoneComboBox"),
                             {QStringLiteral("Summer"), QStringLiteral("Winter"), QStringLiteral("Tropical")},
                             static_cast<int>(port.zone));
  connect(zone, &QComboBox::currentIndexChanged, controller_,
          [this, row](int index) { controller_->setPortZone(row, static_cast<LoadLineZone>(index)); });
  layout->addWidget(sideBySide(labelled(QStringLiteral("Type"), type), labelled(QStringLiteral("Zone"), zone)));

  // Hands the edit back so that creating and connecting it fit in one expression. The edit already
  // holds its text by then, so connecting sends nothing to the controller.
  const auto bind = [this, row](QLineEdit* edit, PortFieldKind kind) {
    connect(edit, &QLineEdit::textChanged, controller_,
            [this, row, kind](const QString& text) { controller_->setPortText(row, kind, text); });
    return edit;
  };
  QLineEdit* draft = bind(numberEdit(QStringLiteral("permissibleDraftLineEdit"), port.permissibleDraft, kDraughtRangeM),
                          PortFieldKind::permissibleDraft);
  QLineEdit* density =
      bind(numberEdit(QStringLiteral("densityLineEdit"), port.density, kWaterDensityRange), PortFieldKind::density);
  layout->addWidget(sideBySide(
      labelled(CargoIntakeController::portLabel(PortFieldKind::permissibleDraft), draft, QStringLiteral("m")),
      labelled(CargoIntakeController::portLabel(PortFieldKind::density), density, QStringLiteral("t/m3"),
               QStringLiteral("SW 1.025 / BW 1.015 / FW 1.000"))));

  QLineEdit* bunkers =
      bind(numberEdit(QStringLiteral("bunkersConsumedLineEdit"), port.bunkersConsumed), PortFieldKind::bunkersConsumed);
  QLineEdit* water = bind(numberEdit(QStringLiteral("freshWaterConsumedLineEdit"), port.freshWaterConsumed),
                          PortFieldKind::freshWaterConsumed);
  // Both consumption fields sit in one widget so that render() can hide them together on the first
  // port. Their texts survive there, and show again if the row is rebuilt as a later port.
  w.consumption = sideBySide(
      labelled(CargoIntakeController::portLabel(PortFieldKind::bunkersConsumed), bunkers, QStringLiteral("MT")),
      labelled(CargoIntakeController::portLabel(PortFieldKind::freshWaterConsumed), water, QStringLiteral("MT")));
  w.consumption->setObjectName(QStringLiteral("consumptionWidget"));
  layout->addWidget(w.consumption);

  // The order in which Tab visits the row, matching its layout from top to bottom and left to
  // right. An input added to the row must be added here at its place too. Hidden widgets may stay
  // in the chain, as Qt passes over them.
  w.focusChain = {w.remove, name->lineEdit(), type, zone, draft, density, bunkers, water};
  return w;
}

// Replaces all rows rather than patching them, because each row's handlers carry its index. With
// three ports and the second removed, the old third row would still write to index 2 although its
// port is now at index 1.
void CargoIntakeScreen::rebuildPortRows() {
  // Removing a row renumbers every row after it: the rows are drawn anew from
  // the controller, which holds every text. The old ones go once the click
  // that removed them has finished.
  for (const PortRowWidgets& old : portRows_) {
    // Deletion waits for the event loop, and until then the frame is still a child of the
    // container. Hiding it and taking it out of the layout keeps it from showing or taking room
    // beside the new rows.
    old.frame->hide();
    portsLayout_->removeWidget(old.frame);
    old.frame->deleteLater();
  }
  // Drops the pointers to the old widgets before the new rows are appended, so that a position in
  // this list equals the port's row again.
  portRows_.clear();
  for (int row = 0; row < controller_->ports().size(); ++row) {
    PortRowWidgets w = buildPortRow(row);
    portsLayout_->addWidget(w.frame);
    portRows_ << w;
  }
  // New rows keep Tab in reading order: after the deductibles, before "Add port".
  QWidget* previous = lastDeductible_;
  // Each call places one widget right after another, so the links are made front to back, each
  // starting from the widget placed last. With two ports the chain runs from the last deductible
  // through row 1 and row 2 to the add button. The frames are in the layout by now, which matters
  // because Qt only links widgets of the same window.
  for (const PortRowWidgets& w : portRows_) {
    for (QWidget* next : w.focusChain) {
      setTabOrder(previous, next);
      previous = next;
    }
  }
  setTabOrder(previous, addPort_);
}

QWidget* CargoIntakeScreen::buildCubicCard() {
  QFrame* card = makeCard(QStringLiteral("cubicCardFrame"));
  auto* layout = new QVBoxLayout(card);
  // The right margin is 8 px so the toggle button sits nearer the edge; the content below adds
  // another 8 px and so ends 16 px from it, as in the other cards.
  layout->setContentsMargins(16, 12, 8, 16);
  layout->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(textLabel(QStringLiteral("Cargo & cubic (optional)"), QStringLiteral("cubicTitleLabel"),
                              TextStyle::Title, colors().onSurface));
  titles->addWidget(textLabel(QStringLiteral("Leave blank when cargo is heavy and cubic never limits intake."),
                              QStringLiteral("cubicSubtitleLabel"), TextStyle::Small, colors().onSurfaceVariant));
  header->addLayout(titles, 1);
  cubicToggle_ =
      makeIconButton(QStringLiteral("expand_more"), QStringLiteral("Show"), QStringLiteral("cubicToolButton"));
  // The click changes only the controller's flag. The content, the icon and the tooltip follow in
  // render(), so the flag remains the single source of the card's state.
  connect(cubicToggle_, &QToolButton::clicked, controller_,
          [this]() { controller_->setCubicExpanded(!controller_->cubicExpanded()); });
  header->addWidget(cubicToggle_, 0, Qt::AlignTop);
  layout->addLayout(header);

  // Everything that folds away is under this one widget. It is hidden and not destroyed, so the
  // figures are still there when the card opens again.
  cubicContent_ = new QWidget;
  cubicContent_->setObjectName(QStringLiteral("cubicContentWidget"));
  auto* content = new QVBoxLayout(cubicContent_);
  content->setContentsMargins(0, 0, 8, 0);
  content->setSpacing(12);

  QComboBox* capacityUnit =
      dropdown(QStringLiteral("capacityUnitComboBox"), {QStringLiteral("m3"), QStringLiteral("ft3")},
               static_cast<int>(controller_->capacityUnit()));
  connect(capacityUnit, &QComboBox::currentIndexChanged, controller_,
          [this](int index) { controller_->setCapacityUnit(static_cast<CapacityUnit>(index)); });
  // No unit text is passed, since the dropdown beside the field supplies it; the stowage factor
  // below is done the same way.
  content->addWidget(sideBySide(topField(Field::capacity, {}, QStringLiteral("capacity")),
                                labelled(QStringLiteral("Unit"), capacityUnit), 3, 2));

  QComboBox* basis =
      dropdown(QStringLiteral("capacityBasisComboBox"), {QStringLiteral("Grain"), QStringLiteral("Bale")},
               static_cast<int>(controller_->capacityBasis()));
  connect(basis, &QComboBox::currentIndexChanged, controller_,
          [this](int index) { controller_->setCapacityBasis(static_cast<CapacityBasis>(index)); });
  content->addWidget(labelled(QStringLiteral("Capacity basis"), basis));

  QComboBox* sfUnit =
      dropdown(QStringLiteral("stowageFactorUnitComboBox"), {QStringLiteral("m3/MT"), QStringLiteral("ft3/LT")},
               static_cast<int>(controller_->stowageFactorUnit()));
  connect(sfUnit, &QComboBox::currentIndexChanged, controller_,
          [this](int index) { controller_->setStowageFactorUnit(static_cast<StowageFactorUnit>(index)); });
  content->addWidget(sideBySide(topField(Field::stowageFactor, {}, QStringLiteral("stowageFactor")),
                                labelled(QStringLiteral("SF unit"), sfUnit), 3, 2));
  content->addWidget(topField(Field::brokenStowage, QStringLiteral("%"), QStringLiteral("brokenStowage"),
                              QStringLiteral("bagged 8-15, steel 10-25")));
  layout->addWidget(cubicContent_);
  return card;
}

QWidget* CargoIntakeScreen::buildResultsCard() {
  QFrame* card = makeCard(QStringLiteral("resultsCardFrame"));
  QVBoxLayout* layout = titledCard(card, QStringLiteral("Results"), QStringLiteral("resultsTitleLabel"));
  // Kept so that renderResults() can put a new body under the title each time.
  resultsLayout_ = layout;
  return card;
}

// Brings the widgets in line with the controller and can be called at any time after construction.
// It leaves the text of existing inputs alone: writing it would move the cursor while the user
// types and could set off another change.
void CargoIntakeScreen::render() {
  for (int i = 0; i < fwaFields_.size(); ++i) {
    fwaFields_[i]->setVisible(i == static_cast<int>(controller_->fwaBasis()));
  }

  // Comparing counts is enough because only adding or removing a port changes which rows exist,
  // and either changes the count by one. Edits within a row came from its own widgets, so nothing
  // needs redrawing, and the field being typed in is not destroyed at each keystroke.
  if (portRows_.size() != controller_->ports().size()) rebuildPortRows();
  const bool removable = controller_->canRemovePort();
  for (int row = 0; row < portRows_.size(); ++row) {
    const PortRowWidgets& w = portRows_[row];
    w.header->setText(QStringLiteral("Port ") + QString::number(row + 1));
    w.remove->setVisible(removable);
    // The first port's consumption is ignored: its fields keep their text hidden.
    w.consumption->setVisible(row > 0);
  }
  // The 6 in this text is written out and has to follow kMaxPorts if that changes.
  addPort_->setText(controller_->canAddPort() ? QStringLiteral("Add port") : QStringLiteral("Maximum 6 ports"));
  addPort_->setEnabled(controller_->canAddPort());

  const bool expanded = controller_->cubicExpanded();
  cubicContent_->setVisible(expanded);
  cubicToggle_->setIcon(Icons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
  cubicToggle_->setToolTip(expanded ? QStringLiteral("Hide") : QStringLiteral("Show"));

  renderResults();
}

namespace {

// The results card's content for results.
QWidget* makeResultsBody(const CargoIntakeController::Results& results) {
  // Depends only on the results passed in, not on the screen, so renderResults() can also use it
  // to measure a sample. The widget has no parent yet: the caller must add it to a layout or
  // delete it.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("resultsBodyWidget"));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  const ColorScheme& c = colors();

  if (!results.hasResult) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(iconLabel(QStringLiteral("info_outline"), c.onSurfaceVariant), 0, Qt::AlignTop);
    const QString message =
        results.message.isEmpty() ? QStringLiteral("Complete the inputs to see the result.") : results.message;
    QLabel* text = textLabel(message, QStringLiteral("resultMessageLabel"), TextStyle::Body, c.onSurface);
    text->setTextFormat(Qt::PlainText);
    line->addWidget(text, 1);
    layout->addLayout(line);
  } else {
    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("governingBadgeFrame"));
    // Limited by name for the same reason as the port frames: the labels inside are frames too and
    // would each get the background and the round corners.
    badge->setStyleSheet(QStringLiteral("QFrame#governingBadgeFrame { background: %1; border-radius: 12px; }")
                             .arg(c.primaryContainer.name()));
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(16, 12, 16, 12);
    badgeLayout->setSpacing(2);
    badgeLayout->addWidget(textLabel(QStringLiteral("Maximum intake"), QStringLiteral("maxIntakeCaptionLabel"),
                                     TextStyle::Label, c.onPrimaryContainer));
    QLabel* intake =
        textLabel(results.maxIntake, QStringLiteral("maxIntakeLabel"), TextStyle::Headline, c.onPrimaryContainer);
    // Changes a copy of the label's font, so the size set by the text style is kept. This has to
    // come after textLabel() has applied that style.
    QFont bold = intake->font();
    bold.setBold(true);
    intake->setFont(bold);
    badgeLayout->addWidget(intake);
    QLabel* governedBy =
        textLabel(results.governedBy, QStringLiteral("governedByLabel"), TextStyle::Body, c.onPrimaryContainer);
    // This line can contain a port name as typed. Under automatic detection a name such as
    // "<b>X</b>" would be taken for markup; plain text shows it literally. The limit labels below,
    // which also carry port names, are treated alike.
    governedBy->setTextFormat(Qt::PlainText);
    badgeLayout->addWidget(governedBy);
    layout->addWidget(badge);

    for (int i = 0; i < results.limits.size(); ++i) {
      const CargoIntakeController::LimitRow& limit = results.limits[i];
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("limitRow%1Widget").arg(i + 1));
      // Exposes the flag on the widget, where it can be read without examining colours or fonts.
      row->setProperty("governing", limit.governing);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(8);
      const QColor color = limit.governing ? c.primary : c.onSurface;
      QLabel* label = textLabel(limit.label, QStringLiteral("limitLabel"), TextStyle::Body, color);
      label->setTextFormat(Qt::PlainText);
      QLabel* value = textLabel(limit.value, QStringLiteral("limitValueLabel"), TextStyle::Body, color);
      // The figure stays on one line; a long label wraps instead, as it has the stretch.
      value->setWordWrap(false);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (limit.governing) {
        for (QLabel* l : {label, value}) {
          QFont f = l->font();
          f.setBold(true);
          l->setFont(f);
        }
      }
      line->addWidget(label, 1);
      line->addWidget(value);
      if (limit.governing) line->addWidget(iconLabel(QStringLiteral("flag"), c.primary, 18));
      layout->addWidget(row);
    }

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("resultsDividerFrame"));
    // The divider is a frame 1 px high whose background is the line.
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(c.outlineVariant.name()));
    layout->addWidget(divider);

    auto* sensitivity = new QHBoxLayout;
    sensitivity->setSpacing(8);
    sensitivity->addWidget(iconLabel(QStringLiteral("insights"), c.primary), 0, Qt::AlignTop);
    QLabel* line = textLabel(results.sensitivity, QStringLiteral("sensitivityLabel"), TextStyle::Body, c.onSurface);
    line->setTextFormat(Qt::PlainText);
    sensitivity->addWidget(line, 1);
    layout->addLayout(sensitivity);

    for (int i = 0; i < results.warnings.size(); ++i) {
      auto* warning = new QHBoxLayout;
      warning->setSpacing(8);
      warning->addWidget(iconLabel(QStringLiteral("warning_amber"), c.error, 18), 0, Qt::AlignTop);
      QLabel* text =
          textLabel(results.warnings[i], QStringLiteral("warning%1Label").arg(i + 1), TextStyle::Small, c.error);
      text->setTextFormat(Qt::PlainText);
      warning->addWidget(text, 1);
      layout->addLayout(warning);
    }
  }
  // Added after both branches, so the footnote stands under a message as well as under a result.
  layout->addWidget(textLabel(CargoIntakeController::footnoteText(), QStringLiteral("footnoteLabel"), TextStyle::Small,
                              c.onSurfaceVariant));
  return body;
}

}  // namespace

// Replaces the body under the card's title. The old one can be deleted at once, unlike the port
// rows, because it holds only labels and frames, none of which started the call. Deleting it also
// takes it out of the layout.
void CargoIntakeScreen::renderResults() {
  // The card's content is drawn anew from the controller's results.
  delete resultsBody_;
  const CargoIntakeController::Results& results = controller_->results();
  resultsBody_ = makeResultsBody(results);
  resultsLayout_->addWidget(resultsBody_);
  // Nothing needs undoing here: a reserved height belongs to the body it was set on, and that body
  // is gone.
  if (results.hasResult) return;
  // Without a result the card keeps the room a result of these ports takes,
  // so the page does not jump when the first one appears.
  // The card's inner width (16 px margins inside a column with 16 px ones).
  const int cardWidth = resultsLayout_->parentWidget()->width();
  // The 32 is the card's left and right margin of 16 px each: a card 600 px wide leaves 568. At 32
  // px or less the width is of no use for measuring, and 640 - 64 = 576 stands in for it.
  const int width = cardWidth > 32 ? cardWidth - 32 : 640 - 4 * 16;
  const qsizetype ports = controller_->ports().size();
  // The room depends only on the width and the number of ports: a sample
  // result is laid out again only when one of them changed, not at every
  // keystroke.
  if (width != reservedFor_.width || ports != reservedFor_.ports) {
    // Placeholder texts stand in for a real result, as only their size matters. Warnings are left
    // out, so a first result that has some can still be taller than the reserved room.
    CargoIntakeController::Results sample;
    sample.hasResult = true;
    sample.maxIntake = QStringLiteral("00,000 MT");
    sample.governedBy = QStringLiteral("Governed by draft at port 1");
    // The longest of the sensitivity lines, as wide as it wraps.
    sample.sensitivity =
        QStringLiteral("Each additional 1 cm of permissible draft at the governing port is about +00.0 MT intake.");
    // The loop includes its upper bound, giving one line per port plus one more: two ports make
    // three. The first is marked as governing so that the bold text and the flag icon are measured
    // too.
    for (qsizetype i = 0; i <= ports; ++i)
      sample.limits.append({QStringLiteral("Limit"), QStringLiteral("0 MT"), i == 0});
    // The probe gets no parent and is never shown, so the unique_ptr has to free it when the block
    // ends.
    std::unique_ptr<QWidget> probe(makeResultsBody(sample));
    // Settles the widget's style before measuring, which would otherwise wait until it is shown.
    probe->ensurePolished();
    // Wrapped labels grow taller as they get narrower, so the height is asked for at the actual
    // width; the size hint serves only if the layout has no such dependence. Width and port count
    // are stored with the height as the key for the next call.
    reservedFor_ = {width, ports,
                    probe->hasHeightForWidth() ? probe->heightForWidth(width) : probe->sizeHint().height()};
  }
  // Set on every call without a result, even when the height was not measured again, because the
  // body is new each time. As a minimum it still lets a longer message make the card taller.
  resultsBody_->setMinimumHeight(reservedFor_.height);
}

}  // namespace tw
