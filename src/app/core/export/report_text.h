#pragma once
// Small pieces every module's report shares: the page header lines from the
// company branding, the file-name stem made from a vessel name, and the pixel
// size read from a JPEG header.

#include "core/export/models/company_branding.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

// The page header lines: the company name when not empty; each address line
// (split at line feeds) trimmed, empty ones dropped; then phone, e-mail and
// website that are not empty, joined by " | ", as one line when any is there.
QStringList reportBrandingLines(const CompanyBranding& branding);

// Each run of characters other than A-Z, a-z and 0-9 becomes one "_", then
// leading and trailing "_" go; "Unknown_Vessel" when nothing is left.
QString reportFileStem(const QString& vesselName);

// Width and height in pixels from the frame header of a baseline or
// progressive JPEG; none when the bytes are not a JPEG, the header is cut
// short or malformed, or either value is 0.
std::optional<QSize> jpegDimensions(const QByteArray& bytes);

}  // namespace tw
