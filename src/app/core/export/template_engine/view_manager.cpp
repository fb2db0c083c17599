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
  std::unordered_set<std::string> seen{kDocumentRels};
  for (const char* kind : {"header", "footer"}) {
    for (const std::string& name : names) {
      if (name.find(kind) != std::string::npos && name.find(".rels") != std::string::npos) {
        std::string part = "word/_rels/" + lastSegment(name);
        if (seen.insert(part).second) manager->imageRelsParts_.push_back(std::move(part));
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
  // A walk in document order with its own stack, so no template can nest
  // deeply enough to exhaust the thread's stack. Each level remembers the
  // node the walk resumes after once its children are done, and the view
  // that controls found among them belong to.
  struct Level {
    pugi::xml_node resumeAfter;
    View* view;
  };
  std::vector<Level> levels;
  levels.push_back({element, &parent});
  pugi::xml_node child = element.first_child();
  while (!levels.empty()) {
    if (!child) {
      const pugi::xml_node after = levels.back().resumeAfter;
      levels.pop_back();
      if (!levels.empty()) child = after.next_sibling();
      continue;
    }
    View& current = *levels.back().view;
    if (child.type() == pugi::node_element) {
      if (localName(child) != "sdt") {
        if (child.first_child()) {
          levels.push_back({child, &current});
          child = child.first_child();
          continue;
        }
      } else if (const std::optional<SdtView> sdt = SdtView::parse(child)) {
        // Only a plain control fills the controls nested in it; inside the
        // other kinds nested controls stay as they stand.
        View* view = _initView(*sdt, current);
        if (view && view->kind == View::Kind::Plain && view->element.first_child()) {
          levels.push_back({child, view});
          child = view->element.first_child();
          continue;
        }
      }
    }
    child = child.next_sibling();
  }
}

View* ViewManager::_initView(const SdtView& sdt, View& parent) {
  if (!isRecognisedTag(sdt.tag)) return nullptr;
  // The control stays where it stands; its w:sdtContent is the view's element.
  auto view = makeView(sdt.tag, sdt.name, sdt, sdt.content);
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
  replaceWithAll(view, view.keepsWrapper());
  viewStack_.pop_back();
}

void ViewManager::replaceWithAll(View& view, bool keepWrapper) {
  for (pugi::xml_node child : view.element.children()) {
    if (child.type() != pugi::node_element) {
      throw DocxTemplateError("Content control \"" + view.key + "\" holds text directly in its content.");
    }
  }
  pugi::xml_node control = view.sdtView->sdt;
  pugi::xml_node parent = control.parent();
  if (!parent) return;
  if (keepWrapper) {
    // The filled content already stands in the control: renumber it.
    view.sdtView->setId(sdtId());
  } else {
    while (pugi::xml_node child = view.element.first_child()) parent.insert_move_before(child, control);
    parent.remove_child(control);
  }
  view.element = pugi::xml_node();
}

}  // namespace tw
