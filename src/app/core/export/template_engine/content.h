#pragma once
// Filling values: a tree of contents addressed by key. The root (key "")
// holds the text and image values of one fill, each under its control's
// alias.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw {

class Content {
 public:
  enum class Kind { Map, Text, Image };

  explicit Content(std::string key = {}) : key_(std::move(key)) {}
  virtual ~Content() = default;
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  virtual Kind kind() const { return Kind::Map; }
  const std::string& key() const { return key_; }

  // The value stored under the key, or null.
  const Content* get(const std::string& key) const;
  // Stores the value under its own key, replacing an earlier value of that
  // key at its position.
  void add(std::unique_ptr<Content> value);
  bool remove(const std::string& key);
  // Keys in insertion order.
  std::vector<std::string> keys() const;

 private:
  std::string key_;
  std::vector<std::unique_ptr<Content>> values_;
  std::unordered_map<std::string, std::size_t> index_;
};

class TextContent : public Content {
 public:
  TextContent(std::string key, std::string text) : Content(std::move(key)), text(std::move(text)) {}
  Kind kind() const override { return Kind::Text; }
  std::string text;  // UTF-8
};

// An image: its bytes, or a file whose content the package takes when it is
// written.
class ImageContent : public Content {
 public:
  ImageContent(std::string key, QByteArray bytes) : Content(std::move(key)), bytes(std::move(bytes)) {}
  static std::unique_ptr<ImageContent> fromFile(std::string key, QString file) {
    auto content = std::make_unique<ImageContent>(std::move(key), QByteArray());
    content->file = std::move(file);
    return content;
  }
  Kind kind() const override { return Kind::Image; }
  QByteArray bytes;
  QString file;  // when set, the image is this file's content
};

}  // namespace tw
