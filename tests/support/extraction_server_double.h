#pragma once
// A stand-in for the extraction server on 127.0.0.1: "/particulars/extract"
// and "/ocr/extract" take a multipart POST with one "image" file part and a
// bearer token issued by the account server double.
//
// A request whose token the account double does not honour is answered 401;
// a body of another shape is answered 400. Otherwise the next scripted reply
// of the path answers (status, body, delay, stall, drop), or by default
// {"success": true, "extracted": <the path's extracted object>}. Every
// request is logged as the double read it.

#include "account_server_double.h"
#include "http_test_server.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {

class ExtractionServerDouble {
 public:
  static constexpr const char* kParticularsPath = "/particulars/extract";
  static constexpr const char* kLabelPath = "/ocr/extract";

  // One request as the double read it.
  struct Upload {
    std::string path;
    std::string authorization;  // the Authorization header as sent, "" without one
    std::string token;          // after "Bearer ", or "" without one
    bool authorized = false;
    std::string problem;  // what is wrong with the multipart body, "" when well formed
    size_t partCount = 0;
    std::string partName;
    std::string fileName;
    std::string contentType;
    std::string bytes;  // the file part's content
  };

  explicit ExtractionServerDouble(const AccountServerDouble& accounts);

  QString baseUrl() const { return server_.baseUrl(); }
  HttpTestServer& http() { return server_; }

  // The next `times` authorized, well-formed requests to path get this reply.
  void script(const std::string& path, HttpResponseScript reply, int times = 1);
  // The "extracted" object (JSON text) of the default reply of path.
  void setExtracted(const std::string& path, std::string extractedJson);
  // The next authorized, well-formed request to path gets a successful reply
  // with this "extracted" value (JSON text); one call per reply, in order.
  void scriptExtracted(const std::string& path, const std::string& extractedJson);
  // The next such request gets a 200 reply {"success": false} with this
  // "error" text, or without one.
  void scriptRefusal(const std::string& path, const std::optional<std::string>& error);

  std::vector<Upload> uploads() const;
  size_t count(const std::string& path) const { return server_.count("POST", path); }

 private:
  HttpResponseScript answer(const std::string& path, const HttpRequestRecord& request);

  const AccountServerDouble& accounts_;
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<HttpResponseScript>> scripted_;
  std::map<std::string, std::string> extracted_;
  std::vector<Upload> uploads_;

  HttpTestServer server_;  // last: stops (joins its threads) before the state above goes
};

}  // namespace tw::test
