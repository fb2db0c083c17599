#include "modules/hold_condition/models/hc_finding.h"

#include "core/database/row_reader.h"

#include <QStringList>

namespace tw {

std::optional<QString> HcFinding::frameRangeLabel() const {
  if (!frameFrom && !frameTo) return std::nullopt;
  if (frameFrom && frameTo && *frameFrom != *frameTo) {
    return QStringLiteral("Fr %1-%2").arg(*frameFrom).arg(*frameTo);
  }
  return QStringLiteral("Fr %1").arg(frameFrom ? *frameFrom : *frameTo);
}

QString HcFinding::locationLabel() const {
  QStringList parts;
  if (position) parts << position->labelText();
  parts << subComponent.labelText();
  if (auto frames = frameRangeLabel()) parts << *frames;
  return parts.join(QStringLiteral(" - "));
}

HcFinding HcFinding::fromRow(const DbRow& row) {
  const RowReader r(row, "HcFinding");
  HcFinding finding;
  finding.id = r.requiredInt("id");
  finding.position = HcPosition::fromDb(r.text("position"));
  finding.subComponent = HcSubComponent::fromDb(r.requiredText("sub_component").toStdString());
  finding.frameFrom = r.integer("frame_from");
  finding.frameTo = r.integer("frame_to");
  finding.damageTypeId = r.requiredText("damage_type_id");
  finding.severity = HcSeverity::fromDb(r.requiredText("severity").toStdString());
  finding.extent = HcExtent::fromDb(r.requiredText("extent").toStdString());
  finding.actionRequired = HcActionRequired::fromDb(r.requiredText("action_required").toStdString());
  finding.notes = r.text("notes");
  r.requiredText("server_id");
  r.requiredInt("area_id");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  return finding;
}

}  // namespace tw
