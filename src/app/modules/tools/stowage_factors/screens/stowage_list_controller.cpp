/*
 * Holds the state of the cargo list: the catalogue, the chosen filters, the slider range and the
 * cargoes left after filtering. The filter setters store their value and call refresh(), which
 * filters at once when the catalogue is there and otherwise starts a load unless one is running.
 * load() passes its result to takeCatalogue(), which sets the slider bounds and then filters, so
 * choices made while loading take effect on arrival. Each pass ends in changed(), after which the
 * page reads everything anew.
 */
#include "modules/tools/stowage_factors/screens/stowage_list_controller.h"

#include "core/async/tasks.h"
#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {

using namespace stowage_factors;

namespace {

// Drops the binary noise of a product such as 1.1 * 10 (11.000000000000002),
// so that whole tenths floor and ceil to themselves.
double tenths(double value) { return roundHalfAwayFromZero(value * 10, 9); }

}  // namespace

StowageListController::StowageListController(Loader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader)) {
  // Loading starts with construction. The changed() sent from here reaches nobody, since no one
  // can have connected yet, so a page must read the first state itself.
  refresh();
}

void StowageListController::refresh() {
  if (dataset_) {
    refilter();
    return;
  }
  // Keeps a second load from starting while one is under way. After a failure the flag is down and
  // there is still no catalogue, so the next refresh() tries again.
  if (!loading_) {
    loading_ = true;
    loadState_ = LoadState::loading;
    runAndForget(load(QPointer<StowageListController>(this), loader_));
  }
  emit changed();
}

// Takes a guarded pointer and its own copy of the loader, because the controller may be deleted
// while the load is suspended.
QCoro::Task<> StowageListController::load(QPointer<StowageListController> self, Loader loader) {
  std::optional<StowageDataset> dataset;
  try {
    // Called inside the try block, so an exception thrown by the loader call itself counts as a
    // failed load just like one from the awaited task.
    QCoro::Task<StowageDataset> loading = loader();
    dataset = co_await std::move(loading);
  } catch (const std::exception&) {
    // The page shows its error text; the next change asks again.
  }
  // The pointer is null if the controller went away during the wait; no member may be touched
  // before this check.
  if (!self) co_return;
  self->loading_ = false;
  if (dataset) {
    self->takeCatalogue(std::move(*dataset));
  } else {
    self->loadState_ = LoadState::failed;
    emit self->changed();
  }
}

void StowageListController::takeCatalogue(StowageDataset dataset) {
  dataset_ = std::move(dataset);
  loadState_ = LoadState::ready;
  // Done at most once, even for an empty catalogue, so a range already chosen is not reset.
  if (!boundsSet_) {
    boundsSet_ = true;
    const QList<StowageCargo>& cargoes = dataset_->cargoes();
    if (!cargoes.isEmpty()) {
      const auto [smallest, largest] = std::minmax_element(
          cargoes.cbegin(), cargoes.cend(),
          [](const StowageCargo& a, const StowageCargo& b) { return a.sf().typical < b.sf().typical; });
      // The ends are widened outwards to whole tenths so both extremes stay inside: typical
      // factors from 0.43 to 2.31 give bounds of 0.4 and 2.4.
      const double lower = std::floor(tenths(smallest->sf().typical)) / 10;
      const double upper = std::ceil(tenths(largest->sf().typical)) / 10;
      // With equal ends the slider would have no room to move.
      if (lower < upper) bounds_ = Range{lower, upper};
    }
    if (bounds_) range_ = *bounds_;
  }
  refilter();
}

void StowageListController::refilter() {
  if (dataset_) shown_ = filterStowageCargoes(dataset_->cargoes(), filter());
  emit changed();
}

void StowageListController::setQuery(const QString& text) {
  query_ = text;
  refresh();
}

namespace {

void toggle(std::optional<QString>& selection, const std::optional<QString>& value) {
  // Choosing the active value again clears it, as does passing no value, so one chip both sets and
  // removes its filter.
  if (!value || selection == value) {
    selection.reset();
  } else {
    selection = value;
  }
}

}  // namespace

void StowageListController::chooseCategory(const std::optional<QString>& key) {
  toggle(category_, key);
  refresh();
}

void StowageListController::chooseForm(const std::optional<QString>& key) {
  toggle(form_, key);
  refresh();
}

void StowageListController::chooseGroup(const std::optional<QString>& code) {
  toggle(group_, code);
  refresh();
}

void StowageListController::setSort(StowageSort sort) {
  sort_ = sort;
  refresh();
}

QList<StowageListController::Chip> StowageListController::categoryChips() {
  QList<Chip> chips;
  for (const StowageKeyLabel& category : kStowageCategories) {
    chips.append({QString::fromLatin1(category.key), QString::fromUtf8(category.label)});
  }
  return chips;
}

QList<StowageListController::Chip> StowageListController::formChips() const {
  QList<Chip> chips;
  if (!dataset_) return chips;
  for (const StowageKeyLabel& form : kStowageForms) {
    const QString key = QString::fromLatin1(form.key);
    // Offers only forms that some cargo has, so no form chip leads to an empty list by itself.
    const bool used = std::any_of(dataset_->cargoes().cbegin(), dataset_->cargoes().cend(),
                                  [&key](const StowageCargo& cargo) { return cargo.form() == key; });
    if (used) chips.append({key, QString::fromUtf8(form.label)});
  }
  return chips;
}

QList<StowageListController::Chip> StowageListController::groupChips() {
  return {{QStringLiteral("A"), QStringLiteral("Group A")},
          {QStringLiteral("B"), QStringLiteral("Group B")},
          {QStringLiteral("C"), QStringLiteral("Group C")},
          {QStringLiteral("n/a"), QStringLiteral("Not classified")}};
}

int StowageListController::divisions() const {
  if (!bounds_) return 1;
  // One step per tenth: bounds of 0.4 and 2.4 give 20 steps. The clamp keeps at least one, so
  // stepValue() does not divide by zero; past 1000 tenths the steps grow wider than a tenth.
  const double steps = std::round(tenths(bounds_->end - bounds_->start));
  return int(std::clamp(steps, 1.0, 1000.0));
}

double StowageListController::stepValue(int step) const {
  if (!bounds_) return 0;
  // The difference is multiplied by the step before dividing, which keeps the arithmetic in
  // doubles; step / divisions() alone would be an integer division.
  const double value = bounds_->start + (bounds_->end - bounds_->start) * step / divisions();
  // Slider values are tenths; rounding keeps 0.4 + 3 steps at 0.7 exactly.
  return roundHalfAwayFromZero(value, 6);
}

int StowageListController::valueStep(double value) const {
  if (!bounds_) return 0;
  // The inverse of stepValue(): 0.7 within 0.4 to 2.4 is 0.3 / 2.0 * 20, step 3. The divisor is
  // not zero because bounds are only set when the lower end is below the upper.
  return int(std::lround((value - bounds_->start) / (bounds_->end - bounds_->start) * divisions()));
}

int StowageListController::startStep() const { return valueStep(range_.start); }
int StowageListController::endStep() const { return valueStep(range_.end); }

void StowageListController::setRangeSteps(int startStep, int endStep) {
  if (!bounds_) return;
  const int last = divisions();
  startStep = std::clamp(startStep, 0, last);
  // Clamped against the already clamped start, so crossed handles meet: steps 8 and 5 become 8 and
  // 8.
  endStep = std::clamp(endStep, startStep, last);
  const Range range{stepValue(startStep), stepValue(endStep)};
  // Slider movement within the same steps ends here and does not filter again.
  if (range == range_) return;
  range_ = range;
  refresh();
}

QString StowageListController::rangeText() const {
  return QStringLiteral("SF ") + fixedQText(range_.start, 1) + QLatin1Char('-') + fixedQText(range_.end, 1) +
         QStringLiteral(" m3/t");
}

StowageFilter StowageListController::filter() const {
  StowageFilter filter;
  filter.category = category_;
  filter.form = form_;
  filter.group = group_;
  filter.query = query_;
  filter.sort = sort_;
  // A range at full width sets no limits at all. Once either end moves inwards both are passed on,
  // as with 0.5 to 2.4 within 0.4 to 2.4.
  if (bounds_ && (range_.start > bounds_->start || range_.end < bounds_->end)) {
    filter.minTypical = range_.start;
    filter.maxTypical = range_.end;
  }
  return filter;
}

QString StowageListController::countText() const {
  const qsizetype total = dataset_ ? dataset_->cargoes().size() : 0;
  return QStringLiteral("Showing %1 of %2 cargoes").arg(shown_.size()).arg(total);
}

QString StowageListController::cardSubtitle(const StowageCargo& cargo) {
  const StowageFactorRange& sf = cargo.sf();
  // A form without a known label is shown by its raw key.
  return QStringLiteral("SF ") + fixedQText(sf.typical, 2) + QStringLiteral(" m3/t  (") + fixedQText(sf.min, 2) +
         QLatin1Char('-') + fixedQText(sf.max, 2) + QStringLiteral(")  -  ") +
         stowageFormLabel(cargo.form()).value_or(cargo.form());
}

std::optional<QString> StowageListController::cardGroupChip(const StowageCargo& cargo) {
  if (cargo.imsbcGroup() == QLatin1String("n/a")) return std::nullopt;
  return cargo.imsbcGroup();
}

QString StowageListController::loadFailedText() {
  return QStringLiteral("Could not load the stowage factors dataset.");
}

QString StowageListController::noMatchText() { return QStringLiteral("No cargoes match your filters."); }

}  // namespace tw
