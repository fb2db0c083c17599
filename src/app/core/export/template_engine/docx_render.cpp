/*
 * Fills a DOCX template from JSON text values and images, and writes the result either to memory
 * or to a file. The fill parses the package, gathers the values into one content tree and hands
 * back unwritten parts; zipping is a separate step, so one fill can go to either output. The
 * coroutine versions run the same synchronous functions on a worker and share no state with each
 * other.
 */
#include "core/export/template_engine/docx_render.h"

#include "core/async/off_thread.h"
#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_template.h"
#include "core/export/xml/xml_text.h"
#include "core/utils/number_text.h"

#include <stdexcept>

namespace tw {

namespace {

// The value's text, UTF-8, without the characters XML does not allow.
std::string textForm(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return dropInvalidXmlChars(value.get_ref<const std::string&>());
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer: return std::to_string(value.get<long long>());
    // Unsigned values keep their own case: 18446744073709551615 read as a signed long long would
    // come out as -1.
    case Json::value_t::number_unsigned: return std::to_string(value.get<unsigned long long>());
    case Json::value_t::number_float: return doubleText(value.get<double>());
    // Objects land here and are written as their JSON text, including arrays nested inside them; a
    // top-level array is refused by fillDocx first.
    default: return dropInvalidXmlChars(dumpJson(value));
  }
}

}  // namespace

FilledDocx fillDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images,
                    const DocxImageFiles& imageFiles) {
  DocxTemplate docx = DocxTemplate::fromBytes(templateBytes);
  Content root;
  // Null passes as "no text values". The template is parsed before this check, so an unreadable
  // template is reported ahead of a wrong value type.
  if (!textValues.is_null() && !textValues.is_object()) {
    throw std::invalid_argument("Text values must be a JSON object.");
  }
  if (textValues.is_object()) {
    for (const auto& [key, value] : textValues.items()) {
      // An empty array is refused too. The throw comes before docx.fill, so no control has been
      // touched yet.
      if (value.is_array()) {
        throw DocxUnimplementedError("List/repeatable rendering lands in Phase 6D. Tag \"" + key +
                                     "\" was given a List value.");
      }
      root.add(std::make_unique<TextContent>(key, textForm(value)));
    }
  }
  // Text, image bytes and image files are added in that order, which the precedence between equal
  // keys rests on. A skipped entry leaves a text value of its key in force.
  for (const auto& [key, bytes] : images) {
    if (!bytes) continue;
    root.add(std::make_unique<ImageContent>(key.toStdString(), *bytes));
  }
  for (const auto& [key, file] : imageFiles) root.add(ImageContent::fromFile(key.toStdString(), file));
  return FilledDocx{docx.fill(root)};
}

QByteArray renderDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images) {
  std::optional<QByteArray> out =
      writeZipArchive(fillDocx(templateBytes, textValues, images).parts, DocxTemplate::kDeflateLevel);
  if (!out) throw std::logic_error("docx engine returned null bytes for rendered template.");
  return QByteArray(*out);
}

qint64 writeDocx(const FilledDocx& docx, const QString& path) {
  return writeZipArchiveFile(docx.parts, DocxTemplate::kDeflateLevel, path);
}

// Each task is made in a statement of its own and then awaited: no
// temporaries live across the suspension.
QCoro::Task<QByteArray> render(QByteArray templateBytes, Json textValues, DocxImageValues images) {
  // The closure owns its inputs, so the worker does not depend on the caller's objects staying
  // alive.
  QCoro::Task<QByteArray> rendering =
      runOffThread([templateBytes = std::move(templateBytes), textValues = std::move(textValues),
                    images = std::move(images)]() { return renderDocx(templateBytes, textValues, images); });
  co_return co_await std::move(rendering);
}

QCoro::Task<FilledDocx> fillDocxOnWorker(QByteArray templateBytes, Json textValues, DocxImageValues images,
                                         DocxImageFiles imageFiles) {
  QCoro::Task<FilledDocx> filling = runOffThread(
      [templateBytes = std::move(templateBytes), textValues = std::move(textValues), images = std::move(images),
       imageFiles = std::move(imageFiles)]() { return fillDocx(templateBytes, textValues, images, imageFiles); });
  co_return co_await std::move(filling);
}

QCoro::Task<qint64> writeDocxOnWorker(FilledDocx docx, QString path) {
  QCoro::Task<qint64> writing =
      runOffThread([docx = std::move(docx), path = std::move(path)]() { return writeDocx(docx, path); });
  co_return co_await std::move(writing);
}

}  // namespace tw
