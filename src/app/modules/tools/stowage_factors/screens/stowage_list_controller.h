#pragma once
// The stowage factor list's state: the search query, one selection per chip
// row, the sort and the stowage factor range, with the cargoes they leave and
// every text the page shows. Each change filters and sorts the whole
// catalogue again; a catalogue that failed to load is asked for again on the
// next change.

#include "modules/tools/stowage_factors/stowage_cargo.h"
#include "modules/tools/stowage_factors/stowage_dataset.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class StowageListController : public QObject {
  Q_OBJECT

 public:
  using Loader = std::function<QCoro::Task<stowage_factors::StowageDataset>()>;

  enum class LoadState { loading, failed, ready };

  // One chip of a filter row: the value it selects and its label.
  struct Chip {
    QString value;
    QString label;
  };

  // The slider's ends and the current range, in m3/t.
  struct Range {
    double start = 0;
    double end = 0;
    bool operator==(const Range&) const = default;
  };

  // Starts loading the catalogue at once (the shipped one by default).
  explicit StowageListController(Loader loader = &stowage_factors::StowageDataset::load, QObject* parent = nullptr);

  LoadState loadState() const { return loadState_; }
  // The catalogue once it has arrived.
  const std::optional<stowage_factors::StowageDataset>& dataset() const { return dataset_; }

  const QString& query() const { return query_; }
  // The field's text as typed; matched trimmed and lower-cased.
  void setQuery(const QString& text);
  // The clear button shows while the field holds any character.
  bool showsClearButton() const { return !query_.isEmpty(); }

  const std::optional<QString>& category() const { return category_; }
  const std::optional<QString>& form() const { return form_; }
  const std::optional<QString>& group() const { return group_; }
  // A value's chip: selects it, or clears the row when it was selected. None
  // (the "All" chip) clears the row.
  void chooseCategory(const std::optional<QString>& key);
  void chooseForm(const std::optional<QString>& key);
  void chooseGroup(const std::optional<QString>& code);

  stowage_factors::StowageSort sort() const { return sort_; }
  void setSort(stowage_factors::StowageSort sort);

  // All ten categories; the forms the catalogue uses, in table order; the
  // four groups.
  static QList<Chip> categoryChips();
  QList<Chip> formChips() const;
  static QList<Chip> groupChips();

  // The slider's ends: none before the catalogue, for an empty catalogue and
  // when every typical lies within one step (the slider would have no room).
  const std::optional<Range>& bounds() const { return bounds_; }
  bool hasRangeSlider() const { return bounds_.has_value(); }
  const Range& range() const { return range_; }
  // round((upper - lower) * 10) kept within 1..1000: steps of 0.1 m3/t.
  int divisions() const;
  // The range as slider steps from the lower bound.
  int startStep() const;
  int endStep() const;
  // Moves the range to these slider steps (start never above end).
  void setRangeSteps(int startStep, int endStep);
  // "SF 0.4-2.9 m3/t".
  QString rangeText() const;

  // What the filter is asked: bounds only while the range is narrower than
  // the slider's ends.
  stowage_factors::StowageFilter filter() const;
  const QList<stowage_factors::StowageCargo>& shown() const { return shown_; }
  // "Showing 12 of 101 cargoes".
  QString countText() const;

  // A card's subtitle: "SF 1.50 m3/t  (1.20-1.80)  -  Bulk".
  static QString cardSubtitle(const stowage_factors::StowageCargo& cargo);
  // The group chip of a card; none for "n/a".
  static std::optional<QString> cardGroupChip(const stowage_factors::StowageCargo& cargo);

  static QString loadFailedText();
  static QString noMatchText();

 signals:
  void changed();

 private:
  // Asks for the catalogue again unless it is here or on its way, then
  // filters and tells the page.
  void refresh();
  static QCoro::Task<> load(QPointer<StowageListController> self, Loader loader);
  void takeCatalogue(stowage_factors::StowageDataset dataset);
  double stepValue(int step) const;
  int valueStep(double value) const;
  void refilter();

  Loader loader_;
  LoadState loadState_ = LoadState::loading;
  bool loading_ = false;
  std::optional<stowage_factors::StowageDataset> dataset_;
  QString query_;
  std::optional<QString> category_;
  std::optional<QString> form_;
  std::optional<QString> group_;
  stowage_factors::StowageSort sort_ = stowage_factors::StowageSort::nameAsc;
  std::optional<Range> bounds_;
  Range range_;
  bool boundsSet_ = false;
  QList<stowage_factors::StowageCargo> shown_;
};

}  // namespace tw
