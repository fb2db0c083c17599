#include "shared/ports/port.h"

#include <string>

namespace tw {

namespace {

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

QString requiredString(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) {
    throw PortFormatError(std::string("port entry: \"") + key + "\" must be a string");
  }
  return QString::fromStdString(v->get_ref<const std::string&>());
}

double requiredNumber(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || !v->is_number()) {
    throw PortFormatError(std::string("port entry: \"") + key + "\" must be a number");
  }
  return v->get<double>();
}

// A string, null or absent; none for null or absent.
const std::string* optionalString(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_string()) {
    throw PortFormatError(std::string("port entry: \"") + key + "\" must be a string or null");
  }
  return &v->get_ref<const std::string&>();
}

}  // namespace

Port Port::fromJson(const Json& element) {
  if (!element.is_object()) throw PortFormatError("port entry: not an object");
  Port port;
  port.code = requiredString(element, "code");
  port.name = requiredString(element, "name");
  if (const std::string* country = optionalString(element, "country")) {
    port.country = QString::fromStdString(*country);
  }
  optionalString(element, "region");  // only its type is checked
  port.lat = requiredNumber(element, "lat");
  port.lon = requiredNumber(element, "lon");
  return port;
}

QString Port::displayLabel() const {
  if (country.trimmed().isEmpty()) return name;
  return name + QStringLiteral(", ") + country;
}

QList<Port> parsePortList(const QByteArray& text) {
  const std::optional<Json> doc = tryParseJson(std::string_view(text.constData(), size_t(text.size())));
  if (!doc) throw PortFormatError("port list: not valid JSON");
  if (!doc->is_array()) throw PortFormatError("port list: not a JSON array");
  QList<Port> ports;
  ports.reserve(qsizetype(doc->size()));
  qsizetype index = 0;
  for (const Json& element : *doc) {
    try {
      ports.append(Port::fromJson(element));
    } catch (const PortFormatError& e) {
      throw PortFormatError("port list element " + std::to_string(index) + ": " + e.what());
    }
    ++index;
  }
  return ports;
}

}  // namespace tw
