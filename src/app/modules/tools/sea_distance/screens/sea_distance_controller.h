#pragma once
// The sea distance tool's state and figures: the ports, voyage parameters and
// departure as chosen, the routing data loaded once per page, and on every
// change either the active route with its options or the message that takes
// its place, with every text the results card shows. Nothing is stored.

#include "modules/tools/engine/sea_distance_engine.h"
#include "shared/ports/port.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

// The routing data of the tool: the sorted port list, the built graph and the
// decoded world outline.
struct SeaRoutingData {
  QList<Port> ports;  // by name, code-unit order
  std::shared_ptr<const sea_distance::SeaDistanceEngine> engine;
  std::shared_ptr<const Json> land;
};

// Reads and decodes the route graph and the world outline, and builds the
// graph; throws on any failure. Runs on a worker.
struct SeaRoutingFiles {
  std::shared_ptr<const sea_distance::SeaDistanceEngine> engine;
  std::shared_ptr<const Json> land;
};
SeaRoutingFiles readSeaRoutingFiles(const QByteArray& graphText, const QByteArray& outlineText);

// The parts of a port the route engine reads.
sea_distance::SeaPort seaPortOf(const Port& port);

class SeaDistanceController : public QObject {
  Q_OBJECT

 public:
  // Where the data comes from: the shared port catalogue and the embedded
  // graph and outline by default; tests give their own.
  struct Sources {
    std::function<QCoro::Task<QList<Port>>()> ports;
    std::function<QByteArray()> graphText;    // called on the worker; throws when unreadable
    std::function<QByteArray()> outlineText;  // likewise
  };
  static Sources shippedSources();
  static QString graphResourcePath();    // ":/assets/tools/sea_distance/searoute.json"
  static QString outlineResourcePath();  // ":/assets/tools/sea_distance/world-110m.geo.json"
  // A resource's bytes; throws std::runtime_error when it cannot be read.
  static QByteArray readResource(const QString& path);

  enum class LoadState { loading, ready, failed };

  // The route whose figures are shown.
  struct ActiveRoute {
    long long totalNm = 0;
    std::vector<sea_distance::RouteNode> nodes;  // port ends included
    std::vector<std::string> majorCanals;        // "suez" / "panama"
    QString label;
  };

  // One line of the results card: label and value.
  struct Line {
    QString key;  // "steaming", "seaDays", "eta", "fuel"
    QString label;
    QString value;
  };

  // The voyage figures of the active route; no lines without a usable speed.
  struct Voyage {
    bool hasSpeed = false;
    QList<Line> lines;  // "Steaming time", "Sea days (incl. 5% margin)", "ETA", "Estimated fuel"
  };

  // Starts loading at once.
  explicit SeaDistanceController(Sources sources = shippedSources(), QObject* parent = nullptr);

  LoadState loadState() const { return loadState_; }
  bool isLoaded() const { return loadState_ == LoadState::ready; }
  const QList<Port>& ports() const { return data_.ports; }
  // The world outline once loaded; null before.
  const Json* land() const { return data_.land.get(); }

  const std::optional<Port>& from() const { return from_; }
  const std::optional<Port>& to() const { return to_; }
  const std::optional<Port>& via() const { return via_; }
  // Picking a port, clearing the via port and swapping go back to the first
  // route option.
  void setFrom(const Port& port);
  void setTo(const Port& port);
  void setVia(const Port& port);
  void clearVia();
  bool canSwap() const { return from_ || to_; }
  void swap();

  const QString& speedText() const { return speed_; }
  const QString& marginText() const { return margin_; }
  const QString& consumptionText() const { return consumption_; }
  void setSpeedText(const QString& text);
  void setMarginText(const QString& text);
  void setConsumptionText(const QString& text);

  const std::optional<QDateTime>& departure() const { return departure_; }
  void setDeparture(std::optional<QDateTime> departure);
  // The departure from a picked date and time, 00:00 without a time; local.
  static QDateTime departureAt(QDate day, std::optional<QTime> time);
  // The date picker's range: 1 January of last year to 1 January five years
  // ahead of today.
  static std::pair<QDate, QDate> departureRange(QDate today);

  int selected() const { return selected_; }
  void select(int option);

  // The active route, or none with message() saying why.
  const std::optional<ActiveRoute>& activeRoute() const { return active_; }
  const QString& message() const { return message_; }
  // The route options; empty with a via port or without a route.
  const std::vector<sea_distance::RouteOption>& options() const { return options_; }
  // The option shown: selected held within the options.
  int shownOption() const;

  // "Name (CODE)".
  static QString portText(const Port& port);
  // "12,345 NM".
  QString distanceText() const;
  // The route's named places joined by " -> ".
  QString routeDescription() const;
  // "Suez Canal, Panama Canal"; none when no major canal is passed.
  std::optional<QString> canalsText() const;
  Voyage voyage() const;
  // One label per option: "via Suez - 8,300 NM - 26.6 d".
  QStringList alternativeLabels() const;
  // The points the map draws.
  std::vector<sea_distance::RouteCoord> mapPoints() const;

  static QString speedPrompt();
  static QString footnote();
  static QString loadFailedText();

  // The formats of the results card.
  static QString fmt0(double value);
  static QString fmtNum(double value);
  static QString fmtDuration(double hours);
  static QString fmtDateTime(const QDateTime& local);
  static QString canalName(const std::string& tag);
  // Speed, margin and consumption: trimmed, every "," dropped; none for
  // anything but a plain decimal.
  static std::optional<double> parseNumber(const QString& text);

 signals:
  void changed();

 private:
  static QCoro::Task<> load(QPointer<SeaDistanceController> self, Sources sources);
  void recompute();
  void portsChanged();

  Sources sources_;
  LoadState loadState_ = LoadState::loading;
  SeaRoutingData data_;
  std::optional<Port> from_;
  std::optional<Port> to_;
  std::optional<Port> via_;
  QString speed_ = QStringLiteral("13");
  QString margin_ = QStringLiteral("5");
  QString consumption_;
  std::optional<QDateTime> departure_;
  int selected_ = 0;
  std::optional<ActiveRoute> active_;
  QString message_;
  std::vector<sea_distance::RouteOption> options_;
};

}  // namespace tw
