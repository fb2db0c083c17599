#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for testing the network clients
// over real sockets. Each route answers with a script: status, headers, body,
// a delay before the headers, a stall in the middle of the body, or a dropped
// connection. Every request is logged (method, raw target, headers, body).
// The server runs on its own threads; handlers are called on them.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {

struct HttpRequestRecord {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // target without the query
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
};

struct HttpResponseScript {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int delayBeforeHeadersMs = 0;           // wait before answering anything
  std::optional<size_t> stallAfterBytes;  // send this much of the body, then
  int stallMs = 0;                        //   wait this long before the rest
  bool dropBeforeHeaders = false;         // close the connection without an answer
  std::optional<size_t> dropAfterBytes;   // announce the full length, send this much, close

  static HttpResponseScript json(int status, std::string body);
  static HttpResponseScript text(int status, std::string body, std::string contentType = "text/plain");
};

using HttpHandler = std::function<HttpResponseScript(const HttpRequestRecord&)>;

class HttpTestServer {
 public:
  HttpTestServer();  // listening on 127.0.0.1 at a free port
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  uint16_t port() const;
  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  // Exact path routes ("GET", "/v1/jobs"); a later route for the same method
  // and path replaces the earlier one.
  void on(const std::string& method, const std::string& path, HttpResponseScript script);
  void on(const std::string& method, const std::string& path, HttpHandler handler);
  // Routes for every path that starts with prefix; exact routes win.
  void onPrefix(const std::string& method, const std::string& prefix, HttpHandler handler);
  // Answers requests no route takes (default: 404 with an empty body).
  void setFallback(HttpHandler handler);

  std::vector<HttpRequestRecord> requests() const;
  size_t count(const std::string& method, const std::string& path) const;
  void clearLog();

  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tw::test
