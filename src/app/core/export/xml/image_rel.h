#pragma once
// What a picture block hands to the package writer besides its body XML: the
// relationships of the main document part and the media parts.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

namespace tw {

// One picture relationship of "word/document.xml": `id` is what the picture's
// r:embed names, `target` its path relative to the "word" folder
// ("media/vessel_placeholder_1.jpg").
struct ImageRel {
  QString id;
  QString target;

  bool operator==(const ImageRel&) const = default;
};

// Media parts by full part name ("word/media/..."), in insertion order. Setting
// a name that is present replaces its bytes in place.
class MediaEntries {
 public:
  using Entry = std::pair<QString, QByteArray>;

  void set(const QString& partName, const QByteArray& bytes) {
    for (auto& entry : entries_) {
      if (entry.first == partName) {
        entry.second = bytes;
        return;
      }
    }
    entries_.emplace_back(partName, bytes);
  }

  void setAll(const MediaEntries& other) {
    for (const auto& [name, bytes] : other.entries_) set(name, bytes);
  }

  const QByteArray* find(const QString& partName) const {
    for (const auto& entry : entries_) {
      if (entry.first == partName) return &entry.second;
    }
    return nullptr;
  }

  bool isEmpty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tw
