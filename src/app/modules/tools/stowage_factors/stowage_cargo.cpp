#include "modules/tools/stowage_factors/stowage_cargo.h"

#include "core/utils/json.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tw::stowage_factors {

namespace {

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

[[noreturn]] void fail(const QString& where, const char* key, const char* expected) {
  throw StowageFormatError(
      QStringLiteral("%1: \"%2\" must be %3").arg(where, QLatin1String(key), QLatin1String(expected)).toStdString());
}

QString text(const Json& value) { return QString::fromStdString(value.get_ref<const std::string&>()); }

QString requiredString(const Json& object, const char* key, const QString& where) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) fail(where, key, "a string");
  return text(*v);
}

double requiredNumber(const Json& object, const char* key, const QString& where) {
  const Json* v = member(object, key);
  if (!v || !v->is_number()) fail(where, key, "a number");
  return v->get<double>();
}

// A string, null or absent; none for null or absent.
std::optional<QString> optionalString(const Json& object, const char* key, const QString& where) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail(where, key, "a string or null");
  return text(*v);
}

std::optional<double> optionalNumber(const Json& object, const char* key, const QString& where) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_number()) fail(where, key, "a number or null");
  return v->get<double>();
}

// An array of strings; empty when null or absent.
QStringList stringList(const Json& object, const char* key, const QString& where) {
  QStringList list;
  const Json* v = member(object, key);
  if (!v || v->is_null()) return list;
  if (!v->is_array()) fail(where, key, "an array of strings or null");
  list.reserve(qsizetype(v->size()));
  for (const Json& element : *v) {
    if (!element.is_string()) fail(where, key, "an array of strings or null");
    list.append(text(element));
  }
  return list;
}

// An object whose values are strings; empty when null or absent.
QMap<QString, QString> stringMap(const Json& object, const char* key, const QString& where) {
  QMap<QString, QString> map;
  const Json* v = member(object, key);
  if (!v || v->is_null()) return map;
  if (!v->is_object()) fail(where, key, "an object of strings or null");
  for (auto it = v->begin(); it != v->end(); ++it) {
    if (!it.value().is_string()) fail(where, key, "an object of strings or null");
    map.insert(QString::fromStdString(it.key()), text(it.value()));
  }
  return map;
}

std::optional<QString> labelOf(const auto& table, const QString& key) {
  for (const StowageKeyLabel& entry : table) {
    if (key == QLatin1String(entry.key)) return QString::fromUtf8(entry.label);
  }
  return std::nullopt;
}

}  // namespace

StowageFactorRange StowageFactorRange::fromJson(const Json& object) {
  const QString where = QStringLiteral("stowage factor");
  if (!object.is_object()) throw StowageFormatError("stowage factor: not an object");
  return {requiredNumber(object, "min", where), requiredNumber(object, "max", where),
          requiredNumber(object, "typical", where)};
}

std::optional<QString> stowageCategoryLabel(const QString& key) { return labelOf(kStowageCategories, key); }

std::optional<QString> stowageFormLabel(const QString& key) { return labelOf(kStowageForms, key); }

StowageCargo::StowageCargo() : StowageCargo(Fields{}) {}

StowageCargo::StowageCargo(Fields fields) {
  // Empty parts are skipped so the search text never holds a stray blank.
  QStringList parts;
  parts.reserve(fields.aliases.size() + 2);
  parts.append(fields.name);
  parts.append(fields.aliases);
  if (fields.bcsn) parts.append(*fields.bcsn);
  parts.removeIf([](const QString& part) { return part.isEmpty(); });
  auto data = std::make_shared<Data>();
  data->searchText = parts.join(QLatin1Char(' ')).toLower();
  data->sortName = fields.name.toLower();
  data->fields = std::move(fields);
  d_ = std::move(data);
}

StowageCargo StowageCargo::fromJson(const Json& object) {
  if (!object.is_object()) throw StowageFormatError("cargo: not an object");
  Fields f;
  f.slug = requiredString(object, "slug", QStringLiteral("cargo"));
  const QString where = QStringLiteral("cargo \"%1\"").arg(f.slug);
  f.name = requiredString(object, "name", where);
  f.aliases = stringList(object, "aliases", where);
  f.categories = stringList(object, "category", where);
  f.form = requiredString(object, "form", where);
  const Json* sf = member(object, "sf");
  if (!sf || !sf->is_object()) fail(where, "sf", "an object");
  try {
    f.sf = StowageFactorRange::fromJson(*sf);
  } catch (const StowageFormatError& e) {
    throw StowageFormatError(where.toStdString() + ": " + e.what());
  }
  f.angleOfRepose = optionalString(object, "angle_of_repose", where);
  f.imsbcGroup = requiredString(object, "imsbc_group", where);
  f.bcsn = optionalString(object, "bcsn", where);
  f.brokenStowagePct = optionalNumber(object, "broken_stowage_pct", where);
  f.summary = optionalString(object, "summary", where).value_or(QString());
  f.sections = stringMap(object, "sections", where);
  f.keyHazards = stringList(object, "key_hazards", where);
  f.loadingPrecautions = stringList(object, "loading_precautions", where);
  f.relatedCargoes = stringList(object, "related_cargoes", where);
  return StowageCargo(std::move(f));
}

bool stowageGroupMatches(const QString& group, const QString& selected) {
  static const QString kNotClassified = QStringLiteral("n/a");
  if (selected == kNotClassified) return group == kNotClassified;
  static const QString kJoin = QStringLiteral(" and ");
  const QStringView rest(group);
  qsizetype from = 0;
  while (true) {
    const qsizetype at = rest.indexOf(kJoin, from);
    const QStringView part = at < 0 ? rest.mid(from) : rest.mid(from, at - from);
    if (part == selected) return true;
    if (at < 0) return false;
    from = at + kJoin.size();
  }
}

QList<StowageCargo> filterStowageCargoes(const QList<StowageCargo>& cargoes, const StowageFilter& filter) {
  const QString query = filter.query.trimmed().toLower();
  std::vector<const StowageCargo*> kept;
  kept.reserve(size_t(cargoes.size()));
  for (const StowageCargo& cargo : cargoes) {
    if (!query.isEmpty() && !cargo.searchText().contains(query)) continue;
    if (filter.category && !cargo.categories().contains(*filter.category)) continue;
    if (filter.form && cargo.form() != *filter.form) continue;
    if (filter.group && !stowageGroupMatches(cargo.imsbcGroup(), *filter.group)) continue;
    const double typical = cargo.sf().typical;
    if (filter.minTypical && !(typical >= *filter.minTypical)) continue;
    if (filter.maxTypical && !(typical <= *filter.maxTypical)) continue;
    kept.push_back(&cargo);
  }

  // Pointers are sorted, not records; QString's < compares UTF-16 code units.
  switch (filter.sort) {
    case StowageSort::nameAsc:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const StowageCargo* a, const StowageCargo* b) { return a->sortName() < b->sortName(); });
      break;
    case StowageSort::sfAsc:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const StowageCargo* a, const StowageCargo* b) { return a->sf().typical < b->sf().typical; });
      break;
    case StowageSort::sfDesc:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const StowageCargo* a, const StowageCargo* b) { return a->sf().typical > b->sf().typical; });
      break;
  }

  QList<StowageCargo> shown;
  shown.reserve(qsizetype(kept.size()));
  for (const StowageCargo* cargo : kept) shown.append(*cargo);
  return shown;
}

}  // namespace tw::stowage_factors
