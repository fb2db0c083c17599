// A small report from the building blocks, a photo grid, a single picture and
// the particulars section, filled and saved by the engine, read back from
// disk with libzip and pugixml.

#include "core/export/blocks/particulars_section.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/engine/report_engine.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/ooxml_helpers.h"
#include "docx_checks.h"
#include "report_fixture.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

using namespace tw;
using namespace tw::ooxml;

namespace {

// Runs one report through the whole chain: the blocks build a body with its relationships and
// placeholder media, these are zipped into a template, the engine fills and saves it, and the
// saved package is compared with the inputs. Aliases tie the stages together, since a control
// built under a name is filled from the request entry of the same name. Pictures are followed from
// the blip's relationship id through the rels part to the media bytes. The three JPEGs differ in
// size and colour, so a swapped pair would fail the comparison.
QByteArray jpegOf(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// The "|" after each text run lets a search pin down both where a run ends and which run follows
// it, so "Gross Tonnage|250|" would not match "250.0". The XPath starts with "//" and therefore
// searches the whole document, whichever node is passed in.
std::string allText(const pugi::xml_node& node) {
  std::string text;
  for (const pugi::xpath_node& t : node.select_nodes("//w:t")) text += std::string(t.node().text().get()) + "|";
  return text;
}

using ReportEndToEndTest = test::ReportDbTest;

TEST_F(ReportEndToEndTest, BlocksFilledSavedAndReadBack) {
  const QByteArray bow = jpegOf(1200, 900, Qt::red);
  const QByteArray deck = jpegOf(600, 1200, Qt::green);
  const QByteArray vessel = jpegOf(1600, 800, Qt::blue);

  long long counter = 0;
  // One counter serves the text control, the single picture and the grid, so no control id is
  // handed out twice. It is captured by reference and must outlive every user of the source; the
  // first id is 1.
  const ControlIdSource nextId = [&counter] { return ++counter; };
  // Only two of the three grid photos get a pixel size here, which leaves hold1_photo_3 to the
  // builder's default extent.
  PhotoGridBuilder grids(nextId, {{QStringLiteral("hold1_photo_1"), PixelSize{1200, 900}},
                                  {QStringLiteral("hold1_photo_2"), PixelSize{600, 1200}}});

  QString body = heading(QStringLiteral("Inspection Report"), 32);
  body += labelValuePara(QStringLiteral("Vessel:"), textControl(QStringLiteral("vessel_name"), nextId()));
  const SingleImageFragment single =
      buildSingleImageBlock(QStringLiteral("vessel_photo"), PixelSize{1600, 800}, nextId);
  body += single.bodyXml;
  // Fields left unset, such as the call sign, come out as "[fill]". The raw "&" in the owner
  // checks that the text is escaped on the way into the XML and reads back unchanged.
  body += particularsSection(particularRowsFor(VesselDetails(7, {.imoNumber = QStringLiteral("9876543"),
                                                                 .owner = QStringLiteral("A & B Shipping"),
                                                                 .loa = 200.0,
                                                                 .lbp = 199.9,
                                                                 .grossTonnage = 250.0,
                                                                 .dwt = 580})));
  const PhotoGridFragment grid = grids.buildGrid(
      QStringLiteral("hold1"),
      {QStringLiteral("hold1_photo_1"), QStringLiteral("hold1_photo_2"), QStringLiteral("hold1_photo_3")},
      {{QStringLiteral("hold1_photo_1"), QStringLiteral("Bow & hatch")}});
  body += grid.bodyXml;

  // The template needs the relationships and the media of both blocks, because the body refers to
  // pictures from each.
  QList<ImageRel> rels = single.imageRels + grid.imageRels;
  MediaEntries media;
  media.setAll(single.media);
  media.setAll(grid.media);
  const QByteArray templateBytes = zipAsDocx(documentXml(body), QStringLiteral("Tidewick"), {},
                                             {QStringLiteral("Survey Co")}, rels, media, standardStylesXml());

  ReportRequest request;
  request.templateBytes = templateBytes;
  request.textValues = Json{{"vessel_name", "MV Example"}};
  // The third grid photo failed to load: its control keeps the placeholder.
  request.images = {{QStringLiteral("vessel_photo"), vessel},
                    {QStringLiteral("hold1_photo_1"), bow},
                    {QStringLiteral("hold1_photo_2"), deck},
                    {QStringLiteral("hold1_photo_3"), std::nullopt}};
  request.fileName = QStringLiteral("MV_Example_2024-05-01_Report.docx");
  // The job id picks the folder, reports/job_7, and the job must exist in the database or the row
  // cannot be stored.
  request.jobId = 7;
  request.moduleType = QStringLiteral("steel_coil");
  request.surveyType = QStringLiteral("loading");

  ReportEngine engine(*repo);
  const ReportResult result = test::awaitTask(engine.generate(request));
  EXPECT_EQ(result.savedPath(), env.path(QStringLiteral("reports/job_7/MV_Example_2024-05-01_Report.docx")));

  const QByteArray saved = test::readAll(result.savedPath());
  const QList<ReportGeneration> rows = repo->listForJob(7, QStringLiteral("steel_coil"));
  // Stops the test here if the row is missing, since rows[0] is read next.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].fileBytesSize, saved.size());

  const auto parts = test::readPackage(saved);
  auto document = test::parseXml(test::partData(parts, "word/document.xml"));
  const pugi::xml_node root = document->document_element();
  const std::string text = allText(root);
  EXPECT_NE(text.find("MV Example|"), std::string::npos);
  EXPECT_NE(text.find("Vessel Particulars|"), std::string::npos);
  EXPECT_NE(text.find("LOA|200 m|LBP|199.9 m|"), std::string::npos) << text;
  EXPECT_NE(text.find("Gross Tonnage|250|"), std::string::npos);
  EXPECT_NE(text.find("DWT|580 mt|"), std::string::npos);
  EXPECT_NE(text.find("Owner|A & B Shipping|"), std::string::npos);
  EXPECT_NE(text.find("Call Sign|[fill]|"), std::string::npos);
  EXPECT_NE(text.find("Bow & hatch|"), std::string::npos);
  EXPECT_EQ(text.find("___"), std::string::npos) << "the text control was filled";

  // Filled pictures point at new media holding the photos; the unfilled one
  // keeps its placeholder.
  auto relsPart = test::parseXml(test::partData(parts, "word/_rels/document.xml.rels"));
  // Maps relationship ids to targets, which are relative to the word/ folder; hence the prefix
  // added in the lookups below.
  std::map<std::string, std::string> targets;
  for (const pugi::xml_node& rel : relsPart->document_element().children("Relationship")) {
    targets[rel.attribute("Id").value()] = rel.attribute("Target").value();
  }
  std::vector<std::string> embeds;
  for (const pugi::xpath_node& blip : root.select_nodes("//a:blip"))
    embeds.push_back(blip.node().attribute("r:embed").value());
  // XPath results are used in document order, so the indexes below follow the order in which the
  // blocks were appended to the body.
  ASSERT_EQ(embeds.size(), 4u);  // single picture, then the three grid cells
  EXPECT_EQ(test::partData(parts, "word/" + targets.at(embeds[0])), vessel);
  EXPECT_EQ(test::partData(parts, "word/" + targets.at(embeds[1])), bow);
  EXPECT_EQ(test::partData(parts, "word/" + targets.at(embeds[2])), deck);
  EXPECT_EQ(embeds[3], "rIdImg3");
  EXPECT_EQ(test::partData(parts, "word/" + targets.at("rIdImg3")), placeholderJpegBytes());
  EXPECT_TRUE(root.select_nodes("//w:sdt[w:sdtPr/w:tag/@w:val='img']").empty())
      << "picture controls lose their wrapper, filled or not";

  // The pictures keep the extents the blocks gave them.
  std::vector<std::pair<long long, long long>> extents;
  for (const pugi::xpath_node& e : root.select_nodes("//wp:extent")) {
    extents.emplace_back(e.node().attribute("cx").as_llong(), e.node().attribute("cy").as_llong());
  }
  // The single picture is 5669280 EMU wide, and 1600x800 halves that to a height of 2834640. Grid
  // pictures share a height of 2286000: 1200x900 gives a width of 2286000 * 1200 / 900 = 3048000,
  // and 600x1200 gives 1143000. The last pair is the extent for the photo without a known size.
  EXPECT_EQ(extents, (std::vector<std::pair<long long, long long>>{
                         {5669280, 2834640}, {3048000, 2286000}, {1143000, 2286000}, {3086100, 2286000}}));

  test::expectOpensInWordProcessor(saved, QStringLiteral("end-to-end report"));
}

}  // namespace
