#include "extraction_server_double.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace tw::test {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string unquoted(std::string text) {
  text = trimmed(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The parameter of a header value ("form-data; name=\"image\""), or "".
std::string parameter(const std::string& value, const std::string& name) {
  size_t pos = value.find(';');
  while (pos != std::string::npos) {
    const size_t next = value.find(';', pos + 1);
    const std::string item = value.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && lower(trimmed(item.substr(0, eq))) == name) return unquoted(item.substr(eq + 1));
    pos = next;
  }
  return {};
}

// Reads the multipart body into upload; what is wrong with it, or "".
std::string readMultipart(const HttpRequestRecord& request, ExtractionServerDouble::Upload& upload) {
  const std::string contentType = request.header("Content-Type");
  if (lower(contentType).rfind("multipart/form-data", 0) != 0) return "Content-Type is not multipart/form-data";
  const std::string boundary = parameter(contentType, "boundary");
  if (boundary.empty()) return "no boundary";
  const std::string delimiter = "--" + boundary;
  const std::string& body = request.body;
  if (body.rfind(delimiter, 0) != 0) return "body does not open with the boundary";

  std::vector<std::string> parts;
  size_t pos = delimiter.size();
  while (body.compare(pos, 2, "--") != 0) {
    if (body.compare(pos, 2, "\r\n") != 0) return "malformed boundary line";
    pos += 2;
    const size_t next = body.find("\r\n" + delimiter, pos);
    if (next == std::string::npos) return "unterminated part";
    parts.push_back(body.substr(pos, next - pos));
    pos = next + 2 + delimiter.size();
  }
  upload.partCount = parts.size();
  if (parts.size() != 1) return "expected one part, got " + std::to_string(parts.size());

  const std::string& part = parts.front();
  const size_t headEnd = part.find("\r\n\r\n");
  if (headEnd == std::string::npos) return "part without a header block";
  std::string disposition;
  size_t line = 0;
  while (line < headEnd) {
    size_t end = part.find("\r\n", line);
    if (end == std::string::npos || end > headEnd) end = headEnd;
    const std::string header = part.substr(line, end - line);
    const size_t colon = header.find(':');
    if (colon != std::string::npos) {
      const std::string name = lower(trimmed(header.substr(0, colon)));
      const std::string value = trimmed(header.substr(colon + 1));
      if (name == "content-disposition") disposition = value;
      if (name == "content-type") upload.contentType = value;
    }
    line = end + 2;
  }
  upload.bytes = part.substr(headEnd + 4);
  if (lower(disposition).rfind("form-data", 0) != 0) return "part is not form-data";
  upload.partName = parameter(disposition, "name");
  upload.fileName = parameter(disposition, "filename");
  if (upload.partName != "image") return "part is not named image";
  if (upload.fileName.empty()) return "part has no file name";
  if (upload.contentType != "image/jpeg") return "part is not image/jpeg";
  if (upload.bytes.empty()) return "empty file part";
  return {};
}

}  // namespace

ExtractionServerDouble::ExtractionServerDouble(const AccountServerDouble& accounts) : accounts_(accounts) {
  extracted_[kParticularsPath] = "{}";
  extracted_[kLabelPath] = "{}";
  for (const char* path : {kParticularsPath, kLabelPath}) {
    server_.on("POST", path, [this, p = std::string(path)](const HttpRequestRecord& r) { return answer(p, r); });
  }
}

void ExtractionServerDouble::script(const std::string& path, HttpResponseScript reply, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) scripted_[path].push_back(reply);
}

void ExtractionServerDouble::setExtracted(const std::string& path, std::string extractedJson) {
  std::lock_guard lock(mutex_);
  extracted_[path] = std::move(extractedJson);
}

void ExtractionServerDouble::scriptExtracted(const std::string& path, const std::string& extractedJson) {
  script(path, HttpResponseScript::json(200, R"({"success":true,"extracted":)" + extractedJson + "}"));
}

void ExtractionServerDouble::scriptRefusal(const std::string& path, const std::optional<std::string>& error) {
  std::string body = R"({"success":false)";
  if (error) body += R"(,"error":)" + nlohmann::json(*error).dump();
  script(path, HttpResponseScript::json(200, body + "}"));
}

std::vector<ExtractionServerDouble::Upload> ExtractionServerDouble::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

HttpResponseScript ExtractionServerDouble::answer(const std::string& path, const HttpRequestRecord& request) {
  Upload upload;
  upload.path = path;
  upload.authorization = request.header("Authorization");
  if (upload.authorization.rfind("Bearer ", 0) == 0) upload.token = upload.authorization.substr(7);
  upload.authorized = !upload.token.empty() && accounts_.userForAccessToken(upload.token).has_value();
  upload.problem = readMultipart(request, upload);

  std::lock_guard lock(mutex_);
  uploads_.push_back(upload);
  if (!upload.authorized)
    return HttpResponseScript::json(401, R"({"success":false,"error":"Invalid or expired token"})");
  if (!upload.problem.empty()) {
    return HttpResponseScript::json(400, R"({"success":false,"error":"Malformed upload"})");
  }
  auto& queue = scripted_[path];
  if (!queue.empty()) {
    HttpResponseScript reply = queue.front();
    queue.pop_front();
    return reply;
  }
  return HttpResponseScript::json(200, R"({"success":true,"extracted":)" + extracted_[path] + "}");
}

}  // namespace tw::test
