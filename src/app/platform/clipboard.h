#pragma once
// The system clipboard's text.

#include <QString>

namespace tw {

class Clipboard {
 public:
  static constexpr const char* kChannel = "tidewick/clipboard";
  virtual ~Clipboard() = default;
  virtual void setText(const QString& text) = 0;
  virtual QString text() const = 0;
};

}  // namespace tw
