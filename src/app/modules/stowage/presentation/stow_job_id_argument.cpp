#include "modules/stowage/presentation/stow_job_id_argument.h"

namespace tw {

std::optional<long long> stowJobIdArgument(const QVariant& argument) {
  switch (argument.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return argument.toLongLong();
    default: return std::nullopt;
  }
}

}  // namespace tw
