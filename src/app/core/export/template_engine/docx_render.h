#pragma once
// The template engine's entry point: fills the content controls of a DOCX
// package with text values and images, each under its control's alias.

#include "core/export/xml/zip_archive.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

// Image bytes by control key, in order; an entry without bytes is skipped.
using DocxImageValues = std::vector<std::pair<QString, std::optional<QByteArray>>>;
// Image files by control key, in order: each placed like an image of its
// bytes, the file read only when the package is written.
using DocxImageFiles = std::vector<std::pair<QString, QString>>;

// A filled package not yet written: its parts in order, media placed from
// files still files.
struct FilledDocx {
  std::vector<ZipEntry> parts;
};

// Fills the template and returns the new package bytes.
//
// `textValues` is a JSON object, key -> value: a string is written as it is,
// null as the empty text, any other scalar by its text form; an array fails
// with DocxUnimplementedError naming the key. An image replaces a text value
// of the same key. Characters XML 1.0 does not allow are dropped from every
// text written. A text of several lines ("\n", "\r\n" or "\r" between them)
// is written with a break between lines and turns its control into a
// rich-text control; blanks a word processor would drop are kept. Throws DocxTemplateError for a package or control
// that cannot be filled, std::logic_error "docx engine returned null bytes for rendered template." when no package
// comes out.
//
// Synchronous and self-contained: run it on a worker thread.
QByteArray renderDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images);

// renderDocx on a QtConcurrent worker, awaited; errors are rethrown here.
QCoro::Task<QByteArray> render(QByteArray templateBytes, Json textValues, DocxImageValues images);

// The fill of renderDocx, with images from files besides (placed after the
// images of bytes: a key in both takes the file), left unwritten. Throws as
// renderDocx does.
FilledDocx fillDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images,
                    const DocxImageFiles& imageFiles = {});

// Writes a filled package into a new file at `path`, flushed to disk: the
// package renderDocx would give, made as it is written, so that memory holds
// a few media parts at a time however many the package has. Its size in
// bytes. Throws ZipError (a media file that cannot be read, a failed write)
// and then leaves no file at the path.
qint64 writeDocx(const FilledDocx& docx, const QString& path);

// fillDocx and writeDocx on QtConcurrent workers, awaited; errors are
// rethrown here.
QCoro::Task<FilledDocx> fillDocxOnWorker(QByteArray templateBytes, Json textValues, DocxImageValues images,
                                         DocxImageFiles imageFiles);
QCoro::Task<qint64> writeDocxOnWorker(FilledDocx docx, QString path);

}  // namespace tw
