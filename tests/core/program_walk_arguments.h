/*
 * Builds a hash from route name to the argument pushed with that route, so a test can walk the
 * route table by name and look each argument up on the way. A route without an entry gets an
 * invalid QVariant from the lookup, which suits screens that take nothing. Arguments come in three
 * shapes: a whole model object, a map with string keys, or a bare job id.
 */
#pragma once
// The route arguments of the walks over every screen of the route table
// through the program's own shell: what each route takes, for one job of
// each module.

#include "core/guide/module_guides.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_job.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/stowage/models/stow_job.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tw::test {

// The jobs should already be stored, since several entries carry just an id. The area has to be
// one of hcJob's own, because the finding entry pairs it with hcJob.id.
inline QHash<QString, QVariant> walkRouteArguments(const DsJob& dsJob, const coil::Job& coilJob, const HcJob& hcJob,
                                                   const HcArea& area, const StowJob& stowJob) {
  // Both entry routes take the job inside a map under "job", unlike the other coil routes that
  // take the job itself.
  const QVariantMap coilEntry{{QStringLiteral("job"), QVariant::fromValue(coilJob)}};
  // Keys must equal the route table's names exactly: a misspelt one raises no error here, its
  // screen just opens without an argument.
  return {
      {QStringLiteral("/coil/list"), QVariant::fromValue(coilJob)},
      {QStringLiteral("/coil/entry/barcode"), coilEntry},
      {QStringLiteral("/coil/entry/data"), coilEntry},
      {QStringLiteral("/coil/past-jobs/detail"), QVariant::fromValue(coilJob)},
      {QStringLiteral("/coil/job"), QVariant::fromValue(coilJob)},
      {QStringLiteral("/coil/job/photos"),
       QVariantMap{{QStringLiteral("jobId"), coilJob.id}, {QStringLiteral("holdCount"), 1}}},
      {QStringLiteral("/coil/job/photos/bucket"),
       QVariantMap{{QStringLiteral("jobId"), coilJob.id}, {QStringLiteral("category"), QStringLiteral("general")}}},
      {QStringLiteral("/particulars"), QVariantMap{{QStringLiteral("jobId"), dsJob.id},
                                                   {QStringLiteral("category"), QStringLiteral("ds_particulars")}}},
      {QStringLiteral("/hold-condition/job"), QVariant::fromValue(hcJob)},
      {QStringLiteral("/hold-condition/area"), QVariant::fromValue(area)},
      {QStringLiteral("/hold-condition/finding"), QVariant::fromValue(HcFindingScreenArgs{hcJob.id, area, {}})},
      {QStringLiteral("/hold-condition/recommendations"), QVariant::fromValue(hcJob)},
      {QStringLiteral("/hold-condition/past-job"), QVariant::fromValue(hcJob)},
      {QStringLiteral("/draft-survey/job"), QVariant::fromValue(dsJob)},
      {QStringLiteral("/draft-survey/past-job"), QVariant::fromValue(dsJob)},
      {QStringLiteral("/stowage/job"), QVariant::fromValue(stowJob)},
      {QStringLiteral("/stowage/setup"), stowJob.id},
      {QStringLiteral("/stowage/grid"), stowJob.id},
      {QStringLiteral("/stowage/planner"), stowJob.id},
      {QStringLiteral("/stowage/export"), stowJob.id},
      {QStringLiteral("/guide"), QVariant::fromValue(coilInspectionGuide())},
  };
}

}  // namespace tw::test
