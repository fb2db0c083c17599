#include "modules/steel_coil/v2/report/steel_coil_template_builder.h"

#include "core/export/report_text.h"
#include "core/export/xml/ooxml_helpers.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tw::coil {
namespace {

using namespace tw::ooxml;

constexpr int kColumn3 = 3000;
constexpr int kColumn5 = 1800;
constexpr int kBodyHalfPoints = 22;  // the styles' size
const QString kNoDamagedCoils = QStringLiteral("[No damaged coils on this job]");

void checkInputs(const SteelCoilDocumentInputs& in) {
  if (in.holdCount < 1) {
    throw std::invalid_argument("Invalid argument (holdCount): must be >= 1: " + std::to_string(in.holdCount));
  }
  if (!in.holdPhotoAliases.isEmpty() && in.holdPhotoAliases.size() != in.holdCount) {
    throw std::invalid_argument("holdPhotoAliases.length (" + std::to_string(in.holdPhotoAliases.size()) +
                                ") must equal holdCount (" + std::to_string(in.holdCount) + ").");
  }
  for (qsizetype i = 0; i < in.holdPhotoAliases.size(); ++i) {
    if (in.holdPhotoAliases[i].size() > kMaxGridPhotos) {
      throw std::invalid_argument("holdPhotoAliases[" + std::to_string(i) + "] has " +
                                  std::to_string(in.holdPhotoAliases[i].size()) +
                                  " entries; must be 0..6 (caller filters to first 6).");
    }
  }
  if (in.generalPhotoAliases.size() > kMaxGridPhotos) {
    throw std::invalid_argument("generalPhotoAliases has " + std::to_string(in.generalPhotoAliases.size()) +
                                " entries; must be 0..6 (caller filters to first 6).");
  }
  if (in.particularsPhotoAliases.size() > 1) {
    throw std::invalid_argument("particularsPhotoAliases has " + std::to_string(in.particularsPhotoAliases.size()) +
                                " entries; must be 0..1 (the bucket is capped at one photo).");
  }
}

QString plainRun(const QString& s) { return run(s, RunOptions().withPreserveSpace()); }

// A bordered table of three 3000 dxa columns: the header cells, then rows.
QString table3(const QStringList& headers, const QStringList& rows) {
  QStringList all;
  QStringList cells;
  for (const QString& h : headers) cells << headerCell(h, kColumn3);
  all << headingRow(cells);
  all << rows;
  return table({kColumn3, kColumn3, kColumn3}, all);
}

QString fillRow(int columns, int width) {
  QStringList cells;
  for (int i = 0; i < columns; ++i) cells << fillCell(width);
  return row(cells);
}

QString table5(const QStringList& headers) {
  QStringList cells;
  for (const QString& h : headers) cells << headerCell(h, kColumn5);
  return table({kColumn5, kColumn5, kColumn5, kColumn5, kColumn5}, {headingRow(cells), fillRow(5, kColumn5)});
}

// A coil row of more lines than this may split across pages: a row that
// never splits moves whole to the next page, so a tall one would leave the
// page before it part empty (a coil with many issues runs past a page).
constexpr int kTallRowLines = 12;

QStringList nonEmptyLines(const QString& lines) {
  QStringList out;
  for (const QString& line : lines.split(QLatin1Char('\n'))) {
    if (!line.isEmpty()) out << line;
  }
  return out;
}

// One paragraph per non-empty line, as a table cell.
QString linesCell(const QStringList& lines) {
  QStringList paras;
  for (const QString& line : lines) paras << para(run(line));
  return cellOfParas(paras, kColumn3);
}

QString coilRow(const QString& id, const QString& product, const QString& issues) {
  const QStringList lines = nonEmptyLines(issues);
  const QStringList cells{cell(run(id), kColumn3), cell(run(product), kColumn3), linesCell(lines)};
  const int height = std::max({estimatedCellLines({id}, kColumn3, kBodyHalfPoints),
                               estimatedCellLines({product}, kColumn3, kBodyHalfPoints),
                               estimatedCellLines(lines, kColumn3, kBodyHalfPoints)});
  return height > kTallRowLines ? splittableRow(cells) : row(cells);
}

QString holdTable(const QString& title, int holdCount) {
  QStringList rows;
  for (int h = 1; h <= holdCount; ++h) {
    rows << row(
        {cell(run(QStringLiteral("Hold ") + QString::number(h)), kColumn3), fillCell(kColumn3), fillCell(kColumn3)});
  }
  return heading(title) +
         table3({QStringLiteral("Hold"), QStringLiteral("Number of Coils"), QStringLiteral("Weight (MT)")}, rows) +
         emptyPara();
}

const QStringList kCoilHeaders{QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Issues")};

}  // namespace

QByteArray SteelCoilTemplateBuilder::build(const SteelCoilDocumentInputs& in) {
  checkInputs(in);

  // Grids first, so the image controls take the first ids in a fixed order.
  PhotoGridBuilder grids([this] { return nextId(); }, in.photoSizes);
  QList<ImageRel> rels;
  MediaEntries media;
  auto grid = [&](const QString& prefix, const QStringList& aliases) {
    PhotoGridFragment fragment = grids.buildGrid(prefix, aliases, in.captions);
    rels << fragment.imageRels;
    media.setAll(fragment.media);
    return fragment.bodyXml;
  };
  QStringList holdGrids;
  for (int h = 1; h <= in.holdCount; ++h) {
    const QStringList aliases = in.holdPhotoAliases.isEmpty() ? QStringList() : in.holdPhotoAliases[h - 1];
    holdGrids << grid(QStringLiteral("hold") + QString::number(h), aliases);
  }
  const QString generalGrid = grid(QStringLiteral("general"), in.generalPhotoAliases);
  const QString particularsGrid = grid(QStringLiteral("particulars"), in.particularsPhotoAliases);
  QStringList blockGrids;
  for (qsizetype b = 0; b < in.pieceList.size(); ++b) {
    blockGrids << grid(QStringLiteral("coil_block") + QString::number(b + 1), in.pieceList[b].photoAliases);
  }

  QString body;
  // Cover.
  body += labelValuePara(QStringLiteral("Reference:"), textControl(QStringLiteral("reference"), nextId()));
  body += labelValuePara(QStringLiteral("Date:"), textControl(QStringLiteral("report_date"), nextId()));
  body += emptyPara();
  body += heading(QStringLiteral("Supervision Report"), 28);
  body += para(run(in.lexicon.introSentence));
  body += emptyPara();
  body += labelValuePara(QStringLiteral("Advised Material:"), run(QStringLiteral("Steel Coils")));
  body += labelValuePara(QStringLiteral("Vessel:"), textControl(QStringLiteral("vessel"), nextId()));
  QString quantity = textControl(QStringLiteral("bl_pieces"), nextId()) + plainRun(QStringLiteral(" pcs / "));
  quantity += in.weightMissing ? placeholderRun(QStringLiteral("[fill]"))
                               : textControl(QStringLiteral("bl_weight_mt"), nextId());
  quantity += plainRun(QStringLiteral(" MT"));
  body += labelValuePara(QStringLiteral("BL of Quantity:"), quantity);
  body += labelValuePara(QStringLiteral("Location:"), textControl(QStringLiteral("port"), nextId()));
  body += labelValuePara(QStringLiteral("Inspection Dates:"), placeholderRun());
  body += emptyPara();

  if (!in.particularRows.isEmpty()) body += particularsSection(in.particularRows);
  if (!particularsGrid.isEmpty()) body += heading(QStringLiteral("Ship's Particulars Document")) + particularsGrid;

  body += heading(QStringLiteral("Time Log"));
  for (const char* label : {"Arrived:", "POB:", "All Lines Made Fast:", "Commenced:", "Completed:"}) {
    body += labelValuePara(QString::fromLatin1(label), placeholderRun(QStringLiteral("[HH:MM]")));
  }
  body += emptyPara();

  body += heading(QStringLiteral("Vessel:")) + para(placeholderRun()) + emptyPara();

  body += heading(QStringLiteral("Cargo Loaded by Port")) +
          table3({QStringLiteral("Load Port"), QStringLiteral("Number of Coils (PKG)"), QStringLiteral("Weight (MT)")},
                 {fillRow(3, kColumn3)}) +
          emptyPara();
  if (in.lexicon.includeDischargePortTable) {
    body += heading(QStringLiteral("Cargo Distribution by Discharge Port")) +
            table3({QStringLiteral("Discharge Port"), QStringLiteral("Number of Coils (PKG)"),
                    QStringLiteral("Weight (MT)")},
                   {fillRow(3, kColumn3)}) +
            emptyPara();
  }
  if (in.lexicon.includeComparisonTable) {
    body += heading(QStringLiteral("Comparison (Load vs Discharge)")) +
            table3({QStringLiteral("Hold"), QStringLiteral("Load (MT)"), QStringLiteral("Discharge (MT)")},
                   {fillRow(3, kColumn3)}) +
            emptyPara();
  }
  body += holdTable(QStringLiteral("Total Cargo in Each Hold (Stowage)"), in.holdCount);
  if (in.lexicon.includeHoldDistributionTable) {
    body += holdTable(QStringLiteral("Cargo Distribution by Hold"), in.holdCount);
  }

  for (int h = 1; h <= in.holdCount; ++h) {
    // The heading and its line stay on the page of the hold's first photos.
    body += keptAbove(
        heading(QStringLiteral("Hold ") + QString::number(h) + QStringLiteral(" Inspection:")) + para(placeholderRun()),
        holdGrids[h - 1]);
  }

  body += heading(QStringLiteral("Packaging:"));
  body += para(plainRun(QStringLiteral("CR (Cold Rolled): ")) + placeholderRun());
  body += para(plainRun(QStringLiteral("HR (Hot Rolled): ")) + placeholderRun());
  body += emptyPara();

  body += keptAbove(heading(in.lexicon.operationsHeading) + para(placeholderRun()), generalGrid);

  body += heading(QStringLiteral("Condition of Cargo:")) + para(placeholderRun()) + emptyPara();

  body += heading(QStringLiteral("Damage Summary"));
  QStringList summaryRows;
  for (const DamageSummaryRow& r : in.damageSummary) summaryRows << coilRow(r.idLabel, r.productLabel, r.issuesText);
  body += table3(kCoilHeaders, summaryRows);
  if (in.damageSummary.isEmpty()) body += para(placeholderRun(kNoDamagedCoils));
  body += emptyPara();

  body += heading(QStringLiteral("Piece List"));
  if (in.pieceList.isEmpty()) {
    body += para(placeholderRun(kNoDamagedCoils)) + emptyPara();
  }
  for (qsizetype b = 0; b < in.pieceList.size(); ++b) {
    const PieceListBlock& block = in.pieceList[b];
    // The coil's table stays on the page of its first row of photos; a coil
    // of many issues starts where it stands and its photos follow it.
    body +=
        keptAbove(table3(kCoilHeaders, {coilRow(block.idLabel, block.productLabel, block.issuesText)}), blockGrids[b]);
    body += emptyPara();
  }

  body += heading(QStringLiteral("Weather Conditions / Rainy Periods")) +
          table5({QStringLiteral("Date"), QStringLiteral("Conditions"), QStringLiteral("Rain Start"),
                  QStringLiteral("Rain End"), QStringLiteral("Notes")}) +
          emptyPara();
  body += heading(QStringLiteral("Working Periods (Shifts)")) +
          table5({QStringLiteral("Date"), QStringLiteral("Shift"), QStringLiteral("Start"), QStringLiteral("End"),
                  QStringLiteral("Notes")}) +
          emptyPara();
  body += heading(QStringLiteral("Enclosures:")) + para(placeholderRun()) + emptyPara();

  return zipAsDocx(documentXml(body), in.vesselName, in.logoBytes.value_or(QByteArray()),
                   reportBrandingLines(in.branding), rels, media, standardStylesXml(kBodyHalfPoints),
                   a4PortraitSectionXml());
}

}  // namespace tw::coil
