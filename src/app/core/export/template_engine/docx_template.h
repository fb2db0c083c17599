#pragma once
// One DOCX package opened for filling. A template is filled once: generate
// changes its parts in place.

#include "core/export/template_engine/docx_manager.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace tw {

class Content;

class DocxTemplate {
 public:
  // Bounds of a package read as a template: one XML part, and all parts
  // together, as inflated.
  static constexpr unsigned long long kMaxXmlPartBytes = 64ull * 1024 * 1024;
  static constexpr unsigned long long kMaxPackageBytes = 256ull * 1024 * 1024;

  // Decodes the package, checking every entry's CRC-32. The bytes come from
  // outside: throws DocxTemplateError for bytes that are not a readable zip
  // archive, a package over the bounds, an entry name that is absolute,
  // holds "." or ".." segments, a backslash or a drive letter, or repeats
  // another without regard to case, and an XML part with a DOCTYPE.
  static DocxTemplate fromBytes(const QByteArray& bytes);

  // Fills the content controls with the root content's values and writes
  // the package anew: template parts in their order, then the new media,
  // deflated at level 6. None when the zip writer gives nothing.
  std::optional<QByteArray> generate(const Content& root);

  // Fills the content controls and hands over the package's parts in the
  // order generate() writes them; media placed from files are still files.
  // Write them with writeZipArchive or writeZipArchiveFile at kDeflateLevel.
  std::vector<ZipEntry> fill(const Content& root);

  static constexpr int kDeflateLevel = 6;

  DocxManager& manager() { return *_manager; }

 private:
  explicit DocxTemplate(std::unique_ptr<DocxManager> manager) : _manager(std::move(manager)) {}
  std::unique_ptr<DocxManager> _manager;
};

}  // namespace tw
