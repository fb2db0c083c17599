#pragma once
// Random version-4 UUIDs, lower case "8-4-4-4-12", from an injectable source
// of random bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tw {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(uint8_t* bytes, size_t count) = 0;

  // Cryptographically strong bytes from the operating system.
  static std::shared_ptr<RandomSource> secure();
  // The source that services use when none is injected; tests may replace it.
  static std::shared_ptr<RandomSource> current();
  static void setCurrent(std::shared_ptr<RandomSource> source);  // null restores secure()
};

std::string uuidV4(RandomSource& source);
std::string uuidV4();  // from RandomSource::current()

// True for a lower- or upper-case "8-4-4-4-12" hex text.
bool looksLikeUuid(const std::string& text);

}  // namespace tw
