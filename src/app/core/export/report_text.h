#pragma once
// Small pieces every module's report shares: the page header lines from the
// company branding, the file-name stem made from a vessel name (and the cap on
// every file-name part made from a job's text), and the pixel size read from a
// JPEG header.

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

// The most characters a file-name part made from a job's text keeps. A job's
// texts have no length limit, while a file name holds at most 255 bytes; with
// this cap a name of two such parts, its date and suffix, the "_<n>" or
// "_<milliseconds>" of a taken name and a writer's temporary ending stays well
// below that. The documents themselves keep the full texts.
inline constexpr qsizetype kFileNameTextLimit = 80;

// text cut to at most maxChars characters, at a boundary between characters
// as the reader sees them (never inside a surrogate pair or a combining
// sequence), with the "_" and "-" the cut leaves at its end dropped. Text
// within the limit is returned as it is.
QString capFileNameText(const QString& text, qsizetype maxChars = kFileNameTextLimit);

// Each run of characters other than A-Z, a-z and 0-9 becomes one "_", then
// leading and trailing "_" go; "Unknown_Vessel" when nothing is left. Capped
// with capFileNameText.
QString reportFileStem(const QString& vesselName);

// Width and height in pixels from the frame header of a baseline or
// progressive JPEG; none when the bytes are not a JPEG, the header is cut
// short or malformed, or either value is 0.
std::optional<QSize> jpegDimensions(const QByteArray& bytes);

}  // namespace tw
