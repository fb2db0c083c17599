#pragma once
// Views: the content controls of a package that the fill recognised. A view
// stands for one control (w:sdt) and works on its w:sdtContent where it
// stands in the document; at produce the filled content either stays in the
// control (text controls keep their wrapper, renumbered) or replaces the
// whole control.
//
// A view is produced once, so it is filled in place rather than copied.

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

class Content;
class ViewManager;

// The parsed parts of one content control. Names are matched by local name.
struct SdtView {
  std::string tag;             // w:tag value
  std::string name;            // w:alias value: the key of the control's value
  pugi::xml_node content;      // w:sdtContent
  pugi::xml_node sdt;          // the whole w:sdt
  pugi::xml_attribute idAttr;  // the value attribute of w:id

  // None unless the element is a "sdt" with "sdtPr" holding "alias", "tag"
  // and "id" (each with a "val" attribute) and with a "sdtContent".
  static std::optional<SdtView> parse(pugi::xml_node element);
  static pugi::xml_node firstChild(pugi::xml_node element, std::string_view local);

  void setId(long long id) const;
};

class View {
 public:
  enum class Kind { Root, Text, Img, Row, Plain, List };

  View(Kind kind, std::string key, std::optional<SdtView> sdtView, pugi::xml_node element)
      : kind(kind), key(std::move(key)), sdtView(std::move(sdtView)), element(element) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Kind kind;
  const std::string key;
  const std::optional<SdtView> sdtView;
  pugi::xml_node element;  // the control's w:sdtContent in its document; none for the root
  std::vector<View*> childViews;

  // Views found directly inside this one, by key in first-seen order.
  void addByKey(View* view);
  const std::vector<std::pair<std::string, std::vector<View*>>>& viewsByKey() const { return byKey_; }

  // Fills the view element's children in place; they become the produced
  // elements. Throws DocxTemplateError for a value of the wrong kind.
  virtual void produce(ViewManager& manager, const Content* value);

  // Whether the control's wrapper stays around the produced content.
  virtual bool keepsWrapper() const { return false; }

  static const char* tagOf(Kind kind);

 protected:
  [[noreturn]] void failWrongValue(const Content& value) const;
  // Mirrors what a deep copy of the view accepts: elements and text only.
  // Controls nested in this one are checked when they are produced, so every
  // node is looked at once however deep controls nest.
  void checkCopyable() const;

 private:
  std::vector<std::pair<std::string, std::vector<View*>>> byKey_;
  std::unordered_map<std::string, std::size_t> byKeyIndex_;
};

class TextView : public View {
 public:
  using View::View;
  void produce(ViewManager& manager, const Content* value) override;
  bool keepsWrapper() const override { return true; }

  static pugi::xml_node findR(pugi::xml_node element);
  void _removeRSiblings(pugi::xml_node run) const;
  // Writes the text into the run's first w:t. Lines (split at "\r\n", "\r"
  // or "\n") go into w:t elements of their own with a w:br between two lines;
  // a w:t whose blanks would be lost carries xml:space="preserve". True when
  // the text held more than one line.
  bool _updateRText(pugi::xml_node run, std::string_view text) const;
};

class ImgView : public View {
 public:
  using View::View;
  void produce(ViewManager& manager, const Content* value) override;
};

class RowView : public View {
 public:
  using View::View;
  void produce(ViewManager& manager, const Content* value) override;
};

class PlainView : public View {
 public:
  using View::View;
  void produce(ViewManager& manager, const Content* value) override;
};

class ListView : public View {
 public:
  using View::View;
  void produce(ViewManager& manager, const Content* value) override;
};

}  // namespace tw
