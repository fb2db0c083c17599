#pragma once
// One cargo of the stowage factor reference, how it is read from the shipped
// catalogue, and the filter and sort that the list screen runs on every
// keystroke.
//
// Records are immutable and share their data, so copying a cargo or a
// filtered list is cheap. Decoding is strict: any key of the wrong type
// throws StowageFormatError, and the caller drops the whole catalogue.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tw::stowage_factors {

// A catalogue (or one of its cargoes) that does not have the expected shape.
class StowageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stowage factors in cubic metres per metric tonne.
struct StowageFactorRange {
  double min = 0;
  double max = 0;
  double typical = 0;

  // {"min", "max", "typical"}: three numbers, integers accepted.
  static StowageFactorRange fromJson(const nlohmann::ordered_json& object);

  bool operator==(const StowageFactorRange&) const = default;
};

// A key of the catalogue and the label the screens show for it.
struct StowageKeyLabel {
  const char* key;
  const char* label;
};

// Category keys in the order the screens list them.
inline constexpr std::array<StowageKeyLabel, 10> kStowageCategories{{
    {"grains", "Grains"},
    {"agricultural", "Other Agricultural"},
    {"ores-concentrates", "Ores & Concentrates"},
    {"coal-coke", "Coal & Coke"},
    {"fertilisers", "Fertilisers"},
    {"minerals-aggregates", "Minerals & Aggregates"},
    {"steel-metals", "Steel & Metals"},
    {"forest-products", "Forest Products"},
    {"project-breakbulk", "Project & Breakbulk"},
    {"other", "Other"},
}};

// Form (packing) keys in the order the screens list them.
inline constexpr std::array<StowageKeyLabel, 7> kStowageForms{{
    {"bulk", "Bulk"},
    {"bagged", "Bagged"},
    {"baled", "Baled"},
    {"cases", "Cases"},
    {"drums", "Drums"},
    {"breakbulk", "Breakbulk"},
    {"unitised", "Unitised"},
}};

// The label of a category or form key; none for a key the tables lack.
std::optional<QString> stowageCategoryLabel(const QString& key);
std::optional<QString> stowageFormLabel(const QString& key);

class StowageCargo {
 public:
  struct Fields {
    QString slug;  // the key related cargoes refer to
    QString name;
    QStringList aliases;
    QStringList categories;  // category keys
    QString form;            // form key
    StowageFactorRange sf;
    std::optional<QString> angleOfRepose;  // free text, shown as written
    QString imsbcGroup;                    // "A", "B", "C", "A and B", "A and C" or "n/a"
    std::optional<QString> bcsn;           // bulk cargo shipping name
    std::optional<double> brokenStowagePct;
    QString summary;                  // empty when absent
    QMap<QString, QString> sections;  // section key -> prose
    QStringList keyHazards;
    QStringList loadingPrecautions;
    QStringList relatedCargoes;  // slugs

    bool operator==(const Fields&) const = default;
  };

  StowageCargo();
  explicit StowageCargo(Fields fields);

  // One element of the catalogue's "cargoes" array.
  static StowageCargo fromJson(const nlohmann::ordered_json& object);

  const QString& slug() const { return d_->fields.slug; }
  const QString& name() const { return d_->fields.name; }
  const QStringList& aliases() const { return d_->fields.aliases; }
  const QStringList& categories() const { return d_->fields.categories; }
  const QString& form() const { return d_->fields.form; }
  const StowageFactorRange& sf() const { return d_->fields.sf; }
  const std::optional<QString>& angleOfRepose() const { return d_->fields.angleOfRepose; }
  const QString& imsbcGroup() const { return d_->fields.imsbcGroup; }
  const std::optional<QString>& bcsn() const { return d_->fields.bcsn; }
  const std::optional<double>& brokenStowagePct() const { return d_->fields.brokenStowagePct; }
  const QString& summary() const { return d_->fields.summary; }
  const QMap<QString, QString>& sections() const { return d_->fields.sections; }
  const QStringList& keyHazards() const { return d_->fields.keyHazards; }
  const QStringList& loadingPrecautions() const { return d_->fields.loadingPrecautions; }
  const QStringList& relatedCargoes() const { return d_->fields.relatedCargoes; }
  const Fields& fields() const { return d_->fields; }

  // Name, aliases and BCSN joined by single blanks, lower-cased; what the
  // search field is matched against.
  const QString& searchText() const { return d_->searchText; }
  // The lower-cased name, the key of the name sort.
  const QString& sortName() const { return d_->sortName; }

  bool operator==(const StowageCargo& other) const { return d_ == other.d_ || d_->fields == other.d_->fields; }

 private:
  struct Data {
    Fields fields;
    QString searchText;
    QString sortName;
  };
  std::shared_ptr<const Data> d_;
};

enum class StowageSort { nameAsc, sfAsc, sfDesc };

// What the list screen filters by; an absent condition keeps every cargo.
struct StowageFilter {
  std::optional<QString> category;   // category key
  std::optional<QString> form;       // form key
  std::optional<QString> group;      // "A", "B", "C" or "n/a"
  QString query;                     // trimmed and lower-cased before matching
  std::optional<double> minTypical;  // inclusive lower bound of the typical SF
  std::optional<double> maxTypical;  // inclusive upper bound of the typical SF
  StowageSort sort = StowageSort::nameAsc;
};

// The cargoes meeting every condition of the filter, sorted by its sort
// (cargoes with equal keys keep their list order). The input is not changed.
QList<StowageCargo> filterStowageCargoes(const QList<StowageCargo>& cargoes, const StowageFilter& filter);

// Whether a cargo of IMSBC group `group` is listed under the selected code:
// "n/a" matches only "n/a"; any other code matches one of the parts of the
// group split at " and " exactly ("A and B" under both "A" and "B").
bool stowageGroupMatches(const QString& group, const QString& selected);

}  // namespace tw::stowage_factors
