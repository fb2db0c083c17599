// Assembling the steel coil report request on a real database file with real
// JPEG files on disk: the vessel guard, the text values and file name, the
// weight line, the coils each scope lists and their labels, the photo
// buckets (caps, order, label photos first, renumbering over photos that do
// not load), captions and the survey-type wording. One request is filled by
// the report engine and opened in a word processor.

#include "coil_test_support.h"
#include "core/company/company_config_service.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/engine/report_engine.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/report_text.h"
#include "core/export/template_engine/docx_render.h"
#include "core/photos/job_photos_repository.h"
#include "core/utils/app_paths.h"
#include "core/utils/time_stamps.h"
#include "golden_package.h"
#include "log_capture.h"
#include "modules/steel_coil/v2/constants/steel_coil_issue_catalog.h"
#include "modules/steel_coil/v2/report/steel_coil_report_assembler.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "qt_printers.h"
#include "report_docx_reader.h"
#include "report_image_files.h"
#include "shared/jobs/widgets/report_export.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>

#include <unistd.h>

namespace tw::test {
namespace {

using coil::CoilPhotoType;
using coil::CoilReportScope;
using coil::ProductType;
using coil::reportLexiconFor;
using coil::SelectedIssue;
using coil::SilverNitrateResult;

const char* kGuardMessage = "buildSteelCoilReportRequest requires a non-empty job.vessel — caller must guard.";

class SteelCoilReportAssemblyTest : public CoilDatabaseTest {
 protected:
  SteelCoilReportAssemblyTest() { clock->set(*parseIsoTime("2024-03-05T12:00:00Z")); }

  coil::Job newJob(const QString& vessel, int holds = 1, SurveyType type = SurveyType::discharging,
                   const QString& port = QStringLiteral("Antwerp"),
                   const QString& name = QStringLiteral("REF-24-118")) {
    coil::JobFields fields;
    fields.name = name;
    fields.vessel = vessel;
    fields.port = port;
    fields.date = QDate(2024, 3, 4);
    fields.holdCount = holds;
    fields.surveyType = type;
    return jobs.createJob(fields, coil::JobMode::barcode, VesselDetails(0));
  }

  // A real JPEG of the given width (height 100) under the documents folder;
  // the width tells the photos apart once they are loaded.
  QString photo(const QString& relative, int width) {
    const QString path = env.path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, 100, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(width % 360, 200, 200));
    EXPECT_TRUE(image.save(path, "JPEG", 85));
    return relative;
  }

  // Job photos one second apart, so "oldest first" is a real order.
  void jobPhoto(long long jobId, const QString& category, int width, bool onDisk = true) {
    const QString relative = QStringLiteral("photos/%1/job/%2/p%3.jpg").arg(jobId).arg(category).arg(width);
    if (onDisk) photo(relative, width);
    clock->advance(std::chrono::seconds(1));
    jobPhotos.insertPhoto(jobId, category, relative);
  }

  void coilPhoto(const coil::Coil& c, CoilPhotoType type, int width) {
    const QString relative =
        photo(QStringLiteral("photos/%1/coils/%2/p%3.jpg").arg(c.jobId).arg(c.id).arg(width), width);
    clock->advance(std::chrono::seconds(1));
    coils.addPhoto(c.id, relative, type);
  }

  void damage(const coil::Coil& c, QList<SelectedIssue> issues,
              SilverNitrateResult test = SilverNitrateResult::notTested) {
    coil::CoilFields fields;
    fields.barcode = c.barcode;
    fields.productType = c.productType;
    fields.productTypeOther = c.productTypeOther;
    fields.issues = std::move(issues);
    fields.silverNitrateTest = test;
    coils.updateCoilFields(c.id, fields);
  }

  ReportRequest assemble(const coil::Job& job, CoilReportScope scope = CoilReportScope::damagedOnly,
                         std::optional<double> weightKg = 25000.0, int pieces = 12) {
    coil::SteelCoilReportSources sources{coils, jobPhotos, particulars, company, PhotoLoader::instance(), clock};
    return awaitTask(coil::buildSteelCoilReportRequest(
        job, pieces, [this](QString text) { progress << text; }, scope, weightKg, sources));
  }

  // Alias -> pixel width of the loaded photo, in request order.
  static std::vector<std::pair<QString, int>> widths(const ReportRequest& request, const QString& prefix) {
    std::vector<std::pair<QString, int>> out;
    for (const auto& [alias, file] : request.imageFiles) {
      if (!alias.startsWith(prefix)) continue;
      const auto size = jpegDimensions(readImageFile(file));
      out.emplace_back(alias, size ? size->width() : -1);
    }
    return out;
  }

  coil::CoilRepository coils{*database, storage};
  JobPhotosRepository jobPhotos{*database, storage};
  CompanyConfigService company;
  QStringList progress;
};

TEST_F(SteelCoilReportAssemblyTest, BlankVesselIsRefusedBeforeAnythingIsRead) {
  for (const QString& vessel : {QString(), QStringLiteral("   ")}) {
    const coil::Job job = newJob(vessel);
    try {
      assemble(job);
      ADD_FAILURE() << "no error for " << vessel.toStdString();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), kGuardMessage);
    }
    EXPECT_TRUE(progress.isEmpty());
  }
}

TEST_F(SteelCoilReportAssemblyTest, TextValuesFileNameAndWordingFollowTheJob) {
  struct Case {
    const char* name;
    QString vessel;
    QString port;
    QString jobName;
    SurveyType type;
    QString fileName;
    Json values;
  };
  const std::vector<Case> cases{
      {"trimmed two-word vessel", QStringLiteral("  Nordic Star "), QStringLiteral(" Antwerp "),
       QStringLiteral(" REF-24-118 "), SurveyType::discharging, QStringLiteral("Nordic_Star_2024-03-05_Report.docx"),
       Json{{"vessel", "Nordic Star"},
            {"port", "Antwerp"},
            {"report_date", "05/03/2024"},
            {"reference", "REF-24-118"},
            {"bl_pieces", "12"},
            {"bl_weight_mt", "25.000"}}},
      {"punctuation-only vessel, blank port and name", QStringLiteral("*** / ***"), QStringLiteral("  "),
       QStringLiteral("  "), SurveyType::transit, QStringLiteral("Unknown_Vessel_2024-03-05_Report.docx"),
       Json{{"vessel", "*** / ***"},
            {"port", "-"},
            {"report_date", "05/03/2024"},
            {"reference", "-"},
            {"bl_pieces", "12"},
            {"bl_weight_mt", "25.000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const coil::Job job = newJob(c.vessel, 1, c.type, c.port, c.jobName);
    const ReportRequest request = assemble(job);
    EXPECT_EQ(request.fileName, c.fileName);
    EXPECT_EQ(request.textValues, c.values);
    EXPECT_EQ(request.textValues.begin().key(), "vessel");
    EXPECT_EQ(request.jobId, job.id);
    EXPECT_EQ(request.moduleType, QStringLiteral("steel_coil"));
    EXPECT_EQ(request.surveyType, surveyTypeCode(c.type));
    const ReadBack doc = readBack(request.templateBytes);
    EXPECT_EQ(doc.headings().contains(QStringLiteral("Transit Inspection:")), c.type == SurveyType::transit);
    EXPECT_EQ(doc.headings().contains(QStringLiteral("Cargo Distribution by Hold")), c.type != SurveyType::transit);
    EXPECT_EQ(doc.headings().contains(QStringLiteral("Comparison (Load vs Discharge)")), c.type != SurveyType::transit);
    EXPECT_TRUE(doc.blocks().contains(reportLexiconFor(c.type).introSentence));
    // The footer carries the trimmed vessel name.
    const auto footer = parseXml(partData(doc.parts, "word/footer1.xml"));
    EXPECT_TRUE(textOf(footer->document_element()).startsWith(c.vessel.trimmed()));
  }
}

TEST_F(SteelCoilReportAssemblyTest, WeightLineShowsTonnesOnlyForAPositiveWeight) {
  struct Case {
    std::optional<double> kg;
    std::optional<std::string> tonnes;  // none: the placeholder
  };
  const std::vector<Case> cases{{std::nullopt, std::nullopt},
                                {0.0, std::nullopt},
                                {-250.0, std::nullopt},
                                {1500.0, "1.500"},
                                {999999.4, "999.999"},
                                {1000000.0, "1,000.000"},
                                {1234567.8, "1,234.568"},
                                {2500000000.0, "2,500,000.000"},
                                {0.4, "0.000"}};
  const coil::Job job = newJob(QStringLiteral("Nordic Star"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kg ? std::to_string(*c.kg) : "none");
    const ReportRequest request = assemble(job, CoilReportScope::damagedOnly, c.kg);
    const ReadBack doc = readBack(request.templateBytes);
    if (c.tonnes) {
      EXPECT_EQ(request.textValues.value("bl_weight_mt", ""), *c.tonnes);
      EXPECT_TRUE(doc.hasAlias(QStringLiteral("bl_weight_mt")));
    } else {
      EXPECT_FALSE(request.textValues.contains("bl_weight_mt"));
      EXPECT_FALSE(doc.hasAlias(QStringLiteral("bl_weight_mt")));
      EXPECT_TRUE(doc.paragraph(QStringLiteral("BL of Quantity: ___ pcs / [fill] MT")));
    }
  }
}

TEST_F(SteelCoilReportAssemblyTest, ScopesListTheirCoilsWithTheirLabels) {
  const QStringList header{QStringLiteral("ID"), QStringLiteral("Product"), QStringLiteral("Issues")};
  const coil::Job job = newJob(QStringLiteral("Nordic Star"));
  coils.createCoil(job.id, QStringLiteral("BC-100"), ProductType::cr);
  coils.createCoil(job.id, std::nullopt, ProductType::other, QStringLiteral("  "));
  coils.createCoil(job.id, QStringLiteral(" BC-300 "), ProductType::other, QStringLiteral(" Galvalume "));

  // No damaged coils: damaged only lists nothing, all coils lists every coil
  // in number order with "No damage recorded".
  ReadBack doc = readBack(assemble(job, CoilReportScope::damagedOnly).templateBytes);
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Damage Summary")), QList<QStringList>{header});
  EXPECT_EQ(doc.blocks().count(QStringLiteral("[No damaged coils on this job]")), 2);

  doc = readBack(assemble(job, CoilReportScope::allCoils).templateBytes);
  EXPECT_EQ(doc.blocks().count(QStringLiteral("[No damaged coils on this job]")), 1);
  QList<QStringList> pieceRows;
  for (pugi::xml_node n = doc.paragraph(QStringLiteral("Piece List")); n; n = n.next_sibling()) {
    if (std::string(n.name()) == "w:p" && textOf(n) == QStringLiteral("Weather Conditions / Rainy Periods")) break;
    if (std::string(n.name()) != "w:tbl") continue;
    QStringList cells;
    for (pugi::xml_node tc = n.child("w:tr").next_sibling("w:tr").child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
      cells << textOf(tc);
    }
    pieceRows << cells;
  }
  EXPECT_EQ(pieceRows,
            (QList<QStringList>{
                {QStringLiteral("BC-100"), QStringLiteral("CR STEEL COIL"), QStringLiteral("No damage recorded")},
                {QStringLiteral("Coil 2"), QStringLiteral("STEEL COIL"), QStringLiteral("No damage recorded")},
                {QStringLiteral("BC-300"), QStringLiteral("Galvalume"), QStringLiteral("No damage recorded")}}));

  // Coil 7 without a barcode, damaged; a positive test alone is damage too.
  for (int i = 4; i <= 7; ++i) coils.createCoil(job.id, QStringLiteral("  "));
  const auto all = coils.listCoilsForJob(job.id);
  const coil::Coil seven = all.first().first;
  ASSERT_EQ(seven.sequenceNum, 7);
  damage(seven, {SelectedIssue{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}},
         SilverNitrateResult::positive);
  damage(*coils.getCoilById(all.last().first.id), {}, SilverNitrateResult::positive);
  doc = readBack(assemble(job, CoilReportScope::damagedOnly).templateBytes);
  const QList<QStringList> expected{
      header,
      {QStringLiteral("BC-100"), QStringLiteral("CR STEEL COIL"), QStringLiteral("Silver Nitrate Test: Positive")},
      {QStringLiteral("Coil 7"), QStringLiteral("STEEL COIL"),
       QStringLiteral("Light surface rust — Fresh from seawater ingress/Silver Nitrate Test: Positive")}};
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Damage Summary")), expected);
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Piece List")), (QList<QStringList>{header, expected[1]}));
}

TEST_F(SteelCoilReportAssemblyTest, PhotoBucketsAreCappedOrderedAndNumberedOverLoadedPhotos) {
  const coil::Job job = newJob(QStringLiteral("Nordic Star"), 3);
  for (int w = 101; w <= 109; ++w) jobPhoto(job.id, QStringLiteral("hold_1"), w);  // nine: the six oldest go in
  jobPhoto(job.id, QStringLiteral("hold_2"), 201);
  jobPhoto(job.id, QStringLiteral("general"), 301);
  jobPhoto(job.id, QStringLiteral("general"), 302, /*onDisk=*/false);  // cannot load: 303 becomes number 2
  jobPhoto(job.id, QStringLiteral("general"), 303);
  jobPhoto(job.id, QStringLiteral("coil_particulars"), 401);
  jobPhoto(job.id, QStringLiteral("coil_particulars"), 402);

  const coil::Coil twelve = [&] {
    for (int i = 1; i < 12; ++i) coils.createCoil(job.id);
    return coils.createCoil(job.id, QStringLiteral("BC-12"));
  }();
  damage(twelve, {SelectedIssue{QStringLiteral("RUST_LIGHT"), std::nullopt}});
  // Three damage and five label photos, taken in turns: the five labels
  // come first, then the oldest damage photo.
  coilPhoto(twelve, CoilPhotoType::damage, 501);
  coilPhoto(twelve, CoilPhotoType::label, 511);
  coilPhoto(twelve, CoilPhotoType::damage, 502);
  coilPhoto(twelve, CoilPhotoType::label, 512);
  coilPhoto(twelve, CoilPhotoType::label, 513);
  coilPhoto(twelve, CoilPhotoType::damage, 503);
  coilPhoto(twelve, CoilPhotoType::label, 514);
  coilPhoto(twelve, CoilPhotoType::label, 515);

  const ReportRequest request = assemble(job);
  EXPECT_EQ(progress, QStringList{QStringLiteral("Loading photos…")});
  using W = std::vector<std::pair<QString, int>>;
  EXPECT_EQ(widths(request, QStringLiteral("hold1_")), (W{{"hold1_photo_1", 101},
                                                          {"hold1_photo_2", 102},
                                                          {"hold1_photo_3", 103},
                                                          {"hold1_photo_4", 104},
                                                          {"hold1_photo_5", 105},
                                                          {"hold1_photo_6", 106}}));
  EXPECT_EQ(widths(request, QStringLiteral("hold2_")), (W{{"hold2_photo_1", 201}}));
  EXPECT_EQ(widths(request, QStringLiteral("hold3_")), W{});
  EXPECT_EQ(widths(request, QStringLiteral("general_")), (W{{"general_photo_1", 301}, {"general_photo_2", 303}}));
  EXPECT_EQ(widths(request, QStringLiteral("particulars_")), (W{{"particulars_photo_1", 401}}));
  EXPECT_EQ(widths(request, QStringLiteral("coil_")), (W{{"coil_12_photo_1", 511},
                                                         {"coil_12_photo_2", 512},
                                                         {"coil_12_photo_3", 513},
                                                         {"coil_12_photo_4", 514},
                                                         {"coil_12_photo_5", 515},
                                                         {"coil_12_photo_6", 501}}));
  // Buckets in order: holds, general, particulars, coils.
  QStringList order;
  for (const auto& [alias, file] : request.imageFiles) order << alias.section(QLatin1Char('_'), 0, 0);
  order.removeDuplicates();
  EXPECT_EQ(order, (QStringList{QStringLiteral("hold1"), QStringLiteral("hold2"), QStringLiteral("general"),
                                QStringLiteral("particulars"), QStringLiteral("coil")}));

  // The document places each photo with its caption; hold 3 has no grid.
  const ReadBack doc = readBack(request.templateBytes);
  const std::vector<std::pair<QString, QString>> captions{{"hold1_photo_6", "Hold 1_6"},
                                                          {"hold2_photo_1", "Hold 2_1"},
                                                          {"general_photo_2", "General_2"},
                                                          {"particulars_photo_1", "Particulars_1"},
                                                          {"coil_12_photo_3", "Coil 12_3"}};
  for (const auto& [alias, caption] : captions) {
    const std::string xpath = "//w:tc[.//w:alias/@w:val='" + alias.toStdString() + "']";
    const pugi::xml_node cell = doc.xml->select_node(xpath.c_str()).node();
    ASSERT_TRUE(cell) << alias.toStdString();
    EXPECT_EQ(textOf(cell), caption);
  }
  EXPECT_TRUE(doc.headings().contains(QStringLiteral("Ship's Particulars Document")));
  EXPECT_FALSE(hasPart(doc.parts, "word/media/hold3_placeholder_8.jpg"));
  EXPECT_TRUE(hasPart(doc.parts, "word/media/coil_block1_placeholder_11.jpg"));
  // Image controls take the ids from 1001 in bucket order; "reference" the
  // first id after them.
  std::map<QString, long long> ids;
  long long lastImage = 0;
  for (const Control& c : doc.controls()) {
    ids[c.alias] = c.id;
    if (c.tag == QStringLiteral("img")) lastImage = std::max(lastImage, c.id);
  }
  EXPECT_EQ(ids[QStringLiteral("hold1_photo_1")], 1001);
  EXPECT_EQ(ids[QStringLiteral("hold2_photo_1")], 1007);
  EXPECT_EQ(ids[QStringLiteral("coil_12_photo_6")], 1016);
  EXPECT_EQ(lastImage, 1016);
  EXPECT_EQ(ids[QStringLiteral("reference")], 1017);
  // A picture is fitted by its pixel size: 101 x 100 in a 3.375 x 2.5 inch box.
  const pugi::xml_node extent =
      doc.xml->select_node("//w:sdt[w:sdtPr/w:alias/@w:val='hold1_photo_1']//wp:extent").node();
  EXPECT_EQ(extent.attribute("cy").as_llong(), kGridPictureBox.cy);
  EXPECT_LT(extent.attribute("cx").as_llong(), kGridPictureBox.cx);
}

TEST_F(SteelCoilReportAssemblyTest, ABarcodeWithAGroupSeparatorGivesAReportThatOpens) {
  const CompanyConfig profile{QStringLiteral("Harbour & <Marine>"),
                              QStringLiteral("1 Quay Road\n\nRotterdam"),
                              QString(),
                              QString(),
                              QStringLiteral("harbour.example"),
                              QString()};
  awaitTask(company.save(profile));
  const coil::Job job = newJob(QStringLiteral("Nordic Star"), 2, SurveyType::discharging);
  const coil::Coil c = coils.createCoil(job.id, QStringLiteral("0109501101020917\x1D&<21ABC"), ProductType::hr);
  damage(*coils.getCoilById(c.id), {SelectedIssue{QStringLiteral("RUST_LIGHT"), std::nullopt}});
  coilPhoto(c, CoilPhotoType::label, 640);
  jobPhoto(job.id, QStringLiteral("hold_1"), 800);

  ReportRequest request = assemble(job, CoilReportScope::allCoils, 1234567.8, 1);
  const ReadBack doc = readBack(request.templateBytes);
  ASSERT_TRUE(doc.xml);
  EXPECT_EQ(doc.tableAfter(QStringLiteral("Piece List"))[1][0], QStringLiteral("0109501101020917&<21ABC"));
  expectOpensInWordProcessor(request.templateBytes, QStringLiteral("steel coil template with a group separator"));

  // Filled by the report engine: the values and photos land in the saved file.
  ReportEngine engine(reports, [](QByteArray bytes, Json values, ReportImages images) {
    return render(std::move(bytes), std::move(values), std::move(images));
  });
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  QFile file(saved.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray filled = file.readAll();
  const ReadBack filledDoc = readBack(filled);
  EXPECT_TRUE(filledDoc.paragraph(QStringLiteral("BL of Quantity: 1 pcs / 1,234.568 MT")));
  expectOpensInWordProcessor(filled, QStringLiteral("filled steel coil report"));
}

// A vessel name of 300 characters: the report is saved under a capped name
// and prints the name whole; a stored coil photo that cannot be read is left
// out and named for the notice.
TEST_F(SteelCoilReportAssemblyTest, ALongVesselExportsAndAnUnreadablePhotoIsNamed) {
  const QString vessel = QStringLiteral("Nordic Star ").repeated(25);
  const coil::Job job = newJob(vessel, 1, SurveyType::loading);
  const coil::Coil coil = coils.createCoil(job.id, QStringLiteral("BC-7"), ProductType::cr);
  damage(*coils.getCoilById(coil.id), {SelectedIssue{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}},
         SilverNitrateResult::notTested);
  const QString relative = QStringLiteral("photos/%1/coils/%2/label.jpg").arg(job.id).arg(coil.id);
  QDir().mkpath(QFileInfo(env.path(relative)).absolutePath());
  QFile text(env.path(relative));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all");
  text.close();
  coils.addPhoto(coil.id, relative, CoilPhotoType::label);

  ReportRequest request = assemble(job, CoilReportScope::allCoils, std::nullopt, 1);
  EXPECT_EQ(request.photosLeftOut, QStringList{QStringLiteral("label.jpg (Coil %1)").arg(coil.sequenceNum)});
  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  EXPECT_EQ(saved.photosLeftOut(), QStringList{QStringLiteral("label.jpg (Coil %1)").arg(coil.sequenceNum)});
  EXPECT_TRUE(savedUnderACappedName(saved.savedPath(), QStringLiteral("Nordic_Star_Nordic_Star_"),
                                    QStringLiteral("_Report.docx"), vessel.trimmed()));
}

// A report of thirty damaged coils runs over many pages: every heading stays
// with what it heads, a table's heading row comes again on each page it runs
// onto, and the body keeps off the page head. Where a word processor is
// installed, the pages it lays out show it.
TEST_F(SteelCoilReportAssemblyTest, AThirtyCoilReportKeepsItsHeadingsWithWhatTheyHead) {
  const CompanyConfig profile{QStringLiteral("Harbour Marine Surveys"), QStringLiteral("1 Quay Road\nRotterdam"),
                              QStringLiteral("+31 10 555 0100"),        QStringLiteral("ops@harbour.example"),
                              QStringLiteral("harbour.example"),        QString()};
  awaitTask(company.save(profile));
  QImage logo(240, 80, QImage::Format_RGB32);
  logo.fill(QColor(20, 40, 120));
  QDir().mkpath(env.path(QStringLiteral("company")));
  ASSERT_TRUE(logo.save(env.path(QStringLiteral("company/logo.png")), "PNG"));

  const coil::Job job = newJob(QStringLiteral("MV Nordic Star"), 2, SurveyType::discharging);
  for (int n = 1; n <= 30; ++n) {
    const coil::Coil c = coils.createCoil(job.id, QStringLiteral("BC-%1").arg(100 + n), ProductType::cr);
    damage(*coils.getCoilById(c.id), {SelectedIssue{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")},
                                      SelectedIssue{QStringLiteral("EDGE_BENT"), std::nullopt}});
    if (n % 3 == 0) coilPhoto(c, CoilPhotoType::damage, 300 + n);
  }
  jobPhoto(job.id, QStringLiteral("hold_1"), 320);
  jobPhoto(job.id, QStringLiteral("general"), 330);

  ReportRequest request = assemble(job, CoilReportScope::allCoils, 48250.5, 30);
  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  QFile file(saved.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray report = file.readAll();
  const QStringList headings{QStringLiteral("Time Log"),
                             QStringLiteral("Cargo Loaded by Port"),
                             QStringLiteral("Hold 1 Inspection:"),
                             QStringLiteral("Hold 2 Inspection:"),
                             QStringLiteral("Packaging:"),
                             QStringLiteral("Discharging Operations:"),
                             QStringLiteral("Damage Summary"),
                             QStringLiteral("Piece List"),
                             QStringLiteral("Total Cargo in Each Hold (Stowage)"),
                             QStringLiteral("Weather Conditions / Rainy Periods")};
  EXPECT_EQ(pageLayoutFaults(readPackage(report), headings), QStringList());

  if (!pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = pdfPageTexts({{QStringLiteral("steel_coil_30_coils"), report}},
                                QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const PdfPages& pages = *pdf[0];
  ASSERT_GT(pages.size(), 4u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    QStringList lines;
    for (const QString& line : pages[p]) {
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
    ASSERT_GE(lines.size(), 2) << "page " << p + 1;
    // The line above the footer (the vessel and the page number) ends the
    // body: never a heading.
    EXPECT_FALSE(headings.contains(lines[lines.size() - 2])) << "page " << p + 1 << " ends with a heading";
    // A page that holds coil rows shows a heading row above the first.
    const auto firstCoil = std::find_if(lines.begin(), lines.end(),
                                        [](const QString& line) { return line.startsWith(QStringLiteral("BC-1")); });
    if (firstCoil == lines.end()) continue;
    const auto heading = std::find_if(lines.begin(), firstCoil, [](const QString& line) {
      return line.startsWith(QStringLiteral("ID")) && line.contains(QStringLiteral("Product"));
    });
    EXPECT_NE(heading, firstCoil) << "page " << p + 1 << " continues a coil table without its heading row";
  }
}

// A report of sixty damaged coils, each with one to six issues and one to
// four photos: no row of the damage summary or the piece list splits across
// a page, and each coil's table stays on the page of its first row of
// photos. Where a word processor is installed, the pages it lays out show
// it: no coil row goes on under a repeated heading row, and every coil's
// table shares its page with its first photo.
TEST_F(SteelCoilReportAssemblyTest, ASixtyCoilReportKeepsEachRowWholeAndEachCoilWithItsPhotos) {
  const CompanyConfig profile{QStringLiteral("Harbour Marine Surveys"), QStringLiteral("1 Quay Road\nRotterdam"),
                              QStringLiteral("+31 10 555 0100"),        QStringLiteral("ops@harbour.example"),
                              QStringLiteral("harbour.example"),        QString()};
  awaitTask(company.save(profile));
  const coil::Job job = newJob(QStringLiteral("MV Nordic Star"), 3, SurveyType::discharging);
  constexpr int kCoils = 60;
  for (int n = 1; n <= kCoils; ++n) {
    const coil::Coil c = coils.createCoil(job.id, QStringLiteral("PL-%1").arg(n, 3, 10, QLatin1Char('0')),
                                          n % 7 == 0 ? ProductType::other : ProductType::cr);
    QList<SelectedIssue> issues;
    for (int i = 0; i <= n % 6; ++i) {
      issues << SelectedIssue{coil::steelCoilIssueCategories[(n + 7 * i) % 40].idText(), std::nullopt};
    }
    coil::CoilFields fields;
    fields.barcode = c.barcode;
    fields.productType = c.productType;
    // A product named in words long enough to wrap in its cell.
    if (n % 7 == 0) fields.productTypeOther = QStringLiteral("Galvanised steel (export grade, 12 coils)");
    fields.issues = issues;
    fields.silverNitrateTest = n % 5 == 0 ? SilverNitrateResult::positive : SilverNitrateResult::notTested;
    coils.updateCoilFields(c.id, fields);
    for (int k = 0; k <= n % 4; ++k) {
      const QString relative = QStringLiteral("photos/%1/coils/%2/s%3.jpg").arg(job.id).arg(c.id).arg(k);
      writeDetailedJpeg(env, relative, 640, 480, n * 5 + k);
      clock->advance(std::chrono::seconds(1));
      coils.addPhoto(c.id, relative, CoilPhotoType::label);
    }
  }
  for (int h = 1; h <= 3; ++h) jobPhoto(job.id, QStringLiteral("hold_%1").arg(h), 400 + h);

  ReportRequest request = assemble(job, CoilReportScope::damagedOnly, 48250.5, kCoils);
  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  QFile file(saved.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray report = file.readAll();
  EXPECT_EQ(pageLayoutFaults(readPackage(report), {QStringLiteral("Damage Summary"), QStringLiteral("Piece List")}),
            QStringList());

  if (!pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = pdfPageTexts({{QStringLiteral("steel_coil_60_coils"), report}},
                                QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const std::vector<PdfLine> lines = pdfLines(*pdf[0]);
  // A heading row is followed by a coil's first line (its ID), never by the
  // rest of a row that began on the page before.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].text.startsWith(QStringLiteral("ID ")) || !lines[i].text.contains(QStringLiteral("Issues"))) continue;
    EXPECT_TRUE(lines[i + 1].text.startsWith(QStringLiteral("PL-")))
        << "page " << lines[i + 1].page + 1
        << ": a row goes on under the heading row: " << lines[i + 1].text.toStdString();
  }
  const qsizetype pieceList = findPdfLine(lines, QStringLiteral("^Piece List$"));
  ASSERT_GE(pieceList, 0);
  int withPhotos = 0;
  for (int n = 1; n <= kCoils; ++n) {
    SCOPED_TRACE(n);
    const qsizetype table = findPdfLine(lines, QStringLiteral("^PL-%1\\b").arg(n, 3, 10, QLatin1Char('0')), pieceList);
    const qsizetype photo = findPdfLine(lines, QStringLiteral("(^|\\s)Coil %1_1(\\s|$)").arg(n), pieceList);
    ASSERT_GE(table, 0);
    ASSERT_GT(photo, table);
    EXPECT_EQ(lines[table].page, lines[photo].page) << "the coil's table ends a page, its photos on the next";
    ++withPhotos;
  }
  EXPECT_EQ(withPhotos, kCoils);
}

// A coil with all 55 issues among coils of a few, each with photos: its row
// runs past a page, so it may split and holds nothing, in the damage
// summary and in the piece list, where its table starts where it stands;
// every other row stays whole and every other coil's table stays with its
// first photo row. Where a word processor is installed, the pages it lays
// out show it: no page but the last is left less than half filled, every
// issue is printed, and each coil's photos stand on the page where its table
// ends.
TEST_F(SteelCoilReportAssemblyTest, ACoilWithAllItsIssuesRunsOnFromWhereItStands) {
  const CompanyConfig profile{QStringLiteral("Harbour Marine Surveys"), QStringLiteral("1 Quay Road\nRotterdam"),
                              QStringLiteral("+31 10 555 0100"),        QStringLiteral("ops@harbour.example"),
                              QStringLiteral("harbour.example"),        QString()};
  awaitTask(company.save(profile));
  const coil::Job job = newJob(QStringLiteral("MV Nordic Star"), 2, SurveyType::discharging);
  constexpr int kCoils = 6;
  constexpr int kAllIssues = 3;  // the coil with every issue
  for (int n = 1; n <= kCoils; ++n) {
    const coil::Coil c =
        coils.createCoil(job.id, QStringLiteral("PL-%1").arg(n, 3, 10, QLatin1Char('0')), ProductType::cr);
    QList<SelectedIssue> issues;
    for (std::size_t i = 0; i < coil::steelCoilIssueCategories.size(); ++i) {
      if (n == kAllIssues || static_cast<int>(i) % 11 == n) {
        issues << SelectedIssue{coil::steelCoilIssueCategories[i].idText(), std::nullopt};
      }
    }
    damage(c, issues);
    for (int k = 0; k < 2; ++k) {
      const QString relative = QStringLiteral("photos/%1/coils/%2/s%3.jpg").arg(job.id).arg(c.id).arg(k);
      writeDetailedJpeg(env, relative, 640, 480, n * 5 + k);
      clock->advance(std::chrono::seconds(1));
      coils.addPhoto(c.id, relative, CoilPhotoType::label);
    }
  }

  ReportRequest request = assemble(job, CoilReportScope::damagedOnly, 48250.5, kCoils);
  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  QFile file(saved.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray report = file.readAll();
  const auto parts = readPackage(report);
  EXPECT_EQ(pageLayoutFaults(parts, {QStringLiteral("Damage Summary"), QStringLiteral("Piece List")}), QStringList());
  const auto doc = parseXml(partData(parts, "word/document.xml"));
  const auto allIssuesRows = doc->select_nodes("//w:tr[w:tc[1]//w:t = 'PL-003']");
  ASSERT_EQ(allIssuesRows.size(), 2u) << "in the damage summary and the piece list";
  for (const pugi::xpath_node& tr : allIssuesRows) {
    EXPECT_FALSE(rowNeverSplits(tr.node()));
    EXPECT_TRUE(tr.node().select_nodes(".//w:keepNext").empty());
  }
  const auto fewIssuesRows = doc->select_nodes("//w:tr[w:tc[1]//w:t = 'PL-001']");
  ASSERT_EQ(fewIssuesRows.size(), 2u);
  for (const pugi::xpath_node& tr : fewIssuesRows) EXPECT_TRUE(rowNeverSplits(tr.node()));

  if (!pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = pdfPageFills({{QStringLiteral("steel_coil_all_issues"), report}},
                                QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const std::vector<PdfPageFill>& pages = *pdf[0];
  EXPECT_EQ(underfilledPages(pages), QStringList());
  std::vector<std::pair<std::size_t, QString>> lines;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const QString& line : pages[p].lines) lines.emplace_back(p, line);
  }
  QString all;
  for (const auto& [page, line] : lines) all += line + QLatin1Char(' ');
  const qsizetype pieceList = all.indexOf(QStringLiteral("Piece List"));
  ASSERT_GE(pieceList, 0);
  // Every issue's words in order, a wrapped cell beside them allowing for a
  // few words of its own in between.
  for (const coil::SteelCoilIssueCategory& issue : coil::steelCoilIssueCategories) {
    QStringList words;
    for (const QString& word : issue.labelText().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      words << QRegularExpression::escape(word);
    }
    const QRegularExpression pattern(words.join(QStringLiteral("\\s+(?:\\S+\\s+){0,4}?")));
    EXPECT_TRUE(pattern.match(all, pieceList).hasMatch()) << issue.labelText().toStdString();
  }
  // Each coil's photos on the page where its table ends: the page of the line
  // before the first photo's.
  std::size_t from = 0;
  while (from < lines.size() && lines[from].second != QStringLiteral("Piece List")) ++from;
  for (int n = 1; n <= kCoils; ++n) {
    SCOPED_TRACE(n);
    const QRegularExpression photo(QStringLiteral("(^|\\s)Coil %1_1(\\s|$)").arg(n));
    std::size_t at = from;
    while (at < lines.size() && !photo.match(lines[at].second).hasMatch()) ++at;
    ASSERT_LT(at, lines.size());
    ASSERT_GT(at, from);
    EXPECT_EQ(lines[at - 1].first, lines[at].first) << "the coil's table ends a page, its photos on the next";
    from = at;
  }
}

// Every kind of photo group, a photo larger than the report keeps, one that
// is missing on disk, the texts and the company header: the saved report
// holds exactly the parts of the package committed beside this test.
// Another user took, in the shared temporary folder, every name the program
// once tried for its private temporary folder: the report's photos are
// spooled in a private folder of the program's own there, and the report is
// saved. Where the shared folder takes no folder at all, the export fails
// with what failed and where, as the job card shows it, and the log has it.
TEST_F(SteelCoilReportAssemblyTest, AReportIsMadeWhenAnotherUserTookTheTemporaryNamesOrSaysWhyNot) {
  const TakenSharedTemporaryFolder shared(env.scratchDir() + QStringLiteral("/shared-tmp"));
  if (!shared.taken()) GTEST_SKIP() << "needs the super-user to act as another user";
  const coil::Job job = newJob(QStringLiteral("MV Nordic Star"));
  const coil::Coil c = coils.createCoil(job.id, QStringLiteral("BC-101"), ProductType::cr);
  damage(*coils.getCoilById(c.id), {SelectedIssue{QStringLiteral("RUST_LIGHT"), std::nullopt}});
  coilPhoto(c, CoilPhotoType::damage, 320);
  jobPhoto(job.id, QStringLiteral("general"), 330);

  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(assemble(job, CoilReportScope::allCoils)));
  EXPECT_TRUE(QFileInfo(saved.savedPath()).isFile());
  EXPECT_EQ(saved.photosLeftOut(), QStringList());
  EXPECT_TRUE(QFileInfo(AppPaths::tempRoot()).fileName().startsWith(QStringLiteral("tidewick-%1-").arg(::getuid())));

  const QString notAFolder = env.scratchDir() + QStringLiteral("/not-a-folder");
  {
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file where the shared temporary folder should be");
  }
  const ScopedEnvironmentVariable unusable("TMPDIR", notAFolder);
  LogCapture log;
  QString failure;
  try {
    assemble(job, CoilReportScope::allCoils);
    ADD_FAILURE() << "the report was assembled without a private folder";
  } catch (const PrivateFolderError&) {
    failure = describeReportFailure(std::current_exception());
  }
  const QString why =
      QStringLiteral("Tidewick could not make a private folder for its temporary files in %1: ").arg(notAFolder);
  EXPECT_TRUE(failure.startsWith(QStringLiteral("Report generation failed: ") + why)) << failure.toStdString();
  EXPECT_GE(log.count(why), 1) << log.all().toStdString();
}

TEST_F(SteelCoilReportAssemblyTest, SavedReportMatchesTheGoldenPackage) {
  const CompanyConfig profile{QStringLiteral("Harbour Marine Surveys"), QStringLiteral("1 Quay Road\nRotterdam"),
                              QStringLiteral("+31 10 555 0100"),        QStringLiteral("ops@harbour.example"),
                              QStringLiteral("harbour.example"),        QString()};
  awaitTask(company.save(profile));
  QImage logo(240, 80, QImage::Format_RGB32);
  logo.fill(QColor(20, 40, 120));
  QDir().mkpath(env.path(QStringLiteral("company")));
  ASSERT_TRUE(logo.save(env.path(QStringLiteral("company/logo.png")), "PNG"));

  const coil::Job job = newJob(QStringLiteral("MV Nordic Star"), 2, SurveyType::discharging);
  const auto addJobPhoto = [&](const QString& category, int width, int height, int seed) {
    const QString relative = QStringLiteral("photos/%1/job/%2/s%3.jpg").arg(job.id).arg(category).arg(seed);
    writeDetailedJpeg(env, relative, width, height, seed);
    clock->advance(std::chrono::seconds(1));
    jobPhotos.insertPhoto(job.id, category, relative);
  };
  addJobPhoto(QStringLiteral("hold_1"), 2400, 1800, 1);
  addJobPhoto(QStringLiteral("hold_1"), 240, 320, 2);
  jobPhoto(job.id, QStringLiteral("hold_2"), 300, false);  // missing on disk
  addJobPhoto(QStringLiteral("hold_2"), 320, 240, 3);
  addJobPhoto(QStringLiteral("general"), 400, 225, 4);
  addJobPhoto(QStringLiteral("coil_particulars"), 240, 320, 5);

  const coil::Coil first = coils.createCoil(job.id, QStringLiteral("BC-100"), ProductType::cr);
  const coil::Coil second = coils.createCoil(job.id, std::nullopt, ProductType::hr);
  damage(*coils.getCoilById(second.id), {SelectedIssue{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}},
         SilverNitrateResult::positive);
  const auto addCoilPhoto = [&](const coil::Coil& c, CoilPhotoType type, int width, int height, int seed) {
    const QString relative = QStringLiteral("photos/%1/coils/%2/s%3.jpg").arg(job.id).arg(c.id).arg(seed);
    writeDetailedJpeg(env, relative, width, height, seed);
    clock->advance(std::chrono::seconds(1));
    coils.addPhoto(c.id, relative, type);
  };
  addCoilPhoto(first, CoilPhotoType::damage, 320, 240, 6);
  addCoilPhoto(first, CoilPhotoType::label, 1600, 1200, 7);
  addCoilPhoto(second, CoilPhotoType::label, 200, 150, 8);

  ReportRequest request = assemble(job, CoilReportScope::allCoils, 48250.5, 2);
  ReportEngine engine(reports);
  const ReportResult saved = awaitTask(engine.generate(std::move(request)));
  QFile file(saved.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  expectMatchesGoldenPackage(file.readAll(), QStringLiteral("tests/steel_coil/data/steel_coil_report.docx"));
}

}  // namespace
}  // namespace tw::test
