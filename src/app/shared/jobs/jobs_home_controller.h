#pragma once
// The words every job module's home and past jobs use alike, without
// widgets: the active jobs' heading, the delete and complete questions'
// titles and the notice once a job is deleted.

#include <QString>

#include <cstddef>

namespace tw {

QString activeJobsHeading(std::size_t count);         // "Active Jobs (n)"
QString deleteJobQuestion(const QString& jobName);    // "Delete job <name>?"
QString completeJobQuestion(const QString& jobName);  // "Complete job <name>?"
QString jobDeletedNotice(const QString& jobName);     // Job "<name>" deleted

}  // namespace tw
