// Certificate requests assembled from a real database file and documents
// folder: one per scope kind, the refusals, the vessel picture, and a full
// certificate filled by the report engine and opened by a word processor.

#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/xml/ooxml_helpers.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "docx_checks.h"
#include "ds_survey_data_fixture.h"
#include "modules/draft_survey/report/ds_report_assembler.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "report_image_files.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

using namespace tw;

namespace {

// Draws a small ship at sea from fractions of the given size, so the picture keeps its proportions
// at any shape. For 800 by 400 the sky fills rows 0 to 199, the hull is a 600 by 80 box at (100,
// 150), and the white block spans rows 100 to 149, ending just where the hull begins. The result
// is a real JPEG, which the tests decode again to check its size.
QByteArray jpegPicture(QSize size, QColor hull = QColor(150, 30, 30)) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, size.width(), size.height() / 2, QColor(135, 190, 235));
  // A new QImage holds undefined pixels, and these two halves are what covers them. With an odd
  // height the integer division would leave the last row unpainted, so callers pass even heights.
  p.fillRect(0, size.height() / 2, size.width(), size.height() / 2, QColor(20, 60, 110));
  p.setBrush(hull);
  p.setPen(Qt::NoPen);
  p.drawRect(size.width() / 8, size.height() * 3 / 8, size.width() * 3 / 4, size.height() / 5);
  p.setBrush(Qt::white);
  p.drawRect(size.width() * 5 / 8, size.height() / 4, size.width() / 8, size.height() / 8);
  // The painter has to let go of the image before it is encoded; saving while it is still active
  // could miss drawing that is not yet finished.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return bytes;
}

// Creates the folders on the way, since photo paths go several levels deep. An ASSERT inside a
// helper leaves just the helper, so after a failed open the calling test is marked as failed but
// runs on. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Every text of the document body, one paragraph per line.
QString bodyText(const QByteArray& docx) {
  // Word may split one sentence over several runs, so the w:t pieces of a paragraph are joined
  // without a separator before the line ends. Tabs and breaks inside a paragraph leave no trace in
  // the result. This lets a test compare a whole printed line however it is styled.
  const auto parts = test::readPackage(docx);
  const auto doc = test::parseXml(test::partData(parts, "word/document.xml"));
  QString out;
  for (const pugi::xpath_node& p : doc->select_nodes("//w:p")) {
    for (const pugi::xpath_node& t : p.node().select_nodes(".//w:t")) out += QString::fromUtf8(t.node().text().get());
    out += QLatin1Char('\n');
  }
  return out;
}

// Adds the seeding steps of a certificate to the survey fixture. A test calls seedJob() first,
// then seedSurveys() with that job, then whatever photos, tanks or company profile it needs, and
// build() last, because the request is assembled from what is stored at that moment.
class DsCertificateAssemblyTest : public test::DsSurveyDataTest {
 protected:
  // Hands out pointers to fixture members, not copies. They stay valid because build() waits for
  // the task to end before it returns.
  DsCertificateSources sources() { return {&app, &company}; }

  // A job of 5 March 2024 with complete ship data.
  DsJob seedJob(DsOperation operation = DsOperation::loading,
                const QString& vessel = QStringLiteral("M/V Ocean Star ")) {
    // The default vessel name ends with a blank on purpose for the checks: the expected file names
    // start with M_V_Ocean_Star_2024-03-05, so the slash and the inner blanks become underscores
    // while the trailing blank adds none.
    const DsJob job = DsJobRepository(app).createJob(
        {QStringLiteral("Ocean Star wheat"), vessel, QStringLiteral("Rouen"), QDate(2024, 3, 5), operation},
        QStringLiteral("Grain & Co"), QStringLiteral("TW-2024/17"), QStringLiteral("Wheat in bulk"));
    // The ship data goes in with a second step after the job is created. The job's own
    // commenced_at and completed_at (08:30 and 17:45 the next day) differ from the times fill()
    // gives the surveys, so a printed time shows which of the two it came from.
    DsJobDataRepository(app, clock)
        .updateFields(job.id, DbRow({{"lbp", 180.0},
                                     {"breadth", 30.0},
                                     {"lf", -3.0},
                                     {"la", 5.0},
                                     {"lm", -0.5},
                                     {"keel_plate_m", 0.02},
                                     {"table_density", 1.025},
                                     {"lightship", 7800.0},
                                     {"declared_constant", 210.0},
                                     {"bl_quantity", 30300.0},
                                     {"master", QStringLiteral("Capt. A. Nilsen")},
                                     {"chief_officer", QStringLiteral("B. Ortega")},
                                     {"commenced_at", QStringLiteral("2024-03-05T08:30:00")},
                                     {"completed_at", QStringLiteral("2024-03-06T17:45:00")},
                                     {"berthing", QStringLiteral("port_side")}}));
    // Read again so that the returned job is the stored one. The optional is dereferenced
    // unchecked, which holds because the row was created a few lines above.
    return *DsJobRepository(app).jobById(job.id);
  }

  // A survey with every input, the given draught offset and deductions.
  DsSurvey fill(const DsSurvey& survey, double draughtOffset, double ifo = 120.5) {
    // Shifts the six draughts and near_draft by the same offset, so trim and list stay equal
    // between surveys. near_displacement follows at 5000 per unit of offset, which is tpc 50 times
    // 100: offset 2.0 gives near_draft 7.00 and near_displacement 26000. The two survey times are
    // the same in each call, so tests tell surveys apart by their printed labels, not by their
    // times.
    surveys().updateFields(survey.id, DbRow({{"draft_fwd_p", 4.50 + draughtOffset},
                                             {"draft_fwd_s", 4.52 + draughtOffset},
                                             {"draft_mid_p", 5.01 + draughtOffset},
                                             {"draft_mid_s", 5.03 + draughtOffset},
                                             {"draft_aft_p", 5.60 + draughtOffset},
                                             {"draft_aft_s", 5.62 + draughtOffset},
                                             {"near_draft", 5.00 + draughtOffset},
                                             {"near_displacement", 16000.0 + 5000.0 * draughtOffset},
                                             {"tpc", 50.0},
                                             {"lcf_mode", QStringLiteral("midships")},
                                             {"lcf_value", -2.5},
                                             {"mtc_plus", 720.0},
                                             {"mtc_minus", 700.0},
                                             {"density_observed", 1.015},
                                             {"seastate", 2LL},
                                             {"surveyed_at", QStringLiteral("2024-03-05T09:10:00")},
                                             {"completed_at", QStringLiteral("2024-03-05T10:05:00")}}));
    // Deductions are stored apart from the survey row. Without this total the survey would not
    // count as complete, and the survey is read back afterwards so the caller gets the stored
    // fields.
    deductibles().setTotal(survey.id, DsDeductibleCategory::ifo, ifo);
    return *surveys().surveyById(survey.id);
  }

  // Initial, two interims and final, all complete; the second interim carries
  // the parcel label " grain ".
  std::vector<DsSurvey> seedSurveys(const DsJob& job) {
    // The offsets 0, 2, 4 and 6 make the ship sink deeper from survey to survey, as a loading job
    // does. near_displacement runs from 16000 to 46000, a rise of 30000 that lies close to the
    // job's bl_quantity of 30300.
    fill(surveys().ensurePinnedSurvey(job.id, DsSurveyKind::initial), 0.0);
    fill(surveys().addInterim(job.id), 2.0);
    const DsSurvey second = fill(surveys().addInterim(job.id), 4.0);
    // Writes one column and leaves the rest as fill() stored them. The local copy does not have
    // the label, which is one reason why the list is read from the database at the end.
    surveys().updateFields(second.id, DbRow({{"parcel_label", QStringLiteral(" grain ")}}));
    fill(surveys().ensurePinnedSurvey(job.id, DsSurveyKind::finalSurvey), 6.0);
    // The tests rely on this order by index: 0 is the initial survey, 1 and 2 are the interims and
    // 3 is the final one.
    return surveys().surveysForJob(job.id);
  }

  // Runs the assembler to its end and returns the request. An exception from the task comes out of
  // this call, so the refusal tests can catch it around build(). Progress texts go to the caller's
  // list, or to a local one that outlives the task because the wait happens here.
  ReportRequest build(const DsJob& job, const DsReportScope& scope, QStringList* progress = nullptr) {
    QStringList ignored;
    QStringList* texts = progress ? progress : &ignored;
    return test::awaitTask(buildDraftSurveyReportRequest(
        job, scope, [texts](const QString& t) { *texts << t; }, sources()));
  }

  QString addPhoto(const DsJob& job, const QString& name, const QByteArray& bytes) {
    // The database row keeps the path relative to the documents folder, while the file is written
    // under the full path that env.path() gives. Both must come from the same string or the stored
    // photo would point at nothing.
    const QString relative = QStringLiteral("photos/%1/ds_general/%2").arg(job.id).arg(name);
    writeFile(env.path(relative), bytes);
    JobPhotosRepository(app).insertPhoto(job.id, QStringLiteral("ds_general"), relative);
    return relative;
  }

  // Reaches the assembler through sources(). A profile has to be saved here, and the save awaited,
  // before build() is called if the certificate is to show it.
  CompanyConfigService company;
};

// The texts in the order they are reported. The refusal test uses entry 0 alone to show how far
// the assembler got, so the order matters as much as the wording.
const QStringList kProgress{QStringLiteral("Reading survey data…"), QStringLiteral("Loading photos…"),
                            QStringLiteral("Building certificate…")};

TEST_F(DsCertificateAssemblyTest, ARequestForEachScope) {
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  struct Case {
    DsReportScope scope;
    const char* fileName;
    const char* key;
    QStringList expectedLines;
  };
  // The scopes differ in title, in the surveys named and in the cargo line. A leg prints the start
  // of its opening survey and the completion of its closing one. Where the closing survey carries
  // a parcel label, as s[2] does, the label replaces the job's cargo text and is printed trimmed:
  // \" grain \" gives \"CARGO: grain\" and, in the cumulative title, \"(GRAIN)\".
  const std::vector<Case> cases{
      {DsInitialScope{s[0]},
       "M_V_Ocean_Star_2024-03-05_Draft_Survey_Initial.docx",
       "initial",
       {"INITIAL DRAFT SURVEY REPORT", "Initial Survey Commenced: 05/03/2024 09:10", "CARGO: Wheat in bulk"}},
      {DsLegScope{2, s[1], s[2]},
       "M_V_Ocean_Star_2024-03-05_Draft_Survey_Leg_2.docx",
       "leg_2",
       {"CERTIFICATE OF DRAFT SURVEY", "Interim 1 Survey Commenced: 05/03/2024 09:10",
        "Interim 2 (grain) Survey Completed: 05/03/2024 10:05", "CARGO: grain"}},
      {DsCumulativeScope{2, s[0], s[2]},
       "M_V_Ocean_Star_2024-03-05_Draft_Survey_Cumulative_2.docx",
       "cumulative_2",
       {"INTERIM (GRAIN) DRAFT SURVEY REPORT", "Sea Condition (Interim 2 (grain) Survey): Good (Rippled 1-10 cm)",
        "CARGO: grain"}},
      {DsFullScope{s[0], s[3]},
       "M_V_Ocean_Star_2024-03-05_Draft_Survey_Certificate.docx",
       "full",
       {"CERTIFICATE OF DRAFT SURVEY", "Final Survey Completed: 05/03/2024 10:05", "CARGO: Wheat in bulk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QStringList progress;
    const ReportRequest r = build(job, c.scope, &progress);
    // All three stages are reported even though this job has no photos, so the photo step
    // announces itself whether or not it finds anything.
    EXPECT_EQ(progress, kProgress);
    EXPECT_EQ(r.fileName, QString::fromUtf8(c.fileName));
    EXPECT_EQ(r.surveyType, QString::fromUtf8(c.key));
    EXPECT_EQ(r.moduleType, QStringLiteral("draft_survey"));
    EXPECT_EQ(r.jobId, job.id);
    // The texts are already written into templateBytes, which is why the map of values for the
    // engine stays empty and the lines below can be checked before the engine has run.
    EXPECT_EQ(r.textValues, Json::object());
    EXPECT_TRUE(r.imageFiles.empty());
    // Splitting into a list makes contains() compare whole paragraphs. A line with extra text
    // before or after the expected words would not match, which a search in one long string would
    // let through.
    const QStringList lines = bodyText(r.templateBytes).split(QLatin1Char('\n'));
    for (const QString& expected : c.expectedLines) EXPECT_TRUE(lines.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("OUR REF: TW-2024/17")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ACCOUNT: Grain & Co")));
    // The stored code port_side has to come out as its printed wording.
    EXPECT_TRUE(lines.contains(QStringLiteral("Berthing Position: Berthed portside to")));
    test::expectOpensInWordProcessor(r.templateBytes, r.fileName);
  }
}

TEST_F(DsCertificateAssemblyTest, ABlankVesselFailsBeforeAnyProgress) {
  // Covers both forms of a missing name: three blanks, which are passed on as they are, and no
  // value at all, since an empty QString is turned into nullopt below.
  for (const QString& vessel : {QStringLiteral("   "), QString()}) {
    DsJob job = seedJob();
    // Changes the job in memory and leaves the stored row with its good name. That the request
    // still fails shows that the check looks at the job it is given, not at the database.
    job.vessel = vessel.isEmpty() ? std::nullopt : std::optional<QString>(vessel);
    QStringList progress;
    try {
      build(job, DsInitialScope{surveys().ensurePinnedSurvey(job.id, DsSurveyKind::initial)}, &progress);
      ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
      // The whole message is compared, so rewording it in the assembler means changing it here
      // too.
      EXPECT_STREQ(e.what(), "buildDraftSurveyReportRequest requires a non-empty job.vessel — caller must guard.");
    }
    // An empty list proves that the check runs ahead of the first progress text, before any data
    // is read.
    EXPECT_TRUE(progress.isEmpty());
  }
}

TEST_F(DsCertificateAssemblyTest, GapsRefuseTheCertificateAfterReading) {
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  // The value is cleared in the database after s was read, so s[1] still holds the old tpc of 50.
  // The first case below can report the gap only if the assembler reads the stored survey.
  surveys().updateFields(s[1].id, DbRow({{"tpc", DbNull{}}}));
  // The copy is taken before the deletion so that a scope can still name a survey that is no
  // longer there.
  const DsSurvey gone = s[3];
  surveys().deleteSurvey(gone.id);

  struct Case {
    DsReportScope scope;
    QStringList gaps;
  };
  // The cumulative scope names s[0] and s[2] yet reports Interim 1, so the interims in between are
  // checked as well. The full and the leg scope leave that same gap out: the full one compares
  // initial and final, and leg 3 starts at s[2], so neither depends on Interim 1.
  const std::vector<Case> cases{
      {DsCumulativeScope{2, s[0], s[2]}, {"Interim 1 survey: TPC"}},
      // A survey no longer stored has no deductions read for it.
      {DsFullScope{s[0], gone}, {"Final survey: deductions"}},
      {DsLegScope{3, s[2], gone}, {"Final survey: deductions"}},
  };
  for (const Case& c : cases) {
    QStringList progress;
    try {
      build(job, c.scope, &progress);
      ADD_FAILURE() << "no failure";
    } catch (const DsCertificateIncompleteException& e) {
      EXPECT_EQ(e.gaps, c.gaps);
    }
    // The one text shows that the gaps are found after the survey data is read and before photos
    // are loaded or a document is built.
    EXPECT_EQ(progress, QStringList{kProgress[0]});
  }
}

TEST_F(DsCertificateAssemblyTest, TheOldestVesselPictureIsPlaced) {
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  addPhoto(job, QStringLiteral("photo_a.jpg"), jpegPicture(QSize(800, 400)));
  // Gives the two photos different times. Without the step, nothing in their age would say which
  // of them is the older. Their shapes differ too, 800 by 400 against 300 by 600, so the size
  // checked below tells which one was taken.
  clock->advance(std::chrono::seconds(5));
  addPhoto(job, QStringLiteral("photo_b.jpg"), jpegPicture(QSize(300, 600)));

  const ReportRequest r = build(job, DsInitialScope{s[0]});
  ASSERT_EQ(r.imageFiles.size(), 1u);
  // The name that goes with the file must equal the alias of the content control checked below; it
  // is what links the picture to its place in the document.
  EXPECT_EQ(r.imageFiles[0].first, QStringLiteral("ds_vessel_picture_1"));
  const QImage placed = QImage::fromData(test::readImageFile(r.imageFiles[0].second), "JPEG");
  // This picture keeps its size, while the 1600 pixel wide one in the engine test further down
  // comes out at 1200.
  EXPECT_EQ(placed.size(), QSize(800, 400));

  const auto parts = test::readPackage(r.templateBytes);
  const auto doc = test::parseXml(test::partData(parts, "word/document.xml"));
  const auto controls = doc->select_nodes("//w:sdt");
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_STREQ(controls.first().node().select_node(".//w:alias").node().attribute("w:val").value(),
               "ds_vessel_picture_1");
  // A 2:1 picture fills the box's width.
  const pugi::xml_node extent = doc->select_node("//wp:extent").node();
  // The extent is in English Metric Units, 914400 to the inch. 5669280 is 6.2 inches, and half of
  // that, 2834640, is the 3.1 inches that a 2:1 picture needs to stay undistorted.
  EXPECT_STREQ(extent.attribute("cx").value(), "5669280");
  EXPECT_STREQ(extent.attribute("cy").value(), "2834640");
}

TEST_F(DsCertificateAssemblyTest, NoUsablePictureLeavesTheImagesEmpty) {
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  EXPECT_TRUE(build(job, DsInitialScope{s[0]}).imageFiles.empty());  // no photo at all

  // A stored path that leads out of the documents folder is not read.
  writeFile(env.scratchDir() + QStringLiteral("/outside.jpg"), jpegPicture(QSize(64, 48)));
  // The file exists and is a valid JPEG, so its location is the one thing that can keep it out.
  // The relative path climbs out of the documents folder with leading dots.
  const QString escape = QDir(env.documentsDir()).relativeFilePath(env.scratchDir() + QStringLiteral("/outside.jpg"));
  // Guards the premise of the test: if the scratch folder lay inside the documents folder, the
  // picture would be an ordinary one and the checks below would mean nothing.
  ASSERT_TRUE(escape.startsWith(QStringLiteral("..")));
  JobPhotosRepository(app).insertPhoto(job.id, QStringLiteral("ds_general"), escape);
  const ReportRequest r = build(job, DsInitialScope{s[0]});
  EXPECT_TRUE(r.imageFiles.empty());
  const auto parts = test::readPackage(r.templateBytes);
  // Without a picture the document must hold neither the placeholder image nor an empty content
  // control, which would otherwise be printed as a stand-alone box.
  EXPECT_FALSE(test::hasPart(parts, "word/media/ds_vessel_placeholder.jpg"));
  EXPECT_EQ(test::parseXml(test::partData(parts, "word/document.xml"))->select_nodes("//w:sdt").size(), 0u);
}

TEST_F(DsCertificateAssemblyTest, ReportEngineFillsAFullCertificate) {
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  VesselParticulars particulars;
  particulars.imoNumber = QStringLiteral("9321483");
  particulars.flag = QStringLiteral("Malta");
  VesselDetailsRepository(app).upsert(job.id, VesselDetails(job.id, particulars));
  // The weighing's first figure is the product of the other two here: 500.0 times 1.0245 is
  // 512.25. One tank on the initial and one on the final survey give the annex the two headings
  // looked for in the PDF.
  tanks().addTank(job.id, s[0].id, DsDeductibleCategory::ballast, QStringLiteral("No.1 WBT P"),
                  test::weighing(512.25, 500.0, 1.0245));
  tanks().addTank(job.id, s[3].id, DsDeductibleCategory::freshWater, QStringLiteral("FW Tank S"),
                  test::weighing(88.0, 88.0, 1.0));
  addPhoto(job, QStringLiteral("photo_a.jpg"), jpegPicture(QSize(1600, 900)));
  CompanyConfig profile;
  profile.companyName = QStringLiteral("Harbour Marine Surveys");
  // The empty line in the middle checks that an address with a gap still prints the text on both
  // sides of it.
  profile.address = QStringLiteral("12 Quay Street\n\nRouen");
  profile.phone = QStringLiteral("+33 2 00 00 00");
  // The save runs as a task and has to be finished before build() reads the profile.
  test::awaitTask(company.save(profile));

  const ReportRequest request = build(job, DsFullScope{s[0], s[3]});
  // The engine works with this repository by reference or copy as its constructor takes it, so the
  // repository is declared first and destroyed last.
  ReportGenerationsRepository repository(app);
  ReportEngine engine(repository);
  const ReportResult result = test::awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  EXPECT_TRUE(result.savedPath().endsWith(QStringLiteral("M_V_Ocean_Star_2024-03-05_Draft_Survey_Certificate.docx")));

  // The placeholder now holds the vessel picture.
  const auto parts = test::readPackage(saved);
  const auto doc = test::parseXml(test::partData(parts, "word/document.xml"));
  // The picture is found the way a word processor finds it: the blip names a relationship id, the
  // rels part maps that id to a target, and the target is relative to the word folder. Following
  // the chain proves that the link leads to the new picture, not just that the picture is in the
  // package.
  const std::string relId = doc->select_node("//a:blip").node().attribute("r:embed").value();
  const auto rels = test::parseXml(test::partData(parts, "word/_rels/document.xml.rels"));
  std::string target;
  for (pugi::xml_node rel : rels->child("Relationships").children("Relationship")) {
    if (relId == rel.attribute("Id").value()) target = rel.attribute("Target").value();
  }
  const QByteArray media = test::partData(parts, "word/" + target);
  // 1600 by 900 is scaled by 0.75 to 1200 by 675, so the sides keep their ratio.
  EXPECT_EQ(QImage::fromData(media, "JPEG").size(), QSize(1200, 675));
  // The very bytes the photo loader gives for the stored picture.
  const QList<JobPhoto> pictures = JobPhotosRepository(app).photosForBucket(job.id, QStringLiteral("ds_general"));
  // Equal bytes mean that the picture went into the document without being encoded a second time.
  // The job has one photo, so the first entry is the one that was placed.
  EXPECT_TRUE(media == test::awaitTask(PhotoLoader::instance().loadResized(pictures[0].filepath)));

  // The checks above need no outside program and have already run. Skipping here drops just those
  // on the rendered pages.
  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext missing";
  const auto pages = test::pdfTextLines({{QStringLiteral("certificate"), saved}});
  ASSERT_TRUE(pages[0]);
  const QString pdf = pages[0]->join(QLatin1Char('\n'));
  for (const char* expected :
       {"CERTIFICATE OF DRAFT SURVEY", "Vessel Particulars", "Harbour Marine Surveys", "12 Quay Street", "Rouen",
        "Capt. A. Nilsen", "TIME LOG", "CONDITION", "NET DISPLACEMENT", "Annex A — Deductions Detail",
        "Initial — Ballast", "Final — Fresh Water", "No.1 WBT P", "For the Vessel / Ship's Stamp", "M/V Ocean Star"}) {
    EXPECT_TRUE(pdf.contains(QString::fromUtf8(expected))) << expected;
  }
}

// A vessel name of 300 characters: the certificate is saved under a capped
// name and prints the name whole.
TEST_F(DsCertificateAssemblyTest, AVesselNameOf300CharactersStillExports) {
  // \"Ocean Star \" has 11 characters, so 27 of them make 297 and the closing III brings the name
  // to 300.
  const QString vessel = QStringLiteral("Ocean Star ").repeated(27) + QStringLiteral("III");
  const DsJob job = seedJob(DsOperation::loading, vessel);
  const std::vector<DsSurvey> s = seedSurveys(job);
  const ReportRequest request = build(job, DsFullScope{s[0], s[3]});
  ReportGenerationsRepository repository(app);
  ReportEngine engine(repository);
  const ReportResult result = test::awaitTask(engine.generate(request));
  EXPECT_TRUE(test::savedUnderACappedName(result.savedPath(), QStringLiteral("Ocean_Star_Ocean_Star_"),
                                          QStringLiteral("_2024-03-05_Draft_Survey_Certificate.docx"), vessel));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The cap applies to the file name alone; the full 300 characters must still stand behind the
  // label in the document.
  EXPECT_TRUE(bodyText(file.readAll()).contains(QStringLiteral("VESSEL: ") + vessel));
}

// A certificate with the company's logo in the page header and the vessel
// picture, rendered by a word processor: the first part (title to conditions)
// on page 1, the computation from page 2 and the annex on the last page, with
// no page holding only a fragment of a block.
struct DsLayoutCase {
  // Serves as the test's suffix and as part of the PDF's name, so it keeps to letters, digits and
  // underscores, which GoogleTest requires of parameter names, and must be unique in the list.
  const char* name;
  QSize picture;
  QSize logo;
  bool fullScope;
  const char* owner;
  // A company header of many long lines, and account and cargo lines that
  // wrap: the closing still keeps the summary's page.
  bool longHeader = false;
};

// GoogleTest finds this overload because it shares the namespace of the type. Without it a failing
// case would be shown as raw bytes.
void PrintTo(const DsLayoutCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class DsCertificateLayoutTest : public DsCertificateAssemblyTest, public ::testing::WithParamInterface<DsLayoutCase> {};

TEST_P(DsCertificateLayoutTest, EachPartKeepsItsPage) {
  const DsLayoutCase& c = GetParam();
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  VesselParticulars particulars;
  particulars.imoNumber = QStringLiteral("9321483");
  particulars.callSign = QStringLiteral("9HA4521");
  particulars.flag = QStringLiteral("Malta");
  particulars.classification = QStringLiteral("Lloyd's Register");
  particulars.owner = QString::fromUtf8(c.owner);
  particulars.yearBuilt = 2011;
  particulars.loa = 189.99;
  particulars.lbp = 185.0;
  particulars.beam = 32.26;
  particulars.dwt = 58000.0;
  VesselDetailsRepository(app).upsert(job.id, VesselDetails(job.id, particulars));
  // This tank is added for the initial scope as well as the full one, since both need an annex to
  // fill their third page.
  tanks().addTank(job.id, s[0].id, DsDeductibleCategory::ballast, QStringLiteral("No.1 WBT P"),
                  test::weighing(512.25, 500.0, 1.0245));
  addPhoto(job, QStringLiteral("vessel.jpg"), jpegPicture(c.picture));
  CompanyConfig profile;
  profile.companyName = QStringLiteral("Harbour Marine Surveys");
  profile.address = QStringLiteral("12 Quay Street\nPort Authority Building\n76000 Rouen");
  profile.phone = QStringLiteral("+33 2 00 00 00");
  profile.email = QStringLiteral("office@harbour.example");
  profile.website = QStringLiteral("harbour.example");
  // The longer name still begins with the words that the header check on each page looks for, so
  // the same check serves both kinds of case.
  if (c.longHeader) {
    profile.companyName = QStringLiteral("Harbour Marine Surveys and Cargo Superintendence International Limited");
    profile.address = QStringLiteral(
        "Port Authority Building, Quai de Boisguilbert, Entrance C, Third Floor\nZone Industrielle Portuaire\n"
        "76000 Rouen, Seine-Maritime, Normandy");
    profile.email = QStringLiteral("operations.department@harbour-marine-surveys.example");
    profile.website = QStringLiteral("www.harbour-marine-surveys.example");
    DsJobDataRepository(app, clock)
        .updateFields(job.id,
                      DbRow({{"account", QStringLiteral("Nordic Grain Trading and Shipping Corporation for account "
                                                        "of the receivers, as per charter party of 12 January 2024")},
                             {"cargo_description", QStringLiteral("Milling wheat in bulk, 12.5 % protein, crop 2024, "
                                                                  "loaded under the inspection of the shippers")}}));
  }
  test::awaitTask(company.save(profile));
  QImage logo(c.logo, QImage::Format_RGB32);
  logo.fill(QColor(20, 60, 110));
  QByteArray logoBytes;
  QBuffer buffer(&logoBytes);
  buffer.open(QIODevice::WriteOnly);
  logo.save(&buffer, "PNG");
  // The logo is put in the documents folder as a plain file next to the saved profile, and it must
  // be there before build() runs.
  writeFile(env.path(QStringLiteral("company/logo.png")), logoBytes);

  const ReportRequest request = c.fullScope ? build(job, DsFullScope{s[0], s[3]}) : build(job, DsInitialScope{s[0]});
  ReportGenerationsRepository repository(app);
  ReportEngine engine(repository);
  const ReportResult result = test::awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  // Checked in the document itself, so that a missing CONDITION block is noticed even where no PDF
  // can be made.
  ASSERT_TRUE(bodyText(saved).contains(QStringLiteral("CONDITION")));

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext missing";
  const QByteArray shots = qgetenv("TW_SCREENSHOT_DIR");
  const auto pdf = test::pdfPageTexts({{QStringLiteral("certificate_") + QString::fromLatin1(c.name), saved}},
                                      QString::fromLocal8Bit(shots));
  ASSERT_TRUE(pdf[0]);
  const test::PdfPages& pages = *pdf[0];
  // Has to stop the test, because the three pages are read by index right below.
  ASSERT_EQ(pages.size(), 3u) << pages.size() << " pages";
  const QString first = pages[0].join(u'\n');
  const QString second = pages[1].join(u'\n');
  const QString third = pages[2].join(u'\n');
  // Page 1 holds the whole first part, its last condition line included.
  const QString title =
      c.fullScope ? QStringLiteral("CERTIFICATE OF DRAFT SURVEY") : QStringLiteral("INITIAL DRAFT SURVEY REPORT");
  EXPECT_TRUE(first.contains(title));
  for (const char* text :
       {"Vessel Particulars", "TIME LOG", "CONDITION", "Berthing Position:", "Sea Condition (Initial Survey):"}) {
    EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
  }
  if (c.fullScope) {
    EXPECT_TRUE(first.contains(QStringLiteral("Sea Condition (Final Survey):")));
  }
  // Page 2 opens with the title and holds the computation and the stamps.
  EXPECT_TRUE(second.contains(title));
  for (const char* text : {"OUR REF:", "NET DISPLACEMENT", "For the Surveyor / Company Stamp"}) {
    EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text;
  }
  // The counterpart of the checks on page 1: had the first part grown too long, its last lines
  // would show up here.
  EXPECT_FALSE(second.contains(QStringLiteral("Sea Condition"))) << "a condition line fell onto page 2";
  EXPECT_TRUE(third.contains(QStringLiteral("Annex A — Deductions Detail")));
  // The page header and footer on every page.
  for (const QStringList& page : pages) {
    EXPECT_TRUE(page.join(u'\n').contains(QStringLiteral("Harbour Marine Surveys")));
    EXPECT_TRUE(page.join(u'\n').contains(QStringLiteral("M/V Ocean Star")));
  }
}

// The cases vary what can push text to another page: picture shape from 16:9 to an upright 900 by
// 1400, logo shape from square to 6:1, an owner that wraps, and a long company header. The last
// value is left out where the header is short, so it falls back to false.
INSTANTIATE_TEST_SUITE_P(
    Pictures, DsCertificateLayoutTest,
    ::testing::Values(
        DsLayoutCase{"full_landscape", QSize(1600, 900), QSize(600, 300), true, "Ocean Star Shipping Ltd"},
        DsLayoutCase{"full_wide_logo_long_owner", QSize(1600, 1000), QSize(900, 150), true,
                     "Ocean Star Shipping and Chartering Company Limited, c/o Mediterranean Ship Management "
                     "Services, Valletta"},
        DsLayoutCase{"full_portrait", QSize(900, 1400), QSize(400, 400), true, "Ocean Star Shipping Ltd"},
        DsLayoutCase{"initial_square_logo", QSize(1200, 900), QSize(300, 300), false, "Ocean Star Shipping Ltd"},
        DsLayoutCase{"full_long_header", QSize(1600, 900), QSize(600, 300), true, "Ocean Star Shipping Ltd", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A tank annex of 60 tanks, or of 24 tanks whose long names wrap: each tank
// table starts where it stands and runs on across pages, its rows whole, and
// only its heading and first rows are held together. Where a word processor
// is installed, the pages it lays out show it: no page but the last of a part
// is left less than half filled, and every tank is printed.
struct DsTankAnnexCase {
  const char* name;
  // The tanks go on the initial survey. The final survey gets one tank in each case, so a long and
  // a very short table are checked side by side.
  int tanks;
  bool longNames;
};

void PrintTo(const DsTankAnnexCase& c, std::ostream* os) { *os << c.name; }

class DsTankAnnexTest : public DsCertificateAssemblyTest, public ::testing::WithParamInterface<DsTankAnnexCase> {};

TEST_P(DsTankAnnexTest, ALongTankTableRunsOnFromWhereItStands) {
  const DsTankAnnexCase& c = GetParam();
  const DsJob job = seedJob();
  const std::vector<DsSurvey> s = seedSurveys(job);
  // Counting from 1 gives each tank its own number and its own weight, from 101 up to 160 with
  // sixty tanks, so each can be looked for in the PDF. The other two figures stay the same and
  // play no part in the check.
  for (int t = 1; t <= c.tanks; ++t) {
    const QString name = c.longNames
                             ? QStringLiteral("No.%1 Water Ballast Tank Port Side (Double Bottom, Forward)").arg(t)
                             : QStringLiteral("No.%1 WBT P").arg(t);
    tanks().addTank(job.id, s[0].id, DsDeductibleCategory::ballast, name, test::weighing(100.0 + t, 100.0, 1.025));
  }
  tanks().addTank(job.id, s[3].id, DsDeductibleCategory::freshWater, QStringLiteral("FW 1"), test::weighing(55.0));
  const ReportRequest request = build(job, DsFullScope{s[0], s[3]});
  ReportGenerationsRepository repository(app);
  ReportEngine engine(repository);
  const ReportResult result = test::awaitTask(engine.generate(request));
  QFile file(result.savedPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();

  const auto doc = test::parseXml(test::partData(test::readPackage(saved), "word/document.xml"));
  // Picks the tank tables by a first row that has a cell reading Sounding. Two are expected, one
  // for the ballast tanks and one for the fresh water tank; the ifo totals that fill() stores add
  // none.
  const pugi::xpath_node_set tables = doc->select_nodes("//w:tbl[w:tr[1]//w:t = 'Sounding']");
  ASSERT_EQ(tables.size(), 2u);
  for (const pugi::xpath_node& t : tables) {
    // The nearest paragraph before the table is its heading. With keepNext it cannot be left alone
    // at the foot of a page.
    const pugi::xml_node above = t.node().previous_sibling("w:p");
    EXPECT_TRUE(above.child("w:pPr").child("w:keepNext")) << "the table's heading";
    int index = 0;
    for (const pugi::xml_node& tr : t.node().children("w:tr")) {
      EXPECT_TRUE(test::rowNeverSplits(tr)) << "row " << index;
      for (const pugi::xpath_node& p : tr.select_nodes(".//w:p")) {
        // Checks both directions: the first rows must carry keepNext in each paragraph, and later
        // rows must not. If the setting ran through the whole table, a word processor would try to
        // hold it together and move it to a new page, leaving a gap behind.
        EXPECT_EQ(static_cast<bool>(p.node().child("w:pPr").child("w:keepNext")), index < ooxml::kFirstRowsKept)
            << "row " << index;
      }
      ++index;
    }
  }

  if (!test::pdfTextAvailable()) GTEST_SKIP() << "soffice or pdftotext missing";
  const auto pdf = test::pdfPageFills({{QStringLiteral("certificate_annex_") + QString::fromLatin1(c.name), saved}},
                                      QString::fromLocal8Bit(qgetenv("TW_SCREENSHOT_DIR")));
  ASSERT_TRUE(pdf[0]);
  const std::vector<test::PdfPageFill>& pages = *pdf[0];
  // The two texts are the headings that open the parts, which tells the helper where a part begins
  // and so which page is its last and may stay short.
  EXPECT_EQ(test::underfilledPages(
                pages, {QStringLiteral("CERTIFICATE OF DRAFT SURVEY"), QStringLiteral("Annex A — Deductions Detail")}),
            QStringList());
  QString all;
  // Lines and pages are joined with blanks, so a tank name that wraps after its number is still
  // followed by one.
  for (const test::PdfPageFill& page : pages) all += page.lines.join(QLatin1Char(' ')) + QLatin1Char(' ');
  for (int t = 1; t <= c.tanks; ++t) {
    // The blank after the number keeps \"No.1 \" from being found in \"No.10 \".
    EXPECT_TRUE(all.contains(QStringLiteral("No.%1 ").arg(t))) << "tank " << t;
    // Three decimals as printed: tank 1 is looked for as 101.000.
    EXPECT_TRUE(all.contains(QString::number(100.0 + t, 'f', 3))) << "tank " << t << "'s weight";
  }
}

INSTANTIATE_TEST_SUITE_P(Annexes, DsTankAnnexTest,
                         ::testing::Values(DsTankAnnexCase{"sixty_tanks", 60, false},
                                           DsTankAnnexCase{"long_named_tanks", 24, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
