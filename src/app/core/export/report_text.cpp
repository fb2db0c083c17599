/*
 * Turns a job's data into the small texts a report needs and reads a picture's size from its
 * bytes. The functions hold no state; reportFileStem ends in capFileNameText, so both keep the
 * same length limit.
 */
#include "core/export/report_text.h"

#include "core/utils/outside_text.h"

namespace tw {

QStringList reportBrandingLines(const CompanyBranding& branding) {
  QStringList lines;
  if (!branding.companyName.isEmpty()) lines << branding.companyName;
  for (const QString& line : branding.address.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines << trimmed;
  }
  QStringList contact;
  for (const QString* part : {&branding.phone, &branding.email, &branding.website}) {
    if (!part->isEmpty()) contact << *part;
  }
  if (!contact.isEmpty()) lines << contact.join(QStringLiteral(" | "));
  return lines;
}

QString capFileNameText(const QString& text, qsizetype maxChars) {
  if (text.size() <= maxChars) return text;
  QString cut = cutAtCharacterBoundary(text, maxChars);
  while (cut.endsWith(QLatin1Char('_')) || cut.endsWith(QLatin1Char('-'))) cut.chop(1);
  return cut;
}

// inRun folds a run of other characters into one "_": "MV (Sea Star) 2" becomes "MV_Sea_Star_2".
QString reportFileStem(const QString& vesselName) {
  QString out;
  out.reserve(vesselName.size());
  bool inRun = false;
  for (const QChar c : vesselName) {
    const char16_t u = c.unicode();
    const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
    if (plain) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += QLatin1Char('_');
      inRun = true;
    }
  }
  qsizetype start = 0;
  qsizetype end = out.size();
  while (start < end && out[start] == QLatin1Char('_')) ++start;
  while (end > start && out[end - 1] == QLatin1Char('_')) --end;
  // The ends are trimmed before the cap, so leading "_" use up none of the allowed length.
  out = capFileNameText(out.mid(start, end - start));
  return out.isEmpty() ? QStringLiteral("Unknown_Vessel") : out;
}

// Steps from marker to marker up to the first frame header, without decoding any image data. Each
// read is preceded by a check against n, so cut-off bytes give none.
std::optional<QSize> jpegDimensions(const QByteArray& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype n = bytes.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return std::nullopt;
  qsizetype i = 2;
  while (i < n) {
    // Markers may be preceded by any number of 0xFF fill bytes.
    if (p[i] != 0xFF) return std::nullopt;
    while (i < n && p[i] == 0xFF) ++i;
    if (i >= n) return std::nullopt;
    const unsigned char marker = p[i++];
    // Markers without a length: TEM, RSTn, SOI.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    // End of image or start of scan before any frame header: no size.
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
    if (i + 2 > n) return std::nullopt;
    // The length counts its own two bytes but not the marker, so adding it to i lands on the next
    // marker. A value below 2 is therefore malformed.
    const int length = (p[i] << 8) | p[i + 1];
    if (length < 2 || i + length > n) return std::nullopt;
    // C4, C8 and CC lie in the range of the frame markers but start other segments.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // length(2) precision(1) height(2) width(2)
      if (length < 7) return std::nullopt;
      // Big-endian, height first: the bytes 04 B0 give 4 * 256 + 176 = 1200.
      const int height = (p[i + 3] << 8) | p[i + 4];
      const int width = (p[i + 5] << 8) | p[i + 6];
      if (width <= 0 || height <= 0) return std::nullopt;
      return QSize(width, height);
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace tw
