#include "core/export/template_engine/view_manager.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_manager.h"
#include "core/export/template_engine/numbering.h"

#include <string_view>

namespace tw {

namespace {

std::string lastSegment(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::unique_ptr<View> makeView(std::string_view tag, std::string key, SdtView sdt, pugi::xml_node element) {
  using Kind = View::Kind;
  if (tag == "text" || tag == "link") {
    return std::make_unique<TextView>(Kind::Text, std::move(key), std::move(sdt), element);
  }
  if (tag == "img") return std::make_unique<ImgView>(Kind::Img, std::move(key), std::move(sdt), element);
  if (tag == "table") {
    return std::make_unique<RowView>(Kind::Row, std::move(key), std::move(sdt), element);
  }
  if (tag == "plain") {
    return std::make_unique<PlainView>(Kind::Plain, std::move(key), std::move(sdt), element);
  }
  if (tag == "list") {
    return std::make_unique<ListView>(Kind::List, std::move(key), std::move(sdt), element);
  }
  return nullptr;
}

bool isRecognisedTag(std::string_view tag) {
  return tag == "table" || tag == "plain" || tag == "text" || tag == "list" || tag == "img" || tag == "link";
}

}  // namespace

ViewManager::ViewManager(DocxManager& docx)
    : docx_(docx), root_(std::make_unique<View>(View::Kind::Root, std::string(), std::nullopt, pugi::xml_node())) {}

std::unique_ptr<ViewManager> ViewManager::attach(DocxManager& docx) {
  std::unique_ptr<ViewManager> manager(new ViewManager(docx));
  Numbering::from(docx);

  manager->attachPart("word/document.xml");
  // Names are taken first: opening parts does not change the archive.
  std::vector<std::string> names;
  names.reserve(docx.archive.files().size());
  for (const ZipEntry& file : docx.archive.files()) names.push_back(file.name);
  for (const char* kind : {"header", "footer"}) {
    for (const std::string& name : names) {
      if (name.find(kind) != std::string::npos && name.ends_with(".xml")) {
        manager->attachPart("word/" + lastSegment(name));
      }
    }
  }

  static const std::string kDocumentRels = "word/_rels/document.xml.rels";
  manager->imageRelsParts_.push_back(kDocumentRels);
  for (const char* kind : {"header", "footer"}) {
    for (const std::string& name : names) {
      if (name.find(kind) != std::string::npos && name.find(".rels") != std::string::npos) {
        const std::string part = "word/_rels/" + lastSegment(name);
        bool seen = false;
        for (const auto& known : manager->imageRelsParts_) seen = seen || known == part;
        if (!seen) manager->imageRelsParts_.push_back(part);
      }
    }
  }
  return manager;
}

void ViewManager::attachPart(const std::string& partName) {
  // A part named by two archive files is searched once.
  if (!attachedParts_.insert(partName).second) return;
  auto& entry = docx_.getEntry<DocxXmlEntry>(partName);
  if (!entry.doc) throw DocxTemplateError("The template has no part " + partName + ".");
  _init(entry.rootElement(), *root_);
}

void ViewManager::_init(pugi::xml_node element, View& parent) {
  for (pugi::xml_node child = element.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element) {
      if (localName(child) != "sdt") {
        _init(child, parent);
      } else if (const std::optional<SdtView> sdt = SdtView::parse(child)) {
        if (View* view = _initView(*sdt, parent)) {
          // Only a plain control fills the controls nested in it; inside the
          // other kinds nested controls stay as they stand.
          if (view->kind == View::Kind::Plain) _init(view->element, *view);
        }
      }
    }
    child = next;
  }
}

View* ViewManager::_initView(const SdtView& sdt, View& parent) {
  if (!isRecognisedTag(sdt.tag)) return nullptr;
  pugi::xml_node control = sdt.sdt;
  pugi::xml_node parentElement = control.parent();
  pugi::xml_node element = parentElement.insert_child_before(pugi::node_element, control);
  element.set_name(sdt.tag.c_str());
  while (pugi::xml_node child = sdt.content.first_child()) element.append_move(child);
  // The control, its content now empty, waits outside the document.
  const pugi::xml_node wrapper = wrappers_.append_copy(control);
  parentElement.remove_child(control);
  std::optional<SdtView> parked = SdtView::parse(wrapper);
  auto view = makeView(sdt.tag, sdt.name, std::move(*parked), element);
  View* raw = view.get();
  views_.push_back(std::move(view));
  parent.childViews.push_back(raw);
  parent.addByKey(raw);
  return raw;
}

void ViewManager::produce(const Content& root) {
  for (const auto& [key, views] : root_->viewsByKey()) {
    for (View* view : views) _produceInner(&root, *view);
  }
}

void ViewManager::_produceInner(const Content* content, View& view) {
  viewStack_.push_back(&view);
  const Content* value = nullptr;
  if (content) {
    value = content->get(view.key);
    if (!value && content->key() == view.key) value = content;
  }
  view.produce(*this, value);
  replaceWithAll(view, view.keepsWrapper() ? &*view.sdtView : nullptr);
  viewStack_.pop_back();
}

void ViewManager::replaceWithAll(View& view, const SdtView* wrapper) {
  for (pugi::xml_node child : view.element.children()) {
    if (child.type() != pugi::node_element) {
      throw DocxTemplateError("Content control \"" + view.key + "\" holds text directly in its content.");
    }
  }
  pugi::xml_node parent = view.element.parent();
  if (!parent) return;
  if (wrapper) {
    const pugi::xml_node copy = parent.insert_copy_before(wrapper->sdt, view.element);
    std::optional<SdtView> filled = SdtView::parse(copy);
    filled->setId(sdtId());
    while (pugi::xml_node child = view.element.first_child()) filled->content.append_move(child);
  } else {
    while (pugi::xml_node child = view.element.first_child()) {
      parent.insert_move_before(child, view.element);
    }
  }
  parent.remove_child(view.element);
  view.element = pugi::xml_node();
}

}  // namespace tw
