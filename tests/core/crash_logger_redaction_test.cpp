// Credentials are masked before error texts go into the crash log; ordinary
// texts pass unchanged.

#include "core/logging/secret_redaction.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(CrashLoggerRedaction, MasksCredentialValues) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"Authorization: Bearer eyJ.abc.def", "Authorization: [redacted]"},
      {"headers {authorization: Basic dXNlcjpwYXNz, accept: json}",
       "headers {authorization: [redacted], accept: json}"},
      {"token rejected (Bearer abc-123_x.y)", "token rejected (Bearer [redacted])"},
      {R"({"access_token":"a1","refresh_token":"r2","user":"ann"})",
       R"({"access_token":[redacted],"refresh_token":[redacted],"user":"ann"})"},
      {"login?username=ann&password=hunter2&x=1", "login?username=ann&password=[redacted]&x=1"},
      {"refreshToken: rt.456 expired", "refreshToken: [redacted] expired"},
      {"db_password='s3cret' client_secret=cs api-key=k code_verifier=v",
       "db_password=[redacted] client_secret=[redacted] api-key=[redacted] code_verifier=[redacted]"},
      {"tidewick.jwt = e.y.j", "tidewick.jwt = [redacted]"},
      // Ordinary texts stay as they are.
      {"AppDatabase.initialize() has not been called.", "AppDatabase.initialize() has not been called."},
      {"HTTP 401 from /auth/refresh", "HTTP 401 from /auth/refresh"},
      {"passwordless sign-in: not offered", "passwordless sign-in: not offered"},
      {"bearer token missing; basic check failed", "bearer token missing; basic check failed"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactSecrets(QString::fromUtf8(c.input)).toStdString(), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace tw
