#include "modules/draft_survey/presentation/ds_field_values.h"

#include "core/utils/number_text.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tw {
namespace {

template <typename List>
auto findKey(List& list, const QString& key) {
  return std::find_if(list.begin(), list.end(), [&key](const auto& entry) { return entry.first == key; });
}

// Sets key's entry, keeping the position of an existing one.
template <typename List, typename Value>
void put(List& list, const QString& key, Value value) {
  if (auto it = findKey(list, key); it != list.end()) {
    it->second = std::move(value);
  } else {
    list.emplace_back(key, std::move(value));
  }
}

std::optional<QString> plainText(std::optional<double> value) {
  if (!value) return std::nullopt;
  return dsFormatForField(value);
}

}  // namespace

std::optional<double> dsParse(const QString& text) { return readTypedNumber(text, kDsSignedFormat); }

QString dsFormatForField(std::optional<double> value) {
  return value ? QString::fromStdString(numberTextWithoutExponent(*value, true)) : QString();
}

std::optional<double> dsLoggedNumber(const QString& text) {
  const std::string plain = text.trimmed().toStdString();
  double value = 0;
  const char* last = plain.data() + plain.size();
  const auto [end, error] = std::from_chars(plain.data(), last, value);
  if (plain.empty() || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString dsFormatDateTime(const QDateTime& value) {
  if (!value.isValid()) return {};
  const QDate d = value.date();
  const QTime t = value.time();
  const QChar zero(u'0');
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year(), 4, 10, zero)
      .arg(d.month(), 2, 10, zero)
      .arg(d.day(), 2, 10, zero)
      .arg(t.hour(), 2, 10, zero)
      .arg(t.minute(), 2, 10, zero);
}

void DsFieldTracker::seed(const Texts& fieldTexts, const Values& storedValues) {
  texts_.clear();
  stored_.clear();
  for (const auto& [key, text] : fieldTexts) {
    put(texts_, key, text);
    const auto given = findKey(storedValues, key);
    put(stored_, key, given != storedValues.end() ? given->second : dsParse(text));
  }
}

std::vector<DsFieldChange> DsFieldTracker::drain(const Values& current,
                                                 const std::vector<std::pair<QString, QString>>& labels) {
  std::vector<DsFieldChange> changes;
  for (const auto& [key, value] : current) {
    const auto label = findKey(labels, key);
    if (label == labels.end()) continue;
    const auto stored = findKey(stored_, key);
    const std::optional<double> old = stored != stored_.end() ? stored->second : std::nullopt;
    if (old.has_value() == value.has_value() && (!old || *old == *value)) continue;
    put(stored_, key, value);
    changes.push_back({label->second, plainText(value), plainText(old)});
  }
  return changes;
}

std::optional<QString> DsFieldTracker::baselineText(const QString& key) const {
  const auto it = findKey(texts_, key);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

std::optional<double> DsFieldTracker::storedValue(const QString& key) const {
  const auto it = findKey(stored_, key);
  return it == stored_.end() ? std::nullopt : it->second;
}

}  // namespace tw
