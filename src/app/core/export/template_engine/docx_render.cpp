#include "core/export/template_engine/docx_render.h"

#include "core/export/template_engine/content.h"
#include "core/export/template_engine/docx_errors.h"
#include "core/export/template_engine/docx_template.h"
#include "core/export/xml/xml_text.h"
#include "core/utils/number_text.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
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
    case Json::value_t::number_unsigned: return std::to_string(value.get<unsigned long long>());
    case Json::value_t::number_float: return doubleText(value.get<double>());
    default: return dropInvalidXmlChars(dumpJson(value));
  }
}

// What a worker hands back: its value or the error it ended with, rethrown
// on the awaiting side.
template <typename T>
struct Outcome {
  T value{};
  std::exception_ptr error;

  T take() {
    if (error) std::rethrow_exception(error);
    return std::move(value);
  }
};

template <typename F>
auto caught(F&& work) -> Outcome<decltype(work())> {
  Outcome<decltype(work())> result;
  try {
    result.value = work();
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

}  // namespace

FilledDocx fillDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images,
                    const DocxImageFiles& imageFiles) {
  DocxTemplate docx = DocxTemplate::fromBytes(templateBytes);
  Content root;
  if (!textValues.is_null() && !textValues.is_object()) {
    throw std::invalid_argument("Text values must be a JSON object.");
  }
  if (textValues.is_object()) {
    for (const auto& [key, value] : textValues.items()) {
      if (value.is_array()) {
        throw DocxUnimplementedError("List/repeatable rendering lands in Phase 6D. Tag \"" + key +
                                     "\" was given a List value.");
      }
      root.add(std::make_unique<TextContent>(key, textForm(value)));
    }
  }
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

QCoro::Task<QByteArray> render(QByteArray templateBytes, Json textValues, DocxImageValues images) {
  // The future is made in a statement of its own: no temporaries live across
  // the suspension.
  QFuture<Outcome<QByteArray>> future = QtConcurrent::run(
      [templateBytes = std::move(templateBytes), textValues = std::move(textValues), images = std::move(images)]() {
        return caught([&] { return renderDocx(templateBytes, textValues, images); });
      });
  Outcome<QByteArray> outcome = co_await future;
  co_return outcome.take();
}

QCoro::Task<FilledDocx> fillDocxOnWorker(QByteArray templateBytes, Json textValues, DocxImageValues images,
                                         DocxImageFiles imageFiles) {
  QFuture<Outcome<FilledDocx>> future =
      QtConcurrent::run([templateBytes = std::move(templateBytes), textValues = std::move(textValues),
                         images = std::move(images), imageFiles = std::move(imageFiles)]() {
        return caught([&] { return fillDocx(templateBytes, textValues, images, imageFiles); });
      });
  Outcome<FilledDocx> outcome = co_await future;
  co_return outcome.take();
}

QCoro::Task<qint64> writeDocxOnWorker(FilledDocx docx, QString path) {
  QFuture<Outcome<qint64>> future = QtConcurrent::run(
      [docx = std::move(docx), path = std::move(path)]() { return caught([&] { return writeDocx(docx, path); }); });
  Outcome<qint64> outcome = co_await future;
  co_return outcome.take();
}

}  // namespace tw
