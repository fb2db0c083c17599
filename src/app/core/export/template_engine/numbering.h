#pragma once
// The index of a package's list numbering definitions. List filling is not
// done by the engine; reading the index checks a present numbering part, and
// a part that breaks its rules fails the fill.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

class DocxManager;

struct Numbering {
  // numId text -> (numId, abstractNumId), in document order.
  std::vector<std::pair<std::string, std::pair<long long, long long>>> nums;
  long long maxNumId = 0;
  long long maxAbstractNumId = 0;

  // None when the package has no "word/numbering.xml". Throws
  // DocxTemplateError for a num without abstractNumId or a missing or
  // non-integer id.
  static std::optional<Numbering> from(DocxManager& manager);
};

}  // namespace tw
