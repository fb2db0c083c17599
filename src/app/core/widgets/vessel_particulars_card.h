#pragma once
// A read-only card summarising a job's vessel particulars on a job card
// screen: the title "Vessel Particulars" and one label/value row per
// particular that is present. The delivery date is never shown. Callers show
// it only for a stored record with at least one particular, and wrap it in
// their own tap target.

#include "core/vessel_particulars/vessel_details.h"

#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

namespace tw {

// The rows the card shows for the record, label and value, in order.
QList<QPair<QString, QString>> vesselDetailsCardRows(const VesselDetails& details);

class VesselDetailsCard : public QFrame {
  Q_OBJECT
 public:
  explicit VesselDetailsCard(const VesselDetails& details, QWidget* parent = nullptr);
};

}  // namespace tw
