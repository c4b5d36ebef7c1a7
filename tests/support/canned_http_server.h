// A tiny HTTP server on 127.0.0.1 for the tests of what a client does with odd answers:
// each request gets the raw bytes a function returns for it (status line, headers, body), or
// no answer at all until the server stops. One thread, one connection at a time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tembrola::testing {

class CannedHttpServer {
 public:
  // The answer to a request (its whole text); nothing: keep the connection open unanswered.
  using Answerer = std::function<std::optional<std::string>(const std::string& request)>;

  explicit CannedHttpServer(Answerer answerer) : answerer_(std::move(answerer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    if (::pipe(stopPipe_) != 0) return;
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedHttpServer() {
    if (thread_.joinable()) {
      const char stop = 's';
      (void)!::write(stopPipe_[1], &stop, 1);
      thread_.join();
    }
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]})
      if (fd >= 0) ::close(fd);
  }
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

  // A whole answer with the given status, headers (each ending in CRLF) and body.
  static std::string answer(int status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " Canned\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

 private:
  static constexpr int kPollMs = 50;

  bool stopping() {
    pollfd stop{stopPipe_[0], POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
  }

  void serve() {
    while (true) {
      pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      const std::string request = readRequest(connection);
      ++requests_;
      const std::optional<std::string> reply = answerer_(request);
      if (reply) {
        std::size_t sent = 0;
        while (sent < reply->size()) {
          const ssize_t n = ::send(connection, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
      } else {
        while (!stopping()) ::poll(nullptr, 0, kPollMs);  // hold the line until the end
      }
      ::close(connection);
    }
  }

  // The request's head and as much of its body as Content-Length says.
  static std::string readRequest(int connection) {
    std::string text;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || text.size() < wanted) {
      pollfd in{connection, POLLIN, 0};
      if (::poll(&in, 1, 2000) <= 0) break;
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      const std::size_t headEnd = text.find("\r\n\r\n");
      if (wanted == std::string::npos && headEnd != std::string::npos) {
        std::size_t length = 0;
        const std::size_t field = text.find("Content-Length: ");
        if (field != std::string::npos && field < headEnd) length = std::stoul(text.substr(field + 16));
        wanted = headEnd + 4 + length;
      }
    }
    return text;
  }

  Answerer answerer_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tembrola::testing
