#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tw::test {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

std::string HttpRequestRecord::header(const std::string& name) const {
  const std::string key = lower(name);
  for (const auto& [k, v] : headers) {
    if (lower(k) == key) return v;
  }
  return {};
}

bool HttpRequestRecord::hasHeader(const std::string& name) const {
  const std::string key = lower(name);
  return std::any_of(headers.begin(), headers.end(), [&](const auto& kv) { return lower(kv.first) == key; });
}

HttpResponseScript HttpResponseScript::json(int status, std::string body) {
  HttpResponseScript s;
  s.status = status;
  s.headers = {{"Content-Type", "application/json"}};
  s.body = std::move(body);
  return s;
}

HttpResponseScript HttpResponseScript::text(int status, std::string body, std::string contentType) {
  HttpResponseScript s;
  s.status = status;
  s.headers = {{"Content-Type", std::move(contentType)}};
  s.body = std::move(body);
  return s;
}

struct HttpTestServer::Impl {
  int listenFd = -1;
  uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptThread;

  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, HttpHandler> exact;
  std::vector<std::tuple<std::string, std::string, HttpHandler>> prefixes;
  HttpHandler fallback;
  std::vector<HttpRequestRecord> log;
  std::vector<std::thread> connections;
  std::vector<int> connectionFds;

  // Sleeps in small steps so that stop() is never held up by a long delay.
  void sleepMs(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }

  // Reads more bytes into buf; false on close, error or stop.
  bool readMore(int fd, std::string& buf) {
    while (!stopping) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 50);
      if (r < 0) return false;
      if (r == 0) continue;
      char tmp[65536];
      const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
      if (n <= 0) return false;
      buf.append(tmp, size_t(n));
      return true;
    }
    return false;
  }

  HttpHandler findHandler(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex);
    auto it = exact.find({method, path});
    if (it != exact.end()) return it->second;
    for (const auto& [m, prefix, handler] : prefixes) {
      if (m == method && path.rfind(prefix, 0) == 0) return handler;
    }
    return fallback;
  }

  void serve(int fd) {
    std::string buf;
    while (!stopping) {
      size_t headerEnd;
      while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore(fd, buf)) return;
      }
      HttpRequestRecord req;
      const std::string head = buf.substr(0, headerEnd);
      buf.erase(0, headerEnd + 4);
      size_t lineEnd = head.find("\r\n");
      const std::string requestLine = head.substr(0, lineEnd);
      const size_t sp1 = requestLine.find(' ');
      const size_t sp2 = requestLine.find(' ', sp1 + 1);
      if (sp1 == std::string::npos || sp2 == std::string::npos) return;
      req.method = requestLine.substr(0, sp1);
      req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
      const size_t q = req.target.find('?');
      req.path = req.target.substr(0, q);
      req.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
      size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
      while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(pos, end - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(" \t"));
          req.headers.emplace_back(line.substr(0, colon), value);
        }
        pos = end + 2;
      }
      if (lower(req.header("Transfer-Encoding")) == "chunked") {
        while (true) {
          size_t le;
          while ((le = buf.find("\r\n")) == std::string::npos) {
            if (!readMore(fd, buf)) return;
          }
          const size_t chunk = std::stoul(buf.substr(0, le), nullptr, 16);
          buf.erase(0, le + 2);
          while (buf.size() < chunk + 2) {
            if (!readMore(fd, buf)) return;
          }
          req.body.append(buf, 0, chunk);
          buf.erase(0, chunk + 2);
          if (chunk == 0) break;
        }
      } else {
        const std::string cl = req.header("Content-Length");
        const size_t length = cl.empty() ? 0 : std::stoul(cl);
        buf.reserve(length);  // large uploads grow the buffer once
        while (buf.size() < length) {
          if (!readMore(fd, buf)) return;
        }
        if (buf.size() == length) {
          req.body = std::move(buf);
          buf.clear();
        } else {
          req.body = buf.substr(0, length);
          buf.erase(0, length);
        }
      }
      if (lower(req.header("Expect")) == "100-continue") {
        // The body was already read above only if the client sent it; clients
        // that wait for 100 get it here (rare with Qt).
      }

      {
        std::lock_guard lock(mutex);
        log.push_back(req);
      }
      HttpHandler handler = findHandler(req.method, req.path);
      HttpResponseScript script;
      if (handler) {
        script = handler(req);
      } else {
        script.status = 404;
      }

      if (script.delayBeforeHeadersMs > 0) sleepMs(script.delayBeforeHeadersMs);
      if (stopping || script.dropBeforeHeaders) return;

      std::string out = "HTTP/1.1 " + std::to_string(script.status) + " " + reasonPhrase(script.status) + "\r\n";
      bool hasLength = false;
      for (const auto& [k, v] : script.headers) {
        if (lower(k) == "content-length") hasLength = true;
        out += k + ": " + v + "\r\n";
      }
      if (!hasLength) out += "Content-Length: " + std::to_string(script.body.size()) + "\r\n";
      const bool close = lower(req.header("Connection")) == "close";
      out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
      out += "\r\n";
      if (!sendAll(fd, out.data(), out.size())) return;

      const std::string& body = script.body;
      size_t limit = body.size();
      if (script.dropAfterBytes) limit = std::min(limit, *script.dropAfterBytes);
      size_t sent = 0;
      if (script.stallAfterBytes && *script.stallAfterBytes < limit) {
        if (!sendAll(fd, body.data(), *script.stallAfterBytes)) return;
        sent = *script.stallAfterBytes;
        sleepMs(script.stallMs);
        if (stopping) return;
      }
      if (!sendAll(fd, body.data() + sent, limit - sent)) return;
      if (script.dropAfterBytes && *script.dropAfterBytes < body.size()) return;
      if (close) return;
    }
  }

  void acceptLoop() {
    while (!stopping) {
      pollfd p{listenFd, POLLIN, 0};
      const int r = ::poll(&p, 1, 50);
      if (r <= 0) continue;
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex);
      connectionFds.push_back(fd);
      connections.emplace_back([this, fd]() {
        serve(fd);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        std::lock_guard inner(mutex);
        connectionFds.erase(std::remove(connectionFds.begin(), connectionFds.end(), fd), connectionFds.end());
      });
    }
  }
};

HttpTestServer::HttpTestServer() : impl_(std::make_unique<Impl>()) {
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl_->listenFd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listenFd, 64) != 0) {
    ::close(impl_->listenFd);
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->acceptThread = std::thread([this]() { impl_->acceptLoop(); });
}

HttpTestServer::~HttpTestServer() { stop(); }

void HttpTestServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->connectionFds) ::shutdown(fd, SHUT_RDWR);
    threads.swap(impl_->connections);
  }
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
  ::close(impl_->listenFd);
}

uint16_t HttpTestServer::port() const { return impl_->port; }

QString HttpTestServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port); }

void HttpTestServer::on(const std::string& method, const std::string& path, HttpResponseScript script) {
  on(method, path, [script](const HttpRequestRecord&) { return script; });
}

void HttpTestServer::on(const std::string& method, const std::string& path, HttpHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->exact[{method, path}] = std::move(handler);
}

void HttpTestServer::onPrefix(const std::string& method, const std::string& prefix, HttpHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->prefixes.emplace_back(method, prefix, std::move(handler));
}

void HttpTestServer::setFallback(HttpHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(handler);
}

std::vector<HttpRequestRecord> HttpTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

size_t HttpTestServer::count(const std::string& method, const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  return size_t(std::count_if(impl_->log.begin(), impl_->log.end(),
                              [&](const HttpRequestRecord& r) { return r.method == method && r.path == path; }));
}

void HttpTestServer::clearLog() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

}  // namespace tw::test
