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
  // Decodes the package, checking every entry's CRC-32. Throws
  // DocxTemplateError for bytes that are not a readable zip archive.
  static DocxTemplate fromBytes(const QByteArray& bytes);

  // Fills the content controls with the root content's values and writes
  // the package anew: template parts in their order, then the new media,
  // deflated at level 6. None when the zip writer gives nothing.
  std::optional<QByteArray> generate(const Content& root);

  DocxManager& manager() { return *_manager; }

 private:
  explicit DocxTemplate(std::unique_ptr<DocxManager> manager) : _manager(std::move(manager)) {}
  std::unique_ptr<DocxManager> _manager;
};

}  // namespace tw
