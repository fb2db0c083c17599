#pragma once
// The source of every row UUID (server_id) and of every new job's job_uuid.

#include <QString>

namespace tw {

class UuidGenerator {
 public:
  // A new random version-4 UUID, 36 lower-case characters "8-4-4-4-12".
  static QString generate();
};

}  // namespace tw
