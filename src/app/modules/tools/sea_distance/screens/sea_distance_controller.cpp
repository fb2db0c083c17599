#include "modules/tools/sea_distance/screens/sea_distance_controller.h"

#include "core/async/tasks.h"
#include "core/utils/number_text.h"
#include "modules/tools/screens/cargo_intake_controller.h"
#include "shared/ports/port_catalog.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tw {

using namespace sea_distance;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

Json decodeObject(const QByteArray& text, const char* what) {
  std::optional<Json> document = tryParseJson(std::string_view(text.constData(), size_t(text.size())));
  if (!document || !document->is_object()) throw std::runtime_error(std::string(what) + " is not a JSON object");
  return std::move(*document);
}

// The worker gives back its exception rather than throwing it through the
// future.
struct RoutingOutcome {
  std::optional<SeaRoutingFiles> files;
  std::exception_ptr error;
};

RoutingOutcome readRouting(const SeaDistanceController::Sources& sources) {
  try {
    const QByteArray graph = sources.graphText();
    const QByteArray outline = sources.outlineText();
    return {readSeaRoutingFiles(graph, outline), nullptr};
  } catch (...) {
    return {std::nullopt, std::current_exception()};
  }
}

}  // namespace

SeaRoutingFiles readSeaRoutingFiles(const QByteArray& graphText, const QByteArray& outlineText) {
  auto engine = std::make_shared<SeaDistanceEngine>();
  engine->buildGraph(decodeObject(graphText, "route graph"));
  auto land = std::make_shared<const Json>(decodeObject(outlineText, "world outline"));
  return {std::move(engine), std::move(land)};
}

SeaPort seaPortOf(const Port& port) {
  return SeaPort{port.code.toStdString(), port.name.toStdString(), port.lat, port.lon};
}

QString SeaDistanceController::graphResourcePath() {
  return QStringLiteral(":/assets/tools/sea_distance/searoute.json");
}

QString SeaDistanceController::outlineResourcePath() {
  return QStringLiteral(":/assets/tools/sea_distance/world-110m.geo.json");
}

QByteArray SeaDistanceController::readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
  }
  return file.readAll();
}

SeaDistanceController::Sources SeaDistanceController::shippedSources() {
  return {[]() { return PortCatalog::instance().load(); }, []() { return readResource(graphResourcePath()); },
          []() { return readResource(outlineResourcePath()); }};
}

SeaDistanceController::SeaDistanceController(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  recompute();
  runAndForget(load(QPointer<SeaDistanceController>(this), sources_));
}

QCoro::Task<> SeaDistanceController::load(QPointer<SeaDistanceController> self, Sources sources) {
  // The graph is parsed and built on a worker while the port list loads.
  QFuture<RoutingOutcome> routing = QtConcurrent::run(&readRouting, sources);
  std::optional<QList<Port>> ports;
  try {
    QCoro::Task<QList<Port>> loading = sources.ports();
    ports = co_await std::move(loading);
  } catch (const std::exception&) {
    // Reported below as the one failure message.
  }
  RoutingOutcome outcome = co_await routing;
  if (!self) co_return;
  if (!ports || !outcome.files) {
    self->loadState_ = LoadState::failed;
  } else {
    std::stable_sort(ports->begin(), ports->end(), [](const Port& a, const Port& b) { return a.name < b.name; });
    self->data_ = SeaRoutingData{std::move(*ports), std::move(outcome.files->engine), std::move(outcome.files->land)};
    self->loadState_ = LoadState::ready;
  }
  self->recompute();
}

void SeaDistanceController::portsChanged() {
  selected_ = 0;
  recompute();
}

void SeaDistanceController::setFrom(const Port& port) {
  from_ = port;
  portsChanged();
}

void SeaDistanceController::setTo(const Port& port) {
  to_ = port;
  portsChanged();
}

void SeaDistanceController::setVia(const Port& port) {
  via_ = port;
  portsChanged();
}

void SeaDistanceController::clearVia() {
  via_.reset();
  portsChanged();
}

void SeaDistanceController::swap() {
  if (!canSwap()) return;
  std::swap(from_, to_);
  portsChanged();
}

void SeaDistanceController::setSpeedText(const QString& text) {
  speed_ = text;
  recompute();
}

void SeaDistanceController::setMarginText(const QString& text) {
  margin_ = text;
  recompute();
}

void SeaDistanceController::setConsumptionText(const QString& text) {
  consumption_ = text;
  recompute();
}

void SeaDistanceController::setDeparture(std::optional<QDateTime> departure) {
  departure_ = std::move(departure);
  recompute();
}

QDateTime SeaDistanceController::departureAt(QDate day, std::optional<QTime> time) {
  const QTime clock = time ? QTime(time->hour(), time->minute()) : QTime(0, 0);
  return QDateTime(day, clock);
}

std::pair<QDate, QDate> SeaDistanceController::departureRange(QDate today) {
  return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 5, 1, 1)};
}

void SeaDistanceController::select(int option) {
  selected_ = std::max(0, option);
  recompute();
}

int SeaDistanceController::shownOption() const {
  if (options_.empty()) return 0;
  return std::clamp(selected_, 0, int(options_.size()) - 1);
}

void SeaDistanceController::recompute() {
  active_.reset();
  options_.clear();
  message_.clear();
  if (loadState_ == LoadState::failed) {
    message_ = loadFailedText();
  } else if (loadState_ == LoadState::loading) {
    message_ = QStringLiteral("Loading route data...");
  } else if (!from_ || !to_) {
    message_ = QStringLiteral("Choose a From and a To port to estimate the sea distance.");
  } else if (from_->code == to_->code && !via_) {
    message_ = QStringLiteral("From and To are the same port - choose two different ports.");
  } else if (!via_) {
    options_ = data_.engine->routeOptions(seaPortOf(*from_), seaPortOf(*to_));
    if (options_.empty() || options_.front().error) {
      options_.clear();
      message_ = QStringLiteral("No sea route found between these ports.");
    } else {
      const RouteOption& option = options_[size_t(shownOption())];
      active_ = ActiveRoute{option.totalNm, option.nodes, option.majorCanals, qs(option.label)};
    }
  } else {
    const SeaPort via = seaPortOf(*via_);
    const RouteResult first = data_.engine->route(seaPortOf(*from_), via);
    const RouteResult second = data_.engine->route(via, seaPortOf(*to_));
    if (first.error || second.error) {
      message_ = QStringLiteral("No sea route found via ") + via_->name + QLatin1Char('.');
    } else {
      ActiveRoute route{first.totalNm + second.totalNm, first.nodes, first.majorCanals,
                        QStringLiteral("via ") + via_->name};
      // The via port ends the first leg and starts the second: listed once.
      route.nodes.insert(route.nodes.end(), second.nodes.begin() + (second.nodes.empty() ? 0 : 1), second.nodes.end());
      for (const std::string& canal : second.majorCanals) {
        if (std::find(route.majorCanals.begin(), route.majorCanals.end(), canal) == route.majorCanals.end()) {
          route.majorCanals.push_back(canal);
        }
      }
      active_ = std::move(route);
    }
  }
  emit changed();
}

QString SeaDistanceController::portText(const Port& port) {
  return port.name + QStringLiteral(" (") + port.code + QLatin1Char(')');
}

QString SeaDistanceController::distanceText() const {
  return active_ ? fmt0(double(active_->totalNm)) + QStringLiteral(" NM") : QString();
}

QString SeaDistanceController::routeDescription() const {
  if (!active_) return {};
  static const QRegularExpression ending(QStringLiteral("\\s*\\(.*\\)$"));
  QStringList kept;
  for (const RouteNode& node : active_->nodes) {
    const QString name = qs(node.name).remove(ending).trimmed();
    if (name.isEmpty() || (!kept.isEmpty() && kept.last() == name)) continue;
    kept.append(name);
  }
  return kept.join(QStringLiteral(" -> "));
}

std::optional<QString> SeaDistanceController::canalsText() const {
  if (!active_ || active_->majorCanals.empty()) return std::nullopt;
  QStringList names;
  for (const std::string& tag : active_->majorCanals) names.append(canalName(tag));
  return names.join(QStringLiteral(", "));
}

SeaDistanceController::Voyage SeaDistanceController::voyage() const {
  Voyage voyage;
  if (!active_) return voyage;
  const std::optional<double> speed = parseNumber(speed_);
  if (!speed || !(*speed > 0)) return voyage;
  voyage.hasSpeed = true;
  const double nm = double(active_->totalNm);
  const double margin = parseNumber(margin_).value_or(0);
  const std::optional<double> consumption = parseNumber(consumption_);
  const double steaming = nm / *speed;
  const double hours = (margin / 100 + 1) * nm / *speed;
  voyage.lines.append({QStringLiteral("steaming"), QStringLiteral("Steaming time"), fmtDuration(steaming)});
  voyage.lines.append({QStringLiteral("seaDays"),
                       QStringLiteral("Sea days (incl. ") + fmtNum(margin) + QStringLiteral("% margin)"),
                       fixedQText(hours / 24, 1) + QStringLiteral(" d")});
  if (departure_) {
    // Elapsed time from the local departure, to the nearest minute.
    const qint64 minutes = std::llround(hours * 60);
    voyage.lines.append({QStringLiteral("eta"), QStringLiteral("ETA"), fmtDateTime(departure_->addSecs(minutes * 60))});
  }
  if (consumption) {
    voyage.lines.append({QStringLiteral("fuel"), QStringLiteral("Estimated fuel"),
                         fmt0(*consumption * hours / 24) + QStringLiteral(" MT")});
  }
  return voyage;
}

QStringList SeaDistanceController::alternativeLabels() const {
  QStringList labels;
  const std::optional<double> speed = parseNumber(speed_);
  for (const RouteOption& option : options_) {
    QString label = qs(option.label) + QStringLiteral(" - ") + fmt0(double(option.totalNm)) + QStringLiteral(" NM");
    if (speed && *speed > 0)
      label += QStringLiteral(" - ") + fixedQText(double(option.totalNm) / *speed / 24, 1) + " d";
    labels.append(label);
  }
  return labels;
}

std::vector<RouteCoord> SeaDistanceController::mapPoints() const {
  return active_ ? SeaDistanceEngine::routeCoordsFromNodes(active_->nodes) : std::vector<RouteCoord>{};
}

QString SeaDistanceController::speedPrompt() { return QStringLiteral("Enter a speed to see steaming time and ETA."); }

QString SeaDistanceController::footnote() {
  return QStringLiteral(
      "Estimated routing via a built-in waypoint graph; distances are indicative and may differ from executed "
      "routes.");
}

QString SeaDistanceController::loadFailedText() {
  return QStringLiteral("Could not load the routing data. Please reopen the tool.");
}

QString SeaDistanceController::fmt0(double value) { return QString::fromStdString(groupedFixedText(value, 0)); }

QString SeaDistanceController::fmtNum(double value) { return fixedQText(value, std::trunc(value) == value ? 0 : 1); }

QString SeaDistanceController::fmtDuration(double hours) {
  const long long minutes = std::llround(hours * 60);
  const long long days = minutes / 1440;
  const QString clock = QStringLiteral("%1:%2")
                            .arg((minutes % 1440) / 60, 2, 10, QLatin1Char('0'))
                            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
  return days >= 1 ? QStringLiteral("%1 d ").arg(days) + clock : clock;
}

QString SeaDistanceController::fmtDateTime(const QDateTime& local) {
  static const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDate day = local.date();
  const QTime time = local.time();
  return QStringLiteral("%1 %2 %3 %4, %5:%6")
      .arg(QLatin1String(kWeekdays[day.dayOfWeek() - 1]))
      .arg(day.day())
      .arg(QLatin1String(kMonths[day.month() - 1]))
      .arg(day.year())
      .arg(time.hour(), 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString SeaDistanceController::canalName(const std::string& tag) {
  if (tag == "suez") return QStringLiteral("Suez Canal");
  if (tag == "panama") return QStringLiteral("Panama Canal");
  return qs(tag);
}

std::optional<double> SeaDistanceController::parseNumber(const QString& text) {
  return CargoIntakeController::parse(text);
}

}  // namespace tw
