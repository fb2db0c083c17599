// Photo grid and single image blocks: layout, numbering across grids, fitted
// extents, escaping and the placeholder picture.

#include "core/export/blocks/photo_grid_builder.h"
#include "docx_checks.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace tw;

namespace {

const char* kNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// A fragment parsed inside a root that declares the document's prefixes.
std::unique_ptr<pugi::xml_document> parseFragment(const QString& xml) {
  const QByteArray wrapped = "<root " + QByteArray(kNamespaces) + ">" + xml.toUtf8() + "</root>";
  return test::parseXml(wrapped);
}

std::vector<pugi::xml_node> all(const pugi::xml_node& root, const char* name) {
  std::vector<pugi::xml_node> found;
  for (const pugi::xpath_node& n : root.select_nodes((std::string(".//") + name).c_str())) found.push_back(n.node());
  return found;
}

// A counter like the report builders' own.
struct Counter {
  long long value = 0;
  int calls = 0;
  ControlIdSource source() {
    return [this] {
      ++calls;
      return ++value;
    };
  }
};

TEST(PhotoGrid, LaysCellsOutTwoPerRowWithAnEmptyCellForAnOddCount) {
  const QString emptyCell = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"4860\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>");
  const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {5, 3}, {6, 3}};
  for (const auto& [count, rows] : cases) {
    Counter ids;
    PhotoGridBuilder builder(ids.source(), {});
    QStringList aliases;
    for (int i = 0; i < count; ++i) aliases << QStringLiteral("photo_%1").arg(i);
    const PhotoGridFragment grid = builder.buildGrid(QStringLiteral("vessel"), aliases, {});
    auto doc = parseFragment(grid.bodyXml);
    const pugi::xml_node root = doc->child("root");

    // One borderless two-column table of 9720 dxa, then an empty paragraph.
    ASSERT_EQ(std::distance(root.begin(), root.end()), 2) << count;
    const pugi::xml_node table = root.first_child();
    EXPECT_STREQ(table.name(), "w:tbl");
    EXPECT_EQ(table.next_sibling().name(), std::string("w:p"));
    EXPECT_TRUE(table.next_sibling().first_child().empty());
    EXPECT_STREQ(table.child("w:tblPr").child("w:tblW").attribute("w:w").value(), "9720");
    for (const pugi::xml_node& border : table.child("w:tblPr").child("w:tblBorders").children()) {
      EXPECT_STREQ(border.attribute("w:val").value(), "nil");
    }
    EXPECT_EQ(all(table, "w:gridCol").size(), 2u);

    const auto trs = all(table, "w:tr");
    ASSERT_EQ(static_cast<int>(trs.size()), rows) << count;
    for (const pugi::xml_node& tr : trs) {
      EXPECT_STREQ(tr.child("w:trPr").child("w:trHeight").attribute("w:val").value(), "3600");
      EXPECT_EQ(all(tr, "w:tc").size(), 2u);
    }
    EXPECT_EQ(grid.bodyXml.count(emptyCell), count % 2) << count;
    EXPECT_EQ(all(table, "w:sdt").size(), static_cast<size_t>(count));
    EXPECT_EQ(ids.calls, count);
  }
}

TEST(PhotoGrid, NumbersPicturesAcrossTheGridsOfOneBuilder) {
  Counter ids;
  ids.value = 40;  // the builder's counter has already numbered text controls
  PhotoGridBuilder builder(ids.source(), {});
  const PhotoGridFragment first = builder.buildGrid(QStringLiteral("vessel"), {"a", "b"}, {});
  const PhotoGridFragment second = builder.buildGrid(QStringLiteral("hold2"), {"c", "d", "e"}, {});
  EXPECT_EQ(builder.pictureCount(), 5);

  EXPECT_EQ(first.imageRels, (QList<ImageRel>{{"rIdImg1", "media/vessel_placeholder_1.jpg"},
                                              {"rIdImg2", "media/vessel_placeholder_2.jpg"}}));
  EXPECT_EQ(second.imageRels, (QList<ImageRel>{{"rIdImg3", "media/hold2_placeholder_3.jpg"},
                                               {"rIdImg4", "media/hold2_placeholder_4.jpg"},
                                               {"rIdImg5", "media/hold2_placeholder_5.jpg"}}));
  QStringList mediaNames;
  for (const auto& [name, bytes] : second.media) {
    mediaNames << name;
    EXPECT_EQ(bytes, placeholderJpegBytes());
  }
  EXPECT_EQ(mediaNames, QStringList({"word/media/hold2_placeholder_3.jpg", "word/media/hold2_placeholder_4.jpg",
                                     "word/media/hold2_placeholder_5.jpg"}));

  // Control ids come from the source in alias order; drawing ids, names and
  // blips follow the picture counter.
  auto doc = parseFragment(second.bodyXml);
  const auto sdts = all(doc->child("root"), "w:sdt");
  ASSERT_EQ(sdts.size(), 3u);
  const char* aliases[] = {"c", "d", "e"};
  for (int i = 0; i < 3; ++i) {
    const pugi::xml_node pr = sdts[i].child("w:sdtPr");
    EXPECT_STREQ(pr.child("w:alias").attribute("w:val").value(), aliases[i]);
    EXPECT_STREQ(pr.child("w:tag").attribute("w:val").value(), "img");
    EXPECT_EQ(pr.child("w:id").attribute("w:val").as_llong(), 43 + i);
    const pugi::xml_node docPr = sdts[i].select_node(".//wp:docPr").node();
    EXPECT_EQ(docPr.attribute("id").as_int(), 3 + i);
    EXPECT_EQ(std::string(docPr.attribute("name").value()), "Picture " + std::to_string(3 + i));
    EXPECT_EQ(std::string(sdts[i].select_node(".//a:blip").node().attribute("r:embed").value()),
              "rIdImg" + std::to_string(3 + i));
  }
}

TEST(PhotoGrid, MoreThanSixPhotosIsRefusedBeforeAnythingIsCounted) {
  Counter ids;
  PhotoGridBuilder builder(ids.source(), {});
  try {
    builder.buildGrid(QStringLiteral("vessel"), {"1", "2", "3", "4", "5", "6", "7"}, {});
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("aliases.length"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("photo grid renders at most 6 photos"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find('7'), std::string::npos) << e.what();
  }
  EXPECT_EQ(builder.pictureCount(), 0);
  EXPECT_EQ(ids.calls, 0);

  // No alias: an empty fragment, nothing counted.
  const PhotoGridFragment empty = builder.buildGrid(QStringLiteral("vessel"), {}, {});
  EXPECT_TRUE(empty.bodyXml.isEmpty());
  EXPECT_TRUE(empty.imageRels.isEmpty());
  EXPECT_TRUE(empty.media.isEmpty());
  EXPECT_EQ(ids.calls, 0);
}

struct ExtentCase {
  const char* what;
  std::optional<PixelSize> size;
  EmuExtent grid;
  EmuExtent single;
};

TEST(PhotoGrid, FitsEachPhotoIntoItsBox) {
  const ExtentCase cases[] = {
      {"4:3 takes the full height", PixelSize{1200, 900}, {3048000, 2286000}, {4023360, 3017520}},
      {"2:1 takes the full width", PixelSize{1200, 600}, {3086100, 1543050}, {5669280, 2834640}},
      {"small photos are enlarged", PixelSize{40, 30}, {3048000, 2286000}, {4023360, 3017520}},
      {"portrait", PixelSize{900, 1200}, {1714500, 2286000}, {2263140, 3017520}},
      {"unknown size", std::nullopt, {3086100, 2286000}, {5669280, 3017520}},
      {"zero width", PixelSize{0, 900}, {3086100, 2286000}, {5669280, 3017520}},
      {"negative height", PixelSize{1200, -1}, {3086100, 2286000}, {5669280, 3017520}},
  };
  for (const ExtentCase& c : cases) {
    EXPECT_EQ(fitIntoBox(c.size, kGridPictureBox), c.grid) << c.what;
    EXPECT_EQ(fitIntoBox(c.size, kSinglePictureBox), c.single) << c.what;

    // The same extents reach both extent elements of the written pictures.
    QHash<QString, PixelSize> sizes;
    if (c.size) sizes.insert(QStringLiteral("photo"), *c.size);
    Counter ids;
    PhotoGridBuilder builder(ids.source(), sizes);
    const auto checkExtent = [&](const QString& xml, EmuExtent expected) {
      auto doc = parseFragment(xml);
      const pugi::xml_node root = doc->child("root");
      const pugi::xml_node extent = root.select_node("//wp:extent").node();
      const pugi::xml_node ext = root.select_node("//a:ext").node();
      EXPECT_EQ(extent.attribute("cx").as_llong(), expected.cx) << c.what;
      EXPECT_EQ(extent.attribute("cy").as_llong(), expected.cy) << c.what;
      EXPECT_EQ(ext.attribute("cx").as_llong(), expected.cx) << c.what;
      EXPECT_EQ(ext.attribute("cy").as_llong(), expected.cy) << c.what;
    };
    checkExtent(builder.buildGrid(QStringLiteral("g"), {QStringLiteral("photo")}, {}).bodyXml, c.grid);
    checkExtent(buildSingleImageBlock(QStringLiteral("photo"), c.size, ids.source()).bodyXml, c.single);
  }
}

TEST(PhotoGrid, EscapesAliasesAndCaptionsAndSkipsEmptyCaptions) {
  Counter ids;
  PhotoGridBuilder builder(ids.source(), {});
  const QString alias = QStringLiteral("hold \"A\" & 'B' <1>");
  const PhotoGridFragment grid =
      builder.buildGrid(QStringLiteral("vessel"), {alias, QStringLiteral("plain"), QStringLiteral("blank")},
                        {{alias, QStringLiteral("Fore & aft <view>")}, {QStringLiteral("blank"), QString()}});
  EXPECT_TRUE(grid.bodyXml.contains(QStringLiteral("w:val=\"hold &quot;A&quot; &amp; &apos;B&apos; &lt;1&gt;\"")));
  EXPECT_TRUE(grid.bodyXml.contains(QStringLiteral(">Fore &amp; aft &lt;view&gt;</w:t>")));
  QStringList mediaNames;
  for (const auto& [name, bytes] : grid.media) mediaNames << name;
  EXPECT_EQ(mediaNames, QStringList({"word/media/vessel_placeholder_1.jpg", "word/media/vessel_placeholder_2.jpg",
                                     "word/media/vessel_placeholder_3.jpg"}));

  auto doc = parseFragment(grid.bodyXml);
  const auto sdts = all(doc->child("root"), "w:sdt");
  ASSERT_EQ(sdts.size(), 3u);
  EXPECT_EQ(std::string(sdts[0].child("w:sdtPr").child("w:alias").attribute("w:val").value()), alias.toStdString());
  // Each picture cell holds the centred picture paragraph; only the first has
  // a caption paragraph, centred, at 8 pt.
  const auto cells = all(doc->child("root"), "w:tc");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(all(cells[0], "w:p").size(), 2u);
  const pugi::xml_node caption = cells[0].child("w:p").next_sibling("w:p");
  EXPECT_STREQ(caption.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
  EXPECT_STREQ(caption.child("w:r").child("w:rPr").child("w:sz").attribute("w:val").value(), "16");
  EXPECT_STREQ(caption.child("w:r").child("w:t").text().get(), "Fore & aft <view>");
  EXPECT_EQ(all(cells[1], "w:p").size(), 1u);
  EXPECT_EQ(all(cells[2], "w:p").size(), 1u);
  EXPECT_STREQ(cells[0].child("w:tcPr").child("w:vAlign").attribute("w:val").value(), "center");
}

TEST(SingleImage, WritesOneCentredPictureWithFixedNames) {
  Counter ids;
  for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
    const SingleImageFragment empty = buildSingleImageBlock(none, PixelSize{1200, 900}, ids.source());
    EXPECT_TRUE(empty.bodyXml.isEmpty());
    EXPECT_TRUE(empty.imageRels.isEmpty());
    EXPECT_TRUE(empty.media.isEmpty());
  }
  EXPECT_EQ(ids.calls, 0);

  ids.value = 9;
  const SingleImageFragment block = buildSingleImageBlock(QStringLiteral("vessel_photo"), std::nullopt, ids.source());
  EXPECT_EQ(ids.calls, 1);
  EXPECT_EQ(block.imageRels, (QList<ImageRel>{{"rIdSingleImg1", "media/ds_vessel_placeholder.jpg"}}));
  ASSERT_EQ(block.media.size(), 1u);
  EXPECT_EQ(block.media.entries()[0].first, QStringLiteral("word/media/ds_vessel_placeholder.jpg"));
  EXPECT_EQ(block.media.entries()[0].second, placeholderJpegBytes());

  auto doc = parseFragment(block.bodyXml);
  const pugi::xml_node root = doc->child("root");
  const pugi::xml_node p = root.first_child();
  EXPECT_STREQ(p.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
  const pugi::xml_node sdt = p.child("w:sdt");
  EXPECT_STREQ(sdt.child("w:sdtPr").child("w:alias").attribute("w:val").value(), "vessel_photo");
  EXPECT_STREQ(sdt.child("w:sdtPr").child("w:tag").attribute("w:val").value(), "img");
  EXPECT_STREQ(sdt.child("w:sdtPr").child("w:id").attribute("w:val").value(), "10");
  EXPECT_STREQ(root.select_node("//wp:docPr").node().attribute("name").value(), "Picture 1");
  EXPECT_STREQ(root.select_node("//wp:docPr").node().attribute("id").value(), "1");
  EXPECT_STREQ(root.select_node("//a:blip").node().attribute("r:embed").value(), "rIdSingleImg1");
  EXPECT_STREQ(p.next_sibling().name(), "w:p");
  EXPECT_TRUE(p.next_sibling().first_child().empty());
  EXPECT_TRUE(p.next_sibling().next_sibling().empty());
}

TEST(PlaceholderPicture, IsOneFourByFourWhiteJpegMadeOnce) {
  const QByteArray& bytes = placeholderJpegBytes();
  EXPECT_EQ(&bytes, &placeholderJpegBytes());
  ASSERT_GE(bytes.size(), 4);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "jpeg");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(image.size(), QSize(4, 4));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  }
}

}  // namespace
