/*
 * Opens the parts of a DOCX package as XML trees, lets them be changed and puts them back into the
 * archive. A part's bytes move out of the archive into its entry when it is loaded, and the
 * manager caches entries by part name, so one part has one tree. New pictures wait as binary
 * entries until updateArch, which declares their media types and then has every entry write itself
 * back. The functions at the end find elements and attributes by local name, whatever namespace
 * prefix a template uses.
 */
#include "core/export/template_engine/docx_manager.h"

#include "core/export/template_engine/docx_errors.h"
#include "core/export/xml/xml_text.h"

#include <algorithm>
#include <cctype>

namespace tw {

namespace {

// Whitespace-only text is kept where it is an element's only content, so a
// w:t holding one blank keeps it; the declaration, comments and processing
// instructions are kept so untouched parts come back as they were.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;

// Gathers what pugixml writes, piece by piece, in one byte array.
struct ByteArrayWriter : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
};

}  // namespace

DocxArchive::DocxArchive(std::vector<ZipEntry> files) : files_(std::move(files)) {
  // try_emplace keeps the first position, so of two entries with the same name lookups find the
  // earlier one.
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
    // An entry takes its content from data or from a file; a file name left from an earlier
    // addFile must not outlive the new bytes.
    files_[it->second].file.clear();
    return;
  }
  firstIndex_.emplace(name, files_.size());
  files_.push_back({name, std::move(data), std::nullopt});
}

void DocxArchive::addFile(const std::string& name, const QString& file) {
  // add comes first because it creates the entry or clears the old one, and it would also wipe a
  // file name set before it.
  add(name, QByteArray());
  files_[firstIndex_.at(name)].file = file;
}

std::vector<ZipEntry> DocxArchive::takeFiles() {
  std::vector<ZipEntry> files = std::move(files_);
  files_.clear();
  // The index goes too, since its positions would point into a list that is now empty.
  firstIndex_.clear();
  return files;
}

namespace {

// Walks the document without recursion and fails at the first element nested
// deeper than the bound.
void checkDepth(const pugi::xml_document& doc, const std::string& partName) {
  // Counts the levels stepped into, text included: an element a holding b, which holds text,
  // reaches 2. Nodes directly under the document stand at 0.
  std::size_t depth = 0;
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.first_child()) {
      if (++depth > kMaxXmlDepth) {
        throw DocxTemplateError("Part " + partName + " nests elements more than " + std::to_string(kMaxXmlDepth) +
                                " levels deep.");
      }
      node = node.first_child();
      continue;
    }
    // Climbs until a node has a next sibling. Reaching the document ends the walk before depth is
    // lowered, because no step down was counted for the top level.
    while (node && !node.next_sibling()) {
      node = node.parent();
      if (node.type() == pugi::node_document) return;
      --depth;
    }
    if (node) node = node.next_sibling();
  }
}

}  // namespace

void DocxXmlEntry::_load(DocxArchive& archive, const std::string& partName) {
  index = _getIndex(archive, partName);
  // An absent part is no error here: doc stays null, serialized gives none and rootElement throws.
  if (index < 0) return;
  const auto position = static_cast<std::size_t>(index);
  const std::string fileName = archive.files()[position].name;
  {
    // The block ends this reference before takeData takes the bytes away.
    const QByteArray& bytes = archive.files()[position].data;
    if (!isStrictUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
      throw DocxTemplateError("Part " + partName + " is not valid UTF-8.");
    }
    // Every node starts at a "<" or between two tags, every attribute holds a
    // "="; nodes and attributes take 64 and 40 bytes of the tree.
    const auto markup = static_cast<unsigned long long>(std::count(bytes.begin(), bytes.end(), '<'));
    const auto attributes = static_cast<unsigned long long>(std::count(bytes.begin(), bytes.end(), '='));
    // Checked before parsing, so too large a tree is never built. For 1000 "<" and 500 "=" the
    // estimate is 64 * 2001 + 40 * 500 = 148064 bytes. Signs inside text or comments count as
    // well, which only makes it higher.
    if (64 * (2 * markup + 1) + 40 * attributes > kMaxXmlTreeBytes) {
      throw DocxTemplateError("Part " + partName + " holds more elements and attributes than a report template can.");
    }
  }
  // Every opened part is written back, so its stored bytes are not needed
  // again: the document is parsed in them instead of in a copy.
  source_ = archive.takeData(position);
  auto parsed = std::make_unique<pugi::xml_document>();
  // Parsing in place leaves the tree's names and values pointing into source_, so source_ must
  // stay unchanged for as long as doc is in use.
  const pugi::xml_parse_result result = parsed->load_buffer_inplace(
      source_.data(), static_cast<std::size_t>(source_.size()), kParseFlags, pugi::encoding_utf8);
  // A part without any element parses as an empty document; using it fails
  // later with "Empty XML document".
  if (!result && result.status != pugi::status_no_document_element) {
    throw DocxTemplateError("Part " + partName + " is not well-formed XML: " + result.description() + " at offset " +
                            std::to_string(result.offset) + ".");
  }
  // The parser drops a DOCTYPE unless parse_doctype is set; that flag is what makes the node
  // visible here.
  for (pugi::xml_node child : parsed->children()) {
    if (child.type() == pugi::node_doctype) {
      throw DocxTemplateError("Part " + partName + " holds a document type declaration (DOCTYPE), which a DOCX " +
                              "package may not hold.");
    }
  }
  checkDepth(*parsed, partName);
  // doc is set only after every check, so a refused part leaves no half-accepted tree behind.
  doc = std::move(parsed);
  name = fileName;
}

// Skips the declaration, comments and processing instructions that may stand before the root.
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
  // Room for the part as it came plus what the fill usually adds, so the
  // text is written without growing the buffer again and again.
  writer.out.reserve(source_.size() + source_.size() / 4 + 4096);
  // The declaration was parsed as a node and is written back with the others; the flag only keeps
  // pugixml from adding one of its own. Raw format adds no indentation, which could otherwise
  // become text in the document.
  doc->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.out);
}

void DocxRelsEntry::_load(DocxArchive& archive, const std::string& partName) {
  DocxXmlEntry::_load(archive, partName);
  // Unlike other parts, a relationships part must exist, as every later call works on its root.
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
  // The walker fills usedIds_ directly with the ids the template already holds, so that takeRelId
  // can avoid them.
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
        // Returning false stops the walk, so the first relationship with the id counts.
        return false;
      }
      return true;
    }
  } finder;
  finder.id = id;
  // traverse is not const. The copy is only a handle to the same tree, not a second tree.
  pugi::xml_node rels = _rels;
  rels.traverse(finder);
  if (!finder.found) return std::nullopt;
  const pugi::xml_attribute type = finder.found.attribute("Type");
  const pugi::xml_attribute target = finder.found.attribute("Target");
  // A relationship without a type or a target is answered like a missing one.
  if (!type || !target) return std::nullopt;
  return DocxRel{std::string(id), type.value(), target.value()};
}

pugi::xml_node DocxRelsEntry::_newRel(const DocxRel& rel) {
  pugi::xml_node node = _rels.append_child("Relationship");
  node.append_attribute("Id").set_value(rel.id.c_str());
  node.append_attribute("Type").set_value(rel.type.c_str());
  node.append_attribute("Target").set_value(rel.target.c_str());
  // Recorded at once, so takeRelId passes over an id that was added here without coming from it.
  usedIds_.insert(rel.id);
  return node;
}

// Counts up past ids in use: with nextRelId at 3 and "rId4" taken, it answers "rId5". The id is
// not yet in usedIds_, but the counter has moved on, so a second call gives another one.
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
  // entries_ only points to the entry, while order_ owns it and sets the order of writing back.
  // emplace would keep an older entry of the same name, so callers look with findEntry first.
  entries_.emplace(partName, entry.get());
  order_.push_back(std::move(entry));
}

void DocxManager::addBinEntry(const std::string& partName, const QByteArray& data, const QString& file,
                              const std::string& placeholderPart) {
  // The first content given for a part name stays; a later call with that name changes nothing.
  if (findEntry(partName)) return;
  auto entry = std::make_unique<DocxBinEntry>();
  entry->name = partName;
  entry->data = data;
  entry->file = file;
  entry->placeholderPart = placeholderPart;
  cache(partName, std::move(entry));
}

long long DocxManager::takeImageNumber(const std::string& folderPart, const std::string& extension) {
  for (;;) {
    const long long number = nextImageNumber_++;
    const std::string part = folderPart + "image" + std::to_string(number) + extension;
    // Both places are checked because a picture added during the fill is only a cached entry until
    // updateArch. The counter moves on at each try, so no number is given out twice.
    if (archive.indexOf(part) < 0 && !findEntry(part)) return number;
  }
}

void DocxManager::updateArch() {
  // Must come before the entries are written back: it knows a new picture by its name being absent
  // from the archive.
  declareMediaTypes();
  // Absent parts serialize to none and are never created.
  for (const auto& entry : order_) entry->writeBack(archive);
}

namespace {

constexpr char kContentTypesPart[] = "[Content_Types].xml";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because std::tolower is undefined for negative values, which a plain char
    // above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// "jpg" for "word/media/image1000.jpg"; "" when the last segment has no dot.
std::string_view extensionOfPart(std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? part : part.substr(slash + 1);
  const auto dot = last.rfind('.');
  // A name whose only dot comes first, such as ".jpg", counts as having no extension.
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : last.substr(dot + 1);
}

// The usual type of a picture extension, for a placeholder declared nowhere.
const char* mediaTypeOfExtension(std::string_view extension) {
  static constexpr std::pair<const char*, const char*> kTypes[] = {
      {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"},   {"png", "image/png"},
      {"gif", "image/gif"},   {"bmp", "image/bmp"},   {"tif", "image/tiff"},   {"tiff", "image/tiff"},
      {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"}, {"svg", "image/svg+xml"}};
  for (const auto& [known, type] : kTypes) {
    if (equalsIgnoringCase(extension, known)) return type;
  }
  return "application/octet-stream";
}

}  // namespace

// Each part of a package needs a media type in the content types part. This adds one for every new
// picture that has none: a Default for its extension, or an Override for its name when it has no
// extension.
void DocxManager::declareMediaTypes() {
  std::vector<const DocxBinEntry*> media;
  for (const auto& entry : order_) {
    if (const auto* bin = dynamic_cast<const DocxBinEntry*>(entry.get()); bin && archive.indexOf(bin->name) < 0) {
      media.push_back(bin);
    }
  }
  const long long typesIndex = archive.indexOf(kContentTypesPart);
  // When the content types part is itself an open entry, that entry writes its own tree back later
  // and would replace anything added here.
  if (media.empty() || typesIndex < 0 || findEntry(kContentTypesPart)) return;
  const QByteArray& bytes = archive.files()[static_cast<std::size_t>(typesIndex)].data;
  pugi::xml_document types;
  // load_buffer parses a copy, so the archive's bytes stay whole if the part is refused.
  if (!types.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()), kParseFlags, pugi::encoding_utf8)) {
    throw DocxTemplateError(std::string("Part ") + kContentTypesPart + " is not well-formed XML.");
  }
  pugi::xml_node root = types.document_element();
  const std::string_view rootName(root.name());
  const auto colon = rootName.rfind(':');
  // New elements take the root's prefix and so its namespace: "ct:Types" gives "ct:", and "Types"
  // gives an empty prefix.
  const std::string prefix(colon == std::string_view::npos ? std::string_view() : rootName.substr(0, colon + 1));

  // Compares values without regard to case, so an extension declared as "JPG" also covers "jpg".
  // Gives a null node when nothing matches.
  auto findDeclaration = [&root](std::string_view kind, const char* attribute, std::string_view value) {
    for (pugi::xml_node node : root.children()) {
      if (node.type() == pugi::node_element && localName(node) == kind &&
          equalsIgnoringCase(node.attribute(attribute).value(), value)) {
        return node;
      }
    }
    return pugi::xml_node();
  };
  bool changed = false;
  for (const DocxBinEntry* bin : media) {
    const std::string_view extension = extensionOfPart(bin->name);
    // This also covers pictures of the same batch: the first "jpg" adds the Default and the next
    // one finds it.
    if (!extension.empty() && findDeclaration("Default", "Extension", extension)) continue;
    if (extension.empty() && findDeclaration("Override", "PartName", "/" + bin->name)) continue;
    std::string type;
    // The placeholder's own Override comes first, then the Default for its extension, then the
    // built-in table. For "word/media/image1.jpeg" without an Override, the Default for "jpeg"
    // decides.
    if (const pugi::xml_node placeholder = findDeclaration("Override", "PartName", "/" + bin->placeholderPart)) {
      type = placeholder.attribute("ContentType").value();
    } else if (const pugi::xml_node byExtension =
                   findDeclaration("Default", "Extension", extensionOfPart(bin->placeholderPart))) {
      type = byExtension.attribute("ContentType").value();
    }
    if (type.empty()) type = mediaTypeOfExtension(extension);
    pugi::xml_node declaration;
    if (!extension.empty()) {
      // Defaults go after the last Default, before the Overrides.
      pugi::xml_node lastDefault;
      for (pugi::xml_node node : root.children()) {
        if (node.type() == pugi::node_element && localName(node) == "Default") lastDefault = node;
      }
      const std::string elementName = prefix + "Default";
      declaration = lastDefault ? root.insert_child_after(elementName.c_str(), lastDefault)
                                : root.prepend_child(elementName.c_str());
      declaration.append_attribute("Extension").set_value(std::string(extension).c_str());
    } else {
      // Part names here start with "/", archive names do not: "word/media/image7" is declared as
      // "/word/media/image7".
      declaration = root.append_child((prefix + "Override").c_str());
      declaration.append_attribute("PartName").set_value(("/" + bin->name).c_str());
    }
    declaration.append_attribute("ContentType").set_value(type.c_str());
    changed = true;
  }
  // With nothing added, the part keeps its bytes exactly as they came.
  if (!changed) return;
  ByteArrayWriter writer;
  types.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  archive.add(kContentTypesPart, std::move(writer.out));
}

void throwWrongPartKind(const std::string& partName) {
  throw DocxTemplateError("Part " + partName + " was opened as another kind of part.");
}

// Gives "sdt" for "w:sdt" and the whole name when it has no prefix. The view points into the
// argument and is valid only as long as that text is.
std::string_view localName(const char* qualifiedName) {
  const std::string_view name(qualifiedName);
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children only and gives a null node when none matches.
pugi::xml_node firstChildElement(pugi::xml_node element, std::string_view local) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_element && localName(child) == local) return child;
  }
  return {};
}

// Searches in document order without recursion: for an element holding b, which holds c, and then
// d, it visits b, c, d. The element itself is not tested.
pugi::xml_node firstDescendantElement(pugi::xml_node element, std::string_view local) {
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_element && localName(node) == local) return node;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != element && !node.next_sibling()) node = node.parent();
    // The climb stops at the starting element, so its own siblings are never searched.
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return {};
}

// Finds "r:embed" under "embed". When two attributes differ only in prefix, the one written first
// is returned; with no match the result is a null attribute.
pugi::xml_attribute firstAttributeByLocalName(pugi::xml_node element, std::string_view local) {
  for (pugi::xml_attribute attr : element.attributes()) {
    if (localName(attr.name()) == local) return attr;
  }
  return {};
}

}  // namespace tw
