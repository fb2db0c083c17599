#include "core/export/template_engine/docx_manager.h"

#include "core/export/template_engine/docx_errors.h"
#include "core/export/xml/xml_text.h"

namespace tw {

namespace {

// Whitespace-only text is kept where it is an element's only content, so a
// w:t holding one blank keeps it; the declaration, comments and processing
// instructions are kept so untouched parts come back as they were.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;

struct ByteArrayWriter : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
};

}  // namespace

DocxArchive::DocxArchive(std::vector<ZipEntry> files) : files_(std::move(files)) {
  for (std::size_t i = 0; i < files_.size(); ++i) firstIndex_.try_emplace(files_[i].name, i);
}

long long DocxArchive::indexOf(std::string_view name) const {
  const auto it = firstIndex_.find(std::string(name));
  return it == firstIndex_.end() ? -1 : static_cast<long long>(it->second);
}

void DocxArchive::add(const std::string& name, QByteArray data) {
  const auto it = firstIndex_.find(name);
  if (it != firstIndex_.end()) {
    files_[it->second].data = std::move(data);
    return;
  }
  firstIndex_.emplace(name, files_.size());
  files_.push_back({name, std::move(data), std::nullopt});
}

void DocxXmlEntry::_load(const DocxArchive& archive, const std::string& partName) {
  index = _getIndex(archive, partName);
  if (index < 0) return;
  const ZipEntry& file = archive.files()[static_cast<std::size_t>(index)];
  const QByteArray& bytes = file.data;
  if (!isStrictUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
    throw DocxTemplateError("Part " + partName + " is not valid UTF-8.");
  }
  auto parsed = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      parsed->load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()), kParseFlags, pugi::encoding_utf8);
  // A part without any element parses as an empty document; using it fails
  // later with "Empty XML document".
  if (!result && result.status != pugi::status_no_document_element) {
    throw DocxTemplateError("Part " + partName + " is not well-formed XML: " + result.description() + " at offset " +
                            std::to_string(result.offset) + ".");
  }
  doc = std::move(parsed);
  name = file.name;
}

pugi::xml_node DocxXmlEntry::rootElement() const {
  if (doc) {
    for (pugi::xml_node child : doc->children()) {
      if (child.type() == pugi::node_element) return child;
    }
  }
  throw DocxTemplateError("Empty XML document");
}

std::optional<QByteArray> DocxXmlEntry::serialized() const {
  if (!doc) return std::nullopt;
  ByteArrayWriter writer;
  doc->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.out);
}

void DocxRelsEntry::_load(const DocxArchive& archive, const std::string& partName) {
  DocxXmlEntry::_load(archive, partName);
  if (!doc) throw DocxTemplateError("The template has no relationships part " + partName + ".");
  _rels = rootElement();
  struct IdCollector : pugi::xml_tree_walker {
    std::unordered_set<std::string>* ids = nullptr;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element && localName(node) == "Relationship") {
        const pugi::xml_attribute id = node.attribute("Id");
        if (id) ids->insert(id.value());
      }
      return true;
    }
  } collector;
  collector.ids = &usedIds_;
  _rels.traverse(collector);
}

std::optional<DocxRel> DocxRelsEntry::getRel(std::string_view id) const {
  struct Finder : pugi::xml_tree_walker {
    std::string_view id;
    pugi::xml_node found;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element && localName(node) == "Relationship" && node.attribute("Id") &&
          std::string_view(node.attribute("Id").value()) == id) {
        found = node;
        return false;
      }
      return true;
    }
  } finder;
  finder.id = id;
  pugi::xml_node rels = _rels;
  rels.traverse(finder);
  if (!finder.found) return std::nullopt;
  const pugi::xml_attribute type = finder.found.attribute("Type");
  const pugi::xml_attribute target = finder.found.attribute("Target");
  if (!type || !target) return std::nullopt;
  return DocxRel{std::string(id), type.value(), target.value()};
}

pugi::xml_node DocxRelsEntry::_newRel(const DocxRel& rel) {
  pugi::xml_node node = _rels.append_child("Relationship");
  node.append_attribute("Id").set_value(rel.id.c_str());
  node.append_attribute("Type").set_value(rel.type.c_str());
  node.append_attribute("Target").set_value(rel.target.c_str());
  usedIds_.insert(rel.id);
  return node;
}

std::string DocxRelsEntry::takeRelId() {
  for (;;) {
    ++nextRelId;
    std::string id = "rId" + std::to_string(nextRelId);
    if (!usedIds_.contains(id)) return id;
  }
}

DocxEntry* DocxManager::findEntry(const std::string& partName) const {
  const auto it = entries_.find(partName);
  return it == entries_.end() ? nullptr : it->second;
}

void DocxManager::cache(const std::string& partName, std::unique_ptr<DocxEntry> entry) {
  entries_.emplace(partName, entry.get());
  order_.push_back(std::move(entry));
}

void DocxManager::addBinEntry(const std::string& partName, const QByteArray& data) {
  if (findEntry(partName)) return;
  auto entry = std::make_unique<DocxBinEntry>();
  entry->name = partName;
  entry->data = data;
  cache(partName, std::move(entry));
}

long long DocxManager::takeImageNumber(const std::string& folderPart, const std::string& extension) {
  for (;;) {
    const long long number = nextImageNumber_++;
    const std::string part = folderPart + "image" + std::to_string(number) + extension;
    if (archive.indexOf(part) < 0 && !findEntry(part)) return number;
  }
}

void DocxManager::updateArch() {
  for (const auto& entry : order_) {
    std::optional<QByteArray> bytes = entry->serialized();
    if (!bytes) continue;  // absent parts are never created
    entry->_updateData(archive, std::move(*bytes));
  }
}

void throwWrongPartKind(const std::string& partName) {
  throw DocxTemplateError("Part " + partName + " was opened as another kind of part.");
}

std::string_view localName(const char* qualifiedName) {
  const std::string_view name(qualifiedName);
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node firstChildElement(pugi::xml_node element, std::string_view local) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_element && localName(child) == local) return child;
  }
  return {};
}

pugi::xml_node firstDescendantElement(pugi::xml_node element, std::string_view local) {
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_element && localName(node) == local) return node;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != element && !node.next_sibling()) node = node.parent();
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return {};
}

pugi::xml_attribute firstAttributeByLocalName(pugi::xml_node element, std::string_view local) {
  for (pugi::xml_attribute attr : element.attributes()) {
    if (localName(attr.name()) == local) return attr;
  }
  return {};
}

}  // namespace tw
