#include "modules/stowage/export/stow_plan_assembly.h"

#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/report_text.h"
#include "core/utils/time_stamps.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/export/stow_template_builder.h"
#include "modules/stowage/presentation/stow_diagram_data.h"
#include "modules/stowage/presentation/stow_diagram_png.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tw {

namespace {

const QString kDash = QStringLiteral("-");

// What one kind of document reads and prints.
struct StowDocSpec {
  StowDocKind kind;
  StowDataset dataset;
  QString title;
  QString fileSuffix;
  QString surveyType;
};

StowDocSpec loadingPlanSpec() {
  return {StowDocKind::loadingPlan, StowDataset::plan, QStringLiteral("LOADING PLAN"), QStringLiteral("Loading_Plan"),
          QStringLiteral("loading_plan")};
}

StowDocSpec stowagePlanSpec() {
  return {StowDocKind::stowagePlan, StowDataset::finalData, QStringLiteral("STOWAGE PLAN"),
          QStringLiteral("Stowage_Plan"), QStringLiteral("stowage_plan")};
}

// Capacities and stowage factors in the job's unit.
struct UnitText {
  bool cuft;
  double toShown(double m3Value) const { return cuft ? m3Value * kCubicFeetPerCubicMetre : m3Value; }
  QString volume() const { return cuft ? QStringLiteral("cuft") : QStringLiteral("m3"); }
  QString factor() const { return cuft ? QStringLiteral("cuft/mt") : QStringLiteral("m3/mt"); }
};

QString trimmed(double value) { return stowTrimmedText(value); }
QString twoDecimals(double value) { return stowFixedText(value, 2); }

// The trimmed text, or "-" unless the value is above zero.
QString positiveOrDash(double value) { return value > 0 ? trimmed(value) : kDash; }

// The text trimmed, or none when absent or blank.
std::optional<QString> nonBlank(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

QDate jobDate(const StowJob& job) {
  return QDate::fromString(QString::fromStdString(localCalendarDate(job.date)), Qt::ISODate);
}

// "Planned cargo", "Contract quantity" and "Delta" lines, or the one line
// saying there is no contract.
QStringList contractLines(const StowJobData& settings, double grandTotal) {
  const auto check = StowageEngine::contractCheck(settings.contractQtyMt, settings.tolerancePct, grandTotal);
  if (!check) return {QStringLiteral("No contract quantity set.")};
  return {QStringLiteral("Planned cargo: ") + trimmed(check->actualMt) + QStringLiteral(" mt"),
          QStringLiteral("Contract quantity: ") + trimmed(check->contractMt) + QStringLiteral(" mt (band ") +
              trimmed(check->minMt) + QStringLiteral(" - ") + trimmed(check->maxMt) + QStringLiteral(" mt)"),
          QStringLiteral("Delta: ") + stowSignedTonnageText(check->deltaMt) + QStringLiteral(" - ") +
              (check->within ? QStringLiteral("WITHIN") : QStringLiteral("OUTSIDE")) +
              QStringLiteral(" contract band")};
}

// Everything read for one document, with the engine's inputs built from it.
struct StowJobRows {
  StowJobData settings;
  std::vector<StowHold> holds;
  std::vector<StowGrade> grades;
  std::vector<StowEntry> entries;
  std::vector<StowCellInput> cells;
  std::vector<StowHoldInput> holdInputs;
  std::unordered_map<long long, std::optional<double>> sfByGradeId;
};

StowJobRows readRows(AppDatabase& database, long long jobId, StowDataset dataset) {
  StowJobRows rows;
  rows.settings = StowJobDataRepository(database).ensureRow(jobId);
  rows.holds = StowHoldRepository(database).holdsForJob(jobId);
  rows.grades = StowGradeRepository(database).gradesForJob(jobId);
  rows.entries = StowEntryRepository(database).entriesForJob(jobId, dataset);
  rows.cells.reserve(rows.entries.size());
  for (const StowEntry& e : rows.entries) rows.cells.push_back({e.holdId, e.gradeId, e.tonnageMt});
  rows.holdInputs.reserve(rows.holds.size());
  for (const StowHold& h : rows.holds) rows.holdInputs.push_back({h.id, h.capacityM3});
  for (const StowGrade& g : rows.grades) rows.sfByGradeId[g.id] = g.assumedSfM3PerMt;
  return rows;
}

void fillLoadingPlan(StowDocData& doc, const StowJobRows& rows, const UnitText& unit, bool includeSweep) {
  QStringList headers;
  for (const StowGrade& g : rows.grades) {
    headers << (g.assumedSfM3PerMt
                    ? g.name + QStringLiteral(" (") + twoDecimals(unit.toShown(*g.assumedSfM3PerMt)) + QLatin1Char(')')
                    : g.name);
  }
  doc.gradeHeaders = headers;
  doc.capacityHeader = QStringLiteral("CAPACITY (") + unit.volume() + QLatin1Char(')');
  doc.fillHeader = QStringLiteral("FILL % (SF ") + unit.factor() + QLatin1Char(')');
  doc.sfHeader = QStringLiteral("SF (") + unit.factor() + QLatin1Char(')');

  std::vector<StowDocRow> holdRows;
  holdRows.reserve(rows.holds.size());
  bool everyCapacity = true;
  double capacitySum = 0;
  for (const StowHold& hold : rows.holds) {
    std::vector<StowCellInput> holdCells;
    for (const StowCellInput& c : rows.cells) {
      if (c.holdId == hold.id) holdCells.push_back(c);
    }
    StowDocRow r;
    r.label = QStringLiteral("NO.") + QString::number(hold.holdNo);
    for (const StowGrade& g : rows.grades) {
      QString text = kDash;
      for (const StowCellInput& c : holdCells) {
        if (c.gradeId == g.id) {
          text = positiveOrDash(c.tonnageMt.value_or(0));
          break;
        }
      }
      r.cells << text;
    }
    r.total = positiveOrDash(StowageEngine::holdTotalMt(holdCells, hold.id));
    r.capacity = hold.capacityM3 ? trimmed(unit.toShown(*hold.capacityM3)) : kDash;
    const auto fill = StowageEngine::holdPlanFillPct(rows.sfByGradeId, hold.capacityM3, holdCells);
    if (fill) {
      r.fill = stowFixedText(*fill, 1) + QLatin1Char('%') +
               (StowageEngine::isOverstow(*fill) ? QStringLiteral(" OVERSTOW") : QString());
    } else {
      r.fill = kDash;
    }
    holdRows.push_back(std::move(r));
    if (hold.capacityM3) {
      capacitySum += *hold.capacityM3;
    } else {
      everyCapacity = false;
    }
  }
  doc.holdRows = std::move(holdRows);

  const double grandTotal = StowageEngine::grandTotalMt(rows.cells);
  StowDocRow total;
  total.label = QStringLiteral("TOTAL");
  for (const StowGrade& g : rows.grades) total.cells << trimmed(StowageEngine::gradeTotalMt(rows.cells, g.id));
  total.total = trimmed(grandTotal);
  total.capacity = everyCapacity && capacitySum > 0 ? trimmed(unit.toShown(capacitySum)) : kDash;
  total.fill = kDash;
  doc.totalRow = std::move(total);

  doc.contractLines = contractLines(rows.settings, grandTotal);

  if (includeSweep) {
    const std::vector<StowSweepRow> sweep =
        unit.cuft ? StowageEngine::sfSweep(rows.holdInputs, sfCuftToM3(50), sfCuftToM3(1), sfCuftToM3(60))
                  : StowageEngine::sfSweep(rows.holdInputs, 1.4, 0.05, 1.7);
    std::vector<StowTextPair> sweepRows;
    sweepRows.reserve(sweep.size());
    for (const StowSweepRow& s : sweep)
      sweepRows.emplace_back(twoDecimals(unit.toShown(s.sfM3PerMt)), trimmed(s.maxCargoMt));
    doc.sweepRows = std::move(sweepRows);
  }
}

void fillStowagePlan(StowDocData& doc, const StowJobRows& rows, const UnitText& unit, const QString& printedDate,
                     const QString& loadPort) {
  QString cargo;
  if (const auto description = nonBlank(rows.settings.cargoDescription)) {
    cargo = *description;
  } else if (!rows.grades.empty()) {
    QStringList names;
    for (const StowGrade& g : rows.grades) names << g.name;
    cargo = names.join(QStringLiteral(", "));
  } else {
    cargo = kDash;
  }
  doc.particulars = std::vector<StowTextPair>{
      {QStringLiteral("VESSEL"), doc.vesselName},
      {QStringLiteral("DATE"), printedDate},
      {QStringLiteral("LOAD PORT"), loadPort},
      {QStringLiteral("DISCHARGE PORT"), nonBlank(rows.settings.dischargePort).value_or(kDash)},
      {QStringLiteral("CARGO"), cargo}};

  std::vector<StowTextPair> totals;
  totals.reserve(rows.grades.size());
  for (const StowGrade& g : rows.grades)
    totals.emplace_back(g.name, trimmed(StowageEngine::gradeTotalMt(rows.cells, g.id)));
  doc.gradeTotals = std::move(totals);
  doc.grandTotal = trimmed(StowageEngine::grandTotalMt(rows.cells));

  if (const auto mean = StowageEngine::meanSf(rows.holdInputs, rows.cells)) {
    doc.meanSfLine = QStringLiteral("MEAN STOWAGE FACTOR ACHIEVED: ") + twoDecimals(unit.toShown(*mean)) +
                     QLatin1Char(' ') + unit.factor();
  }

  const auto& fwd = rows.settings.transitDraftFwdM;
  const auto& aft = rows.settings.transitDraftAftM;
  if (fwd || aft) {
    const auto draft = [](const std::optional<double>& m) {
      return m ? twoDecimals(*m) + QStringLiteral(" m") : kDash;
    };
    doc.transitDraftsLine =
        QStringLiteral("TRANSIT DRAFTS:  FWD = ") + draft(fwd) + QStringLiteral("    AFT = ") + draft(aft);
  }
  doc.withSignatures = true;
}

struct BuildOutcome {
  QByteArray bytes;
  std::exception_ptr error;
};

BuildOutcome buildCaught(const CompanyBranding& branding, const StowDocData& doc, const QString& footer,
                         const std::optional<QByteArray>& logo) {
  BuildOutcome outcome;
  try {
    outcome.bytes = StowTemplateBuilder().build(branding, doc, footer, logo);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

QCoro::Task<ReportRequest> _build(StowJob job, StowDocSpec spec, bool includeSweep, StowStatusCallback onStatus,
                                  StowExportSources sources) {
  const auto status = [&onStatus](const char* text) {
    if (onStatus) onStatus(QString::fromLatin1(text));
  };

  status("Gathering data...");
  AppDatabase& database = *sources.database;
  const QStringList gaps = stowExportGaps(spec.dataset, job, database);
  if (!gaps.isEmpty()) throw StowExportIncompleteException(gaps);

  const StowJobRows rows = readRows(database, job.id, spec.dataset);
  const UnitText unit{rows.settings.unitSystem == StowUnitSystem::cuft};

  const QDate date = jobDate(job);
  const QString printedDate = _ddmmyyyy(date);
  const QString vesselName = job.vessel.value_or(QString()).trimmed();
  const QString loadPort = nonBlank(rows.settings.loadport).value_or(nonBlank(job.port).value_or(kDash));

  StowDocData doc;
  doc.kind = spec.kind;
  doc.title = spec.title;
  doc.vesselName = vesselName;
  if (spec.kind == StowDocKind::loadingPlan) {
    fillLoadingPlan(doc, rows, unit, includeSweep);
    doc.withSignatures = false;
    doc.refNo = nonBlank(rows.settings.refNo).value_or(kDash);
    doc.dateText = printedDate;
    doc.loadPort = loadPort;
  }

  status("Drawing diagram...");
  auto diagram = std::make_shared<const StowDiagramData>(StowDiagramData::build(rows.entries, rows.grades, rows.holds));
  doc.diagramPng = co_await renderStowageDiagramPng(std::move(diagram));

  status("Building document...");
  const auto branding = co_await _resolveBranding(*sources.company);

  if (spec.kind == StowDocKind::stowagePlan) fillStowagePlan(doc, rows, unit, printedDate, loadPort);

  // Packing deflates the diagram and the parts: off the interface thread.
  QFuture<BuildOutcome> packing = QtConcurrent::run(&buildCaught, branding.first, doc, vesselName, branding.second);
  const BuildOutcome built = co_await packing;
  if (built.error) std::rethrow_exception(built.error);

  ReportRequest request;
  request.templateBytes = built.bytes;
  request.textValues = Json::object();
  request.images = {};
  request.fileName = reportFileStem(vesselName) + QLatin1Char('_') + date.toString(QStringLiteral("yyyy-MM-dd")) +
                     QLatin1Char('_') + spec.fileSuffix + QStringLiteral(".docx");
  request.jobId = job.id;
  request.moduleType = QStringLiteral("stowage");
  request.surveyType = spec.surveyType;
  co_return request;
}

}  // namespace

StowExportIncompleteException::StowExportIncompleteException(QStringList missingTexts)
    : std::runtime_error("Needs: " + missingTexts.join(QStringLiteral(", ")).toStdString()),
      missing(std::move(missingTexts)) {}

StowExportSources StowExportSources::shared() { return {&AppDatabase::instance(), &CompanyConfigService::instance()}; }

QStringList stowExportGaps(StowDataset dataset, const StowJob& job, AppDatabase& database) {
  QStringList gaps;
  if (!nonBlank(job.vessel)) gaps << QStringLiteral("Vessel name (Setup)");
  const std::vector<StowEntry> entries = StowEntryRepository(database).entriesForJob(job.id, dataset);
  bool anyTonnage = false;
  for (const StowEntry& e : entries) {
    if (e.tonnageMt.value_or(0) > 0) {
      anyTonnage = true;
      break;
    }
  }
  if (!anyTonnage) {
    gaps << (dataset == StowDataset::plan ? QStringLiteral("At least one PLAN tonnage entry")
                                          : QStringLiteral("At least one FINAL tonnage entry"));
  }
  return gaps;
}

QStringList stowExportGaps(StowDataset dataset, const StowJob& job) {
  return stowExportGaps(dataset, job, AppDatabase::instance());
}

QCoro::Task<ReportRequest> buildLoadingPlanRequest(StowJob job, bool includeSweep, StowStatusCallback onStatus,
                                                   StowExportSources sources) {
  StowDocSpec spec = loadingPlanSpec();
  ReportRequest request = co_await _build(std::move(job), std::move(spec), includeSweep, std::move(onStatus), sources);
  co_return request;
}

QCoro::Task<ReportRequest> buildStowagePlanRequest(StowJob job, StowStatusCallback onStatus,
                                                   StowExportSources sources) {
  StowDocSpec spec = stowagePlanSpec();
  ReportRequest request = co_await _build(std::move(job), std::move(spec), false, std::move(onStatus), sources);
  co_return request;
}

QString _ddmmyyyy(const QDate& date) { return date.toString(QStringLiteral("dd/MM/")) + QString::number(date.year()); }

QCoro::Task<std::pair<CompanyBranding, std::optional<QByteArray>>> _resolveBranding(CompanyConfigService& company) {
  const CompanyConfig profile = co_await company.load();
  std::optional<QByteArray> logo = co_await company.readLogoBytes();
  CompanyBranding branding{profile.companyName, profile.address, profile.phone, profile.email, profile.website};
  co_return std::make_pair(std::move(branding), std::move(logo));
}

}  // namespace tw
