#pragma once
// Decoding and encoding of image bytes for the photo pipeline.
//
// Decoding goes through QImageReader with the program's allocation limit and
// the image's own orientation tag applied. When the image is to fit a smaller
// box it is decoded at reduced size (JPEG decodes at 1/2, 1/4 or 1/8 scale
// directly), so a 12-megapixel photo is never fully decoded just to be
// shrunk. Formats Qt cannot read here (HEIC, HEIF) decode to none.
//
// Encoding writes a fresh image: no text chunks, comments, EXIF or colour
// profile of the source survive; colours are converted to sRGB first.

#include "platform/image_compressor.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

class QImageReader;

namespace tw {

// Largest image QImageReader may allocate, in megabytes.
inline constexpr int kImageAllocationLimitMb = 256;

// source scaled down, proportions kept, to fit inside box; never enlarged,
// never below 1 x 1. An invalid box leaves source unchanged.
QSize fittedSize(QSize source, QSize box);

// The image upright, fitted inside box (an invalid box: full size); none when
// it cannot be decoded.
std::optional<QImage> decodeImageToFit(const QByteArray& bytes, QSize box);
std::optional<QImage> decodeImageFileToFit(const QString& path, QSize box);
std::optional<QImage> decodeImageToFit(QImageReader& reader, QSize box);

// JPEG at quality (0-100) over white where the image is transparent, or PNG
// (lossless: quality is ignored). None when encoding fails.
std::optional<QByteArray> encodeImage(const QImage& image, CompressFormat format, int quality);

// Decode fitted to maxWidth x maxHeight, then encode. None on any failure;
// never throws. Runs on the calling thread.
std::optional<QByteArray> compressImageBytes(const QByteArray& bytes, int maxWidth, int maxHeight, int quality,
                                             CompressFormat format);

}  // namespace tw
