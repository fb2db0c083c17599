#pragma once
// Copies a draft survey job so that a surveyor can start a similar one: a new
// identity, the name + " - Copy", status "active", copies of the job data,
// particulars, surveys with their totals, tanks and density settings, and the
// photos (files included). The change history stays with the source; the copy's
// log starts with one "Job copied" row. Every row is written in one
// transaction with one time stamp and new server_id values.
//
// Photo rows come from bundles and sync, so a photo is copied only when its
// category is one plain folder name, its file is a regular file (never a link)
// inside the documents folder's "photos", and its copy lands inside the new
// job's folder; any other photo is left out like one whose file is gone.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

class AppDatabase;
class JobIdentity;
class SqliteDatabase;

// Copies the file at source to target (both absolute; nothing is at target);
// throws on failure.
using DsFileCopy = std::function<void(const QString& source, const QString& target)>;

class DsJobCopyService {
 public:
  // clock null: Clock::current(); copyFile null: a plain file copy.
  DsJobCopyService(AppDatabase& database, std::function<QString()> documentsRoot, DsUuidSource uuids,
                   const JobIdentity& identity, std::shared_ptr<Clock> clock = nullptr, DsFileCopy copyFile = {});
  // The documents folder, UuidGenerator and JobIdentity::shared.
  explicit DsJobCopyService(AppDatabase& database);
  DsJobCopyService();  // AppDatabase::instance()

  // Copies the job; gives the new job's id. std::invalid_argument "No job with
  // id <id> to copy" when there is none, the database's state error while it
  // is not open. Any other failure rolls every row back, removes the new job's
  // photo folder and passes on unchanged.
  long long copyJob(long long jobId);

 private:
  long long cloneRow(SqliteDatabase& txn, const QString& table, const DbRow& source, const QString& stamp,
                     const DbRow& overrides) const;
  void clonePhotos(SqliteDatabase& txn, const QString& documents, long long newJobId, const QString& stamp,
                   long long sourceJobId) const;
  // The copy's stored path, or none when the photo is left out.
  std::optional<QString> duplicateFile(const QString& documents, const QString& storedPath,
                                       const QString& targetFolder) const;

  AppDatabase& database_;
  std::function<QString()> documentsRoot_;
  DsUuidSource uuids_;
  const JobIdentity& identity_;
  std::shared_ptr<Clock> clock_;
  DsFileCopy copyFile_;
};

}  // namespace tw
