#pragma once
// DOCX packages in tests: read a produced package back with libzip, build a
// small template package, parse parts with pugixml, and check that a package
// opens in a real word processor.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

struct PackagePart {
  std::string name;
  QByteArray data;
  int compressionMethod = -1;  // 0 stored, 8 deflated
  long long compressedSize = -1;
};

// Every entry of the zip in stored order, read with libzip (CRC checked).
// Adds a test failure and returns what it could read when the zip is broken.
std::vector<PackagePart> readPackage(const QByteArray& zipBytes);
std::vector<std::string> partNames(const std::vector<PackagePart>& parts);
// The part's bytes; adds a test failure and returns empty bytes when absent.
QByteArray partData(const std::vector<PackagePart>& parts, const std::string& name);
bool hasPart(const std::vector<PackagePart>& parts, const std::string& name);

// The size of the data deflated by zlib at the level, as a zip entry holds it:
// compare with PackagePart::compressedSize to tell the level a writer used.
long long deflatedSize(const QByteArray& data, int level);

// A zip written with libzip holding the files in order. Stored (not
// compressed) when `store`, so a test can find and damage a part's bytes.
QByteArray makeZip(const std::vector<std::pair<std::string, QByteArray>>& files, bool store = false);

// Parses XML bytes the way the engine does (whitespace-only text kept where
// it is an element's only content). Adds a failure when malformed.
std::unique_ptr<pugi::xml_document> parseXml(const QByteArray& bytes);

// A report saved from a job with very long texts: the file is there under a
// name the file system takes (at most 160 bytes here, far below the 255 a
// name may hold) that starts with stemStart and ends with ending, and its
// page footer holds fullVessel whole.
::testing::AssertionResult savedUnderACappedName(const QString& savedPath, const QString& stemStart,
                                                 const QString& ending, const QString& fullVessel);

// The words of bold text in table cells (the tables' headings and labels)
// wider than their cell leaves for text, measured in DejaVu Sans Bold, the
// widest font a word processor puts in Calibri's place: such a word breaks
// inside itself. Each as "word: needs N pt, has M pt". basePt is the size of
// runs without one of their own.
QStringList boldCellWordsThatBreak(const QByteArray& documentXml, double basePt);

// Whether the table row is marked never to split across pages: a
// w:cantSplit that is not turned off (w:val "0" or "false").
bool rowNeverSplits(const pugi::xml_node& row);

// What keeps a report's pages from reading well, each as a line of text:
// a table whose first row is a heading row (every run bold) that is not
// repeated on the pages the table runs onto (w:tblHeader), a later row
// marked as a heading row; a table row of little text that may split across
// pages (no w:cantSplit), and a row that may split kept with the next
// (w:keepNext); a grid of photos whose lead is not kept on the page of its
// first row: the paragraphs above it (back to the first one with text) and,
// when a table stands above them, the paragraphs of its last row (unless
// that row may split) must keep with the next; a paragraph of the body whose text is one of
// `headings` that is not kept with what follows, or a heading not found; a
// page head (header part) whose last paragraph is not an empty line of at
// least minGapTwips exact height, which keeps the body off the head; no page
// head at all.
QStringList pageLayoutFaults(const std::vector<PackagePart>& parts, const QStringList& headings, int minGapTwips = 200);

// What can leave a report's last page with nothing of its body, or off A4,
// each as a line of text: a section whose page is not A4 (portrait or
// landscape) or states no margins; a body that does not end with a
// paragraph, or ends with an empty one that takes a line (a word processor
// lays it out on a page of its own when the text before it ends at the foot
// of a page); a closing paragraph that takes no room after a table whose
// last row (one that never splits) is not kept with it.
QStringList documentEndFaults(const std::vector<PackagePart>& parts);

// Whether `soffice` is on the PATH.
bool wordProcessorAvailable();

// Converts each package to PDF in one headless `soffice` run; true for each
// package that converted. Requires wordProcessorAvailable().
std::vector<bool> convertWithWordProcessor(const std::vector<std::pair<QString, QByteArray>>& packages);

// Whether `soffice` and `pdftotext` are both on the PATH.
bool pdfTextAvailable();

// Converts each package to PDF in one headless `soffice` run and returns the
// text of each as `pdftotext -layout` lays it out, line by line, trailing
// blanks and trailing empty lines removed; none for a package that did not
// convert. Requires pdfTextAvailable().
std::vector<std::optional<QStringList>> pdfTextLines(const std::vector<std::pair<QString, QByteArray>>& packages);

// One converted package's pages, each page's lines as pdftotext -layout
// lays them out (trailing blanks and trailing empty lines removed).
using PdfPages = std::vector<QStringList>;

// Converts each package to PDF in one headless `soffice` run and returns its
// pages; none for a package that did not convert. When `pdfFolder` is given,
// each PDF is copied there as "<label>.pdf" for a look at the pages. Requires
// pdfTextAvailable().
std::vector<std::optional<PdfPages>> pdfPageTexts(const std::vector<std::pair<QString, QByteArray>>& packages,
                                                  const QString& pdfFolder = {});

// One converted page as the eye meets it: the words of its body (the lines
// repeated at the top of every page and the page's last line, its footer,
// left out) joined line by line, and how far down the body its last line
// reaches, from 0 (nothing below the body's top) to 1 (as far as the fullest
// page of the document goes).
struct PdfPageFill {
  double fill = 0;
  QStringList lines;
};

// Converts each package to PDF in one headless `soffice` run and returns its
// pages' fill; none for a package that did not convert. When `pdfFolder` is
// given, each PDF and its package are copied there as "<label>.pdf" and
// "<label>.docx". Requires
// pdfTextAvailable().
std::vector<std::optional<std::vector<PdfPageFill>>> pdfPageFills(
    const std::vector<std::pair<QString, QByteArray>>& packages, const QString& pdfFolder = {});

// The pages, but the last, filled less than half, each described by its
// fill and the lines either side of its end; a page followed by one that
// starts with a line of `sectionStarts` (a part that begins a page by
// design) is left out.
QStringList underfilledPages(const std::vector<PdfPageFill>& pages, const QStringList& sectionStarts = {});

// One line of a converted package's text: its page (from 0) and its text,
// trimmed.
struct PdfLine {
  int page = 0;
  QString text;
};

// Every line of the pages with text, in reading order.
std::vector<PdfLine> pdfLines(const PdfPages& pages);

// Where the first line at or after `from` whose text matches the pattern
// stands in `lines`; -1 when none does.
qsizetype findPdfLine(const std::vector<PdfLine>& lines, const QString& pattern, qsizetype from = 0);

// Queues the package for conversion with `soffice`; the queued packages are
// converted together when the test program ends, and each one that does not
// convert fails the run with its label. When `soffice` is not installed the
// check is skipped with a message (printed once). Tests that exist only for
// this check GTEST_SKIP when wordProcessorAvailable() is false.
void expectOpensInWordProcessor(const QByteArray& docx, const QString& label);

}  // namespace tw::test
