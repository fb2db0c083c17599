#include "core/export/template_engine/view.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_manager.h"
#include "core/export/template_engine/view_manager.h"

#include <algorithm>
#include <tuple>

namespace tw {

namespace {

constexpr char kDocumentRels[] = "word/_rels/document.xml.rels";

// The part-name folder that a relationship target's folder names, relative to
// the "word" folder ("media/" -> "word/media/", "/media/" -> "media/",
// "../media/" -> "media/").
std::string resolvePartFolder(const std::string& targetFolder) {
  std::string path = targetFolder.starts_with('/') ? targetFolder.substr(1) : "word/" + targetFolder;
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string segment = path.substr(start, slash - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += segment + "/";
  return out;
}

// ".jpg" for "image1.jpg"; "" without a dot or for a name that starts with its
// only dot.
std::string extensionOf(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return fileName.substr(dot);
}

}  // namespace

std::optional<SdtView> SdtView::parse(pugi::xml_node element) {
  if (element.type() != pugi::node_element || localName(element) != "sdt") return std::nullopt;
  // One pass over each level, keeping the first child of every name.
  pugi::xml_node pr;
  pugi::xml_node content;
  for (pugi::xml_node child = element.first_child(); child && !(pr && content); child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    if (!pr && local == "sdtPr") pr = child;
    if (!content && local == "sdtContent") content = child;
  }
  if (!pr || !content) return std::nullopt;
  pugi::xml_node alias;
  pugi::xml_node tag;
  pugi::xml_node id;
  for (pugi::xml_node child = pr.first_child(); child && !(alias && tag && id); child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localName(child);
    if (!alias && local == "alias") alias = child;
    if (!tag && local == "tag") tag = child;
    if (!id && local == "id") id = child;
  }
  if (!alias || !tag || !id) return std::nullopt;
  const pugi::xml_attribute aliasVal = firstAttributeByLocalName(alias, "val");
  const pugi::xml_attribute tagVal = firstAttributeByLocalName(tag, "val");
  const pugi::xml_attribute idVal = firstAttributeByLocalName(id, "val");
  if (!aliasVal || !tagVal || !idVal) return std::nullopt;
  return SdtView{tagVal.value(), aliasVal.value(), content, element, idVal};
}

pugi::xml_node SdtView::firstChild(pugi::xml_node element, std::string_view local) {
  return firstChildElement(element, local);
}

void SdtView::setId(long long id) const {
  pugi::xml_attribute attr = idAttr;
  attr.set_value(id);
}

void View::addByKey(View* view) {
  const auto it = byKeyIndex_.find(view->key);
  if (it != byKeyIndex_.end()) {
    byKey_[it->second].second.push_back(view);
    return;
  }
  byKeyIndex_.emplace(view->key, byKey_.size());
  byKey_.push_back({view->key, {view}});
}

void View::produce(ViewManager&, const Content*) {}

const char* View::tagOf(Kind kind) {
  switch (kind) {
    case Kind::Root: return "root";
    case Kind::Text: return "text";
    case Kind::Img: return "img";
    case Kind::Row: return "table";
    case Kind::Plain: return "plain";
    case Kind::List: return "list";
  }
  return "";
}

void View::failWrongValue(const Content& value) const {
  const char* what = value.kind() == Content::Kind::Text    ? "a text value"
                     : value.kind() == Content::Kind::Image ? "an image value"
                                                            : "a value of this kind";
  const std::string tag = sdtView ? sdtView->tag : tagOf(kind);
  throw DocxTemplateError("Content control \"" + key + "\" (" + tag + ") cannot take " + what + ".");
}

void View::checkCopyable() const {
  // The w:sdt of every nested view: their content is checked when they are
  // produced, their properties are never copied.
  std::vector<pugi::xml_node_struct*> nested;
  nested.reserve(childViews.size());
  for (const View* child : childViews) {
    if (child->sdtView) nested.push_back(child->sdtView->sdt.internal_object());
  }
  std::sort(nested.begin(), nested.end());
  auto isNested = [&nested](const pugi::xml_node& node) {
    return std::binary_search(nested.begin(), nested.end(), node.internal_object());
  };
  pugi::xml_node node = element.first_child();
  while (node) {
    const pugi::xml_node_type type = node.type();
    if (type != pugi::node_element && type != pugi::node_pcdata) {
      throw DocxTemplateError("Content control \"" + key + "\" holds content other than elements and text.");
    }
    if (node.first_child() && (nested.empty() || !isNested(node))) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node == element) break;
    node = node.next_sibling();
  }
}

pugi::xml_node TextView::findR(pugi::xml_node element) { return firstDescendantElement(element, "r"); }

void TextView::_removeRSiblings(pugi::xml_node run) const {
  pugi::xml_node parent = run.parent();
  for (pugi::xml_node sibling = parent.first_child(); sibling;) {
    const pugi::xml_node next = sibling.next_sibling();
    if (sibling != run) {
      if (sibling.type() != pugi::node_element) {
        throw DocxTemplateError("Content control \"" + key +
                                "\": the filled run has a sibling that is not an element.");
      }
      if (localName(sibling) == "r") parent.remove_child(sibling);
    }
    sibling = next;
  }
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Word processors drop blanks at either end of a w:t, and some fold a run of
// blanks, unless the element asks for its white space to be kept.
bool needsPreserve(std::string_view line) {
  if (line.empty()) return false;
  if (isBlank(line.front()) || isBlank(line.back())) return true;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (isBlank(line[i]) && isBlank(line[i - 1])) return true;
  }
  return false;
}

// The end of the line that starts at `start` and where the next one starts.
std::pair<std::size_t, std::size_t> lineEnd(std::string_view text, std::size_t start) {
  const std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) return {text.size(), std::string_view::npos};
  const std::size_t next = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
  return {end, next};
}

}  // namespace

bool TextView::_updateRText(pugi::xml_node run, std::string_view text) const {
  pugi::xml_node t = firstChildElement(run, "t");
  if (!t) return false;
  // Lines are written straight into the text node: no terminated copy needed.
  auto writeLine = [this](pugi::xml_node textElement, std::string_view line) {
    pugi::xml_node first = textElement.first_child();
    if (!first) {
      throw DocxTemplateError("Content control \"" + key + "\": its text element is empty.");
    }
    if (first.type() != pugi::node_pcdata) {
      const pugi::xml_node old = first;
      first = textElement.insert_child_before(pugi::node_pcdata, old);
      textElement.remove_child(old);
    }
    first.set_value(line.data(), line.size());
    if (needsPreserve(line)) {
      pugi::xml_attribute space = textElement.attribute("xml:space");
      if (!space) space = textElement.append_attribute("xml:space");
      space.set_value("preserve");
    }
  };
  auto [end, next] = lineEnd(text, 0);
  if (next == std::string_view::npos) {
    writeLine(t, text.substr(0, end));
    return false;
  }
  // Every further line goes into a copy of the text element as the template
  // holds it, after a break.
  std::size_t lines = 0;
  pugi::xml_node position = t;
  for (std::size_t at = next; at != std::string_view::npos; at = lineEnd(text, at).second) {
    position = run.insert_child_after(pugi::node_element, position);
    position.set_name("w:br");
    position = run.insert_copy_after(t, position);
    ++lines;
  }
  writeLine(t, text.substr(0, end));
  pugi::xml_node target = t;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t start = next;
    std::tie(end, next) = lineEnd(text, start);
    target = target.next_sibling().next_sibling();
    writeLine(target, text.substr(start, end - start));
  }
  return true;
}

void TextView::produce(ViewManager& manager, const Content* value) {
  if (value && value->kind() != Content::Kind::Text) failWrongValue(*value);
  checkCopyable();
  const pugi::xml_node run = findR(element);
  if (const pugi::xml_node link = firstDescendantElement(element, "hyperlink")) {
    auto& rels = manager.docx().getEntry<DocxRelsEntry>(kDocumentRels);
    const pugi::xml_attribute rid = link.attribute("r:id");
    if (rid && rels.getRel(rid.value()) && value) {
      throw DocxTemplateError("Content control \"" + key + "\" holds a hyperlink; link values cannot be written.");
    }
  }
  if (run && value) {
    _removeRSiblings(run);
    if (_updateRText(run, static_cast<const TextContent*>(value)->text)) {
      // A plain-text control shows one line only (its breaks are dropped), so
      // a control given several lines becomes a rich-text control.
      pugi::xml_node properties = firstChildElement(sdtView->sdt, "sdtPr");
      if (pugi::xml_node plainText = firstChildElement(properties, "text")) properties.remove_child(plainText);
    }
  }
}

void ImgView::produce(ViewManager& manager, const Content* value) {
  if (value && value->kind() != Content::Kind::Image) failWrongValue(*value);
  checkCopyable();
  if (!value) return;
  pugi::xml_node blip = firstDescendantElement(element, "blip");
  if (!blip) return;
  const auto& image = *static_cast<const ImageContent*>(value);
  const pugi::xml_attribute embed = blip.attribute("r:embed");
  const std::string embedId = embed ? embed.value() : std::string();
  DocxManager& docx = manager.docx();
  for (const std::string& partName : manager.imageRelsParts()) {
    auto& rels = docx.getEntry<DocxRelsEntry>(partName);
    if (!embed) continue;
    const std::optional<DocxRel> rel = rels.getRel(embedId);
    if (!rel) continue;
    const auto slash = rel->target.rfind('/');
    const std::string targetFolder = slash == std::string::npos ? std::string() : rel->target.substr(0, slash + 1);
    const std::string placeholderName = slash == std::string::npos ? rel->target : rel->target.substr(slash + 1);
    const std::string extension = extensionOf(placeholderName);
    const std::string partFolder = resolvePartFolder(targetFolder);
    const long long number = docx.takeImageNumber(partFolder, extension);
    const std::string fileName = "image" + std::to_string(number) + extension;
    const std::string newId = rels.takeRelId();
    blip.attribute("r:embed").set_value(newId.c_str());
    rels._newRel({newId, rel->type, targetFolder + fileName});
    docx.addBinEntry(partFolder + fileName, image.bytes, image.file, partFolder + placeholderName);
  }
}

void RowView::produce(ViewManager&, const Content* value) {
  if (value) failWrongValue(*value);
  checkCopyable();
}

void PlainView::produce(ViewManager& manager, const Content* value) {
  if (value) failWrongValue(*value);
  checkCopyable();
  for (View* child : childViews) manager._produceInner(nullptr, *child);
}

void ListView::produce(ViewManager&, const Content* value) {
  if (value) failWrongValue(*value);
  while (pugi::xml_node child = element.first_child()) element.remove_child(child);
}

}  // namespace tw
