#pragma once
// The stowage factor converter: one figure typed in m3/MT, ft3/MT or ft3/LT,
// read in the selected unit and shown in all three with its bulk density.
// Nothing is kept when the page closes.

#include "shared/input/typed_number.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tw {

class StowageConverterController : public QObject {
  Q_OBJECT

 public:
  enum class Unit { m3PerMt, ft3PerMt, ft3PerLt };
  // The figure is read with a comma as the decimal point ("1,5" is 1.5).
  static constexpr NumberFormat kConverterNumberFormat{NumberFieldKind::Decimal, CommaReading::DecimalPoint};

  // One row of the results card.
  struct ResultRow {
    QString label;
    QString value;
  };

  explicit StowageConverterController(QObject* parent = nullptr);

  // "m3/MT", "ft3/MT", "ft3/LT".
  static QString unitLabel(Unit unit);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  Unit unit() const { return unit_; }
  // The typed number stays and is read in the new unit.
  void setUnit(Unit unit);

  // The figure in m3/t: the trimmed text with "," read as the point; none
  // when it does not read or is not above zero.
  std::optional<double> m3PerMt() const;
  // "m3/MT", "ft3/MT", "ft3/LT" and "Density t/m3"; empty without a value.
  QList<ResultRow> resultRows() const;

  static QString promptText();
  static QString noteText();

 signals:
  void changed();

 private:
  QString text_;
  Unit unit_ = Unit::m3PerMt;
};

}  // namespace tw
