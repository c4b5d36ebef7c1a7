// The Debian package made from the install rules (CPack, as scripts/package makes it):
// named tembrola_<version>_<arch>.deb, holding the stripped program, its modules, the man
// page and the shell completion, with Depends found by dpkg-shlibdeps, no lintian error;
// unpacked into a temporary root, the program runs from there and finds its modules there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

// Runs the line through /bin/sh -c, so pipes and && work.
CommandResult shell(const std::string& line) { return runCommand("/bin/sh", {"-c", line}); }

std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Drops trailing newlines and blanks, so "amd64\n" becomes "amd64". If the text is all blanks,
// npos + 1 wraps to 0 and the whole text is erased.
std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of("\n ") + 1);
  return text;
}

TEST(DebianPackage, UnpackedItRunsFromItsOwnRootAndLintianFindsNoError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the package is made from the ordinary build";
#endif
  if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  const std::filesystem::path build = std::filesystem::path(programPath()).parent_path();
  // Without the CPack configuration beside the program, nothing can be packaged here.
  if (!std::filesystem::exists(build / "CPackConfig.cmake")) GTEST_SKIP() << "no CPack configuration beside the program";
  // A missing tool fails the test rather than skipping it.
  for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian"})
    ASSERT_EQ(shell(std::string("command -v ") + tool).status, 0) << tool << " missing: run scripts/install-deps";

  TempFolder work;
  // -B puts the package in the temporary folder instead of the build folder.
  const CommandResult made = shell("cd " + quoted(build.string()) + " && cpack -G DEB -B " + quoted(work.path().string()) +
                                   " --config CPackConfig.cmake");
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::string arch = trimmed(shell("dpkg --print-architecture").out);
  // The name carries the version 3.3 and the architecture dpkg reports.
  const auto deb = work.path() / ("tembrola_3.3_" + arch + ".deb");
  ASSERT_TRUE(std::filesystem::exists(deb)) << made.out;

  // --fail-on error makes lintian's status reflect errors. The two output checks also catch an "E:
  // " line: find looks after a newline, and rfind from position 0 only matches at the very start.
  const CommandResult lintian = shell("lintian --fail-on error " + quoted(deb.string()));
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out.find("\nE: "), std::string::npos) << lintian.out;
  EXPECT_NE(lintian.out.rfind("E: ", 0), 0u) << lintian.out;

  // Only substrings are checked, so any version bounds dpkg-shlibdeps adds do not matter.
  const std::string depends = shell("dpkg-deb -f " + quoted(deb.string()) + " Depends").out;
  for (const char* package : {"libc6", "libncursesw6", "libical3", "libcairo2", "libcurl4", "fonts-dejavu-core"})
    EXPECT_NE(depends.find(package), std::string::npos) << package << " not in " << depends;

  const auto root = work.path() / "root";
  // -x unpacks the files into the folder without installing the package.
  ASSERT_EQ(shell("dpkg-deb -x " + quoted(deb.string()) + " " + quoted(root.string())).status, 0);
  for (const char* file :
       {"usr/bin/tembrola", "usr/lib/tembrola/ical.so", "usr/lib/tembrola/pdf.so", "usr/lib/tembrola/sync.so",
        "usr/share/man/man1/tembrola.1.gz", "usr/share/bash-completion/completions/tembrola",
        "usr/share/zsh/site-functions/_tembrola", "usr/share/fish/vendor_completions.d/tembrola.fish",
        "usr/share/doc/tembrola/copyright", "usr/lib/systemd/user/tembrola-sync.service",
        "usr/lib/systemd/user/tembrola-sync.timer"})
    EXPECT_TRUE(std::filesystem::is_regular_file(root / file)) << file;
  // The timer's service runs the program where the package puts it, not where it was built.
  const std::string service = fileBytes(root / "usr/lib/systemd/user/tembrola-sync.service");
  // The newlines on both sides make this match a whole line, not part of a longer one.
  EXPECT_NE(service.find("\nExecStart=/usr/bin/tembrola sync --all\n"), std::string::npos) << service;
  // Stripped: no symbol table left in the program or a module.
  for (const char* file : {"usr/bin/tembrola", "usr/lib/tembrola/pdf.so"})
    EXPECT_EQ(shell("readelf -S " + quoted((root / file).string()) + " | grep -q '\\.symtab'").status, 1) << file;

  const std::string program = (root / "usr/bin/tembrola").string();
  // Runs the unpacked copy, not the build. The version it prints must match the 3.3 in the package
  // name.
  const CommandResult version = runCommand(program, {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_NE(version.out.find("3.3"), std::string::npos) << version.out;

  const auto data = work.path() / "data";
  std::filesystem::create_directory(data);
  // One calendar with one entry on 10 June 2026.
  prepareCalendarFolder(data, {{'1', "Work"}},
                        std::vector<std::vector<shell::EntryRecord>>{makeEntries({{2026, 6, 10, 'T', "Dentist"}})});
  const CommandResult exported = runCommand(program, {"-d", data.string(), "export", "1"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // Export writes the calendar to standard output, so the entry shows up as a SUMMARY line.
  EXPECT_NE(exported.out.find("SUMMARY:Dentist"), std::string::npos) << exported.out;
  const auto pdf = work.path() / "june.pdf";
  const CommandResult printed = runCommand(program, {"-d", data.string(), "print", "1", "--from", "2026-06", pdf.string()});
  EXPECT_EQ(printed.status, 0) << printed.err;
  // A PDF file begins with the five bytes "%PDF-".
  EXPECT_EQ(fileBytes(pdf).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace tembrola::testing
