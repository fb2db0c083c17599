#pragma once
// The failures the sync server client raises. Each kind carries a detail;
// its text form (what()) is the kind's name, ": " and the detail. A reply
// whose fields have the wrong types is not one of these: it raises
// SyncReplyFormatError, which callers treat like any other program fault.

#include "core/utils/json.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tw {

class SyncException : public std::runtime_error {
 public:
  // "SyncOffline", "SyncConflict", ...
  const char* kind() const { return kind_; }
  const QString& detail() const { return detail_; }

 protected:
  SyncException(const char* kind, QString detail);

 private:
  const char* kind_;
  QString detail_;
};

// The server cannot be reached or does not answer in time.
class SyncOffline : public SyncException {
 public:
  explicit SyncOffline(QString detail) : SyncException("SyncOffline", std::move(detail)) {}
};

// No access token, the refresh failed, or the refreshed token was refused.
class SyncUnauthorized : public SyncException {
 public:
  explicit SyncUnauthorized(QString detail) : SyncException("SyncUnauthorized", std::move(detail)) {}
};

class SyncNotFound : public SyncException {
 public:
  explicit SyncNotFound(QString detail) : SyncException("SyncNotFound", std::move(detail)) {}
};

// Restore of a job that is not deleted.
class SyncNotDeleted : public SyncException {
 public:
  explicit SyncNotDeleted(QString detail) : SyncException("SyncNotDeleted", std::move(detail)) {}
};

class SyncTooLarge : public SyncException {
 public:
  explicit SyncTooLarge(QString detail) : SyncException("SyncTooLarge", std::move(detail)) {}
};

// The server cannot read the uploaded bundle.
class SyncBadBundle : public SyncException {
 public:
  explicit SyncBadBundle(QString detail) : SyncException("SyncBadBundle", std::move(detail)) {}
};

// The server's copy is at another version than the upload expected; version
// 0 when the server holds no live copy or did not say.
class SyncConflict : public SyncException {
 public:
  SyncConflict(long long version, std::optional<QString> hash, std::optional<QString> updated_at,
               std::optional<QString> device_label, std::optional<QString> deleted_at);

  // The server copy's fields of a 409 reply: "version" (an integer, 0 when
  // absent or null) and the texts "hash", "updated_at", "device_label",
  // "deleted_at"; other types raise SyncReplyFormatError.
  static SyncConflict fromJson(const Json& object);

  long long version;
  std::optional<QString> hash;
  std::optional<QString> updated_at;
  std::optional<QString> device_label;
  std::optional<QString> deleted_at;
};

// Any other status, or a success reply that lacks what the operation needs.
class SyncServerError : public SyncException {
 public:
  SyncServerError(int status, std::optional<QString> error, QString detail)
      : SyncException("SyncServerError", std::move(detail)), status(status), error(std::move(error)) {}

  int status;
  std::optional<QString> error;
};

// A reply field of the wrong type ("version" as text in a listing entry).
class SyncReplyFormatError : public std::runtime_error {
 public:
  explicit SyncReplyFormatError(const QString& message);
};

// Readers of reply objects that raise SyncReplyFormatError on a wrong type.
// A text member, or none when it is absent or null.
std::optional<QString> syncOptionalText(const Json& object, const char* key);
// A required integer member.
long long syncRequiredInt(const Json& object, const char* key);

}  // namespace tw
