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

struct RenderOutcome {
  QByteArray bytes;
  std::exception_ptr error;
};

}  // namespace

QByteArray renderDocx(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images) {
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
  std::optional<QByteArray> out = docx.generate(root);
  if (!out) throw std::logic_error("docx engine returned null bytes for rendered template.");
  return QByteArray(*out);
}

namespace {

RenderOutcome renderCaught(const QByteArray& templateBytes, const Json& textValues, const DocxImageValues& images) {
  RenderOutcome result;
  try {
    result.bytes = renderDocx(templateBytes, textValues, images);
  } catch (...) {
    result.error = std::current_exception();
  }
  return result;
}

}  // namespace

QCoro::Task<QByteArray> render(QByteArray templateBytes, Json textValues, DocxImageValues images) {
  // The future is made in a statement of its own: no temporaries live across
  // the suspension.
  QFuture<RenderOutcome> future =
      QtConcurrent::run(&renderCaught, std::move(templateBytes), std::move(textValues), std::move(images));
  const RenderOutcome outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return outcome.bytes;
}

}  // namespace tw
