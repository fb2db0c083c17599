#include "core/auth/pkce.h"

#include "core/auth/server_settings.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <array>
#include <cstring>

namespace tw {

const char kUnreservedCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

namespace {

constexpr int kAlphabetSize = sizeof(kUnreservedCharacters) - 1;  // 66
// Bytes at or above this are drawn again, so every character is equally likely.
constexpr int kAcceptBelow = 256 - 256 % kAlphabetSize;  // 198

}  // namespace

QString socialProviderQueryValue(SocialProvider provider) {
  switch (provider) {
    case SocialProvider::google: return QStringLiteral("google");
    case SocialProvider::apple: return QStringLiteral("apple");
    case SocialProvider::microsoft: return QStringLiteral("microsoft");
    case SocialProvider::linkedin: return QStringLiteral("linkedin");
  }
  return {};
}

QString socialProviderLabel(SocialProvider provider) {
  switch (provider) {
    case SocialProvider::google: return QStringLiteral("Google");
    case SocialProvider::apple: return QStringLiteral("Apple");
    case SocialProvider::microsoft: return QStringLiteral("Microsoft");
    case SocialProvider::linkedin: return QStringLiteral("LinkedIn");
  }
  return {};
}

QString randomUnreserved(int length, RandomSource& source) {
  static_assert(kAlphabetSize == 66);
  QString out;
  out.reserve(length);
  std::array<uint8_t, 64> buffer{};
  size_t used = buffer.size();
  while (out.size() < length) {
    if (used == buffer.size()) {
      source.fill(buffer.data(), buffer.size());
      used = 0;
    }
    const uint8_t byte = buffer[used++];
    if (byte < kAcceptBelow) out.append(QLatin1Char(kUnreservedCharacters[byte % kAlphabetSize]));
  }
  buffer.fill(0);
  return out;
}

QString randomUnreserved(int length) { return randomUnreserved(length, *RandomSource::current()); }

QString generateStateNonce() { return randomUnreserved(16); }
QString generateCodeVerifier() { return randomUnreserved(32); }

QString codeChallengeS256(const QString& verifier) {
  const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl buildSocialLoginUrl(const QString& accountBase, const QString& challenge, SocialProvider provider,
                         const QString& state) {
  QString base = accountBase.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("provider"), socialProviderQueryValue(provider));
  query.addQueryItem(QStringLiteral("state"), state);
  query.addQueryItem(QStringLiteral("code_challenge"), challenge);
  QUrl url(base + QStringLiteral("/login-mobile/"));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

QUrl buildSocialLoginUrl(const QString& challenge, SocialProvider provider, const QString& state) {
  return buildSocialLoginUrl(ServerSettings::accountBaseUrl(), challenge, provider, state);
}

}  // namespace tw
