#pragma once
// The shape of a random (version 4) UUID in its stored lowercase text form.

#include <QRegularExpression>
#include <QString>

namespace tw::test {

inline bool isLowercaseUuidV4(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  return pattern.match(text).hasMatch();
}

}  // namespace tw::test
