#include "core/export/template_engine/view.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_manager.h"
#include "core/export/template_engine/view_manager.h"
#include "core/export/xml/xml_text.h"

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
  const pugi::xml_node pr = firstChild(element, "sdtPr");
  if (!pr) return std::nullopt;
  const pugi::xml_node alias = firstChild(pr, "alias");
  const pugi::xml_node tag = firstChild(pr, "tag");
  const pugi::xml_node id = firstChild(pr, "id");
  if (!alias || !tag || !id) return std::nullopt;
  const pugi::xml_node content = firstChild(element, "sdtContent");
  if (!content) return std::nullopt;
  const pugi::xml_attribute aliasVal = firstAttributeByLocalName(alias, "val");
  const pugi::xml_attribute tagVal = firstAttributeByLocalName(tag, "val");
  const pugi::xml_attribute idVal = firstAttributeByLocalName(id, "val");
  if (!aliasVal || !tagVal || !idVal) return std::nullopt;
  return SdtView{tagVal.value(), aliasVal.value(), content, element, idVal};
}

pugi::xml_node SdtView::firstChild(pugi::xml_node element, std::string_view local) {
  return firstChildElement(element, local);
}

void SdtView::setId(long long id) { idAttr.set_value(std::to_string(id).c_str()); }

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
  struct Checker : pugi::xml_tree_walker {
    bool ok = true;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() != pugi::node_element && node.type() != pugi::node_pcdata) {
        ok = false;
        return false;
      }
      return true;
    }
  } checker;
  pugi::xml_node node = element;
  node.traverse(checker);
  if (!checker.ok) {
    throw DocxTemplateError("Content control \"" + key + "\" holds content other than elements and text.");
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

void TextView::_updateRText(pugi::xml_node run, const std::string& text) const {
  pugi::xml_node t = firstChildElement(run, "t");
  if (!t) return;
  auto replaceText = [this](pugi::xml_node textElement, const std::string& line) {
    const pugi::xml_node first = textElement.first_child();
    if (!first) {
      throw DocxTemplateError("Content control \"" + key + "\": its text element is empty.");
    }
    textElement.insert_child_before(pugi::node_pcdata, first).set_value(line.c_str());
    textElement.remove_child(first);
  };
  if (text.find('\n') == std::string::npos) {
    replaceText(t, text);
    return;
  }
  // Every line goes into a text element of its own, each followed by a break.
  pugi::xml_node position = t;
  std::size_t start = 0;
  bool firstLine = true;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (firstLine) {
      replaceText(t, line);
      firstLine = false;
    } else {
      pugi::xml_node copy = run.insert_copy_after(t, position);
      replaceText(copy, line);
      position = copy;
    }
    position = run.insert_child_after(pugi::node_element, position);
    position.set_name("w:br");
    if (end == std::string::npos) break;
    start = end + 1;
  }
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
    const QString clean = dropInvalidXmlChars(static_cast<const TextContent*>(value)->text);
    _removeRSiblings(run);
    _updateRText(run, clean.toStdString());
  }
}

void ImgView::produce(ViewManager& manager, const Content* value) {
  if (value && value->kind() != Content::Kind::Image) failWrongValue(*value);
  checkCopyable();
  if (!value) return;
  pugi::xml_node blip = firstDescendantElement(element, "blip");
  if (!blip) return;
  const QByteArray& bytes = static_cast<const ImageContent*>(value)->bytes;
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
    const std::string extension = extensionOf(slash == std::string::npos ? rel->target : rel->target.substr(slash + 1));
    const std::string partFolder = resolvePartFolder(targetFolder);
    const long long number = docx.takeImageNumber(partFolder, extension);
    const std::string fileName = "image" + std::to_string(number) + extension;
    const std::string newId = rels.takeRelId();
    blip.attribute("r:embed").set_value(newId.c_str());
    rels._newRel({newId, rel->type, targetFolder + fileName});
    docx.addBinEntry(partFolder + fileName, bytes);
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
