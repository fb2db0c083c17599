#include "core/export/template_engine/docx_template.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/view_manager.h"
#include "core/export/xml/zip_archive.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace tw {

namespace {

constexpr unsigned long long kMiB = 1024 * 1024;

bool isXmlPartName(const std::string& name) {
  const QString lower = QString::fromUtf8(name).toLower();
  return lower.endsWith(QLatin1String(".xml")) || lower.endsWith(QLatin1String(".rels"));
}

// The bounds a template is read within: no report template comes near them,
// and a package that inflates to gigabytes is refused before it is read.
ZipReadLimits templateLimits() {
  ZipReadLimits limits;
  limits.maxEntryBytes = DocxTemplate::kMaxPackageBytes;
  limits.maxTotalBytes = DocxTemplate::kMaxPackageBytes;
  limits.isBoundedEntry = &isXmlPartName;
  limits.maxBoundedEntryBytes = DocxTemplate::kMaxXmlPartBytes;
  return limits;
}

// A part name of the package as a zip entry name: relative, "/" separated,
// no "." or ".." segments, no empty segment (a folder entry ends in "/").
void checkEntryName(const std::string& name) {
  auto refuse = [&name](const char* why) {
    throw DocxTemplateError("The template holds an entry named \"" + name + "\", which " + why + ".");
  };
  if (name.empty()) refuse("is empty");
  if (name.front() == '/') refuse("is an absolute path");
  if (name.find('\\') != std::string::npos) refuse("holds a backslash");
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    refuse("starts with a drive letter");
  }
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    const std::string_view segment(name.data() + start, slash - start);
    if (segment == "..") refuse("leads out of the package with \"..\"");
    if (segment == ".") refuse("holds a \".\" segment");
    if (segment.empty()) refuse("holds an empty path segment");
    start = slash + 1;
  }
}

// Part names compare without regard to case: two entries whose names differ
// only in case would be one part for one reader and two for another.
void checkEntryNames(const std::vector<ZipEntry>& files) {
  std::unordered_map<std::string, const std::string*> seen;
  seen.reserve(files.size());
  for (const ZipEntry& file : files) {
    checkEntryName(file.name);
    std::string folded = QString::fromUtf8(file.name).toCaseFolded().toStdString();
    const auto [it, added] = seen.emplace(std::move(folded), &file.name);
    if (!added) {
      throw DocxTemplateError("The template holds the entries \"" + *it->second + "\" and \"" + file.name +
                              "\", which name the same part.");
    }
  }
}

// True when the XML text declares a document type: only the byte order mark,
// the XML declaration, white space, comments and processing instructions may
// stand before it.
bool declaresDoctype(const QByteArray& bytes) {
  std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // A UTF-16 part (byte order mark FF FE or FE FF) is read through the low
  // byte of each of its first units: the markup that matters here is ASCII.
  std::string narrowed;
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    const std::size_t low = text.starts_with("\xFF\xFE") ? 0 : 1;
    const std::size_t units = std::min<std::size_t>(text.size() / 2, 1 << 20);
    narrowed.reserve(units);
    for (std::size_t i = 1; i < units; ++i) {
      const char high = text[2 * i + 1 - low];
      narrowed.push_back(high == 0 ? text[2 * i + low] : '?');
    }
    text = narrowed;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  for (;;) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    if (text.starts_with("<?")) {
      const std::size_t end = text.find("?>");
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 2);
    } else if (text.starts_with("<!--")) {
      const std::size_t end = text.find("-->", 4);
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 3);
    } else {
      return text.starts_with("<!DOCTYPE");
    }
  }
}

}  // namespace

DocxTemplate DocxTemplate::fromBytes(const QByteArray& bytes) {
  std::vector<ZipEntry> files;
  try {
    files = readZipArchive(bytes, templateLimits());
  } catch (const ZipLimitError& error) {
    throw DocxTemplateError(std::string("The template is too large to be a report template. ") + error.what());
  } catch (const ZipError& error) {
    throw DocxTemplateError(std::string("The template is not a readable DOCX package. ") + error.what());
  }
  checkEntryNames(files);
  // Parts the fill never opens are carried into the report as they are, so
  // every XML part is checked here, not only the parsed ones.
  for (const ZipEntry& file : files) {
    if (isXmlPartName(file.name) && declaresDoctype(file.data)) {
      throw DocxTemplateError("Part " + file.name +
                              " holds a document type declaration (DOCTYPE), which a DOCX package may not hold.");
    }
  }
  return DocxTemplate(std::make_unique<DocxManager>(DocxArchive(std::move(files))));
}

std::vector<ZipEntry> DocxTemplate::fill(const Content& root) {
  {
    const std::unique_ptr<ViewManager> views = ViewManager::attach(*_manager);
    views->produce(root);
    _manager->updateArch();
  }
  return _manager->archive.takeFiles();
}

std::optional<QByteArray> DocxTemplate::generate(const Content& root) {
  return writeZipArchive(fill(root), kDeflateLevel);
}

}  // namespace tw
