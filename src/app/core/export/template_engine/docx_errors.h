#pragma once
// Errors of the DOCX template engine. Every failure ends the fill; the
// message says what was wrong with the template or the values.

#include <stdexcept>

namespace tw {

// A package, part or content control the engine cannot fill: not a zip, a
// damaged entry, a part that is not UTF-8 or not XML, a missing part, a value
// of the wrong kind for its control.
class DocxTemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the engine has no filling for (a list given as a text value).
class DocxUnimplementedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tw
