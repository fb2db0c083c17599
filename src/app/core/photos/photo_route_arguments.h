#pragma once
// Strict reading of the argument maps the photo screens are pushed with: an
// integer must arrive as an integer (not as text or a real), a text as a
// text. A key that is absent or holds an invalid (null) value counts as not
// given.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace tw {

// An optional argument of the wrong type: a programming error of the caller.
class RouteArgumentTypeError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The argument of that key, when it is given and is a whole number.
std::optional<long long> integerArgument(const QVariantMap& arguments, const QString& key);
// The argument of that key, when it is given and is a text.
std::optional<QString> textArgument(const QVariantMap& arguments, const QString& key);

// Not given: none. Given with another type: RouteArgumentTypeError naming the
// key and the type wanted.
std::optional<long long> optionalIntegerArgument(const QVariantMap& arguments, const QString& key);
std::optional<QString> optionalTextArgument(const QVariantMap& arguments, const QString& key);
std::optional<bool> optionalFlagArgument(const QVariantMap& arguments, const QString& key);

}  // namespace tw
