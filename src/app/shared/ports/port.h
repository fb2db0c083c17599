#pragma once
// A port of the shipped port list: what job forms and the sea distance tool
// pick from.

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace tw {

// An element of the port list that is not an object, or whose values have the
// wrong JSON types.
class PortFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Port {
  QString code;     // "AEDXB", "WPI28370"; two ports with one code count as one
  QString name;     // as shown to the user
  QString country;  // "" when the list gives none
  double lat = 0;   // degrees, as the list gives them
  double lon = 0;

  // One element of the port list: "code" and "name" strings; "country" a
  // string, null or absent; "region" a string, null or absent (its value is
  // not kept); "lat" and "lon" numbers. Other keys are ignored. Throws
  // PortFormatError for anything else.
  static Port fromJson(const Json& element);

  // "Genoa, Italy"; the name alone when the country is blank. The country is
  // written as stored.
  QString displayLabel() const;

  bool operator==(const Port&) const = default;
};

// Decodes the whole port list (a JSON array of port objects) in file order.
// Throws PortFormatError for malformed JSON, a document that is not an array,
// or any bad element: no partial list.
QList<Port> parsePortList(const QByteArray& text);

}  // namespace tw
