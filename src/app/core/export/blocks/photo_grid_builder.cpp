/*
 * Produces the WordprocessingML for report pictures together with the relationships and media
 * parts it refers to. buildGrid() numbers each picture, registers its placeholder file, takes a
 * control id and has pictureCell() make the cell, then pairs the cells into rows.
 * buildSingleImageBlock() does the same for one picture with fixed names. Both size pictures
 * through fitIntoBox(), and a caller must pack the returned relationships and media along with the
 * body.
 */
#include "core/export/blocks/photo_grid_builder.h"

#include "core/export/xml/ooxml_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tw {
namespace {

// In twentieths of a point: two cells of 4860 make the table's 9720, or 6.75 inches. A cell is
// 3.375 inches wide and a row 2.5 inches high, the same as kGridPictureBox, so these values change
// together.
constexpr int kCellWidthDxa = 4860;
constexpr int kRowHeightTwips = 3600;
constexpr int kTableWidthDxa = 9720;

// The width repeats kCellWidthDxa as text. The empty paragraph is needed because a table cell must
// contain at least one block element, ending in a paragraph.
const QString kEmptyCell = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"4860\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>");

// The alias goes into an attribute and is escaped here; pictureXml is inserted as it stands and
// must already be well-formed XML.
QString imageControl(const QString& alias, long long id, const QString& pictureXml) {
  return QStringLiteral("<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"") + ooxml::xmlEscape(alias) +
         QStringLiteral("\"/><w:tag w:val=\"img\"/><w:id w:val=\"") + QString::number(id) +
         QStringLiteral("\"/></w:sdtPr><w:sdtContent><w:r>") + pictureXml +
         QStringLiteral("</w:r></w:sdtContent></w:sdt>");
}

QByteArray makePlaceholderJpeg() {
  QImage image(4, 4, QImage::Format_RGB888);
  image.fill(Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  if (!writer.write(image)) throw std::runtime_error("The placeholder picture could not be encoded as JPEG.");
  return bytes;
}

}  // namespace

const QByteArray& placeholderJpegBytes() {
  // Encoded on first use and shared afterwards. If encoding throws, the static stays uninitialised
  // and the next call tries again.
  static const QByteArray bytes = makePlaceholderJpeg();
  return bytes;
}

// The smaller of the two ratios is used so that neither side leaves the box. For 4000 x 3000
// pixels in the grid box the ratios are 771.525 and 762, so 762 gives 3048000 x 2286000. The size
// check also keeps zero out of the divisions.
EmuExtent fitIntoBox(std::optional<PixelSize> size, EmuExtent box) {
  if (!size || size->width < 1 || size->height < 1) return box;
  const double scale = std::min(static_cast<double>(box.cx) / size->width, static_cast<double>(box.cy) / size->height);
  return EmuExtent{std::llround(size->width * scale), std::llround(size->height * scale)};
}

PhotoGridBuilder::PhotoGridBuilder(ControlIdSource nextId, QHash<QString, PixelSize> knownSizes)
    : nextId_(std::move(nextId)), knownSizes_(std::move(knownSizes)) {}

PhotoGridFragment PhotoGridBuilder::buildGrid(const QString& prefix, const QStringList& aliases,
                                              const QHash<QString, QString>& captions) {
  // Checked before the loop, so a refused call uses up no picture number and no control id.
  if (aliases.size() > kMaxGridPhotos) {
    throw std::invalid_argument("Invalid argument (aliases.length): photo grid renders at most 6 photos: " +
                                std::to_string(aliases.size()));
  }
  PhotoGridFragment fragment;
  if (aliases.isEmpty()) return fragment;

  QStringList cells;
  for (const QString& alias : aliases) {
    // Counting up first makes the first picture number 1. The counter is a member and is not reset
    // between grids, which keeps names from colliding within a document.
    const int n = ++pictureCounter_;
    const QString relId = QStringLiteral("rIdImg") + QString::number(n);
    const QString target = QStringLiteral("media/") + prefix + QStringLiteral("_placeholder_") + QString::number(n) +
                           QStringLiteral(".jpg");
    fragment.imageRels.append(ImageRel{relId, target});
    // Relationship targets are relative to the word folder, while media parts carry the full
    // package path. Prefix "hold3" and number 7 give the target "media/hold3_placeholder_7.jpg"
    // and the part "word/media/hold3_placeholder_7.jpg".
    fragment.media.set(QStringLiteral("word/") + target, placeholderJpegBytes());
    const long long id = nextId_();
    // An alias without a caption yields an empty string here, and pictureCell() then leaves the
    // caption paragraph out.
    cells << pictureCell(alias, n, captions.value(alias), relId, id);
  }
  // The row loop reads cells in pairs, so an odd count is padded: five photos become six cells in
  // three rows. Without this, cells[i + 1] would run past the end.
  if (cells.size() % 2 == 1) cells << kEmptyCell;

  QString body = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"") + QString::number(kTableWidthDxa) +
                 QStringLiteral(
                     "\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/>"
                     "<w:bottom w:val=\"nil\"/><w:right w:val=\"nil\"/><w:insideH w:val=\"nil\"/>"
                     "<w:insideV w:val=\"nil\"/></w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"") +
                 QString::number(kCellWidthDxa) + QStringLiteral("\"/><w:gridCol w:w=\"") +
                 QString::number(kCellWidthDxa) + QStringLiteral("\"/></w:tblGrid>");
  for (qsizetype i = 0; i < cells.size(); i += 2) {
    // A row of photos with their captions is never split across pages.
    body += QStringLiteral("<w:tr><w:trPr><w:cantSplit/><w:trHeight w:val=\"") + QString::number(kRowHeightTwips) +
            QStringLiteral("\"/></w:trPr>") + cells[i] + cells[i + 1] + QStringLiteral("</w:tr>");
  }
  body += QStringLiteral("</w:tbl>") + ooxml::emptyPara();
  fragment.bodyXml = body;
  return fragment;
}

// Changes no state: the caller has already drawn n and id. n numbers the drawing and its "Picture
// n" name, while id belongs to the content control around it.
QString PhotoGridBuilder::pictureCell(const QString& alias, int n, const QString& caption, const QString& relId,
                                      long long id) const {
  const auto size = knownSizes_.constFind(alias);
  // An alias with no known size passes nullopt, so its picture takes the whole box.
  const EmuExtent extent =
      fitIntoBox(size == knownSizes_.constEnd() ? std::nullopt : std::optional<PixelSize>(*size), kGridPictureBox);
  const QString picture =
      ooxml::inlinePicture(extent.cx, extent.cy, n, QStringLiteral("Picture ") + QString::number(n), relId);
  QString cell = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"") + QString::number(kCellWidthDxa) +
                 QStringLiteral(
                     "\" w:type=\"dxa\"/><w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:pPr><w:jc "
                     "w:val=\"center\"/></w:pPr>") +
                 imageControl(alias, id, picture) + QStringLiteral("</w:p>");
  if (!caption.isEmpty()) {
    cell += ooxml::para(ooxml::run(caption, ooxml::RunOptions().withSize(16)), QStringLiteral("center"));
  }
  cell += QStringLiteral("</w:tc>");
  return cell;
}

SingleImageFragment buildSingleImageBlock(const std::optional<QString>& alias, std::optional<PixelSize> size,
                                          const ControlIdSource& nextId, EmuExtent box) {
  SingleImageFragment fragment;
  // Returns before nextId() is called, so an absent picture leaves no gap in the control ids.
  if (!alias || alias->isEmpty()) return fragment;
  const EmuExtent extent = fitIntoBox(size, box);
  const long long id = nextId();
  // Differs from the grid's "rIdImg" ids, so this block and grids can share one document's
  // relationships.
  const QString relId = QStringLiteral("rIdSingleImg1");
  const QString picture = ooxml::inlinePicture(extent.cx, extent.cy, 1, QStringLiteral("Picture 1"), relId);
  fragment.bodyXml = QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") +
                     imageControl(*alias, id, picture) + QStringLiteral("</w:p>") + ooxml::emptyPara();
  fragment.imageRels.append(ImageRel{relId, QStringLiteral("media/ds_vessel_placeholder.jpg")});
  fragment.media.set(QStringLiteral("word/media/ds_vessel_placeholder.jpg"), placeholderJpegBytes());
  return fragment;
}

}  // namespace tw
