/*
 * Builds the XML parts of a Word document as plain strings and packs them into a .docx. The
 * building functions return runs, paragraphs, cells, rows and tables, which callers join into one
 * body. A second group takes such finished XML and steers page breaks by finding tags as literal
 * text, so it depends on the exact spelling the builders write, such as "<w:p>", "<w:p/>" and
 * "<w:tr>". documentXml then closes the body with an empty section mark, which zipAsDocx swaps for
 * the real section before writing the archive. No state is kept between calls.
 */
#include "core/export/xml/ooxml_helpers.h"

#include "core/export/xml/xml_text.h"
#include "core/export/xml/zip_archive.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tw::ooxml {

namespace {

// Goes on the root element of the document, header and footer parts. The fragments built below use
// these prefixes without declaring them, so they are well-formed just inside such a root.
const QString kNamespaces = QStringLiteral(
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"");

// Has to equal the namespace bound to "pic" above: the graphicData uri tells the reader which kind
// of graphic is inside.
const QString kPictureNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");

const QString kRelTypeBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// An inch is 914400 EMU, and at 96 pixels to the inch one pixel is 914400 / 96 = 9525. A logo 192
// pixels wide is thus 1828800 EMU, or 2 inches.
constexpr long long kEmuPerPixel = 9525;
constexpr long long kLogoMaxWidthEmu = 1645920;  // 1.8 inch
constexpr long long kLogoMaxHeightEmu = 822960;  // 0.9 inch
constexpr int kFastestDeflate = 1;

QString declaration() { return QString::fromLatin1(kXmlDeclaration); }

// The three strings go into the attributes as they are, so they must hold no character that needs
// escaping.
QString relationship(const QString& id, const QString& typeName, const QString& target) {
  return QStringLiteral("<Relationship Id=\"") + id + QStringLiteral("\" Type=\"") + kRelTypeBase + typeName +
         QStringLiteral("\" Target=\"") + target + QStringLiteral("\"/>");
}

// a * b / c to the nearest integer, halves away from zero; exact for every
// size a PNG header can state.
long long scaledRound(long long a, long long b, long long c) {
  // A PNG side can be near 2^32 pixels; times 9525 and then times 1645920 that is about 6.7e19,
  // more than 64 bits hold.
  const __int128 num = static_cast<__int128>(a) * b;
  const __int128 twice = 2 * num;
  // Adds half the divisor before the truncating division, with everything doubled so that the half
  // stays whole. For 5 * 1 / 2: twice is 10, plus 2 is 12, divided by 4 gives 3; for -5 it is -12
  // / 4 = -3. c must be positive.
  const __int128 rounded = (twice + (twice >= 0 ? c : -c)) / (2 * static_cast<__int128>(c));
  return static_cast<long long>(rounded);
}

// A row's "can't split" mark turned off: the row says it may split.
const QLatin1String kMaySplit("<w:cantSplit w:val=\"0\"/>");

// With the "auto" rule the line value counts 240ths of a line, so 240 is single spacing.
const QString kSpacingSingle = QStringLiteral("<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>");
// The page head's last paragraph: an empty line of this exact height, so the
// body starts this far below the head's last line on every page, also when
// the head is taller than the top margin and pushes the body down (a word
// processor then starts the body right where the head ends).
const QString kHeaderGapPara =
    QStringLiteral("<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"") + QString::number(kHeaderGapTwips) +
    QStringLiteral("\" w:lineRule=\"exact\"/><w:rPr><w:sz w:val=\"2\"/></w:rPr></w:pPr></w:p>");

// The paragraph that ends a body ending with a table (a document ends with a
// paragraph): a line a tenth of a point high, which takes no room a page
// could miss.
const QString kClosingPara = QStringLiteral(
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"2\" w:lineRule=\"exact\"/>"
    "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>");

// A field is a run sequence that must keep this order: begin, instruction, separate, stored
// result, end. The "1" is the stored result, shown until the word processor works out the real
// page number.
const QString kPageField = QStringLiteral(
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
    "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
    "<w:r><w:t>1</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");

}  // namespace

// Serves element text and attribute values alike, which is why both quote marks are replaced too.
// Give it raw text once: text escaped before would show its entities, as "&amp;" becomes
// "&amp;amp;".
QString xmlEscape(const QString& text) {
  // XML 1.0 can't carry most control characters even as references, so escaping alone would not
  // make such text valid.
  const QString clean = dropInvalidXmlChars(text);
  QString out;
  out.reserve(clean.size() + clean.size() / 8);
  for (const QChar c : clean) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      case u'"': out += QLatin1String("&quot;"); break;
      case u'\'': out += QLatin1String("&apos;"); break;
      default: out += c;
    }
  }
  return out;
}

// The properties are written in the order the format's schema lays down: bold, italic, colour,
// size, underline. Keep a new one in its schema place. The text is escaped here, but colorHex is
// not.
QString run(const QString& text, const RunOptions& options) {
  QString out = QStringLiteral("<w:r><w:rPr>");
  if (options.bold) out += QLatin1String("<w:b/>");
  if (options.italic) out += QLatin1String("<w:i/>");
  if (!options.colorHex.isEmpty()) {
    out += QLatin1String("<w:color w:val=\"") + options.colorHex + QLatin1String("\"/>");
  }
  // Sizes count half points, so 18 means 9 pt. Without a size the run takes the document default,
  // which standardStylesXml sets.
  if (options.halfPointSize) {
    out += QLatin1String("<w:sz w:val=\"") + QString::number(*options.halfPointSize) + QLatin1String("\"/>");
  }
  if (options.underline) out += QLatin1String("<w:u w:val=\"single\"/>");
  out += QLatin1String("</w:rPr><w:t");
  // Without this mark a word processor may drop blanks at the start and end of the text.
  if (options.preserveSpace) out += QLatin1String(" xml:space=\"preserve\"");
  out += QLatin1Char('>') + xmlEscape(text) + QLatin1String("</w:t></w:r>");
  return out;
}

// contentXml is finished XML, not text, and is not escaped. With no alignment the paragraph gets
// no properties element; addParagraphProperty adds one when it is needed.
QString para(const QString& contentXml, const QString& alignment) {
  QString out = QStringLiteral("<w:p>");
  if (!alignment.isEmpty()) {
    out += QLatin1String("<w:pPr><w:jc w:val=\"") + alignment + QLatin1String("\"/></w:pPr>");
  }
  out += contentXml;
  out += QLatin1String("</w:p>");
  return out;
}

// This short form is one that the page break code knows: addParagraphProperty opens it up to hold
// properties, and endOfBody drops it from the end of a body.
QString emptyPara() { return QStringLiteral("<w:p/>"); }

// "Keep with next" stops the heading from being left alone at the foot of a page while its content
// starts on the next.
QString heading(const QString& text, int halfPointSize) {
  return QStringLiteral("<w:p><w:pPr><w:keepNext/></w:pPr>") +
         run(text, RunOptions().withBold().withSize(halfPointSize)) + QStringLiteral("</w:p>");
}

QString placeholderRun(const QString& text) {
  return run(text, RunOptions().withItalic().withColor(QStringLiteral("8B0000")));
}

// The blank between label and value is the last character of the label's run, so that run has to
// preserve its spaces or the two could touch.
QString labelValuePara(const QString& label, const QString& valueXml) {
  return para(run(label + QLatin1Char(' '), RunOptions().withPreserveSpace()) + valueXml);
}

// The key becomes the control's title, while the tag is "text" for each control, so the title is
// what tells them apart. The format expects the id to be unique within the document, and the
// caller has to see to that.
QString textControl(const QString& key, long long id) {
  return QStringLiteral("<w:sdt><w:sdtPr><w:rPr/><w:alias w:val=\"") + xmlEscape(key) +
         QStringLiteral("\"/><w:tag w:val=\"text\"/><w:id w:val=\"") + QString::number(id) +
         QStringLiteral("\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>") + xmlEscape(QStringLiteral("___")) +
         QStringLiteral("</w:t></w:r></w:sdtContent></w:sdt>");
}

// Widths are in twentieths of a point (1440 to the inch). The total is written as given and not
// compared with the sum of the columns; the rows must be finished row XML with cells in grid
// order.
QString table(const QList<int>& columnWidthsDxa, const QStringList& rowsXml, int totalWidthDxa) {
  QString out = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"") + QString::number(totalWidthDxa) +
                QStringLiteral("\" w:type=\"dxa\"/><w:tblBorders>");
  // The sides are in the order the schema asks for. Border size counts eighths of a point, so 4
  // draws a half-point line.
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    out +=
        QLatin1String("<w:") + QLatin1String(side) + QLatin1String(" w:val=\"single\" w:sz=\"4\" w:color=\"000000\"/>");
  }
  out += QLatin1String("</w:tblBorders></w:tblPr><w:tblGrid>");
  for (const int width : columnWidthsDxa) {
    out += QLatin1String("<w:gridCol w:w=\"") + QString::number(width) + QLatin1String("\"/>");
  }
  out += QLatin1String("</w:tblGrid>");
  for (const QString& r : rowsXml) out += r;
  out += QLatin1String("</w:tbl>");
  return out;
}

// A row that does not fit moves to the next page as a whole. Content that may grow taller than a
// page belongs in splittableRow instead.
QString row(const QStringList& cellsXml) {
  QString out = QStringLiteral("<w:tr><w:trPr><w:cantSplit/></w:trPr>");
  for (const QString& c : cellsXml) out += c;
  out += QLatin1String("</w:tr>");
  return out;
}

// Wraps the content in one paragraph, since a cell must hold at least one. Content that consists
// of paragraphs already goes through cellOfParas, because paragraphs can't be nested directly.
QString cell(const QString& contentXml, int widthDxa, const QString& alignment) {
  return QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"") + QString::number(widthDxa) +
         QStringLiteral("\" w:type=\"dxa\"/></w:tcPr>") + para(contentXml, alignment) + QStringLiteral("</w:tc>");
}

// The explicit "0" does more than allow the split: rowMaySplit looks for this exact text as the
// first row property, and the keep-together functions treat a block with such a row more loosely.
// Put nothing ahead of it.
QString splittableRow(const QStringList& cellsXml) {
  QString out = QStringLiteral("<w:tr><w:trPr>") + kMaySplit + QStringLiteral("</w:trPr>");
  for (const QString& c : cellsXml) out += c;
  out += QLatin1String("</w:tr>");
  return out;
}

// tblHeader repeats the row at the top of each page the table reaches. Its paragraphs are also
// kept with the next ones, so the heading row does not end a page with no data row under it.
QString headingRow(const QStringList& cellsXml) {
  QString cells;
  for (const QString& c : cellsXml) cells += c;
  return QStringLiteral("<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>") + keptWithNext(cells) +
         QStringLiteral("</w:tr>");
}

QString headerCell(const QString& text, int widthDxa) { return cell(run(text, RunOptions().withBold()), widthDxa); }

QString fillCell(int widthDxa) { return cell(placeholderRun(QStringLiteral("[fill]")), widthDxa); }

// The strings are complete paragraphs and go in unchanged. An empty list still yields one empty
// paragraph, as a cell without any is invalid.
QString cellOfParas(const QStringList& parasXml, int widthDxa) {
  QString out = QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"") + QString::number(widthDxa) +
                QStringLiteral("\" w:type=\"dxa\"/></w:tcPr>");
  if (parasXml.isEmpty()) {
    out += emptyPara();
  } else {
    for (const QString& p : parasXml) out += p;
  }
  out += QLatin1String("</w:tc>");
  return out;
}

namespace {

// Puts `property` (a paragraph property of the leading group: keepNext,
// keepLines, pageBreakBefore) into the paragraph starting at `at` of `xml`,
// after the leading properties already there; returns the end of the opening.
qsizetype addParagraphProperty(QString& xml, qsizetype at, QLatin1String property) {
  static const QLatin1String kEmpty("<w:p/>");
  static const QLatin1String kOpen("<w:p>");
  static const QLatin1String kProps("<w:pPr>");
  // The self-closing form has no inside to insert into, so it is replaced by an opened paragraph:
  // "<w:p/>" with 6 characters becomes 39 for keepNext.
  if (QStringView(xml).mid(at).startsWith(kEmpty)) {
    const QString replacement = QLatin1String("<w:p><w:pPr>") + property + QLatin1String("</w:pPr></w:p>");
    xml.replace(at, kEmpty.size(), replacement);
    return at + replacement.size();
  }
  qsizetype pos = at + kOpen.size();
  // Paragraph properties must be the first child of the paragraph, so a new element goes right
  // behind the opening tag.
  if (!QStringView(xml).mid(pos).startsWith(kProps)) {
    xml.insert(pos, kProps + property + QLatin1String("</w:pPr>"));
    return pos;
  }
  pos += kProps.size();
  // Steps over the properties that come earlier in the schema. Adding pageBreakBefore to a
  // paragraph that starts with keepNext and then has an alignment puts it between the two.
  // keepNext or keepLines found on the way is not added a second time.
  for (const QLatin1String earlier : {QLatin1String("<w:keepNext/>"), QLatin1String("<w:keepLines/>")}) {
    if (!QStringView(xml).mid(pos).startsWith(earlier)) continue;
    if (earlier == property) return pos;  // there already
    pos += earlier.size();
  }
  xml.insert(pos, property);
  return pos;
}

// Where the next paragraph ("<w:p>" or "<w:p/>") starts from `from`, or -1.
qsizetype nextParagraph(const QString& xml, qsizetype from) {
  while (true) {
    // The bare prefix also starts tags such as "<w:pPr>" and "<w:pgSz", so the character after it
    // decides: ">" or "/" means a paragraph. A paragraph tag with attributes is not matched; the
    // builders here write none.
    const qsizetype at = xml.indexOf(QLatin1String("<w:p"), from);
    if (at < 0) return -1;
    const qsizetype after = at + 4;
    if (after < xml.size() && (xml[after] == u'>' || xml[after] == u'/')) return at;
    from = after;
  }
}

// Marks every row "can't split across pages": into the row's properties
// when it has some (first, ahead of its height), else in properties of its
// own; a row marked already, either way, stays as it is.
void markRowsUnsplit(QString& xml) {
  static const QLatin1String kRow("<w:tr>");
  static const QLatin1String kProps("<w:trPr>");
  static const QLatin1String kEmptyProps("<w:trPr/>");
  static const QLatin1String kPropsEnd("</w:trPr>");
  static const QLatin1String kCantSplit("<w:cantSplit");
  // Insertions land behind the row tag just found, so going on from the end of that tag stays
  // right although the text has grown. Rows of nested tables are visited as well.
  for (qsizetype at = xml.indexOf(kRow); at >= 0; at = xml.indexOf(kRow, at + kRow.size())) {
    const qsizetype inside = at + kRow.size();
    if (QStringView(xml).sliced(inside).startsWith(kProps)) {
      const qsizetype end = xml.indexOf(kPropsEnd, inside);
      // Searched without the tag's end, so it matches the plain mark and the one with val="0"; a
      // splittable row thus keeps its permission. A match beyond this row's closing properties tag
      // belongs to a later row and does not count.
      const qsizetype marked = xml.indexOf(kCantSplit, inside);
      if (end < 0 || (marked >= 0 && marked < end)) continue;
      xml.insert(inside + kProps.size(), QLatin1String("<w:cantSplit/>"));
    } else if (QStringView(xml).sliced(inside).startsWith(kEmptyProps)) {
      xml.replace(inside, kEmptyProps.size(), QLatin1String("<w:trPr><w:cantSplit/></w:trPr>"));
    } else {
      xml.insert(inside, QLatin1String("<w:trPr><w:cantSplit/></w:trPr>"));
    }
  }
}

// Whether the row starting at `at` says it may split (splittableRow).
bool rowMaySplit(const QString& xml, qsizetype at) {
  // `at` must be the position of a real "<w:tr>", so callers rule out -1 first. A permission that
  // is not the first property is not seen.
  static const QLatin1String kRow("<w:tr>");
  static const QLatin1String kProps("<w:trPr>");
  const qsizetype inside = at + kRow.size();
  return QStringView(xml).sliced(inside).startsWith(kProps) &&
         QStringView(xml).sliced(inside + kProps.size()).startsWith(kMaySplit);
}

// One such row anywhere, even in a nested table, is enough. keptTogether and keptWithNext then
// give up on holding the whole block and bind just its start.
bool holdsRowThatMaySplit(const QString& xml) {
  static const QLatin1String kRow("<w:tr>");
  for (qsizetype at = xml.indexOf(kRow); at >= 0; at = xml.indexOf(kRow, at + kRow.size())) {
    if (rowMaySplit(xml, at)) return true;
  }
  return false;
}

// Marks the paragraphs that start in [from, to) of `xml` "keep with next";
// the end of the range moves with the text inserted. Gives the new end.
qsizetype keepParagraphsWithNext(QString& xml, qsizetype from, qsizetype to) {
  // Positions are collected before anything is inserted, so the bound `to` is compared with
  // unchanged text.
  std::vector<qsizetype> starts;
  for (qsizetype at = nextParagraph(xml, from); at >= 0 && at < to; at = nextParagraph(xml, at + 1)) {
    starts.push_back(at);
  }
  const qsizetype before = xml.size();
  // Works from the last paragraph to the first, because each insertion moves everything behind it.
  for (std::size_t i = starts.size(); i-- > 0;) addParagraphProperty(xml, starts[i], QLatin1String("<w:keepNext/>"));
  // A paragraph without properties grows by 28 characters, so a range that ended at 100 with one
  // such paragraph now ends at 128. Callers need the moved end to go on searching.
  return to + (xml.size() - before);
}

}  // namespace

// Binds what stands before the first table, and up to kFirstRowsKept of its rows, to what follows;
// the remaining rows may break across pages. Without a table every paragraph is bound, the last
// one too.
QString keptWithFirstRows(const QString& bodyXml) {
  static const QLatin1String kTable("<w:tbl>");
  static const QLatin1String kRow("<w:tr>");
  static const QLatin1String kRowEnd("</w:tr>");
  QString out = bodyXml;
  const qsizetype table = out.indexOf(kTable);
  if (table < 0) {
    keepParagraphsWithNext(out, 0, out.size());
    return out;
  }
  // The call returns where the table starts after the insertions, so the search for the first row
  // begins at the right place.
  qsizetype at = out.indexOf(kRow, keepParagraphsWithNext(out, 0, table));
  // Stops early at a row that may split: chaining its paragraphs together would work against the
  // split. If that is the first row, the lead text alone is bound to the table.
  for (int kept = 0; kept < kFirstRowsKept && at >= 0 && !rowMaySplit(out, at); ++kept) {
    const qsizetype end = out.indexOf(kRowEnd, at);
    if (end < 0) break;
    at = out.indexOf(kRow, keepParagraphsWithNext(out, at, end));
  }
  return out;
}

// Chains each paragraph to the next except the last: of three, the first and second are marked.
// Where a row may split the block may not fit on one page, so just its start is held together.
QString keptTogether(const QString& bodyXml) {
  if (holdsRowThatMaySplit(bodyXml)) return keptWithFirstRows(bodyXml);
  QString out = bodyXml;
  std::vector<qsizetype> starts;
  for (qsizetype at = nextParagraph(out, 0); at >= 0; at = nextParagraph(out, at + 1)) starts.push_back(at);
  // From the back, so the earlier positions stay valid; the last paragraph
  // keeps its freedom to end the page.
  for (std::size_t i = starts.size(); i-- > 1;)
    addParagraphProperty(out, starts[i - 1], QLatin1String("<w:keepNext/>"));
  // Has to come after the paragraph marks, since the text it inserts would make the collected
  // positions wrong.
  markRowsUnsplit(out);
  return out;
}

// Differs from keptTogether in the last paragraph, which is marked as well, so the block also
// holds on to whatever the caller appends after it.
QString keptWithNext(const QString& bodyXml) {
  if (holdsRowThatMaySplit(bodyXml)) return keptWithFirstRows(bodyXml);
  QString out = bodyXml;
  std::vector<qsizetype> starts;
  for (qsizetype at = nextParagraph(out, 0); at >= 0; at = nextParagraph(out, at + 1)) starts.push_back(at);
  for (std::size_t i = starts.size(); i-- > 0;) addParagraphProperty(out, starts[i], QLatin1String("<w:keepNext/>"));
  markRowsUnsplit(out);
  return out;
}

// Ties the end of the lead to the start of the block, so that the block does not open a page
// without its lead. A long table in the lead can still break in its middle rows.
QString keptAbove(const QString& leadXml, const QString& blockXml) {
  // With nothing to follow, the lead must not be bound to whatever happens to come next.
  if (blockXml.isEmpty()) return leadXml;
  QString lead = leadXml;
  // Word processors join two tables that touch into one; the empty paragraph keeps them apart.
  if (lead.endsWith(QLatin1String("</w:tbl>")) && blockXml.startsWith(QLatin1String("<w:tbl>"))) lead += emptyPara();
  const qsizetype table = lead.indexOf(QLatin1String("<w:tbl>"));
  if (table < 0) return keptWithNext(lead) + blockXml;
  // The start, then the table's last row and what follows the table.
  QString out = keptWithFirstRows(lead);
  // `table` was measured before the insertions, which can only have moved the table further back.
  // Searching from the old place still finds the end of the first table, as no other table ends
  // before it.
  const qsizetype tableEnd = out.indexOf(QLatin1String("</w:tbl>"), table);
  if (tableEnd < 0) return out + blockXml;
  const qsizetype lastRow = out.lastIndexOf(QLatin1String("<w:tr>"), tableEnd);
  // The comparison also covers the -1 of a table without rows. When the last row may split,
  // neither it nor the text after the table is bound.
  if (lastRow > table && !rowMaySplit(out, lastRow)) {
    // The second call needs the table's moved end, which the first returns; from there each
    // paragraph up to the block is bound.
    const qsizetype after = keepParagraphsWithNext(out, lastRow, tableEnd);
    keepParagraphsWithNext(out, after, out.size());
  }
  return out + blockXml;
}

// Estimates from average character widths, without real font metrics or word wrap. 40 characters
// at size 20 in a cell 2400 wide: 120 - 10.8 = 109.2 pt, 5.8 pt a character, so 18 a line and (40
// + 17) / 18 = 3 lines. halfPointSize must be above zero.
int estimatedCellLines(const QStringList& paragraphTexts, int cellWidthDxa, int halfPointSize, bool bold) {
  // 108 twentieths of a point is Word's usual left and right cell margin, so the two take 10.8 pt
  // from the width.
  constexpr double kCellMarginsPt = 2 * 108 / 20.0;
  const double sizePt = halfPointSize / 2.0;
  const double charPt = sizePt * (bold ? 0.62 : 0.58);
  // At least one character a line, so a cell narrower than its margins does not lead to a division
  // by zero below.
  const int perLine = std::max(1, static_cast<int>((cellWidthDxa / 20.0 - kCellMarginsPt) / charPt));
  int lines = 0;
  for (const QString& text : paragraphTexts) {
    // Rounds up to whole lines; an empty paragraph still takes one.
    lines += std::max<int>(1, static_cast<int>((text.size() + perLine - 1) / perLine));
  }
  // A cell without texts counts one line, matching the empty paragraph cellOfParas puts there.
  return std::max(lines, 1);
}

// Takes a line as 1.22 times the font size: size 20 is 10 pt and gives 12.2 pt.
double estimatedLineHeightPt(int halfPointSize) { return halfPointSize / 2.0 * 1.22; }

// The break is a property of the first paragraph, which may sit inside a table cell, so no extra
// empty paragraph is needed. A body without a paragraph comes back unchanged.
QString onNewPage(const QString& bodyXml) {
  QString out = bodyXml;
  const qsizetype first = nextParagraph(out, 0);
  if (first >= 0) addParagraphProperty(out, first, QLatin1String("<w:pageBreakBefore/>"));
  return out;
}

namespace {

// Where the last row of the table that ends `xml` (at `tableEnd`, the start
// of its "</w:tbl>") starts, rows of tables inside its cells passed over;
// -1 when there is none.
qsizetype lastRowOfTableEndingAt(const QString& xml, qsizetype tableEnd) {
  static const QLatin1String kTable("<w:tbl>");
  static const QLatin1String kTableEnd("</w:tbl>");
  static const QLatin1String kRow("<w:tr>");
  int depth = 1;  // inside the table that ends at tableEnd
  // Walks backwards and counts table ends against table starts. If the last row holds a nested
  // table, its end raises depth to 2, its rows are passed over, its start brings depth back to 1,
  // and the next row start is the outer one. A plain backward search would stop at the inner row.
  for (qsizetype at = tableEnd - 1; at >= 0; --at) {
    if (xml[at] != u'<') continue;
    const QStringView tag = QStringView(xml).sliced(at);
    if (tag.startsWith(kTableEnd)) {
      ++depth;
    } else if (tag.startsWith(kTable)) {
      // The table's own start was reached before any row of its own.
      if (--depth == 0) return -1;
    } else if (depth == 1 && tag.startsWith(kRow)) {
      return at;
    }
  }
  return -1;
}

}  // namespace

// Trailing empty paragraphs go first, since they could spill onto a blank page and would hide a
// table that ends the body. If the body is nothing but empty paragraphs, one stays.
QString endOfBody(const QString& bodyXml) {
  static const QLatin1String kEmpty("<w:p/>");
  static const QLatin1String kTableEnd("</w:tbl>");
  QString out = bodyXml;
  while (out.endsWith(kEmpty) && out.size() > kEmpty.size()) out.chop(kEmpty.size());
  if (!out.endsWith(kTableEnd)) return out;
  const qsizetype lastRow = lastRowOfTableEndingAt(out, out.size() - kTableEnd.size());
  // Binds the last row to the closing paragraph added next, so that paragraph can't land alone on
  // a new page. A row that may split is left free.
  if (lastRow >= 0 && !rowMaySplit(out, lastRow)) keepParagraphsWithNext(out, lastRow, out.size());
  out += kClosingPara;
  return out;
}

QString documentXml(const QString& bodyXml) {
  const QString body = endOfBody(bodyXml);
  QString out;
  out.reserve(body.size() + 512);
  out += declaration();
  out += QLatin1String("<w:document ") + kNamespaces + QLatin1String("><w:body>");
  out += body;
  // The empty mark must keep this exact spelling, because zipAsDocx finds it as text, and it must
  // stay the last child of the body, where the format expects the section properties.
  out += QLatin1String("<w:sectPr/></w:body></w:document>");
  return out;
}

// 11906 by 16838 twentieths of a point is 210 by 297 mm. The 1021 margins are about 18 mm and
// leave 11906 - 2042 = 9864 for content. These are inner elements without the enclosing sectPr,
// the form zipAsDocx takes as sectPrXml.
QString a4PortraitSectionXml() {
  return QStringLiteral(
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1021\" w:right=\"1021\" w:bottom=\"1021\" w:left=\"1021\" w:header=\"425\" "
      "w:footer=\"425\" w:gutter=\"0\"/>");
}

// Sets what applies where a run or paragraph states nothing itself: with 20, text without a size
// is 10 pt. Zero space after and single line spacing keep dense tables from growing.
QString standardStylesXml(int baseHalfPoints) {
  const QString size = QString::number(baseHalfPoints);
  return declaration() +
         QStringLiteral(
             "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
             "<w:docDefaults><w:rPrDefault><w:rPr>"
             "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"") +
         size + QStringLiteral("\"/><w:szCs w:val=\"") + size +
         QStringLiteral(
             "\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
             "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
             "</w:pPr></w:pPrDefault></w:docDefaults></w:styles>");
}

// cx and cy are in EMU and are written twice, as the space taken in the line and as the size of
// the picture's shape, and the two should agree. The relationship id must be defined in the
// relationships of the part that holds the drawing; the name and the id are not escaped.
QString inlinePicture(long long cx, long long cy, long long drawingId, const QString& drawingName,
                      const QString& relationshipId) {
  const QString x = QString::number(cx);
  const QString y = QString::number(cy);
  const QString id = QString::number(drawingId);
  QString out;
  out.reserve(1024);
  out += QLatin1String("<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"");
  out += x + QLatin1String("\" cy=\"") + y;
  out += QLatin1String("\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"");
  out += id + QLatin1String("\" name=\"") + drawingName;
  out += QLatin1String("\"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData uri=\"");
  out += kPictureNamespace;
  out += QLatin1String("\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"");
  out += id + QLatin1String("\" name=\"") + drawingName;
  out += QLatin1String("\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"");
  out += relationshipId;
  out += QLatin1String(
      "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
      "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"");
  out += x + QLatin1String("\" cy=\"") + y;
  out += QLatin1String(
      "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
      "</a:graphicData></a:graphic></wp:inline></w:drawing>");
  return out;
}

// Reads the size from the header alone, without decoding the image. After the 8 signature bytes
// come the first chunk's length and type, 4 bytes each, so the width is at 16 and the height at
// 20, which is why 24 bytes are needed.
std::optional<std::pair<long long, long long>> _pngPixelSize(const QByteArray& bytes) {
  static constexpr unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (bytes.size() < 24) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
  for (int i = 0; i < 8; ++i) {
    if (b[i] != kSignature[i]) return std::nullopt;
  }
  // PNG numbers are big-endian: the bytes 0, 0, 1, 44 give 256 + 44 = 300. Each byte is widened
  // before the shift, so a high first byte can't overflow an int.
  auto be32 = [b](int at) {
    return (static_cast<long long>(b[at]) << 24) | (static_cast<long long>(b[at + 1]) << 16) |
           (static_cast<long long>(b[at + 2]) << 8) | static_cast<long long>(b[at + 3]);
  };
  const long long width = be32(16);
  const long long height = be32(20);
  // PNG does not allow a zero side, and such a picture could not be scaled or shown.
  if (width == 0 || height == 0) return std::nullopt;
  return std::make_pair(width, height);
}

namespace {

// Shrinks but does not enlarge, and keeps the proportions. 400 by 300 pixels is 3810000 by 2857500
// EMU; the width limit makes it 1645920 by 1234440. With lines beside it the height limit applies
// as well and gives 1097280 by 822960.
std::pair<long long, long long> logoExtent(std::pair<long long, long long> pixels, bool withLines) {
  long long cx = pixels.first * kEmuPerPixel;
  long long cy = pixels.second * kEmuPerPixel;
  if (cx > kLogoMaxWidthEmu) {
    cy = scaledRound(cy, kLogoMaxWidthEmu, cx);
    cx = kLogoMaxWidthEmu;
  }
  if (withLines && cy > kLogoMaxHeightEmu) {
    cx = scaledRound(cx, kLogoMaxHeightEmu, cy);
    cy = kLogoMaxHeightEmu;
  }
  return {cx, cy};
}

}  // namespace

// Uses the same calculation as the header part, so a caller reserving room gets the size that is
// drawn, provided withLines says whether the header has lines. Empty bytes and anything not read
// as a PNG give no size.
std::optional<std::pair<long long, long long>> headerLogoExtent(const QByteArray& logoBytes, bool withLines) {
  const auto pixels = logoBytes.isEmpty() ? std::nullopt : _pngPixelSize(logoBytes);
  if (!pixels) return std::nullopt;
  return logoExtent(*pixels, withLines);
}

// Without lines the logo stands centred by itself; with lines a borderless table puts it on the
// left and the lines on the right.
QString _headerPartXml(std::optional<std::pair<long long, long long>> logoPixels, const QString& logoRelationshipId,
                       const QStringList& lines) {
  QString drawing;
  // Both are needed: a drawing without a relationship would refer to no picture.
  if (logoPixels && !logoRelationshipId.isEmpty()) {
    const auto [cx, cy] = logoExtent(*logoPixels, !lines.isEmpty());
    drawing = inlinePicture(cx, cy, 8888, QStringLiteral("Header Logo"), logoRelationshipId);
  }

  // The root tag is left open here; the text added next in either branch starts with its ">".
  QString out = declaration() + QLatin1String("<w:hdr ") + kNamespaces;
  if (lines.isEmpty()) {
    out += QLatin1String("><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r>") + drawing +
           QLatin1String("</w:r></w:p>") + kHeaderGapPara + QLatin1String("</w:hdr>");
    return out;
  }
  // Percent widths count fiftieths of a percent: 5000 is the full width, 2000 is 40% for the logo
  // and 3000 is 60% for the lines.
  out += QLatin1String(
      "><w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
      "<w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"pct\"/></w:tcPr>");
  if (!drawing.isEmpty()) {
    out += QLatin1String("<w:p><w:pPr>") + kSpacingSingle + QLatin1String("</w:pPr><w:r>") + drawing +
           QLatin1String("</w:r></w:p>");
  } else {
    // The cell keeps a paragraph without a logo too, and so the lines hold their place on the
    // right.
    out += QLatin1String("<w:p><w:pPr>") + kSpacingSingle + QLatin1String("</w:pPr></w:p>");
  }
  out += QLatin1String("</w:tc><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"pct\"/></w:tcPr>");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // The first line is bold, and each is 9 pt. Spacing stands ahead of the alignment, as the
    // schema orders them.
    out += QLatin1String("<w:p><w:pPr>") + kSpacingSingle + QLatin1String("<w:jc w:val=\"right\"/></w:pPr>") +
           run(lines[i], RunOptions().withBold(i == 0).withSize(18)) + QLatin1String("</w:p>");
  }
  // The gap paragraph also gives the part the closing paragraph it needs after a table.
  out += QLatin1String("</w:tc></w:tr></w:tbl>") + kHeaderGapPara + QLatin1String("</w:hdr>");
  return out;
}

// Text that is blank after trimming counts as none, and the page number is then centred; otherwise
// the text takes the left half and the number the right.
QString _footerPartXml(const QString& footerText) {
  const QString text = footerText.trimmed();
  QString out = declaration() + QLatin1String("<w:ftr ") + kNamespaces;
  if (!text.isEmpty()) {
    out += QLatin1String(
               "><w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/></w:tblPr>"
               "<w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>"
               "<w:tc><w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/></w:tcPr><w:p>") +
           run(text) +
           QLatin1String(
               "</w:p></w:tc><w:tc><w:tcPr><w:tcW w:w=\"2500\" w:type=\"pct\"/></w:tcPr>"
               "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr>") +
           kPageField + QLatin1String("</w:p></w:tc></w:tr></w:tbl><w:p/></w:ftr>");
  } else {
    out +=
        QLatin1String("><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") + kPageField + QLatin1String("</w:p></w:ftr>");
  }
  return out;
}

// The content types, the relationships, the section references and the archive entries must all
// name the same parts, or a word processor may reject the file. The flags below are therefore
// worked out once and used in each place. The footer is written in every case, the header just for
// a logo or lines.
QByteArray zipAsDocx(const QString& documentXml, const QString& footerText, const QByteArray& logoBytes,
                     const QStringList& headerLines, const QList<ImageRel>& imageRels, const MediaEntries& media,
                     const QString& stylesXml, const QString& sectPrXml) {
  // A logo that does not read as a PNG is treated as absent, so no header picture, relationship or
  // media entry is written for it.
  const auto logoPixels = logoBytes.isEmpty() ? std::nullopt : _pngPixelSize(logoBytes);
  const bool hasLogo = logoPixels.has_value();
  const bool hasHeader = hasLogo || !headerLines.isEmpty();
  const bool imageTypes = hasLogo || !media.isEmpty();
  const bool hasStyles = !stylesXml.isEmpty();

  QString contentTypes = declaration();
  contentTypes += QLatin1String(
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
  // Types go by file extension, so media names have to end in one of these three to have a type.
  if (imageTypes) {
    contentTypes += QLatin1String(
        "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>");
  }
  contentTypes += QLatin1String(
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>");
  if (hasStyles) {
    contentTypes += QLatin1String(
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>");
  }
  if (hasHeader) {
    contentTypes += QLatin1String(
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
  }
  contentTypes += QLatin1String(
      "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>");

  QString documentRels = declaration();
  documentRels +=
      QLatin1String("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
  // These ids are what the pictures in the body embed. They must differ from one another and from
  // the fixed ids added below.
  for (const ImageRel& rel : imageRels) {
    documentRels += relationship(rel.id, QStringLiteral("image"), rel.target);
  }
  if (hasHeader) {
    documentRels += relationship(QStringLiteral("rIdHeader1"), QStringLiteral("header"), QStringLiteral("header1.xml"));
  }
  documentRels += relationship(QStringLiteral("rIdFooter1"), QStringLiteral("footer"), QStringLiteral("footer1.xml"));
  if (hasStyles) {
    documentRels += relationship(QStringLiteral("rIdStyles1"), QStringLiteral("styles"), QStringLiteral("styles.xml"));
  }
  documentRels += QLatin1String("</Relationships>");

  // The schema wants the header and footer references ahead of page size and margins, so sectPrXml
  // follows them.
  QString sectPr = QStringLiteral("<w:sectPr>");
  if (hasHeader) {
    sectPr += QLatin1String("<w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>");
  }
  sectPr += QLatin1String("<w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>");
  sectPr += sectPrXml;
  sectPr += QLatin1String("</w:sectPr>");
  QByteArray document;
  {
    static const QString kMark = QStringLiteral("<w:sectPr/>");
    // Typed text can't match the mark, since xmlEscape turns its "<" into "&lt;". Without the mark
    // the document is packed as it came, with no header or footer attached.
    const qsizetype at = documentXml.indexOf(kMark);
    if (at < 0) {
      document = documentXml.toUtf8();
    } else {
      document = QStringView(documentXml).left(at).toUtf8();
      document += sectPr.toUtf8();
      document += QStringView(documentXml).mid(at + kMark.size()).toUtf8();
    }
  }

  const QString packageRels =
      declaration() +
      QLatin1String("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
      relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")) +
      QLatin1String("</Relationships>");

  std::vector<ZipEntry> entries;
  // Nine is the most fixed entries there can be: types, three relationship parts, document,
  // styles, header, footer and logo.
  entries.reserve(9 + media.size());
  entries.push_back({"[Content_Types].xml", contentTypes.toUtf8(), std::nullopt});
  entries.push_back({"_rels/.rels", packageRels.toUtf8(), std::nullopt});
  entries.push_back({"word/_rels/document.xml.rels", documentRels.toUtf8(), std::nullopt});
  entries.push_back({"word/document.xml", std::move(document), std::nullopt});
  if (hasStyles) entries.push_back({"word/styles.xml", stylesXml.toUtf8(), std::nullopt});
  if (hasHeader) {
    // An empty id makes _headerPartXml leave the drawing out.
    const QString logoRelId = hasLogo ? QStringLiteral("rIdHeaderLogo1") : QString();
    entries.push_back({"word/header1.xml", _headerPartXml(logoPixels, logoRelId, headerLines).toUtf8(), std::nullopt});
    // Relationships belong to the part that uses them, so the header's logo is declared here and
    // not among the document's. The target is relative to the "word" folder.
    if (hasLogo) {
      const QString headerRels =
          declaration() +
          QLatin1String(
              "<Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
          relationship(logoRelId, QStringLiteral("image"), QStringLiteral("media/pageLogo.png")) +
          QLatin1String("</Relationships>");
      entries.push_back({"word/_rels/header1.xml.rels", headerRels.toUtf8(), std::nullopt});
    }
  }
  entries.push_back({"word/footer1.xml", _footerPartXml(footerText).toUtf8(), std::nullopt});
  // The names are used as full paths in the archive, so they must include "word/" and must not be
  // the logo's own path below.
  for (const auto& [name, bytes] : media) entries.push_back({name.toStdString(), bytes, std::nullopt});
  if (hasLogo) entries.push_back({"word/media/pageLogo.png", logoBytes, std::nullopt});

  auto zipped = writeZipArchive(entries, kFastestDeflate);
  // Failure ends in an exception, so a caller that gets bytes back has a non-empty archive.
  if (!zipped || zipped->isEmpty()) throw std::logic_error("Failed to encode docx archive.");
  return std::move(*zipped);
}

}  // namespace tw::ooxml
