// The hold condition report request assembled from a real database file and
// real JPEG files: texts, file name and types, the photo groups with their
// caps, numbering and captions, the document the request carries, the vessel
// guard, typed control characters, and one full report filled and saved by
// the report engine and converted by a word processor.

#include "modules/hold_condition/report/hc_report_assembly.h"
#include "core/company/company_config_service.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/engine/report_engine.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/photos/job_photos_repository.h"
#include "core/utils/app_paths.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "docx_checks.h"
#include "golden_package.h"
#include "hc_report_readback.h"
#include "hc_test_support.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"
#include "report_image_files.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>

#include <unistd.h>

using namespace tw;
using tw::test::awaitTask;
using tw::test::ReadBackReport;

namespace {

// 5 March 2025, noon UTC: the same calendar day in every time zone of ±11 h.
TimePoint reportDay() {
  using namespace std::chrono;
  return TimePoint(sys_days(year(2025) / 3 / 5) + hours(12));
}

// Works without a window. A test stores rows and photo files through the helpers, assemble() turns
// them into a request, and the test then reads the request's document directly or lets the report
// engine save it. The clock is shared by all of them: it stamps new rows and supplies the report
// date, so helpers that move it put it back.
class HcReportAssemblyTest : public test::HoldConditionTest {
 protected:
  void SetUp() override {
    HoldConditionTest::SetUp();
    // With the clock fixed, the report date and the date in the file name are constants that tests
    // can spell out.
    clock->set(reportDay());
  }

  // A job made the way the create screen makes it: holds 1..holdCount and
  // the main deck.
  HcJob createJob(int holdCount = 2, HcSurveyPurpose purpose = HcSurveyPurpose::onHire) {
    HcJobValues values;
    values.name = QStringLiteral("Survey 12");
    values.vessel = QStringLiteral("Ocean Star");
    values.port = QStringLiteral("Rotterdam");
    // Four days before the report day, so a report that mixed up the two dates would show it:
    // 01/03/2025 is the survey, 05/03/2025 the report.
    values.date = QDate(2025, 3, 1);
    values.holdCount = holdCount;
    values.purpose = purpose;
    VesselParticulars particulars;
    particulars.imoNumber = QStringLiteral("9123456");
    particulars.loa = 189.99;
    particulars.dwt = 58000;
    return jobs.createJob(values, VesselDetails(0, particulars));
  }

  // Needed after a row was changed by SQL, because the job returned by createJob still holds the
  // old values. The job has to exist; the result is not checked.
  HcJob reread(long long jobId) { return *jobs.jobById(jobId); }

  // The company header of the reports: Harbour Surveys (with its phone
  // number when withPhone) and a plain logo of the size and colour.
  void saveCompany(QSize logoSize, QColor logoColour, bool withPhone = true) {
    CompanyConfig profile;
    profile.companyName = QStringLiteral("Harbour Surveys");
    profile.address = QStringLiteral("Quay 1\n3011 Rotterdam");
    if (withPhone) profile.phone = QStringLiteral("+31 10 123 4567");
    profile.website = QStringLiteral("www.survey.example");
    awaitTask(company.save(profile));
    QImage logo(logoSize, QImage::Format_RGB32);
    logo.fill(logoColour);
    QDir().mkpath(env.path(QStringLiteral("company")));
    // The logo is written straight to its place in the data folder, where the report picks it up.
    // A failed write ends this helper but not the test that called it.
    ASSERT_TRUE(logo.save(env.path(QStringLiteral("company/logo.png")), "PNG"));
  }

  // A real JPEG of the size, written at the relative path.
  QString writeJpeg(const QString& relativePath, int width, int height, QColor color = Qt::darkCyan) {
    // Gives back the relative path it was given, since that is the form the photo rows are stored
    // with; the absolute one is used only for writing. The colour is uniform, so the pictures are
    // told apart by their size, which JPEG compression does not change.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    const QString absolute = env.path(relativePath);
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    EXPECT_TRUE(image.save(absolute, "JPEG")) << absolute.toStdString();
    return relativePath;
  }

  // A job photo whose width tells it apart, created `secondsAfter` the report
  // day's start so tests can insert out of age order.
  void addJobPhoto(long long jobId, const QString& category, int width, int secondsAfter, int height = 60) {
    // The clock is moved because the new row takes its time from it, and put back at the end so
    // that the report date is not affected. A photo with secondsAfter 8 is thus newer than one
    // with 1, whichever was inserted first. The name holds both width and seconds, as in
    // w702_2.jpg, so equal widths need not overwrite each other.
    clock->set(reportDay() + std::chrono::seconds(secondsAfter));
    const QString path =
        writeJpeg(QStringLiteral("photos/%1/job/%2/w%3_%4.jpg").arg(jobId).arg(category).arg(width).arg(secondsAfter),
                  width, height);
    jobPhotos.insertPhoto(jobId, category, path);
    clock->set(reportDay());
  }

  void addFindingPhotos(long long jobId, long long findingId, const QList<int>& widths) {
    QStringList paths;
    for (int width : widths) {
      // The width is the whole file name, so the widths given for one finding have to differ or a
      // later file would replace an earlier one. All paths go in with one call, in the order of
      // the list.
      paths << writeJpeg(hc::findingPhotoFolder(jobId, findingId) + QStringLiteral("/w%1.jpg").arg(width), width, 60);
    }
    findings.insertPhotos(findingId, paths);
  }

  // Everything but the damage type and the notes is fixed, so expected lines can be written out:
  // the location prints as "Port - Tank Top - Fr 12-15". The type is stored as given, which lets a
  // test use an id that the catalogue does not have.
  HcFinding addFindingOf(long long areaId, const char* damageTypeId, const QString& notes = {}) {
    HcFindingValues values;
    values.damageTypeId = QString::fromLatin1(damageTypeId);
    values.position = HcPosition::port;
    values.subComponent = HcSubComponent::tankTop;
    values.frameFrom = 12;
    values.frameTo = 15;
    values.severity = HcSeverity::significant;
    values.extent = HcExtent::general;
    values.actionRequired = HcActionRequired::repairNextPort;
    values.notes = notes;
    return findings.createFinding(areaId, values);
  }

  ReportRequest assemble(const HcJob& job, QStringList* progress = nullptr) {
    // Fills in each service, the photo loader included; tests that need other services build the
    // struct themselves. The progress list is optional, and since the call waits for the result, a
    // list on the caller's stack lives long enough.
    HcReportServices services;
    services.database = &database;
    services.company = &company;
    services.photoLoader = &PhotoLoader::instance();
    services.clock = clock;
    const HcReportProgress onProgress = [progress](const QString& status) {
      if (progress) *progress << status;
    };
    return awaitTask(buildHoldConditionReportRequest(job, onProgress, services));
  }

  // Width of each image of the request, by alias, in order.
  static std::vector<std::pair<QString, int>> widthsOf(const ReportImageFiles& images) {
    // Opens each picture file of the request and measures it. As the tests give their photos
    // different widths, the pairs show which photo ended up under which alias.
    std::vector<std::pair<QString, int>> widths;
    for (const auto& [alias, file] : images) {
      widths.emplace_back(alias, QImage::fromData(test::readImageFile(file), "JPEG").width());
    }
    return widths;
  }

  JobIdentity identity{[] { return UuidGenerator::generate(); }, [] { return std::optional<long long>(); }};
  VesselDetailsRepository vesselDetails{database};
  ReportGenerationsRepository reports{database, storage};
  // Built from the identity, vessel details and reports above it. Members are initialised in the
  // order of their declaration, so those three have to stay in front.
  HcJobRepository jobs{database, identity, vesselDetails, storage, reports};
  JobPhotosRepository jobPhotos{database, storage};
  HcRecommendationRepository recommendations{database};
  CompanyConfigService company;
};

TEST_F(HcReportAssemblyTest, TextsFileNameAndTypes) {
  struct Case {
    const char* name;
    const char* update;  // SQL run on the job's row before it is read
    Json texts;
    const char* fileName;
    const char* surveyType;
  };
  // In the second case the vessel loses its outer spaces but keeps the inner double one in the
  // text, while in the file name each run of other characters becomes one underscore: "M/V
  // Ocean-Star" gives M_V_Ocean_Star. In the third, "?!" leaves nothing for a file name, so
  // Unknown_Vessel stands in, yet the text still prints "?!". Blank or missing names and ports
  // print as "-".
  const std::vector<Case> cases{
      {"as entered", nullptr,
       Json{{"reference", "Survey 12"},
            {"report_date", "05/03/2025"},
            {"vessel", "Ocean Star"},
            {"port", "Rotterdam"},
            {"survey_date", "01/03/2025"}},
       "Ocean_Star_2025-03-05_Hold_Condition_Report.docx", "on_hire"},
      {"blank name, no port, padded vessel, insurance",
       "UPDATE jobs SET name = '   ', port = NULL, vessel = '  M/V  Ocean-Star ', survey_type = 'insurance'",
       Json{{"reference", "-"},
            {"report_date", "05/03/2025"},
            {"vessel", "M/V  Ocean-Star"},
            {"port", "-"},
            {"survey_date", "01/03/2025"}},
       "M_V_Ocean_Star_2025-03-05_Hold_Condition_Report.docx", "insurance"},
      {"blank port, punctuation vessel, the shared table's default survey type",
       "UPDATE jobs SET port = '  ', vessel = '?!', survey_type = 'discharging', date = '2024-12-31'",
       Json{{"reference", "Survey 12"},
            {"report_date", "05/03/2025"},
            {"vessel", "?!"},
            {"port", "-"},
            {"survey_date", "31/12/2024"}},
       "Unknown_Vessel_2025-03-05_Hold_Condition_Report.docx", "condition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HcJob created = createJob();
    // Changes the row directly, so the odd values reach the report just as written here. The
    // condition on the id matters because the jobs of the earlier rounds are still in the table.
    if (c.update) db().execute(QString::fromLatin1(c.update) + QStringLiteral(" WHERE id = ?"), {created.id});
    QStringList progress;
    // The job is read again, as the copy from createJob does not know of the SQL change.
    const ReportRequest request = assemble(reread(created.id), &progress);
    // Compares the complete set of texts, so one too many fails as well as one missing.
    EXPECT_EQ(dumpJson(request.textValues), dumpJson(c.texts));
    EXPECT_EQ(request.fileName, QString::fromLatin1(c.fileName));
    EXPECT_EQ(request.jobId, created.id);
    EXPECT_EQ(request.moduleType, QStringLiteral("hold_condition"));
    EXPECT_EQ(request.surveyType, QString::fromLatin1(c.surveyType));
    // The photo step is announced even when the job has no photos.
    EXPECT_EQ(progress, QStringList{QStringLiteral("Loading photos\u2026")});
    EXPECT_TRUE(request.imageFiles.empty());
  }
}

TEST_F(HcReportAssemblyTest, PurposeReadFromNullIsConditionInTheRequest) {
  // The shared table refuses NULL today; a row that carries one (an older
  // file, a bundle) reads as condition and reports it.
  const HcJob created = createJob(1, HcSurveyPurpose::insurance);
  const std::optional<DbRow> stored = db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {created.id});
  ASSERT_TRUE(stored);
  // Copies the stored row column by column and swaps only the survey type for NULL. This gives a
  // row with the missing value without having to store one.
  DbRow row;
  for (const auto& [column, value] : stored->columns()) {
    row.append(column, column == QStringLiteral("survey_type") ? DbValue{DbNull{}} : value);
  }
  // The same job read the usual way still reports insurance, so "condition" below comes from the
  // NULL alone.
  EXPECT_EQ(assemble(created).surveyType, QStringLiteral("insurance"));
  const ReportRequest request = assemble(HcJob::fromRow(row));
  EXPECT_EQ(request.surveyType, QStringLiteral("condition"));
  EXPECT_TRUE(ReadBackReport(request.templateBytes).outline().contains(QStringLiteral("Purpose: Condition")));
}

TEST_F(HcReportAssemblyTest, ReportDateIsTakenAfterTheDocumentIsBuilt) {
  const HcJob job = createJob();
  // The clock moves to the next day while the report is being assembled.
  HcReportServices services;
  services.database = &database;
  services.company = &company;
  services.clock = clock;
  // The progress callback serves as a hook into the middle of the assembly: it moves the clock on
  // by 24 hours. Had the date been read at the start, the text and the file name would still say 5
  // March instead of 6 March.
  const HcReportProgress onProgress = [this](const QString&) { clock->set(reportDay() + std::chrono::hours(24)); };
  const ReportRequest request = awaitTask(buildHoldConditionReportRequest(job, onProgress, services));
  EXPECT_EQ(request.textValues.at("report_date"), "06/03/2025");
  EXPECT_EQ(request.fileName, QStringLiteral("Ocean_Star_2025-03-06_Hold_Condition_Report.docx"));
}

TEST_F(HcReportAssemblyTest, PhotoGroupsCappedAndNumberedWithoutGaps) {
  const HcJob job = createJob();
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  ASSERT_EQ(areaList.size(), 3u);  // Hold 1, Hold 2, Main Deck
  const HcArea& hold1 = areaList[0];
  const HcArea& hold2 = areaList[1];

  // Eight vessel photos stored newest first: the six oldest print.
  for (int age = 8; age >= 1; --age) addJobPhoto(job.id, hc::kVesselPhotoCategory, 100 + age, age);
  // Only one particulars photo prints. The one of width 300 is a second older, so it is the one
  // kept although it was stored last.
  addJobPhoto(job.id, hc::kParticularsPhotoCategory, 301, 2);
  addJobPhoto(job.id, hc::kParticularsPhotoCategory, 300, 1);

  // Hold 1: a finding of an unknown damage type, one with seven photos, one
  // with two; three area photos of which the middle one is gone from disk.
  const HcFinding unknown = addFindingOf(hold1.id, "mystery_damage");
  addFindingPhotos(job.id, unknown.id, {401});
  // Findings are created one second apart so that their order is certain; the numbers f1, f2 and
  // f3 in the aliases follow from it.
  clock->set(reportDay() + std::chrono::seconds(1));
  const HcFinding many = addFindingOf(hold1.id, "corrosion_pitting");
  // One more than the cap of six for a finding: the photo of width 507 is not printed. It is also
  // not reported as left out, since that list names only the photo that could not be read.
  addFindingPhotos(job.id, many.id, {501, 502, 503, 504, 505, 506, 507});
  clock->set(reportDay() + std::chrono::seconds(2));
  const HcFinding third = addFindingOf(hold1.id, "deform_denting");
  addFindingPhotos(job.id, third.id, {601, 602});
  clock->set(reportDay());
  const QString areaCategory = hc::areaPhotoCategory(hold1.id);
  addJobPhoto(job.id, areaCategory, 701, 1);
  addJobPhoto(job.id, areaCategory, 702, 2);
  addJobPhoto(job.id, areaCategory, 703, 3);
  // Removes only the file of the second photo, width 702; its row stays. The next one, 703, then
  // becomes a1_area_photo_2, because numbers are given to the photos that print and not to the
  // rows.
  QFile::remove(env.path(jobPhotos.photosForBucket(job.id, areaCategory)[1].filepath));

  // Hold 2 has no findings, only a wide area photo; the main deck nothing.
  addJobPhoto(job.id, hc::areaPhotoCategory(hold2.id), 800, 1, 200);

  const ReportRequest request = assemble(job);
  // Vessel photos come first, then particulars, then area by area: the findings' photos followed
  // by the area's own. Aliases count areas and findings from 1, so a1_f2_photo_5 is the fifth
  // photo of the second finding in Hold 1.
  const std::vector<std::pair<QString, int>> expected{
      {"vessel_photo_1", 101},  {"vessel_photo_2", 102},  {"vessel_photo_3", 103},      {"vessel_photo_4", 104},
      {"vessel_photo_5", 105},  {"vessel_photo_6", 106},  {"particulars_photo_1", 300}, {"a1_f1_photo_1", 401},
      {"a1_f2_photo_1", 501},   {"a1_f2_photo_2", 502},   {"a1_f2_photo_3", 503},       {"a1_f2_photo_4", 504},
      {"a1_f2_photo_5", 505},   {"a1_f2_photo_6", 506},   {"a1_f3_photo_1", 601},       {"a1_f3_photo_2", 602},
      {"a1_area_photo_1", 701}, {"a1_area_photo_2", 703}, {"a2_area_photo_1", 800},
  };
  EXPECT_EQ(widthsOf(request.imageFiles), expected);
  // The photo gone from disk is named for the notice after the export.
  EXPECT_EQ(request.photosLeftOut, QStringList{QStringLiteral("w702_2.jpg (Hold 1 Photos)")});

  // Captions and places in the document.
  const ReadBackReport report(request.templateBytes);
  const QStringList lines = report.outline();
  // The photos stand two to a row, and the caption numbers run on within the group. The section
  // ends before the second heading, and the empty text at its end is the blank paragraph between
  // the two.
  EXPECT_EQ(report.section(QStringLiteral("Vessel Photos"), QStringLiteral("Ship's Particulars Document")),
            (QStringList{QStringLiteral("Vessel Photos"),
                         QStringLiteral("| {img:vessel_photo_1} / Vessel_1 | {img:vessel_photo_2} / Vessel_2 |"),
                         QStringLiteral("| {img:vessel_photo_3} / Vessel_3 | {img:vessel_photo_4} / Vessel_4 |"),
                         QStringLiteral("| {img:vessel_photo_5} / Vessel_5 | {img:vessel_photo_6} / Vessel_6 |"),
                         QString()}));
  // A photo without a partner leaves the right-hand cell empty. Captions of a finding use its
  // damage label, so the id that is not in the catalogue prints as "Unknown damage type", in the
  // caption and in the table alike.
  for (const char* line :
       {"| {img:particulars_photo_1} / Particulars_1 |  |", "| {img:a1_f1_photo_1} / Unknown damage type_1 |  |",
        "| {img:a1_f2_photo_5} / Pitting corrosion_5 | {img:a1_f2_photo_6} / Pitting corrosion_6 |",
        "| {img:a1_f3_photo_1} / Denting_1 | {img:a1_f3_photo_2} / Denting_2 |",
        "| {img:a1_area_photo_1} / Hold 1_1 | {img:a1_area_photo_2} / Hold 1_2 |",
        "| {img:a2_area_photo_1} / Hold 2_1 |  |", "| Damage | Unknown damage type |"}) {
    EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
  }
  // Hold 2 prints its photos though it has no findings; the main deck none.
  EXPECT_EQ(report.section(QStringLiteral("Hold 2"), QStringLiteral("Main Deck")),
            (QStringList{QStringLiteral("Hold 2"), QStringLiteral("Overall Condition: [fill]"),
                         QStringLiteral("[No findings recorded in this area]"), QStringLiteral("Area Photos"),
                         QStringLiteral("| {img:a2_area_photo_1} / Hold 2_1 |  |"), QString(), QString()}));

  // The size read from each photo keeps its shape on the page: 800 x 200.
  const pugi::xpath_node_set extents = report.body().select_nodes("//wp:extent");
  // One extent for each of the 19 photos.
  ASSERT_EQ(extents.size(), expected.size());
  // Hold 2's photo is the last picture in the body, as the main deck after it has none.
  const pugi::xml_node wide = extents[extents.size() - 1].node();
  // The wide photo fills the width of its box, and its height follows from its own shape: 200 to
  // 800 is a quarter of the width.
  EXPECT_EQ(wide.attribute("cx").as_llong(), kGridPictureBox.cx);
  EXPECT_EQ(wide.attribute("cy").as_llong(), kGridPictureBox.cx / 4);
}

TEST_F(HcReportAssemblyTest, DocumentCarriesProfileParticularsAreasAndRecommendations) {
  saveCompany(QSize(60, 30), Qt::darkBlue, false);

  const HcJob job = createJob(1, HcSurveyPurpose::offHire);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  // The blank line between the two notes is dropped: the section below shows them as two
  // paragraphs, one right after the other.
  areas.updateGradeAndNotes(areaList[0].id, HcOverallGrade::poor, QStringLiteral("Scale on tank top\n\nLadder bent"));
  addFindingOf(areaList[0].id, "corrosion_general", QStringLiteral("Over 30%"));
  // The low one is stored first but has to print below the urgent one, and without a date its last
  // cell shows "-".
  recommendations.create(job.id, HcRecommendationPriority::low, QStringLiteral("Sweep holds"), std::nullopt);
  recommendations.create(job.id, HcRecommendationPriority::urgent, QStringLiteral("Renew ladder"), QDate(2025, 4, 7));

  const ReportRequest request = assemble(job);
  const ReadBackReport report(request.templateBytes);
  const QStringList lines = report.outline();
  EXPECT_TRUE(lines.contains(QStringLiteral("Purpose: Off-Hire")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Holds: 1")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| IMO Number | 9123456 |")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| LOA | 189.99 m |")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| DWT | 58000 mt |")));
  EXPECT_EQ(
      report.section(QStringLiteral("Hold 1"), QStringLiteral("Main Deck")),
      (QStringList{
          QStringLiteral("Hold 1"), QStringLiteral("Overall Condition: Poor"), QStringLiteral("Scale on tank top"),
          QStringLiteral("Ladder bent"), QStringLiteral("| Damage | General corrosion |"),
          QStringLiteral("| Location | Port - Tank Top - Fr 12-15 |"), QStringLiteral("| Severity | Significant |"),
          QStringLiteral("| Extent | General |"), QStringLiteral("| Action Required | Repair at Next Port |"),
          QStringLiteral("| Notes | Over 30% |"), QString(), QString()}));
  // No line of the document can hold this control character, since XML does not allow it. It
  // therefore never matches as an end, and the section runs to the end of the report.
  EXPECT_EQ(report.section(QStringLiteral("Recommendations"), QStringLiteral("\x01")),
            (QStringList{QStringLiteral("Recommendations"), QStringLiteral("| Priority | Recommendation | Due By |"),
                         QStringLiteral("| Urgent | Renew ladder | 07/04/2025 |"),
                         QStringLiteral("| Low | Sweep holds | - |"), QString()}));

  // The company's texts stand in the page header, a separate part of the package, so the outline
  // of the body would not show them.
  const QByteArray header = test::partData(report.parts, "word/header1.xml");
  for (const char* text : {"Harbour Surveys", "Quay 1", "3011 Rotterdam", "www.survey.example"}) {
    EXPECT_TRUE(header.contains(text)) << text;
  }
  EXPECT_TRUE(test::hasPart(report.parts, "word/media/pageLogo.png"));
  EXPECT_TRUE(test::partData(report.parts, "word/footer1.xml").contains("Ocean Star"));
}

TEST_F(HcReportAssemblyTest, JobWithoutVesselIsRefusedBeforeAnythingIsRead) {
  const HcJob created = createJob();
  // Covers a missing vessel, an empty one and one of nothing but white space, the tab included.
  for (const std::optional<QString>& vessel :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral(" \t "))}) {
    HcJob job = created;
    job.vessel = vessel;
    QStringList progress;
    try {
      assemble(job, &progress);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(),
                   "buildHoldConditionReportRequest requires a non-empty job.vessel \u2014 caller must guard.");
    }
    // The guard runs ahead of the first progress message, so a refused job does not announce any
    // work.
    EXPECT_TRUE(progress.isEmpty());
  }
  // Nothing is read: an unopened database is never reached.
  AppDatabase closed(env.scratchDir() + QStringLiteral("/never.db"));
  HcJob job = created;
  job.vessel = QStringLiteral(" ");
  HcReportServices services;
  // This database was never opened, so any read from it throws. With a blank vessel the guard
  // answers first; with a real name the assembly gets as far as the database and fails there,
  // which shows that the first result was not luck.
  services.database = &closed;
  services.company = &company;
  EXPECT_THROW(awaitTask(buildHoldConditionReportRequest(job, {}, services)), std::invalid_argument);
  job.vessel = QStringLiteral("Ocean Star");
  EXPECT_THROW(awaitTask(buildHoldConditionReportRequest(job, {}, services)), std::logic_error);
}

TEST_F(HcReportAssemblyTest, TypedControlCharactersGiveAReadablePackage) {
  const HcJob job = createJob(1);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  // The vertical tab is not allowed in XML 1.0 and would make the document unreadable. It is taken
  // out of the text, so "Seal torn" remains; the middle line, which holds nothing else, disappears
  // entirely. The angle brackets are legal text and have to survive.
  areas.updateGradeAndNotes(areaList[0].id, HcOverallGrade::fair,
                            QStringLiteral("Seal\x0B torn\n\x0B\nDrain <blocked>"));
  // The space after the escape is needed: a hex escape takes in every hex digit that follows, so
  // the d and the e of "deep" would otherwise become part of the character.
  addFindingOf(areaList[0].id, "corrosion_general", QStringLiteral("Pitting\x0B deep"));
  recommendations.create(job.id, HcRecommendationPriority::high, QStringLiteral("Clear\x0B drains & seals"),
                         std::nullopt);
  CompanyConfig profile;
  profile.companyName = QStringLiteral("Harbour\x0B Surveys");
  awaitTask(company.save(profile));

  const ReportRequest request = assemble(job);
  const ReadBackReport report(request.templateBytes);
  const QStringList lines = report.outline();
  EXPECT_EQ(report.section(QStringLiteral("Hold 1"), QStringLiteral("| Damage | General corrosion |")),
            (QStringList{QStringLiteral("Hold 1"), QStringLiteral("Overall Condition: Fair"),
                         QStringLiteral("Seal torn"), QStringLiteral("Drain <blocked>")}));
  EXPECT_TRUE(lines.contains(QStringLiteral("| Notes | Pitting deep |")));
  EXPECT_TRUE(lines.contains(QStringLiteral("| High | Clear drains & seals | - |")));
  // The header is a part of its own, so the company name has to be cleaned there as well.
  EXPECT_TRUE(test::partData(report.parts, "word/header1.xml").contains("Harbour Surveys"));
  test::expectOpensInWordProcessor(request.templateBytes, QStringLiteral("hold condition notes with a vertical tab"));
}

TEST_F(HcReportAssemblyTest, FullReportFilledSavedAndConverted) {
  saveCompany(QSize(120, 60), Qt::darkBlue);

  const HcJob job = createJob(2, HcSurveyPurpose::preLoading);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  areas.updateGradeAndNotes(areaList[0].id, HcOverallGrade::good, QStringLiteral("Clean and dry"));
  const HcFinding finding = addFindingOf(areaList[0].id, "deform_denting", QStringLiteral("Dent 40 mm"));
  addFindingPhotos(job.id, finding.id, {640});
  addJobPhoto(job.id, hc::kVesselPhotoCategory, 900, 1, 600);
  addJobPhoto(job.id, hc::areaPhotoCategory(areaList[1].id), 480, 1, 640);
  recommendations.create(job.id, HcRecommendationPriority::medium, QStringLiteral("Fair dent at next dry dock"),
                         QDate(2025, 9, 30));

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports, &render);
  const ReportResult result = awaitTask(engine.generate(request));
  // The engine files the report under the job's own folder, with the name the request proposed.
  EXPECT_EQ(result.savedPath(),
            env.path(QStringLiteral("reports/job_%1/Ocean_Star_2025-03-05_Hold_Condition_Report.docx").arg(job.id)));
  const QList<ReportGeneration> saved = reports.listForJob(job.id, QStringLiteral("hold_condition"));
  ASSERT_EQ(saved.size(), 1);
  // The survey type has to travel from the job through the request into the stored record.
  EXPECT_EQ(saved[0].surveyType, QStringLiteral("pre_loading"));

  QFile file(result.savedPath());
  // From here on the file on disk is read, not the request, so these lines show that the
  // placeholders were really filled in.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray filled = file.readAll();
  const QStringList lines = ReadBackReport(filled).outline(false);
  EXPECT_EQ(lines.mid(0, 2), (QStringList{QStringLiteral("Reference: Survey 12"), QStringLiteral("Date: 05/03/2025")}));
  EXPECT_TRUE(lines.contains(QStringLiteral("Vessel: Ocean Star")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Port: Rotterdam")));
  EXPECT_TRUE(lines.contains(QStringLiteral("Survey Date: 01/03/2025")));

  // Comes after the checks that need no other program, so those have run on a machine without a
  // word processor too.
  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = test::pdfTextLines({{QStringLiteral("full hold condition report"), filled}});
  ASSERT_TRUE(pdf[0].has_value()) << "the filled report did not convert";
  const QString text = pdf[0]->join(QLatin1Char('\n'));
  // A sample from each part of the report: title, job texts, vessel, photo captions, the area
  // without findings, the recommendation with its date, and the page header.
  for (const char* expected :
       {"Hold Condition Survey Report", "Reference: Survey 12", "Vessel: Ocean Star", "Purpose: Pre-Loading",
        "Vessel Particulars", "Vessel Photos", "Vessel_1", "Denting_1", "Hold 2_1", "Area Photos",
        "[No findings recorded in this area]", "Fair dent at next dry dock", "30/09/2025", "Harbour Surveys",
        "+31 10 123 4567 | www.survey.example"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  }
}

// A report of seven holds and the main deck, each with its findings and
// photos, and a long list of recommendations, runs over many pages: every
// heading stays with what it heads, the recommendations' heading row comes
// again on each page the table runs onto, and the body keeps off the page
// head. Where a word processor is installed, the pages it lays out show it.
// Another user took, in the shared temporary folder, every name the program
// once tried for its private temporary folder: the report's photos are
// spooled in a private folder of the program's own there and the report is
// saved, every photo in it.
TEST_F(HcReportAssemblyTest, AReportIsMadeWhenAnotherUserTookTheTemporaryNames) {
  // Set up before anything is assembled, because the photos are spooled to the temporary folder
  // during assembly. The object stays in scope to the end, so the engine's work and the last check
  // meet the same conditions.
  const test::TakenSharedTemporaryFolder shared(env.scratchDir() + QStringLiteral("/shared-tmp"));
  if (!shared.taken()) GTEST_SKIP() << "needs the super-user to act as another user";
  const HcJob job = createJob(2, HcSurveyPurpose::preLoading);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  const HcFinding finding = addFindingOf(areaList[0].id, "deform_denting", QStringLiteral("Dent 40 mm"));
  addFindingPhotos(job.id, finding.id, {640});
  addJobPhoto(job.id, hc::kVesselPhotoCategory, 900, 1, 600);

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports);
  const ReportResult result = awaitTask(engine.generate(request));
  EXPECT_TRUE(QFileInfo(result.savedPath()).isFile());
  EXPECT_EQ(result.photosLeftOut(), QStringList());
  // The folder's name starts with the user's id and a dash, and the photos come through although
  // other names there are taken.
  EXPECT_TRUE(QFileInfo(AppPaths::tempRoot()).fileName().startsWith(QStringLiteral("tidewick-%1-").arg(::getuid())));
}

TEST_F(HcReportAssemblyTest, AReportOfSevenHoldsKeepsItsHeadingsWithWhatTheyHead) {
  saveCompany(QSize(200, 90), QColor(10, 70, 60));
  const HcJob job = createJob(7, HcSurveyPurpose::onHire);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  // Headings of the photo groups and the recommendations; the loop adds the name of each area. The
  // same list serves both checks: the one on the package and the one on the converted pages.
  QStringList headings{QStringLiteral("Vessel Photos"), QStringLiteral("Area Photos"),
                       QStringLiteral("Recommendations")};
  // One running number for two uses: it shifts the widths of the findings' photos and stamps the
  // job photos. It only grows, so each job photo is newer than the one before.
  int seconds = 0;
  for (const HcArea& area : areaList) {
    headings << area.displayLabel();
    areas.updateGradeAndNotes(area.id, HcOverallGrade::fair, QStringLiteral("Scale on tank top\nLadder bent"));
    for (const char* damage : {"deform_denting", "corrosion_general"}) {
      const HcFinding finding = addFindingOf(area.id, damage, QStringLiteral("Seen on arrival"));
      addFindingPhotos(job.id, finding.id, {640 + seconds, 641 + seconds});
      ++seconds;
    }
    for (int i = 0; i < 3; ++i) addJobPhoto(job.id, hc::areaPhotoCategory(area.id), 480 + i, ++seconds, 360);
  }
  addJobPhoto(job.id, hc::kVesselPhotoCategory, 900, ++seconds, 600);
  // Forty rows are more than one page holds, which forces the table to run on and its heading row
  // to be repeated.
  for (int i = 1; i <= 40; ++i) {
    recommendations.create(job.id, HcRecommendationPriority::medium,
                           QStringLiteral("Recommendation %1: fair the dent and renew the coating").arg(i),
                           QDate(2025, 9, 30));
  }

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports);
  const ReportResult result = awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  const auto parts = test::readPackage(saved);
  // Looks at the layout settings in the package itself, so this part needs no word processor.
  EXPECT_EQ(test::pageLayoutFaults(parts, headings), QStringList());

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = test::pdfPageTexts({{QStringLiteral("hold_condition_7_holds"), saved}},
                                      QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const test::PdfPages& pages = *pdf[0];
  // Guards the loop below: a report that fitted on a few pages would hardly put its headings to
  // the test.
  ASSERT_GT(pages.size(), 8u);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Empty lines are dropped first, so that counting from the end of the page finds printed text.
    // Two lines are the least a page may have, since the line before the last one is looked at.
    QStringList lines;
    for (const QString& line : pages[p]) {
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    }
    ASSERT_GE(lines.size(), 2) << "page " << p + 1;
    // The line above the footer (the vessel and the page number) ends the
    // body: never a heading.
    EXPECT_FALSE(headings.contains(lines[lines.size() - 2])) << "page " << p + 1 << " ends with a heading";
    // A page that holds recommendations shows their heading row above them.
    const auto firstRecommendation = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
      // Both parts are needed to recognise a row of the table: the section heading and the column
      // heading contain the word "Recommendation" too, but not ": fair".
      return line.contains(QStringLiteral("Recommendation ")) && line.contains(QStringLiteral(": fair"));
    });
    if (firstRecommendation == lines.end()) continue;
    // Searches only the lines above the page's first recommendation. If no heading row is there,
    // the search returns its end, which is that recommendation, and the check below fails.
    const auto heading = std::find_if(lines.begin(), firstRecommendation, [](const QString& line) {
      return line.startsWith(QStringLiteral("Priority")) && line.contains(QStringLiteral("Due By"));
    });
    EXPECT_NE(heading, firstRecommendation) << "page " << p + 1 << " continues the recommendations without heading";
  }
}

// A report of nine holds and the main deck with forty findings of forty
// damage types, four photos each: no table row splits across a page, and
// each finding's table stays on the page of its first row of photos. Where a
// word processor is installed, the pages it lays out show it: every
// finding's table ends on the page of its first photo, and a finding without
// notes stands whole on one page.
TEST_F(HcReportAssemblyTest, ANineHoldReportKeepsEachFindingWithItsPhotos) {
  saveCompany(QSize(200, 90), QColor(10, 70, 60));
  const HcJob job = createJob(9, HcSurveyPurpose::offHire);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  // Nine holds and the main deck. The loop below relies on it: 40 findings at four to an area need
  // exactly ten areas.
  ASSERT_EQ(areaList.size(), 10u);
  constexpr int kFindings = 40;
  QStringList damageLabels;
  for (int f = 0; f < kFindings; ++f) {
    // Whole-number division puts findings 0 to 3 in the first area and 36 to 39 in the tenth. The
    // grade is set only with the first finding of each area.
    const HcArea& area = areaList[static_cast<std::size_t>(f / 4)];
    if (f % 4 == 0) areas.updateGradeAndNotes(area.id, HcOverallGrade::fair, QStringLiteral("Scale on tank top"));
    // Each finding takes another entry of the catalogue, which needs at least 40 of them. With
    // different labels, each table and each caption can be found in the converted text.
    const HcDamageType& damage = hcDamageCatalog()[static_cast<std::size_t>(f)];
    damageLabels << damage.label;
    // Every third finding, starting with the first, gets notes of two lines and the others none,
    // so tables with and without a notes row are both present.
    const HcFinding finding =
        addFindingOf(area.id, damage.id.toUtf8().constData(),
                     f % 3 == 0 ? QStringLiteral("Seen on arrival\nMeasured with the master") : QString());
    QStringList paths;
    for (int k = 0; k < 4; ++k) {
      const QString relative = hc::findingPhotoFolder(job.id, finding.id) + QStringLiteral("/p%1.jpg").arg(k);
      // The last argument differs for all 160 photos, from 0 to 159.
      test::writeDetailedJpeg(env, relative, 640, 480, f * 4 + k);
      paths << relative;
    }
    findings.insertPhotos(finding.id, paths);
  }

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports);
  const ReportResult result = awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  EXPECT_EQ(test::pageLayoutFaults(test::readPackage(saved), {QStringLiteral("Recommendations")}), QStringList());

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = test::pdfPageTexts({{QStringLiteral("hold_condition_9_holds"), saved}},
                                      QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const std::vector<test::PdfLine> lines = test::pdfLines(*pdf[0]);
  // The search moves forward only. Each label is looked for from the previous finding's photo on,
  // so the findings also have to appear in the order they were created.
  qsizetype from = 0;
  for (const QString& label : damageLabels) {
    SCOPED_TRACE(label.toStdString());
    // Labels are plain text, so characters with a meaning in a pattern have to be escaped.
    const QString name = QRegularExpression::escape(label);
    const qsizetype damage = test::findPdfLine(lines, QStringLiteral("^Damage\\s+") + name + QLatin1Char('$'), from);
    ASSERT_GE(damage, 0);
    const qsizetype action = test::findPdfLine(lines, QStringLiteral("^Action Required\\b"), damage);
    // The caption may stand at the start of a line or after its neighbour in the same row, so the
    // pattern accepts white space on either side. The "_1" picks the finding's first photo.
    const qsizetype photo =
        test::findPdfLine(lines, QStringLiteral("(^|\\s)") + name + QStringLiteral("_1(\\s|$)"), damage);
    ASSERT_GT(action, damage);
    ASSERT_GT(photo, action);
    // Nothing between the "Action Required" line and the caption means there is no notes row. The
    // text from the damage line to the caption is then the whole finding, and it has to stand on
    // one page.
    if (photo == action + 1) {
      EXPECT_EQ(lines[damage].page, lines[photo].page) << "a finding without notes splits across pages";
    }
    // Pictures leave no text, so the line just above the caption is the last line of the table,
    // whether that is the action or the notes.
    EXPECT_EQ(lines[photo - 1].page, lines[photo].page) << "the finding's table ends a page, its photos on the next";
    from = photo;
  }
}

// Findings whose notes run from a line to more than a page, each with two
// photos: notes of a few lines keep their row whole and their table with its
// first photo row; tall notes may split across pages and hold nothing, so
// their table starts where it stands. Where a word processor is installed,
// the pages it lays out show it: no page but the last is left less than half
// filled, every line of every note is printed, and each finding's photos
// stand on the page where its table ends.
TEST_F(HcReportAssemblyTest, FindingsWithLongNotesRunOnFromWhereTheyStandAndKeepEveryLine) {
  saveCompany(QSize(200, 90), QColor(10, 70, 60));
  const HcJob job = createJob(2, HcSurveyPurpose::onHire);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  const std::vector<int> noteLines{2, 90, 6, 35, 1, 140, 3, 12};
  QStringList damageLabels;
  QStringList noteTexts;
  for (std::size_t f = 0; f < noteLines.size(); ++f) {
    const HcDamageType& damage = hcDamageCatalog()[f];
    damageLabels << damage.label;
    QStringList lines;
    for (int l = 1; l <= noteLines[f]; ++l) {
      lines << QStringLiteral("F%1 line %2: scale and pitting on the plating").arg(f + 1).arg(l);
    }
    noteTexts << lines;
    // The first four findings go to the first area and the other four to the second, so short and
    // long notes occur in both.
    const HcFinding finding =
        addFindingOf(areaList[f < 4 ? 0 : 1].id, damage.id.toUtf8().constData(), lines.join(QLatin1Char('\n')));
    addFindingPhotos(job.id, finding.id, {640 + static_cast<int>(f), 700 + static_cast<int>(f)});
  }

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports);
  const ReportResult result = awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  const auto parts = test::readPackage(saved);
  EXPECT_EQ(test::pageLayoutFaults(parts, {QStringLiteral("Recommendations")}), QStringList());
  // Notes of a few lines never split; notes of many may.
  const auto doc = test::parseXml(test::partData(parts, "word/document.xml"));
  int notesRows = 0;
  // Picks the table rows whose first cell reads "Notes". Each line of a note is a paragraph in the
  // second cell, so counting paragraphs gives the length of the note.
  for (const pugi::xpath_node& tr : doc->select_nodes("//w:tr[w:tc[1]//w:t = 'Notes']")) {
    const int lines = static_cast<int>(tr.node().select_nodes("w:tc[2]/w:p").size());
    // The notes have either 12 lines at most or 35 and more. The 12 here only separates these two
    // groups; the length from which the report lets a row split may lie anywhere between them.
    EXPECT_EQ(test::rowNeverSplits(tr.node()), lines <= 12) << lines << " lines";
    ++notesRows;
  }
  // Makes sure the loop saw all eight notes; a search that matched nothing would otherwise pass
  // unnoticed.
  EXPECT_EQ(notesRows, static_cast<int>(noteLines.size()));

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext is not installed";
  const auto pdf = test::pdfPageFills({{QStringLiteral("hold_condition_long_notes"), saved}},
                                      QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0].has_value()) << "the report did not convert";
  const std::vector<test::PdfPageFill>& pages = *pdf[0];
  EXPECT_EQ(test::underfilledPages(pages), QStringList());
  QString all;
  for (const test::PdfPageFill& page : pages) all += page.lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  for (const QString& line : noteTexts) {
    EXPECT_TRUE(all.contains(line.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':'))) << line.toStdString();
  }
  // The page of the first line that matches, from a page on.
  const auto pageOf = [&pages](const QRegularExpression& pattern, std::size_t from) -> std::optional<std::size_t> {
    for (std::size_t p = from; p < pages.size(); ++p) {
      for (const QString& line : pages[p].lines) {
        // Gives the index of the page, not of the line, since only the page matters to the
        // comparisons below.
        if (pattern.match(line).hasMatch()) return p;
      }
    }
    return std::nullopt;
  };
  std::size_t from = 0;
  for (std::size_t f = 0; f < noteLines.size(); ++f) {
    SCOPED_TRACE(damageLabels[static_cast<qsizetype>(f)].toStdString());
    const QString name = QRegularExpression::escape(damageLabels[static_cast<qsizetype>(f)]);
    const auto damage = pageOf(QRegularExpression(QStringLiteral("^Damage ") + name + QLatin1Char('$')), from);
    const auto lastLine =
        pageOf(QRegularExpression(QStringLiteral("\\bF%1 line %2:").arg(f + 1).arg(noteLines[f])), from);
    const auto photo = pageOf(QRegularExpression(QStringLiteral("(^|\\s)") + name + QStringLiteral("_1(\\s|$)")), from);
    ASSERT_TRUE(damage && lastLine && photo);
    // Applies to the note of a single line only; a longer one is held just to the rule below.
    if (noteLines[f] <= 1) EXPECT_EQ(*damage, *lastLine) << "a short finding's table splits across pages";
    // However far the notes run, the page with their last line must also have the first photo's
    // caption.
    EXPECT_EQ(*lastLine, *photo) << "the finding's table ends a page, its photos on the next";
    from = *photo;
  }
}

// Vessel, particulars, finding and area photos (one larger than the report
// keeps, one missing on disk), texts, recommendations and the company header:
// the saved report holds exactly the parts of the package committed beside
// this test.
TEST_F(HcReportAssemblyTest, SavedReportMatchesTheGoldenPackage) {
  saveCompany(QSize(200, 90), QColor(10, 70, 60));

  const HcJob job = createJob(2, HcSurveyPurpose::offHire);
  const std::vector<HcArea> areaList = areas.listAreasForJob(job.id);
  areas.updateGradeAndNotes(areaList[0].id, HcOverallGrade::fair, QStringLiteral("Scale on tank top"));
  // The seed does three jobs: it sets the photo's time and thereby its place in the group, names
  // the file, and varies the picture. The clock returns to the report day afterwards, as the
  // golden package carries that date.
  const auto addPhoto = [&](const QString& category, int width, int height, int seed) {
    clock->set(reportDay() + std::chrono::seconds(seed));
    const QString path = test::writeDetailedJpeg(
        env, QStringLiteral("photos/%1/job/%2/s%3.jpg").arg(job.id).arg(category).arg(seed), width, height, seed);
    jobPhotos.insertPhoto(job.id, category, path);
    clock->set(reportDay());
  };
  addPhoto(QString::fromLatin1(hc::kVesselPhotoCategory), 2400, 1800, 1);
  addPhoto(QString::fromLatin1(hc::kVesselPhotoCategory), 320, 240, 2);
  addPhoto(QString::fromLatin1(hc::kParticularsPhotoCategory), 240, 320, 3);
  addPhoto(hc::areaPhotoCategory(areaList[0].id), 400, 300, 4);
  // Stands between the area's photo of seed 4 and the end of the group, five seconds past the
  // report day's time. A plain picture will do, because its file is removed again before the
  // report is made.
  addJobPhoto(job.id, hc::areaPhotoCategory(areaList[0].id), 321, 5);
  // Index 1 is the photo just added, the newer of the two in this area. Its row stays, so the
  // report has to pass over a photo that is listed but not there.
  QFile::remove(env.path(jobPhotos.photosForBucket(job.id, hc::areaPhotoCategory(areaList[0].id))[1].filepath));
  addPhoto(hc::areaPhotoCategory(areaList[1].id), 240, 320, 6);
  const HcFinding dent = addFindingOf(areaList[0].id, "deform_denting", QStringLiteral("Dent 40 mm"));
  findings.insertPhotos(
      dent.id,
      {test::writeDetailedJpeg(env, hc::findingPhotoFolder(job.id, dent.id) + QStringLiteral("/a.jpg"), 1600, 1200, 7),
       test::writeDetailedJpeg(env, hc::findingPhotoFolder(job.id, dent.id) + QStringLiteral("/b.jpg"), 250, 200, 8)});
  // A finding without notes or photos, in contrast to the one above that has both.
  addFindingOf(areaList[1].id, "corrosion_general");
  recommendations.create(job.id, HcRecommendationPriority::high, QStringLiteral("Fair dent at next dry dock"),
                         QDate(2025, 9, 30));

  const ReportRequest request = assemble(job);
  ReportEngine engine(reports);
  const ReportResult result = awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Everything that could vary is fixed by now: the clock, the texts and the pictures made from
  // their seeds. A wanted change to the report's content or layout therefore needs the committed
  // package to be renewed with it.
  test::expectMatchesGoldenPackage(file.readAll(),
                                   QStringLiteral("tests/hold_condition/data/hold_condition_report.docx"));
}

}  // namespace
