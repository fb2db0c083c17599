#include "core/logging/secret_redaction.h"

#include <QRegularExpression>

namespace tw {
namespace {

const QString kRedacted = QStringLiteral("[redacted]");

// "Authorization: Bearer abc", "Proxy-Authorization=Basic xyz": the whole
// header value up to the end of the line or the next separator.
const QRegularExpression& authorizationHeader() {
  static const QRegularExpression re(
      QStringLiteral(R"(\b((?:proxy-)?authorization)(["']?\s*[:=]\s*)(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\r\n,;}]*))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// "Bearer eyJ..." anywhere in the text (tokens are long; "bearer token" is not one).
const QRegularExpression& bearerTokens() {
  static const QRegularExpression re(QStringLiteral(R"(\b(bearer)(\s+)[A-Za-z0-9\-._~+/]{8,}=*)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// password=..., "access_token": "...", refreshToken: ..., api-key=...; also
// inside longer keys ("auth_token", "db_password").
const QRegularExpression& secretValues() {
  static const QRegularExpression re(
      QStringLiteral(R"(((?:access|refresh|id)[_-]?token|token|jwt|password|passwd|(?:client[_-]?)?secret)"
                     R"(|api[_-]?key|code[_-]?verifier)(["']?\s*[:=]\s*)(?:"[^"]*"|'[^']*'|[^\s,;&}\]]+))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

QString replaceValues(const QString& text, const QRegularExpression& re) {
  QString out;
  qsizetype last = 0;
  bool matched = false;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += m.captured(1) + m.captured(2) + kRedacted;
    last = m.capturedEnd();
    matched = true;
  }
  if (!matched) return text;
  out += QStringView(text).mid(last);
  return out;
}

}  // namespace

QString redactSecrets(const QString& text) {
  QString out = replaceValues(text, authorizationHeader());
  out = replaceValues(out, bearerTokens());
  return replaceValues(out, secretValues());
}

}  // namespace tw
