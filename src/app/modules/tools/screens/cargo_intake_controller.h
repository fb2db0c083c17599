#pragma once
// The cargo intake calculator's state: every input as typed, the port
// rotation of 1 to 6 rows and the cubic card's expansion. Every change
// rebuilds the engine's input records and recomputes the result from
// scratch; results() gives the results card's texts. Nothing is stored.

#include "modules/tools/engine/cargo_intake_engine.h"
#include "shared/input/typed_number.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tw {

// How the cargo intake and the sea distance tools read their number fields:
// commas group thousands ("47,536.5"), a point marks the decimals.
inline constexpr NumberFormat kToolsNumberFormat{NumberFieldKind::Decimal, CommaReading::Thousands};

class CargoIntakeController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxPorts = 6;

  // The text fields outside the port rows.
  enum class Field {
    vesselName,
    summerDwt,
    summerDraft,
    tpc,
    displacement,
    lightship,
    manualFwa,
    bunkersRob,
    freshWater,
    constants,
    unpumpableBallast,
    capacity,
    stowageFactor,
    brokenStowage,
  };
  // Which figure the FWA is worked out from; each keeps its own text.
  enum class FwaBasis { displacement, lightship, manualFwa };
  // The text fields of one port row.
  enum class PortFieldKind { name, permissibleDraft, density, bunkersConsumed, freshWaterConsumed };

  struct PortInputs {
    QString name;
    cargo_intake::PortType type = cargo_intake::PortType::load;
    QString permissibleDraft;
    QString density = QStringLiteral("1.025");
    cargo_intake::LoadLineZone zone = cargo_intake::LoadLineZone::summer;
    QString bunkersConsumed;
    QString freshWaterConsumed;
  };

  // One limit of the result as the results card lists it.
  struct LimitRow {
    QString label;  // "Deadweight", "Draft - Santos (load)", "Cubic"
    QString value;  // "46,087 MT"
    bool governing = false;
  };

  // The results card: either a result or a message.
  struct Results {
    bool hasResult = false;
    QString message;     // without a result
    QString maxIntake;   // "46,087 MT"
    QString governedBy;  // "Governed by draft at Santos"
    QList<LimitRow> limits;
    QString sensitivity;
    QStringList warnings;
  };

  explicit CargoIntakeController(QObject* parent = nullptr);

  QString text(Field field) const;
  void setText(Field field, const QString& text);

  FwaBasis fwaBasis() const { return fwaBasis_; }
  void setFwaBasis(FwaBasis basis);
  // The text field of the selected basis.
  Field fwaField() const;

  const QList<PortInputs>& ports() const { return ports_; }
  void setPortText(int row, PortFieldKind kind, const QString& text);
  void setPortType(int row, cargo_intake::PortType type);
  void setPortZone(int row, cargo_intake::LoadLineZone zone);
  bool canAddPort() const { return ports_.size() < kMaxPorts; }
  bool canRemovePort() const { return ports_.size() > 1; }
  // Appends a row with the defaults; nothing at kMaxPorts rows.
  void addPort();
  // Takes the row out; nothing when it is the only one.
  void removePort(int row);

  bool cubicExpanded() const { return cubicExpanded_; }
  void setCubicExpanded(bool expanded);
  cargo_intake::CapacityUnit capacityUnit() const { return capacityUnit_; }
  void setCapacityUnit(cargo_intake::CapacityUnit unit);
  cargo_intake::CapacityBasis capacityBasis() const { return capacityBasis_; }
  void setCapacityBasis(cargo_intake::CapacityBasis basis);
  cargo_intake::StowageFactorUnit stowageFactorUnit() const { return stowageFactorUnit_; }
  void setStowageFactorUnit(cargo_intake::StowageFactorUnit unit);

  // A figure as typed, read in kToolsNumberFormat (commas group thousands:
  // "47,536.5"); empty or not such a number ("1,5", "1e5") gives none.
  static std::optional<double> parse(const QString& text);

  // The engine's inputs as the fields give them now.
  cargo_intake::VesselState vessel() const;
  cargo_intake::DeductiblesState deductibles() const;
  std::vector<cargo_intake::PortRotationRow> portRows() const;
  // None while the cubic card is collapsed.
  std::optional<cargo_intake::CubicState> cubic() const;

  const Results& results() const { return results_; }

  // The words the form shows over a field ("Bunkers ROB", "Permissible
  // draft"); the results card names a refused field with them.
  static QString label(Field field);
  static QString portLabel(PortFieldKind kind);

  // The sentence naming the first field, in the form's order, whose text is
  // not a number while it counts ("Bunkers ROB is not a number."); none when
  // every counted field is blank or a number. A hidden field does not count:
  // the two FWA bases not chosen, the first port's consumption, the cubic
  // figures while their card is closed.
  std::optional<QString> refusedFieldSentence() const;

  static QString promptText();
  static QString footnoteText();

 signals:
  void changed();

 private:
  void recompute();
  bool validRow(int row) const { return row >= 0 && row < ports_.size(); }

  QList<QString> texts_;
  FwaBasis fwaBasis_ = FwaBasis::displacement;
  QList<PortInputs> ports_;
  bool cubicExpanded_ = false;
  cargo_intake::CapacityUnit capacityUnit_ = cargo_intake::CapacityUnit::m3;
  cargo_intake::CapacityBasis capacityBasis_ = cargo_intake::CapacityBasis::grain;
  cargo_intake::StowageFactorUnit stowageFactorUnit_ = cargo_intake::StowageFactorUnit::m3PerMt;
  Results results_;
};

}  // namespace tw
