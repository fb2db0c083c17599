#pragma once
// This computer's name as cloud sync sends it with every upload and shows it
// on other devices. The name is read from the platform once per label; the
// label is kept for the life of the object.

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class DeviceLabel {
 public:
  // The computer's name; may throw when the platform cannot tell it.
  using NameSource = std::function<QString()>;

  static constexpr int kMaxCodePoints = 64;
  // The label of a computer without a usable name.
  static constexpr const char* kFallback = "Linux";

  // Reads the name through the registered DeviceInfo service.
  DeviceLabel();
  explicit DeviceLabel(NameSource source);
  DeviceLabel(const DeviceLabel&) = delete;
  DeviceLabel& operator=(const DeviceLabel&) = delete;

  // The program's label.
  static DeviceLabel& instance();

  // The cached label, else the name read, trimmed and cached; never fails (a
  // failed read is logged and gives kFallback, which is cached too).
  QCoro::Task<QString> get();
  // None before the first get has completed; writing a log row reads this so
  // that it never waits for the platform.
  std::optional<QString> cached() const { return cached_; }

  // White space removed at both ends; longer than kMaxCodePoints, only the
  // first kMaxCodePoints code points stay (a surrogate pair is never split),
  // with the white space at their end removed.
  static QString trim(const QString& text);

 private:
  NameSource source_;
  std::optional<QString> cached_;
};

}  // namespace tw
