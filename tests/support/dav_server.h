// A real CalDAV server for the tests: Radicale or Xandikos on 127.0.0.1 with a free port, a
// temporary folder, one user with a password and one calendar collection. Xandikos has no
// authentication of its own, so a small proxy (dav_auth_proxy.py) checks Basic credentials in
// front of it. The server runs in a process group of its own, stopped when the object ends.
//
//   DavServer server(DavServerKind::kRadicale);
//   ASSERT_TRUE(server.running()) << server.problem();   // a missing server fails the test
//   DavPhone phone(server);                              // the other device (dav_phone.h)
//   phone.put("a.ics", ics);
//   auto session = openDavSession({server.calendarUrl(), server.user(), server.password()});
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/command_run.h"
#include "support/temp_folder.h"

#ifndef TEMBROLA_TEST_SUPPORT
#error "TEMBROLA_TEST_SUPPORT must name tests/support"
#endif

namespace tembrola::testing {

enum class DavServerKind { kRadicale, kXandikos };

inline const char* davServerName(DavServerKind kind) {
  return kind == DavServerKind::kRadicale ? "Radicale" : "Xandikos";
}

// The Debian Python, not whatever python3 comes first on PATH: the servers' modules live there.
inline constexpr const char* kSystemPython = "/usr/bin/python3";
inline constexpr const char* kRadicaleProgram = "/usr/bin/radicale";
inline constexpr const char* kXandikosProgram = "/usr/bin/xandikos";

// A port on 127.0.0.1 that nothing listens on right now (0 when none could be had).
inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Whether something accepts connections on 127.0.0.1:`port`.
inline bool loopbackPortAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

class DavServer {
 public:
  static constexpr std::chrono::seconds kStartLimit{15};
  static constexpr std::chrono::milliseconds kPollStep{20};
  static constexpr std::chrono::seconds kStopLimit{5};

  explicit DavServer(DavServerKind kind, std::string user = "ana", std::string password = "s3cret pass")
      : kind_(kind), user_(std::move(user)), password_(std::move(password)) {
    port_ = freeLoopbackPort();
    backendPort_ = kind_ == DavServerKind::kXandikos ? freeLoopbackPort() : 0;
    if (port_ == 0 || (kind_ == DavServerKind::kXandikos && backendPort_ == 0)) {
      problem_ = "no free port on 127.0.0.1";
      return;
    }
    std::filesystem::create_directories(folder_ / "collections");
    if (!start()) return;
    calendarUrl_ = makeCalendar("tembrola", "Tembrola tests");
  }
  ~DavServer() { stop(); }
  DavServer(const DavServer&) = delete;
  DavServer& operator=(const DavServer&) = delete;

  // Whether the server runs and its first calendar was made; problem() says why not.
  bool running() const { return pgid_ > 0 && !calendarUrl_.empty(); }
  const std::string& problem() const { return problem_; }
  DavServerKind kind() const { return kind_; }
  const char* name() const { return davServerName(kind_); }
  int port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // http://127.0.0.1:PORT/
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The calendar collection made at start, ending in '/'.
  const std::string& calendarUrl() const { return calendarUrl_; }

  // A further calendar collection (MKCALENDAR by the phone script); its URL, "" on failure
  // (problem() says why).
  std::string makeCalendar(const std::string& segment, const std::string& displayName) {
    const std::string url = baseUrl() + homePath() + segment + "/";
    const CommandResult made = runCommand(kSystemPython, {TEMBROLA_TEST_SUPPORT "/dav_phone.py", "mkcalendar", url,
                                                         user_, password_, displayName});
    if (made.status != 0) {
      problem_ = std::string(name()) + " did not make the calendar " + url + ": " + made.err;
      return "";
    }
    return url;
  }

  // Ends the server (its whole process group); the folder stays for restart().
  void stop() {
    if (pgid_ <= 0) return;
    ::kill(-pgid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    for (pid_t& child : children_) {
      while (::waitpid(child, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(-pgid_, SIGKILL);
          ::waitpid(child, nullptr, 0);
          break;
        }
        std::this_thread::sleep_for(kPollStep);
      }
    }
    children_.clear();
    pgid_ = 0;
  }

  // Starts it again on the same port and folder, with the same calendars.
  bool restart() {
    stop();
    return start();
  }

 private:
  std::string homePath() const { return kind_ == DavServerKind::kRadicale ? user_ + "/" : "user/calendars/"; }

  bool start() {
    const std::string log = (folder_ / "server.log").string();
    if (kind_ == DavServerKind::kRadicale) {
      if (!programExists(kRadicaleProgram)) return false;
      writeRadicaleConfig();
      spawn({kSystemPython, kRadicaleProgram, "-C", (folder_ / "config").string()}, log);
    } else {
      if (!programExists(kXandikosProgram)) return false;
      spawn({kSystemPython, kXandikosProgram, "-d", (folder_ / "collections").string(), "-l", "127.0.0.1", "-p",
             std::to_string(backendPort_), "--autocreate"},
            log);
      spawn({kSystemPython, TEMBROLA_TEST_SUPPORT "/dav_auth_proxy.py", std::to_string(port_),
             std::to_string(backendPort_), user_, password_},
            (folder_ / "proxy.log").string());
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!(loopbackPortAnswers(port_) && (backendPort_ == 0 || loopbackPortAnswers(backendPort_)))) {
      if (std::chrono::steady_clock::now() > deadline || anyChildEnded()) {
        problem_ = std::string(name()) + " did not start: " + fileBytes(folder_ / "server.log");
        stop();
        return false;
      }
      std::this_thread::sleep_for(kPollStep);
    }
    return true;
  }

  bool programExists(const char* program) {
    if (::access(program, X_OK) == 0) return true;
    problem_ = std::string(program) + " is missing (scripts/install-deps installs it)";
    return false;
  }

  void writeRadicaleConfig() {
    std::ofstream(folder_ / "users") << user_ << ':' << password_ << '\n';
    std::ofstream(folder_ / "config") << "[server]\nhosts = 127.0.0.1:" << port_ << "\n"
                                      << "[auth]\ntype = htpasswd\nhtpasswd_filename = " << (folder_ / "users").string()
                                      << "\nhtpasswd_encryption = plain\n"
                                      << "[storage]\nfilesystem_folder = " << (folder_ / "collections").string()
                                      << "\n[web]\ntype = none\n[logging]\nlevel = warning\n";
  }

  // Runs `arguments` in the server's process group, output to `log`.
  void spawn(const std::vector<std::string>& arguments, const std::string& log) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, pgid_ > 0 ? pgid_ : 0);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      const int nothing = ::open("/dev/null", O_RDONLY);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      if (nothing >= 0) ::dup2(nothing, 0);
      std::vector<char*> argv;
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (child < 0) return;
    if (pgid_ <= 0) pgid_ = child;
    ::setpgid(child, pgid_);  // also here, so the group exists before either side runs on
    children_.push_back(child);
  }

  bool anyChildEnded() {
    for (const pid_t child : children_)
      if (::waitpid(child, nullptr, WNOHANG) != 0) return true;
    return false;
  }

  DavServerKind kind_;
  std::string user_, password_;
  TempFolder folder_;
  int port_ = 0;
  int backendPort_ = 0;
  pid_t pgid_ = 0;
  std::vector<pid_t> children_;
  std::string calendarUrl_;
  std::string problem_;
};

}  // namespace tembrola::testing
