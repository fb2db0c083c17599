#pragma once
// The filling of one package: builds the view tree over the content controls
// of the main document, the headers and the footers (attach), then replaces
// every view by its filled content (produce).

#include "core/export/template_engine/view.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace tw {

class Content;
class DocxManager;

class ViewManager {
 public:
  static constexpr long long kFirstSdtId = 5120000;

  // Reads the numbering index, then turns the recognised controls of
  // "word/document.xml", then of every header and every footer part, into
  // views. Throws DocxTemplateError for a missing or empty part.
  static std::unique_ptr<ViewManager> attach(DocxManager& docx);

  // Fills every view, key by key in first-seen order and, within a key, in
  // document order.
  void produce(const Content& root);

  DocxManager& docx() { return docx_; }
  View& root() { return *root_; }
  // The next content-control id for a kept wrapper (from 5120000).
  long long sdtId() { return nextSdtId_++; }

  // Relationship parts that may hold a picture's relationship: the main
  // document's, then each header's, then each footer's.
  const std::vector<std::string>& imageRelsParts() const { return imageRelsParts_; }

  void _produceInner(const Content* content, View& view);

 private:
  explicit ViewManager(DocxManager& docx);

  void attachPart(const std::string& partName);
  void _init(pugi::xml_node element, View& parent);
  View* _initView(const SdtView& sdt, View& parent);
  // Renumbers a control that keeps its wrapper, or puts the filled content
  // in the control's place.
  void replaceWithAll(View& view, bool keepWrapper);

  DocxManager& docx_;
  std::unique_ptr<View> root_;
  std::vector<std::unique_ptr<View>> views_;
  std::vector<View*> viewStack_;
  long long nextSdtId_ = kFirstSdtId;
  std::unordered_set<std::string> attachedParts_;
  std::vector<std::string> imageRelsParts_;
};

}  // namespace tw
