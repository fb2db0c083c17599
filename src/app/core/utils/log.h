#pragma once
// Console diagnostics: one line per call, prefixed with the component's tag
// ("[Sync]", "[JobBundle]") or name and a colon, as the caller gives it.
// Never pass tokens, passwords, codes or request bodies.

#include <QString>

#include <string_view>

namespace tw {

void logLine(const QString& tag, const QString& message);  // "<tag> <message>"
void logLine(const QString& line);

}  // namespace tw
