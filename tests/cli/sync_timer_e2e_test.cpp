// The timer's set-up as the README gives it: `create` and `link` typed in some folder, then
// the installed service run as systemd runs it (its ExecStart, from $HOME, with nothing in the
// environment but what the unit gives), and the entry arrives on the server. The units go
// where the user's systemd reads them for the prefix installed to; `sync --all` names and
// drops a recorded folder that is gone.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "support/command_run.h"
#include "support/dav_server.h"
#include "support/dav_phone.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {
namespace fs = std::filesystem;

constexpr const char* kEnvProgram = "/usr/bin/env";
constexpr const char* kSearchPath = "PATH=/usr/bin:/bin";

// `arguments` run in `folder` with only `environment` (as a service manager starts a program).
CommandResult runAlone(const fs::path& folder, const std::vector<std::string>& environment,
                       const std::vector<std::string>& arguments) {
  std::vector<std::string> line{"-C", folder.string(), "-i", kSearchPath};
  line.insert(line.end(), environment.begin(), environment.end());
  line.insert(line.end(), arguments.begin(), arguments.end());
  return runCommand(kEnvProgram, line);
}

fs::path buildFolder() { return fs::path(programPath()).parent_path(); }

// Installs the build under `prefix` (below `destdir` when one is given).
CommandResult install(const std::string& prefix, const std::string& destdir = "") {
  return runCommand("/usr/bin/cmake", {"--install", buildFolder().string(), "--prefix", prefix}, "",
                    destdir.empty() ? std::vector<std::string>{} : std::vector<std::string>{"DESTDIR=" + destdir});
}

// A service unit's lines of one key ("ExecStart", "Environment"), %h put as systemd puts it.
std::vector<std::string> unitValues(const std::string& unit, const std::string& key, const fs::path& home) {
  std::vector<std::string> values;
  std::istringstream lines(unit);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    for (std::size_t at; (at = value.find("%h")) != std::string::npos;) value.replace(at, 2, home.string());
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> split;
  for (std::string word; in >> word;) split.push_back(word);
  return split;
}

// A day ten days on, YYYY-MM-DD: inside the sync window whatever the zone.
std::string tenDaysOn() {
  const std::time_t then = std::time(nullptr) + 10 * 24 * 60 * 60;
  std::tm day{};
  ::gmtime_r(&then, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class SyncTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }
  TempFolder home;
};

TEST_F(SyncTimer, TheInstalledServiceSyncsTheFolderLinkedElsewhereFromHome) {
  // ~/.netrc passwords are single words.
  DavServer server(DavServerKind::kRadicale, "ana", "s3cret-pass");
  ASSERT_TRUE(server.running()) << server.problem();
  TempFolder prefix, data;
  const CommandResult installed = install(prefix.path().string());
  ASSERT_EQ(installed.status, 0) << installed.err;
  const std::string program = (prefix.path() / "bin/tembrola").string();
  const std::vector<std::string> user{"HOME=" + home.path().string(), "TZ=UTC"};

  // The password from a ~/.netrc that others can read: it works, and is named once.
  const fs::path netrc = home.path() / ".netrc";
  std::ofstream(netrc) << "machine 127.0.0.1 login " << server.user() << " password " << server.password() << "\n";
  fs::permissions(netrc, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  // Typed in the data folder with neither -d nor TEMBROLA_DATA, as the README shows.
  const CommandResult created = runAlone(data.path(), user, {program, "create", "Family"});
  ASSERT_EQ(created.status, 0) << created.err;
  const CommandResult linked = runAlone(data.path(), user, {program, "link", "Family", server.calendarUrl()});
  ASSERT_EQ(linked.status, 0) << linked.out << linked.err;
  EXPECT_EQ(occurrences(linked.err, "~/.netrc is readable by other users (mode 644); chmod 600 it"), 1u)
      << linked.err;
  EXPECT_EQ(fileBytes(home.path() / ".config/tembrola/folders"), data.path().string() + "\n");
  const CommandResult added =
      runAlone(data.path(), user, {program, "add", "Family", tenDaysOn(), "Timer check-up"});
  ASSERT_EQ(added.status, 0) << added.err;

  fs::permissions(netrc, fs::perms::owner_read | fs::perms::owner_write);
  const std::string unit = fileBytes(prefix.path() / "share/systemd/user/tembrola-sync.service");
  ASSERT_FALSE(unit.empty());
  // Nothing in the unit points the service at a folder of its own.
  for (const std::string& setting : unitValues(unit, "Environment", home.path()))
    EXPECT_EQ(setting.find("TEMBROLA_DATA"), std::string::npos) << setting;
  const std::vector<std::string> start = unitValues(unit, "ExecStart", home.path());
  ASSERT_EQ(start.size(), 1u) << unit;
  EXPECT_EQ(words(start.front()), (std::vector<std::string>{program, "sync", "--all"}));
  const CommandResult synced = runAlone(home.path(), {"HOME=" + home.path().string()}, words(start.front()));
  EXPECT_EQ(synced.status, 0) << synced.out << synced.err;
  EXPECT_NE(synced.out.find(data.path().string() + ":\nFamily: 0 received, 1 sent"), std::string::npos) << synced.out;
  EXPECT_EQ(synced.err.find(".netrc"), std::string::npos) << synced.err;

  DavPhone phone(server);
  bool arrived = false;
  for (const PhoneItem& item : phone.items()) arrived = arrived || item.ics.find("SUMMARY:Timer check-up") != std::string::npos;
  EXPECT_TRUE(arrived) << "the entry is not on the server";

  // The last link of the folder ended: the timer no longer visits it.
  const CommandResult unlinked = runAlone(data.path(), user, {program, "unlink", "Family"});
  EXPECT_EQ(unlinked.status, 0) << unlinked.err;
  EXPECT_EQ(fileBytes(home.path() / ".config/tembrola/folders"), "");
}

TEST_F(SyncTimer, SyncAllNamesAndDropsAFolderThatIsGoneOrNoLongerLinked) {
  TempFolder unlinked;
  const fs::path record = home.path() / ".config/tembrola/folders";
  fs::create_directories(record.parent_path());
  const std::string gone = (home.path() / "moved-away").string();
  std::ofstream(record) << gone << "\n" << unlinked.path().string() << "\n";
  const CommandResult synced = runAlone(home.path(), {"HOME=" + home.path().string()}, {programPath(), "sync", "--all"});
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.err.find(gone + " is gone; it is no longer synced"), std::string::npos) << synced.err;
  EXPECT_NE(synced.err.find(unlinked.path().string() + " holds no linked calendar any more"), std::string::npos)
      << synced.err;
  EXPECT_EQ(fileBytes(record), "");

  // With nothing recorded there is nothing to sync, and that is said.
  const CommandResult none = runAlone(home.path(), {"HOME=" + home.path().string()}, {programPath(), "sync", "--all"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no folder holds a linked calendar"), std::string::npos) << none.err;
  const CommandResult both = runAlone(home.path(), {"HOME=" + home.path().string()}, {programPath(), "sync", "--all", "Work"});
  EXPECT_EQ(both.status, 2) << both.err;
}

TEST_F(SyncTimer, TheUnitsGoWhereTheUsersSystemdReadsThemForEachPrefix) {
  struct Case {
    std::string prefix;  // "" for a folder of the user's own, as ~/.local
    std::string units;   // below the prefix
  };
  const std::vector<Case> cases{{"/usr", "lib/systemd/user"}, {"/usr/local", "lib/systemd/user"},
                                {"", "share/systemd/user"}};
  for (const Case& place : cases) {
    TempFolder root;
    const bool own = place.prefix.empty();
    const fs::path prefix = own ? root.path() / ".local" : fs::path(place.prefix);
    const CommandResult installed = install(prefix.string(), own ? "" : root.path().string());
    ASSERT_EQ(installed.status, 0) << installed.err;
    const fs::path units = (own ? prefix : root.path() / prefix.relative_path()) / place.units;
    for (const char* unit : {"tembrola-sync.service", "tembrola-sync.timer"})
      EXPECT_TRUE(fs::is_regular_file(units / unit)) << place.prefix << " " << unit;
    const std::string service = fileBytes(units / "tembrola-sync.service");
    EXPECT_NE(service.find("\nExecStart=" + (prefix / "bin/tembrola").string() + " sync --all\n"), std::string::npos)
        << service;
    EXPECT_FALSE(fs::exists((own ? prefix : root.path() / prefix.relative_path()) /
                            (place.units[0] == 'l' ? "share/systemd/user" : "lib/systemd/user")))
        << place.prefix;
    // The user's systemd searches that folder, so `systemctl --user enable` finds the timer.
    if (runCommand("/bin/sh", {"-c", "command -v systemd-analyze"}).status != 0) continue;
    const fs::path runtime = root.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const CommandResult paths = runCommand("/usr/bin/systemd-analyze", {"--user", "unit-paths"}, "",
                                           {"HOME=" + root.path().string(), "XDG_RUNTIME_DIR=" + runtime.string()});
    EXPECT_NE(("\n" + paths.out).find("\n" + (prefix / place.units).string() + "\n"), std::string::npos) << paths.out;
  }
}

}  // namespace
}  // namespace tembrola::testing
