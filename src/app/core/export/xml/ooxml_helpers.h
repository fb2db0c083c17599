#pragma once
// WordprocessingML building blocks for the reports the program writes in code,
// and the package writer that turns a document body into DOCX bytes.
//
// Every block takes plain values and returns XML text; no tree is built and
// nothing is inserted between the fragments a caller joins. "Text"
// parameters are escaped by the block, "XML" parameters are inserted as they
// are. Content controls left in the body (text and picture controls) are
// filled later by the template engine, by their alias.
//
// Pure functions: no state, no files, safe on any thread.

#include "core/export/xml/image_rel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tw::ooxml {

// The XML declaration every part starts with, followed by one line feed.
inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// "&", "<", ">", double quote and apostrophe as entities, ampersand first.
// Characters XML 1.0 does not allow are dropped; tab, line feed and carriage
// return stay.
QString xmlEscape(const QString& text);

// Options of a run, set by chaining: RunOptions().withBold().withSize(18).
struct RunOptions {
  bool bold = false;
  bool italic = false;
  QString colorHex;                  // six hex digits without "#"; empty: none
  std::optional<int> halfPointSize;  // 24 is 12 pt
  bool preserveSpace = false;        // xml:space="preserve" on w:t
  bool underline = false;            // a single underline

  RunOptions& withBold(bool on = true) {
    bold = on;
    return *this;
  }
  RunOptions& withItalic(bool on = true) {
    italic = on;
    return *this;
  }
  RunOptions& withColor(const QString& hex) {
    colorHex = hex;
    return *this;
  }
  RunOptions& withSize(int halfPoints) {
    halfPointSize = halfPoints;
    return *this;
  }
  RunOptions& withPreserveSpace(bool on = true) {
    preserveSpace = on;
    return *this;
  }
  RunOptions& withUnderline(bool on = true) {
    underline = on;
    return *this;
  }
};

// <w:r><w:rPr>[b][i][color][sz][u]</w:rPr><w:t>text</w:t></w:r>; the run
// properties element is always written.
QString run(const QString& text, const RunOptions& options = {});

// <w:p>, a justification when `alignment` is not empty ("center", "right"),
// the content, </w:p>.
QString para(const QString& contentXml, const QString& alignment = {});

QString emptyPara();  // <w:p/>

// A bold paragraph at the given size, kept on the page of what follows it
// (keep with next): a heading never stands alone at the foot of a page.
QString heading(const QString& text, int halfPointSize = 24);

// Italic dark red text that asks the surveyor to complete a field by hand.
QString placeholderRun(const QString& text = QStringLiteral("[Surveyor to complete]"));

// A paragraph: the label and one blank (space preserved), then the value XML.
QString labelValuePara(const QString& label, const QString& valueXml);

// An inline plain-text content control showing "___" until the template
// engine writes the value given under `key`.
QString textControl(const QString& key, long long id);

// A bordered table of the given grid (dxa) and rows.
QString table(const QList<int>& columnWidthsDxa, const QStringList& rowsXml, int totalWidthDxa = 9000);

// A table row that is never split across pages: a row that fits on a page
// moves whole to the next one (a word processor still splits a row taller
// than a page, the only place it can go).
QString row(const QStringList& cellsXml);

// A table row that may split across pages, for free text that can run
// taller than a page (long notes, a coil's many issues): it starts where it
// stands and runs on, where a row that never splits would move whole to the
// next page, leave the page before it part empty, and have the rest of its
// text cut by a word processor when it is taller than a page. Its "can't
// split" mark is written turned off, which tells it from a row made without
// one.
QString splittableRow(const QStringList& cellsXml);

// A table's heading row: repeated at the top of every page the table runs
// onto, never split, and kept on the page of the row after it.
QString headingRow(const QStringList& cellsXml);

// A cell of the width (dxa) holding one paragraph of the content.
QString cell(const QString& contentXml, int widthDxa, const QString& alignment = {});

QString headerCell(const QString& text, int widthDxa);

QString fillCell(int widthDxa);

// A cell holding the paragraphs, or one empty paragraph when there are none.
QString cellOfParas(const QStringList& parasXml, int widthDxa);

// The body fragment with "keep with next" on every paragraph but its last
// and rows that do not split, so that a word processor moves the whole block
// to the next page rather than leave a fragment of it behind. Meant for the
// paragraphs and tables these blocks write (no paragraph style).
QString keptTogether(const QString& bodyXml);

// The body fragment with "keep with next" on every paragraph, its last
// included, and rows that do not split: the block stays on the page of what
// follows it (a heading and the lines under it with the table they head).
QString keptWithNext(const QString& bodyXml);

// The heading and lines above a table kept with the table's first rows
// (kFirstRowsKept of them, a row that may split ending the run early), and
// nothing else: the table starts where it stands and runs on across pages,
// its rows as they were made. For a table that can be taller than half a
// page, which would leave the page before it part empty were it kept whole.
// A fragment without a table keeps every paragraph with the next.
inline constexpr int kFirstRowsKept = 2;
QString keptWithFirstRows(const QString& bodyXml);

// The lead (a heading and its lines, or a table) with the block under it (a
// photo grid), so a coil's or a finding's table never ends a page with its
// photos on the next. Lines without a table stay whole on the page of the
// block's first line or row. Of a table, its start (keptWithFirstRows) and
// its last row stay with the block; the rows between are free, so where the
// table and the block's first row do not fit together a word processor
// parts the table between rows and takes its last row along with the block,
// rather than move the whole table and leave the page before it part empty.
// A last row that may split (splittableRow) is held by nothing: the block
// follows where it ends. Two tables that would touch are parted by an empty
// paragraph (word processors join touching tables into one). An empty block
// gives the lead as it is.
QString keptAbove(const QString& leadXml, const QString& blockXml);

// Layout estimates, on the generous side, for a builder to tell a short row
// from one that may run taller than a page: a line takes 1.22 times the font
// size, a character 0.58 of it (0.62 bold), wider than Calibri, as the fonts
// that stand in for it are. The lines the paragraphs take in a table cell of
// the width (dxa, less the cell's margins) at the size (half-points).
int estimatedCellLines(const QStringList& paragraphTexts, int cellWidthDxa, int halfPointSize, bool bold = false);
double estimatedLineHeightPt(int halfPointSize);

// The body fragment with "page break before" on its first paragraph: the
// block starts a new page, and no empty page follows a full one (as a
// paragraph holding only a page break would leave).
QString onNewPage(const QString& bodyXml);

// The body as it ends a document. A word processor gives the body's last
// paragraph the section's properties and lays it out like any other, so an
// empty paragraph there would stand alone on a page of its own (the page
// head and foot, nothing of the body) whenever the text before it ends at
// the foot of a page. Empty paragraphs at the end go (one stays when the
// body holds nothing else); a body that ends with a table gets a closing
// paragraph that takes no room, and the table's last row keeps with it
// (unless that row may split), so that paragraph never moves alone.
QString endOfBody(const QString& bodyXml);

// The main document part around the body (endOfBody); its empty <w:sectPr/>
// is the mark that zipAsDocx completes with the header and footer
// references.
QString documentXml(const QString& bodyXml);

// Section settings of a report on A4 portrait (11906 x 16838 twentieths of a
// point): margins of 18 mm all round, so the widest block the reports hold
// (a grid of photos, 9720) stands within them, the page head and foot
// 7.5 mm from the edges.
QString a4PortraitSectionXml();

// Styles part: Calibri at the size, no space after paragraphs, single lines.
QString standardStylesXml(int baseHalfPoints = 22);

// The inline picture shape used by the header logo and the photo blocks.
QString inlinePicture(long long cx, long long cy, long long drawingId, const QString& drawingName,
                      const QString& relationshipId);

// Packs a document into DOCX bytes: content types, package and document
// relationships, the document (its first <w:sectPr/> completed), the styles
// (when not empty), a header (when there is a readable PNG logo or at least
// one header line), the footer, the media entries in order, then the logo.
// Every entry is deflated at the fastest level. Throws std::logic_error
// "Failed to encode docx archive." when the zip writer gives no bytes.
QByteArray zipAsDocx(const QString& documentXml, const QString& footerText, const QByteArray& logoBytes,
                     const QStringList& headerLines, const QList<ImageRel>& imageRels, const MediaEntries& media,
                     const QString& stylesXml, const QString& sectPrXml = {});

// Pieces of zipAsDocx, open for tests.

// Pixel width and height from a PNG header; none unless the bytes start with
// the PNG signature, hold at least 24 bytes and give non-zero sizes.
std::optional<std::pair<long long, long long>> _pngPixelSize(const QByteArray& bytes);

// The logo's size in the page header, in EMU: at most 1.8 inch wide and,
// with header lines beside it, at most 0.9 inch high; never enlarged. None
// when the bytes are not a readable PNG.
std::optional<std::pair<long long, long long>> headerLogoExtent(const QByteArray& logoBytes, bool withLines);

// The empty space, in twentieths of a point, between the page head's last
// line and the body on every page.
inline constexpr int kHeaderGapTwips = 240;

// The header part. The logo is drawn when the relationship id and both pixel
// sizes are given: at most 1.8 inch wide and, with lines beside it, at most
// 0.9 inch high; never enlarged. It ends with an empty paragraph of
// kHeaderGapTwips exact height that keeps the body off the head.
QString _headerPartXml(std::optional<std::pair<long long, long long>> logoPixels, const QString& logoRelationshipId,
                       const QStringList& lines);

// The footer part: the trimmed text on the left and the page number on the
// right, or the page number alone, centred, when the text is blank.
QString _footerPartXml(const QString& footerText);

}  // namespace tw::ooxml
