/*
 * Joins fixed words with a count or a job name into the heading, questions and notice of the job
 * lists; the name goes in neither trimmed nor shortened.
 */
#include "shared/jobs/jobs_home_controller.h"

namespace tw {

QString activeJobsHeading(std::size_t count) { return QStringLiteral("Active Jobs (%1)").arg(count); }

QString deleteJobQuestion(const QString& jobName) { return QStringLiteral("Delete job ") + jobName + QLatin1Char('?'); }

QString completeJobQuestion(const QString& jobName) {
  return QStringLiteral("Complete job ") + jobName + QLatin1Char('?');
}

QString jobDeletedNotice(const QString& jobName) {
  return QStringLiteral("Job \"") + jobName + QStringLiteral("\" deleted");
}

}  // namespace tw
