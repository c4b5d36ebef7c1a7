// A real terminal for end-to-end tests: TmuxSession starts a command in a tmux server of its
// own (a unique -L socket, no user configuration, no status line) in a detached window of a
// chosen size, types keys into it and reads the screen back, text and colours. The server is
// killed, with everything still running in it, when the session object goes away.
//
// The pane stays open after the command ends, so its last screen and its exit status can
// still be read. Tests wait by polling the screen with a deadline (waitUntil), never with
// fixed sleeps. tmux clients run with LC_CTYPE=C.UTF-8, which the command inherits too.
//
// REQUIRES: tmux on PATH (check TmuxSession::available() and skip the test otherwise).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tembrola::testing {

// One cell of a captured pane: its character and how tmux shows it.
struct PaneCell {
  std::string character = " ";  // UTF-8
  int foreground = -1;          // ANSI colour number 0..255 (8..15 bright); -1 the default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

// A captured pane (capture-pane -p -e) decoded into cells; rows and columns count from 1.
// Each character is taken as one cell wide.
class PaneImage {
 public:
  static PaneImage parse(std::string_view capture);

  // The cell, or a blank default cell where tmux printed nothing (trailing blanks).
  const PaneCell& at(int row, int column) const {
    static const PaneCell blank;
    if (row < 1 || row > static_cast<int>(rows_.size())) return blank;
    const auto& cells = rows_[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(cells.size())) return blank;
    return cells[static_cast<std::size_t>(column - 1)];
  }
  // The characters of columns first..last of a row, blanks included.
  std::string text(int row, int first, int last) const {
    std::string out;
    for (int c = first; c <= last; ++c) out += at(row, c).character;
    return out;
  }
  int rows() const { return static_cast<int>(rows_.size()); }

 private:
  static void applySgr(std::string_view parameters, PaneCell& pen);
  std::vector<std::vector<PaneCell>> rows_;
};

// What to start and how the terminal looks.
struct TmuxOptions {
  // The program and its arguments, started directly; a single element is a shell command
  // line run by /bin/sh -c.
  std::vector<std::string> command;
  std::filesystem::path workingDirectory;          // empty: the test's own
  std::map<std::string, std::string> environment;  // added to the command's environment
  int columns = 80;
  int rows = 25;
  std::string terminal = "tmux-256color";  // TERM inside the window
};

class TmuxSession {
 public:
  using Milliseconds = std::chrono::milliseconds;
  static constexpr Milliseconds kDefaultLimit{10000};  // generous: sanitizer builds are slow

  static bool available() { return run({"-V"}).status == 0; }

  // Starts a fresh server and the command in it; throws std::runtime_error on failure.
  explicit TmuxSession(const TmuxOptions& options);
  ~TmuxSession() {
    run({"-L", socket_, "kill-server"});
    std::error_code ignored;
    if (!socketPath_.empty()) std::filesystem::remove(socketPath_, ignored);  // tmux leaves it behind
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux name, one key each: "F1", "C-Home", "M-d", "BTab", "Escape", "Enter",
  // "PPage", "IC", "DC", "Up", "q".
  void sendKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"send-keys", "-t", kTarget};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }
  // Text typed character by character as it is (UTF-8), no key names.
  void typeText(std::string_view text) const { tmux({"send-keys", "-t", kTarget, "-l", std::string(text)}); }
  // Text pasted as a terminal pastes it (tmux paste-buffer -p): between ESC [ 200 ~ and
  // ESC [ 201 ~ while the program has bracketed paste on, as it is otherwise; line ends go
  // as CR, as terminals send them.
  void paste(std::string_view text) const {
    tmux({"set-buffer", "-b", kPasteBuffer, "--", std::string(text)});
    tmux({"paste-buffer", "-p", "-d", "-b", kPasteBuffer, "-t", kTarget});
  }
  // Bytes as a terminal sends them in one write, never bracketed (tmux paste-buffer without
  // -p, -r: no line end changed): Esc and a letter together, a terminal's answer to a query.
  void sendBytes(std::string_view bytes) const {
    tmux({"set-buffer", "-b", kPasteBuffer, "--", std::string(bytes)});
    tmux({"paste-buffer", "-r", "-d", "-b", kPasteBuffer, "-t", kTarget});
  }
  // The screen as text, one line per row, trailing blanks left out by tmux.
  std::string capture() const { return tmux({"capture-pane", "-p", "-t", kTarget}); }
  // The screen as text with lines that wrapped at the window's edge joined again (for
  // printed output longer than a row).
  std::string captureJoined() const { return tmux({"capture-pane", "-p", "-J", "-t", kTarget}); }
  // The screen and the lines that scrolled off it, wrapped lines joined.
  std::string captureWithHistory() const { return tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", kTarget}); }
  std::vector<std::string> captureRows() const;
  // The screen with colours and attributes.
  PaneImage captureImage() const { return PaneImage::parse(tmux({"capture-pane", "-p", "-e", "-t", kTarget})); }
  // The same with every cell of each row, trailing blanks too (their colours count).
  PaneImage captureWholeImage() const {
    return PaneImage::parse(tmux({"capture-pane", "-p", "-e", "-N", "-t", kTarget}));
  }
  // A tmux format for the pane: "#{cursor_x}", "#{alternate_on}", "#{window_bell_flag}".
  std::string query(std::string_view format) const {
    std::string out = tmux({"display-message", "-p", "-t", kTarget, std::string(format)});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  int panePid() const { return std::stoi(query("#{pane_pid}")); }
  // The exit status once the command has ended.
  std::optional<int> exitStatus() const {
    if (query("#{pane_dead}") != "1") return std::nullopt;
    // tmux marks the pane dead a moment before it records the status.
    const std::string status = query("#{pane_dead_status}");
    if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(status);
  }
  // Closes the session as closing its terminal window would: the program in it is hung up.
  void killSession() const { tmux({"kill-session", "-t", kTarget}); }
  void resize(int columns, int rows) const {
    tmux({"resize-window", "-t", kTarget, "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  // Polls every few milliseconds until done() holds; false when the limit passed first.
  static bool waitUntil(const std::function<bool()>& done, Milliseconds limit = kDefaultLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  bool waitForText(std::string_view text, Milliseconds limit = kDefaultLimit) const {
    return waitUntil([&] { return capture().find(text) != std::string::npos; }, limit);
  }
  // Waits until row (from 1) starts with text.
  bool waitForRow(int row, std::string_view text, Milliseconds limit = kDefaultLimit) const {
    return waitUntil([&] { return rowText(row).starts_with(text); }, limit);
  }
  std::string rowText(int row) const {
    const auto rows = captureRows();
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
  }
  bool waitForQuery(std::string_view format, std::string_view value, Milliseconds limit = kDefaultLimit) const {
    return waitUntil([&] { return query(format) == value; }, limit);
  }

  const std::string& socket() const { return socket_; }

 private:
  static constexpr const char* kTarget = "tembrola-test";
  static constexpr const char* kPasteBuffer = "tembrola-test-paste";
  static constexpr Milliseconds kPollInterval{10};

  struct Result {
    int status = -1;
    std::string output;  // standard output and error
  };
  static Result run(const std::vector<std::string>& args);
  // Runs a tmux command on this session's server; throws when tmux reports a failure.
  std::string tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", socket_});
    Result result = run(args);
    if (result.status != 0) throw std::runtime_error("tmux " + args[2] + " failed: " + result.output);
    return result.output;
  }
  static std::string uniqueSocket() {
    static std::atomic<int> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "tembrola-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now % 1000000);
  }

  std::string socket_;
  std::filesystem::path socketPath_;
};

// ---------------------------------------------------------------------------------------

inline TmuxSession::TmuxSession(const TmuxOptions& options) : socket_(uniqueSocket()) {
  if (options.command.empty()) throw std::invalid_argument("TmuxSession needs a command");
  std::vector<std::string> args{"-L", socket_, "-f", "/dev/null", "start-server", ";",
                                "set-option", "-g", "status", "off", ";",
                                "set-option", "-g", "default-terminal", options.terminal, ";",
                                "set-option", "-g", "default-shell", "/bin/sh", ";",
                                "set-option", "-g", "remain-on-exit", "on", ";",
                                "new-session", "-d", "-s", kTarget,
                                "-x", std::to_string(options.columns), "-y", std::to_string(options.rows)};
  if (!options.workingDirectory.empty()) args.insert(args.end(), {"-c", options.workingDirectory.string()});
  for (const auto& [name, value] : options.environment) args.insert(args.end(), {"-e", name + "=" + value});
  args.push_back("--");
  args.insert(args.end(), options.command.begin(), options.command.end());
  const Result result = run(args);
  if (result.status != 0) {
    run({"-L", socket_, "kill-server"});
    throw std::runtime_error("cannot start tmux: " + result.output);
  }
  socketPath_ = query("#{socket_path}");
}

inline std::vector<std::string> TmuxSession::captureRows() const {
  std::vector<std::string> rows;
  const std::string text = capture();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    rows.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

inline TmuxSession::Result TmuxSession::run(const std::vector<std::string>& args) {
  // tmux of the test's own environment, without a surrounding tmux, in a UTF-8 locale.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "TMUX" || name == "TMUX_PANE" || name == "LC_ALL" || name == "LC_CTYPE") continue;
    environment.emplace_back(text);
  }
  environment.emplace_back("LC_CTYPE=C.UTF-8");

  std::vector<std::string> argvText{"tmux"};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  Result result;
  if (spawned != 0) {
    ::close(output[0]);
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(output[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// ---------------------------------------------------------------------------------------

inline PaneImage PaneImage::parse(std::string_view capture) {
  constexpr char kEscape = '\033';
  PaneImage image;
  PaneCell pen;  // tmux carries attributes on from line to line
  image.rows_.emplace_back();
  for (std::size_t i = 0; i < capture.size();) {
    const char c = capture[i];
    if (c == '\n') {
      image.rows_.emplace_back();
      ++i;
      continue;
    }
    if (c == kEscape && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= '@' && capture[end] <= '~')) ++end;
      if (end < capture.size() && capture[end] == 'm') applySgr(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(c);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    PaneCell cell = pen;
    cell.character = std::string(capture.substr(i, length));
    image.rows_.back().push_back(cell);
    i += length;
  }
  if (image.rows_.back().empty()) image.rows_.pop_back();  // after the last line end
  return image;
}

inline void PaneImage::applySgr(std::string_view parameters, PaneCell& pen) {
  std::vector<int> codes;
  while (true) {
    const std::size_t end = parameters.find(';');
    const std::string_view part = parameters.substr(0, end);
    // "4:3" (curly underline) and the like: the part before ':' names the attribute.
    const std::string_view number = part.substr(0, part.find(':'));
    codes.push_back(number.empty() ? 0 : std::stoi(std::string(number)));
    if (end == std::string_view::npos) break;
    parameters.remove_prefix(end + 1);
  }
  for (std::size_t k = 0; k < codes.size(); ++k) {
    const int code = codes[k];
    const auto extended = [&](int& colour) {  // 38;5;n or 38;2;r;g;b
      if (k + 2 < codes.size() && codes[k + 1] == 5) {
        colour = codes[k + 2];
        k += 2;
      } else if (k + 4 < codes.size() && codes[k + 1] == 2) {
        colour = -2;  // a true colour: not one of the numbered ones
        k += 4;
      }
    };
    if (code == 0) pen = PaneCell{};
    else if (code == 1) pen.bold = true;
    else if (code == 4) pen.underline = true;
    else if (code == 5) pen.blink = true;
    else if (code == 7) pen.reverse = true;
    else if (code == 22) pen.bold = false;
    else if (code == 24) pen.underline = false;
    else if (code == 25) pen.blink = false;
    else if (code == 27) pen.reverse = false;
    else if (code >= 30 && code <= 37) pen.foreground = code - 30;
    else if (code == 38) extended(pen.foreground);
    else if (code == 39) pen.foreground = -1;
    else if (code >= 40 && code <= 47) pen.background = code - 40;
    else if (code == 48) extended(pen.background);
    else if (code == 49) pen.background = -1;
    else if (code >= 90 && code <= 97) pen.foreground = code - 90 + 8;
    else if (code >= 100 && code <= 107) pen.background = code - 100 + 8;
  }
  pen.character = " ";
}

}  // namespace tembrola::testing
