#include "core/export/template_engine/numbering.h"

#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace tw {

namespace {

// An integer with an optional sign, surrounding whitespace allowed.
std::optional<long long> parseInteger(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Numbering> Numbering::from(DocxManager& manager) {
  auto& entry = manager.getEntry<DocxXmlEntry>("word/numbering.xml");
  if (!entry.doc) return std::nullopt;
  Numbering numbering;
  numbering.maxNumId = LLONG_MIN;
  numbering.maxAbstractNumId = LLONG_MIN;
  for (pugi::xml_node num : entry.rootElement().children()) {
    if (num.type() != pugi::node_element || localName(num) != "num") continue;
    const pugi::xml_node abstract = firstChildElement(num, "abstractNumId");
    if (!abstract) {
      throw DocxTemplateError("Numbering part: a num element has no abstractNumId.");
    }
    const pugi::xml_attribute numIdAttr = firstAttributeByLocalName(num, "numId");
    const pugi::xml_attribute valAttr = firstAttributeByLocalName(abstract, "val");
    const auto numId = numIdAttr ? parseInteger(numIdAttr.value()) : std::nullopt;
    const auto abstractId = valAttr ? parseInteger(valAttr.value()) : std::nullopt;
    if (!numId || !abstractId) {
      throw DocxTemplateError("Numbering part: a numId or abstractNumId is missing or not an integer.");
    }
    numbering.nums.emplace_back(numIdAttr.value(), std::make_pair(*numId, *abstractId));
    numbering.maxNumId = std::max(numbering.maxNumId, *numId);
    numbering.maxAbstractNumId = std::max(numbering.maxAbstractNumId, *abstractId);
  }
  if (numbering.nums.empty()) {
    numbering.maxNumId = 0;
    numbering.maxAbstractNumId = 0;
  }
  return numbering;
}

}  // namespace tw
