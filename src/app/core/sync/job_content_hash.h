#pragma once
// Digests of a job's document, the {"core": ..., "module": ...} object that a
// job bundle carries as "job.json" (JobBundleWriter::buildJobJson, or a bundle
// read back through documentOf). Pure functions: no database or file access,
// the input never modified. Both digests leave out the job row's sync columns
// ("id", "owner_user_id", "cloud_version", "cloud_synced_at", "cloud_hash",
// "cloud_error").
//
// compute: the content hash, which changes with any stored value, local row
// ids included; only ever compared with hashes of the same installation.
// fingerprint: equal for two devices' copies of one job, whatever their local
// row ids, row order, photo folders and sync columns.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace tw {

using Json = nlohmann::ordered_json;
struct BundleJobJson;

class JobContentHash {
 public:
  // SHA-256 of canonicalJson, 64 lower-case hexadecimal digits.
  static QString compute(const Json& document);
  // Compact JSON of the document without its sync columns, map keys in
  // ascending order of their UTF-16 code units; strings and numbers written
  // as the bundle writer writes them (a real always shows a fraction or an
  // exponent).
  static std::string canonicalJson(const Json& document);
  // SHA-256 hex of the document with row ids dropped, references resolved to
  // the referenced rows' server ids, photo paths cut to their file names and
  // every table's rows sorted.
  static QString fingerprint(const Json& document);

  // The document of a job read back from a bundle, as buildJobJson gives it
  // for the same rows.
  static Json documentOf(const BundleJobJson& job);
};

}  // namespace tw
