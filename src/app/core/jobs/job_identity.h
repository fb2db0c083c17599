#pragma once
// The identity columns every module writes first when it creates a jobs row.

#include "core/database/db_value.h"

#include <QString>

#include <functional>
#include <optional>

namespace tw {

// The signed-in account's numeric user id, or none when nobody is signed in.
using UserIdReader = std::function<std::optional<long long>()>;

// The program-wide reader of the signed-in user id. The account service
// installs its own at start-up; until then nobody is signed in.
void setSignedInUserIdReader(UserIdReader reader);  // null restores "nobody"
std::optional<long long> signedInUserId();

class JobIdentity {
 public:
  using UuidSource = std::function<QString()>;

  JobIdentity(UuidSource uuidSource, UserIdReader userIdReader);

  // Made with UuidGenerator::generate and signedInUserId.
  static JobIdentity& shared();

  // "job_uuid" = a new UUID, "owner_user_id" = the signed-in user id or NULL,
  // "cloud_version" = 0, "cloud_synced_at" = NULL, in this order.
  DbRow newJobColumns() const;

 private:
  UuidSource uuidSource_;
  UserIdReader userIdReader_;
};

}  // namespace tw
