#include "core/jobs/job_identity.h"

#include "core/jobs/uuid_generator.h"

#include <mutex>

namespace tw {
namespace {

std::mutex g_readerMutex;
UserIdReader g_reader;

}  // namespace

void setSignedInUserIdReader(UserIdReader reader) {
  std::lock_guard lock(g_readerMutex);
  g_reader = std::move(reader);
}

std::optional<long long> signedInUserId() {
  UserIdReader reader;
  {
    std::lock_guard lock(g_readerMutex);
    reader = g_reader;
  }
  return reader ? reader() : std::nullopt;
}

JobIdentity::JobIdentity(UuidSource uuidSource, UserIdReader userIdReader)
    : uuidSource_(std::move(uuidSource)), userIdReader_(std::move(userIdReader)) {}

JobIdentity& JobIdentity::shared() {
  static JobIdentity identity(&UuidGenerator::generate, &signedInUserId);
  return identity;
}

DbRow JobIdentity::newJobColumns() const {
  const std::optional<long long> owner = userIdReader_ ? userIdReader_() : std::nullopt;
  return DbRow({
      {QStringLiteral("job_uuid"), uuidSource_()},
      {QStringLiteral("owner_user_id"), owner ? DbValue(*owner) : DbValue(DbNull{})},
      {QStringLiteral("cloud_version"), 0LL},
      {QStringLiteral("cloud_synced_at"), DbNull{}},
  });
}

}  // namespace tw
