#include "core/export/template_engine/docx_template.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/view_manager.h"
#include "core/export/xml/zip_archive.h"

namespace tw {

namespace {
constexpr int kOutputDeflateLevel = 6;
}

DocxTemplate DocxTemplate::fromBytes(const QByteArray& bytes) {
  try {
    return DocxTemplate(std::make_unique<DocxManager>(DocxArchive(readZipArchive(bytes))));
  } catch (const ZipError& error) {
    throw DocxTemplateError(std::string("The template is not a readable DOCX package. ") + error.what());
  }
}

std::optional<QByteArray> DocxTemplate::generate(const Content& root) {
  const std::unique_ptr<ViewManager> views = ViewManager::attach(*_manager);
  views->produce(root);
  _manager->updateArch();
  return writeZipArchive(_manager->archive.files(), kOutputDeflateLevel);
}

}  // namespace tw
