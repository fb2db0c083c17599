#pragma once
// Picture blocks of the reports: a grid of up to six photos, two per row,
// each with an optional caption, and one large centred picture.
//
// Every picture is an image content control (tag "img") over a shared white
// placeholder JPEG; the template engine later puts the photo given under the
// control's alias in its place. The blocks hand back the relationships and
// media parts that zipAsDocx must pack so the engine finds each placeholder.
//
// Extents are in EMU (914400 per inch). A photo's pixel size, when known,
// keeps its aspect ratio inside the block's box; without one the picture
// fills the box.

#include "core/export/xml/image_rel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw {

// Gives the next content-control id; report builders pass their own counter
// so text and picture controls of one document share one sequence.
using ControlIdSource = std::function<long long()>;

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct EmuExtent {
  long long cx = 0;
  long long cy = 0;
  bool operator==(const EmuExtent&) const = default;
};

// What a picture block adds to a document: body XML (empty for an empty
// block), relationships of the main document part, and media parts.
struct ImageBlockFragment {
  QString bodyXml;
  QList<ImageRel> imageRels;
  MediaEntries media;
};
using PhotoGridFragment = ImageBlockFragment;
using SingleImageFragment = ImageBlockFragment;

// The grid cell's box, 3.375 x 2.5 inch, and the single picture's, 6.2 x 3.3.
inline constexpr EmuExtent kGridPictureBox{3086100, 2286000};
inline constexpr EmuExtent kSinglePictureBox{5669280, 3017520};
inline constexpr int kMaxGridPhotos = 6;

// A 4 x 4 white baseline JPEG, made once per run.
const QByteArray& placeholderJpegBytes();

// The extent of a photo fitted into the box: scaled (up or down) until it
// touches the box, halves rounded away from zero. A missing size, or one
// with a side below 1, takes the whole box.
EmuExtent fitIntoBox(std::optional<PixelSize> size, EmuExtent box);

// One per document. Its picture counter numbers the relationship ids
// ("rIdImg<n>"), media names and drawing ids of every grid it builds, so they
// stay unique across the grids of one document.
class PhotoGridBuilder {
 public:
  PhotoGridBuilder(ControlIdSource nextId, QHash<QString, PixelSize> knownSizes);

  // A borderless two-column table of the photos of the aliases, in order,
  // followed by an empty paragraph; nothing for no alias. prefix names the
  // group in media part names ("vessel", "hold3"). Throws
  // std::invalid_argument "photo grid renders at most 6 photos" for more
  // than six aliases, before anything is counted.
  PhotoGridFragment buildGrid(const QString& prefix, const QStringList& aliases,
                              const QHash<QString, QString>& captions);

  int pictureCount() const { return pictureCounter_; }

 private:
  QString pictureCell(const QString& alias, int n, const QString& caption, const QString& relId, long long id) const;

  ControlIdSource nextId_;
  QHash<QString, PixelSize> knownSizes_;
  int pictureCounter_ = 0;
};

// One centred picture under the alias, fitted into the box; nothing (and no
// id taken) for a missing or empty alias. Its relationship id and media name
// are fixed, so a document holds at most one such block.
SingleImageFragment buildSingleImageBlock(const std::optional<QString>& alias, std::optional<PixelSize> size,
                                          const ControlIdSource& nextId, EmuExtent box = kSinglePictureBox);

}  // namespace tw
