#pragma once
// The proof key and state nonce of a browser sign-in, and the address of the
// account server's browser sign-in page.
//
// Characters are drawn one by one, uniformly, from the 66 unreserved URL
// characters, with bytes from a cryptographically secure source (the current
// RandomSource, which is the operating system's unless a test replaces it).

#include "core/utils/uuid.h"

#include <QString>
#include <QUrl>

namespace tw {

enum class SocialProvider { google, apple, microsoft, linkedin };

inline constexpr SocialProvider kSocialProviders[] = {SocialProvider::google, SocialProvider::apple,
                                                      SocialProvider::microsoft, SocialProvider::linkedin};

QString socialProviderQueryValue(SocialProvider provider);  // "google"
QString socialProviderLabel(SocialProvider provider);       // "Google"

// "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"
extern const char kUnreservedCharacters[];

QString randomUnreserved(int length, RandomSource& source);
QString randomUnreserved(int length);  // from RandomSource::current()

QString generateStateNonce();    // 16 characters
QString generateCodeVerifier();  // 32 characters

// SHA-256 of the verifier's ASCII bytes, Base64url without "=" (43 characters).
QString codeChallengeS256(const QString& verifier);

// base + "/login-mobile/?provider=…&state=…&code_challenge=…", exactly these
// three parameters in this order, URL-encoded.
QUrl buildSocialLoginUrl(const QString& accountBase, const QString& challenge, SocialProvider provider,
                         const QString& state);
QUrl buildSocialLoginUrl(const QString& challenge, SocialProvider provider, const QString& state);

}  // namespace tw
