#pragma once
// The part of a module's bundle codec that is the same for every module: the
// one constant instance the module description hands to the registry, and
// the cargo type taken from the codec's own kCargoType.
//
//   class FuelBundleCodec final : public ModuleBundleCodec<FuelBundleCodec> {
//    public:
//     static constexpr const char* kCargoType = "fuel";
//     ...
//   };

#include "core/export/bundle/job_bundle_codec.h"

#include <memory>

namespace tw {

template <typename Codec>
class ModuleBundleCodec : public JobBundleCodec {
 public:
  static std::shared_ptr<const Codec> shared() {
    static const auto codec = std::make_shared<const Codec>();
    return codec;
  }

  QString cargoType() const override { return QString::fromLatin1(Codec::kCargoType); }
};

}  // namespace tw
