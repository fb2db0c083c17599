#pragma once
// How an import puts a job's photos in place so that a sudden end of the
// program never leaves a job with another version's photos.
//
// The photos are staged in "photos/.import_<job_uuid>" laid out like the job's
// folder ("job/<category>/<file>"), and a marker file beside it
// ("photos/.import_<job_uuid>.commit") holds the fingerprint of the rows the
// import is about to commit. After the commit the staged folder replaces
// "photos/<id>" by renaming whole folders: the old one is renamed aside
// ("photos/.replaced_<job_uuid>"), the staged one renamed in, the old one
// removed. At start the sweep finishes or undoes what a killed import left: a
// staged folder whose marker matches the committed rows is put in place, any
// other is removed.
//
// A "photos/<id>" folder whose id has no job is never deleted: when a new job
// is given that id, the folder is moved under "photos/.orphaned/".

#include <QString>

#include <optional>

namespace tw {

class SqliteDatabase;

namespace photo_staging {

QString stagingFolder(const QString& photosRoot, const QString& jobUuid);
QString markerFile(const QString& photosRoot, const QString& jobUuid);

// The fingerprint of a job's committed photo rows: the job's updated_at and,
// in row order, each photo's path below its job folder with its created_at.
// fingerprintOf reads them from the database; none when there is no such job.
std::optional<QString> fingerprintOf(SqliteDatabase& db, long long jobId);
// The same from the rows about to be written (photo paths as the bundle holds
// them, "photos/<any id>/job/...").
QString fingerprintOf(const QString& updatedAt, const QList<std::pair<QString, QString>>& pathsAndStamps);

// Writes the marker (created anew, synced to disk).
void writeMarker(const QString& photosRoot, const QString& jobUuid, const QString& fingerprint);
// Removes the staging folder and its marker.
void discardStaging(const QString& photosRoot, const QString& jobUuid);

// Moves "photos/<jobId>" under "photos/.orphaned/" when it exists; anything
// there but a plain folder is refused with std::runtime_error.
void moveOrphanAside(const QString& photosRoot, long long jobId);

// Replaces "photos/<jobId>" by the staged folder, then removes the marker.
// A failure to rename throws std::runtime_error "Cannot rename file to '<to>'"
// and leaves the staged folder and marker for the next start.
void putInPlace(const QString& photosRoot, const QString& jobUuid, long long jobId);

// Finishes or undoes the staged folder of one job: put in place when its
// marker matches the job's committed rows, removed otherwise.
void settle(SqliteDatabase& db, const QString& photosRoot, const QString& jobUuid);

// The start-up sweep of the photos folder below documentsRoot; one log line
// per item handled. Never throws: a failure is logged and the rest goes on.
void sweep(SqliteDatabase& db, const QString& documentsRoot);

}  // namespace photo_staging
}  // namespace tw
