#include "core/jobs/uuid_generator.h"

#include "core/utils/uuid.h"

namespace tw {

QString UuidGenerator::generate() { return QString::fromStdString(uuidV4()); }

}  // namespace tw
