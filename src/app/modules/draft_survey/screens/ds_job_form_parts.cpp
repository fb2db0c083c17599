/*
 * Builds the operation drop-down by handing the shared choice field its two fixed entries and the
 * caller's current value.
 */
#include "modules/draft_survey/screens/ds_job_form_parts.h"

#include "shared/widgets/form_fields.h"

#include <QComboBox>

namespace tw {

QComboBox* makeDsOperationField(int current, QWidget* parent) {
  return makeChoiceField(QStringLiteral("operationComboBox"), {QStringLiteral("Loading"), QStringLiteral("Discharge")},
                         current, parent);
}

}  // namespace tw
