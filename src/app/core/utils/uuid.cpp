/*
 * Builds random version-4 UUID texts from a replaceable byte source and checks the shape of such
 * texts. A mutex guards the one shared pointer to the source in use; while it is null, a
 * process-wide default takes its place. The source is looked up for each UUID made without an
 * explicit one, so a replacement counts from the next call.
 */
#include "core/utils/uuid.h"

#include <QRandomGenerator>

#include <mutex>

namespace tw {
namespace {

class SecureRandom final : public RandomSource {
 public:
  void fill(uint8_t* bytes, size_t count) override {
    auto* gen = QRandomGenerator::system();
    // The upper bound is exclusive, so this gives 0 to 255.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(gen->bounded(256));
  }
};

std::mutex g_mutex;
std::shared_ptr<RandomSource> g_current;

}  // namespace

std::shared_ptr<RandomSource> RandomSource::secure() {
  static const auto source = std::make_shared<SecureRandom>();
  return source;
}

std::shared_ptr<RandomSource> RandomSource::current() {
  std::lock_guard lock(g_mutex);
  // The caller gets its own shared pointer, so a source replaced meanwhile stays alive until the
  // caller is done. The lock does not cover fill.
  return g_current ? g_current : secure();
}

void RandomSource::setCurrent(std::shared_ptr<RandomSource> source) {
  std::lock_guard lock(g_mutex);
  g_current = std::move(source);
}

std::string uuidV4(RandomSource& source) {
  std::array<uint8_t, 16> b{};
  source.fill(b.data(), b.size());
  // The high half becomes 4, the version digit.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  // The top two bits become 10, so this byte's first digit is 8, 9, a or b: 0xFF turns into 0xBF.
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0F];
  }
  return out;
}

std::string uuidV4() { return uuidV4(*RandomSource::current()); }

// Only length, dashes and hex digits count; version and variant are not checked.
bool looksLikeUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

}  // namespace tw
