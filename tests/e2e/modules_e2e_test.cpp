// The built program loads its modules (iCalendar, PDF) only for the commands and print runs
// that need them: a copy laid out as installed finds them beside it, a copy without them
// fails only those commands and says which file it tried, and starting the program, the
// directory screen and the other commands map none of the large libraries behind them.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "e2e_support.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

namespace fs = std::filesystem;

// The libraries of the modules and of the sync to come; none belongs in a start.
constexpr std::string_view kLargeLibraries[] = {"libical", "libicu",   "libcairo", "libX11",    "libxcb",
                                                "libXext", "libXrender", "libfontconfig", "libfreetype",
                                                "libpng16", "libbrotli", "libpixman", "libcurl", "libxml2",
                                                "libssl"};

// True when the text (a maps file, the dynamic loader's account) names one of them.
bool mapsLargeLibrary(std::string_view text) {
  for (std::string_view library : kLargeLibraries)
    for (auto at = text.find(library); at != std::string_view::npos; at = text.find(library, at + 1))
      if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) return true;
  return false;
}

const fs::path kBuildModules = TEMBROLA_TEST_MODULES;
const std::string kModulesFromProgram = TEMBROLA_TEST_MODULES_FROM_PROGRAM;

// One event in June of next year, inside what an import reads.
std::string oneEvent() {
  const std::time_t now = std::time(nullptr);
  const int nextYear = std::localtime(&now)->tm_year + 1900 + 1;
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n"
         "BEGIN:VEVENT\r\nUID:one@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
         std::to_string(nextYear) + "0610\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class ProgramModules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    prepareCalendarFolder(data.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{{{2026, 6, 1, 'T', "Dentist"}}});
    std::ofstream(data / "events.ics", std::ios::binary) << oneEvent();
  }

  // A copy of the program in copy/bin, as `cmake --install` lays it out; the modules named
  // are copied where the installed program looks for them.
  fs::path copyProgram(const std::vector<std::string>& modules) {
    const fs::path bin = copy / "bin";
    fs::create_directories(bin);
    fs::copy_file(programPath(), bin / "tembrola");
    for (const std::string& module : modules) installModule(module, kBuildModules / (module + ".so"));
    return bin / "tembrola";
  }
  fs::path installedModules() const { return (copy / "bin" / kModulesFromProgram).lexically_normal(); }
  void installModule(const std::string& name, const fs::path& from) {
    fs::create_directories(installedModules());
    fs::copy_file(from, installedModules() / (name + ".so"), fs::copy_options::overwrite_existing);
  }

  CommandResult run(const fs::path& program, std::vector<std::string> arguments,
                    const std::vector<std::string>& environment = {}) {
    arguments.insert(arguments.begin(), {"-d", data.path().string()});
    std::vector<std::string> variables{"TZ=UTC"};
    variables.insert(variables.end(), environment.begin(), environment.end());
    return runCommand(program.string(), arguments, "", variables);
  }

  TempFolder data;
  TempFolder copy;
};

TEST_F(ProgramModules, ACopyLaidOutAsInstalledFindsItsModulesBesideIt) {
  const fs::path program = copyProgram({"ical", "pdf"});

  const CommandResult exported = run(program, {"export", "1"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("SUMMARY:Dentist"), std::string::npos) << exported.out;

  const CommandResult imported = run(program, {"import", "1", (data / "events.ics").string()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("1 added"), std::string::npos) << imported.out;

  const fs::path pdf = data / "june.pdf";
  const CommandResult printed = run(program, {"print", "1", "--from", "06/2026", "--months", "1", pdf.string()});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(fileBytes(pdf).substr(0, 5), "%PDF-");
}

TEST_F(ProgramModules, WithoutItsModulesOnlyTheCommandsThatNeedThemFailNamingTheFile) {
  const fs::path program = copyProgram({});
  const std::string calendarBefore = fileBytes(data / "TEMBROL1.DTE");
  const fs::path pdf = data / "june.pdf";
  struct Case {
    std::vector<std::string> arguments;
    std::string module;  // the file and its description in the message
    std::string description;
  };
  const Case cases[] = {
      {{"export", "1"}, "ical.so", "iCalendar"},
      {{"import", "1", (data / "events.ics").string()}, "ical.so", "iCalendar"},
      {{"print", "1", "--from", "06/2026", "--months", "1", pdf.string()}, "pdf.so", "PDF"},
  };
  for (const Case& c : cases) {
    const CommandResult result = run(program, c.arguments);
    EXPECT_EQ(result.status, 1) << c.arguments[0];
    EXPECT_EQ(result.out, "") << c.arguments[0];
    const std::string path = (installedModules() / c.module).string();
    EXPECT_NE(result.err.find("cannot load the " + c.description + " module: " + path +
                              ": cannot open shared object file"),
              std::string::npos)
        << result.err;
  }
  EXPECT_EQ(fileBytes(data / "TEMBROL1.DTE"), calendarBefore);
  EXPECT_FALSE(fs::exists(pdf));

  const CommandResult listed = run(program, {"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Work"), std::string::npos) << listed.out;
  const CommandResult agenda = run(program, {"agenda", "--days", "3"});
  EXPECT_EQ(agenda.status, 0) << agenda.err;
  // The printer's bytes need no module.
  const CommandResult printed = run(program, {"print", "1", "--from", "06/2026", "--months", "1", (data / "june.prn").string()});
  EXPECT_EQ(printed.status, 0) << printed.err;
}

TEST_F(ProgramModules, ABrokenModuleIsRefusedWithWhatTheLoaderSaid) {
  const fs::path program = copyProgram({"pdf"});
  const fs::path notALibrary = copy / "not-a-library";
  std::ofstream(notALibrary) << "not a library\n";
  struct Case {
    const char* what;
    fs::path file;           // put in as ical.so
    std::string expected;    // in the message, after the path
  };
  const Case cases[] = {
      {"not a shared library", notALibrary, "file too short"},
      {"another module", kBuildModules / "pdf.so", "undefined symbol: tembrola_ical_module"},
  };
  for (const Case& c : cases) {
    installModule("ical", c.file);
    const CommandResult result = run(program, {"export", "1"});
    EXPECT_EQ(result.status, 1) << c.what;
    const std::string path = (installedModules() / "ical.so").string();
    EXPECT_NE(result.err.find(path + ": " + c.expected), std::string::npos) << c.what << ": " << result.err;
  }
}

TEST_F(ProgramModules, OnlyTheCommandsThatNeedThemLoadTheLargeLibraries) {
  struct Case {
    std::vector<std::string> arguments;
    bool loadsLarge;
  };
  const std::string folder = data.path().string();
  const Case cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"-d", folder, "list"}, false},
      {{"-d", folder, "agenda", "--days", "3"}, false},
      {{"-d", folder, "export", "1"}, true},  // the check does see a library loaded on demand
  };
  for (const Case& c : cases) {
    // The dynamic loader names on standard error every file it opens.
    const CommandResult result = runCommand(programPath(), c.arguments, "", {"LD_DEBUG=files"});
    const std::string name = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;
    EXPECT_NE(result.err.find("libstdc++"), std::string::npos) << name;
    EXPECT_EQ(mapsLargeLibrary(result.err), c.loadsLarge) << name << ": " << result.err;
  }
}

class DirectoryScreenLibraries : public ProgramInTerminal {};

TEST_F(DirectoryScreenLibraries, TheDirectoryScreenMapsNoLargeLibrary) {
  prepareCalendars({{'1', "Work"}}, {{{2026, 6, 1, 'T', "Dentist"}}});
  start();
  waitFor("Enter Calendar Number or Option:");
  // The pane runs a shell that runs the program.
  const std::string shellPid = std::to_string(session->panePid());
  std::ifstream children("/proc/" + shellPid + "/task/" + shellPid + "/children");
  std::string programPid;
  children >> programPid;
  ASSERT_FALSE(programPid.empty());
  std::error_code error;
  EXPECT_EQ(fs::read_symlink("/proc/" + programPid + "/exe", error), fs::canonical(programPath()));
  const std::string maps = fileBytes("/proc/" + programPid + "/maps");
  EXPECT_NE(maps.find("libncursesw"), std::string::npos) << maps;
  EXPECT_FALSE(mapsLargeLibrary(maps)) << maps;
  keys({"x"});
  waitForExit(0);
}

}  // namespace
}  // namespace tembrola::testing
