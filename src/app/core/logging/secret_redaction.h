#pragma once
// Masks credentials in free text before it is written anywhere a user may
// copy it from (the crash log). Callers must still keep secrets out of error
// texts; this is the last line of defence for the well-known shapes:
// "Authorization: <value>", "Bearer <token>", and
// password / token / secret / api key values in key=value, key: value and
// JSON "key": "value" form.

#include <QString>

namespace tw {

// text with every credential value replaced by "[redacted]".
QString redactSecrets(const QString& text);

}  // namespace tw
