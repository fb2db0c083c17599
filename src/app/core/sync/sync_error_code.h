#pragma once
// Why a job failed to sync, as stored in jobs.cloud_error and in the job's
// sync record: the code alone, or the code, ":" and the content hash the
// refused upload had.

#include <QString>

#include <optional>

namespace tw {

struct SyncErrorCode {
  static constexpr const char* kTooLarge = "too_large";
  static constexpr const char* kBadBundle = "bad_bundle";
  static constexpr const char* kExportFailed = "export_failed";
  static constexpr const char* kServerError = "server_error";
  static constexpr const char* kConflict = "conflict";
  static constexpr const char* kPullFailed = "pull_failed";
  // No private folder for the bundle on its way (AppPaths::tempRoot).
  static constexpr const char* kNoPrivateFolder = "no_private_folder";

  QString code;
  std::optional<QString> hash;

  // None for none or empty text; else split at the first ":" (the hash may be
  // empty), or the whole text as the code when there is none.
  static std::optional<SyncErrorCode> parse(const std::optional<QString>& text);
  QString encode() const;
  // The same content would be refused again ("too_large", "bad_bundle").
  bool permanent() const;

  friend bool operator==(const SyncErrorCode&, const SyncErrorCode&) = default;
};

}  // namespace tw
