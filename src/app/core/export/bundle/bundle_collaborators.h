#pragma once
// What the bundle writer and importer work with. Every member is optional;
// resolved() fills the program's defaults: the app database, the documents
// folder, this build's version, the module registry's codec lookup, the
// signed-in account and the current clock.

#include "core/export/bundle/job_bundle_codec.h"
#include "core/jobs/job_identity.h"
#include "core/utils/clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace tw {

class AppDatabase;
class SqliteDatabase;

// The codec of a cargo type, or null when no module packs such jobs.
using CodecLookup = std::function<std::shared_ptr<const JobBundleCodec>(const QString& cargoType)>;

struct JobBundleCollaborators {
  AppDatabase* database = nullptr;         // default AppDatabase::instance()
  SqliteDatabase* connection = nullptr;    // used instead of the database's own when given
  std::function<QString()> documentsRoot;  // default AppPaths::documentsDir
  std::function<QString()> appVersion;     // default version + "+" + build number
  CodecLookup codecFor;                    // default ModuleRegistry::instance().codecFor
  UserIdReader currentUserId;              // default signedInUserId
  std::shared_ptr<Clock> now;              // default Clock::current() at each call

  JobBundleCollaborators resolved() const;
  // The connection, else the database's open connection; the state error
  // "AppDatabase.initialize() has not been called." when it is not open.
  SqliteDatabase& handle() const;
  TimePoint currentTime() const;
};

// The codec lookup of the program's module registry.
CodecLookup registryCodecLookup();

}  // namespace tw
