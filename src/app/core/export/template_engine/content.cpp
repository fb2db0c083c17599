/*
 * Keeps child values in a vector in insertion order, with a map from key to position for lookup.
 * add and remove must change both together, or get would answer with the wrong value.
 */
#include "core/export/template_engine/content.h"

namespace tw {

const Content* Content::get(const std::string& key) const {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : values_[it->second].get();
}

void Content::add(std::unique_ptr<Content> value) {
  const std::string& key = value->key();
  const auto it = index_.find(key);
  if (it != index_.end()) {
    values_[it->second] = std::move(value);
    return;
  }
  index_.emplace(key, values_.size());
  values_.push_back(std::move(value));
}

bool Content::remove(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return false;
  const std::size_t at = it->second;
  index_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(at));
  // Later values moved down one place: with a, b, c at 0, 1, 2, removing b takes c from 2 to 1.
  for (auto& [k, i] : index_) {
    if (i > at) --i;
  }
  return true;
}

std::vector<std::string> Content::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& value : values_) out.push_back(value->key());
  return out;
}

}  // namespace tw
