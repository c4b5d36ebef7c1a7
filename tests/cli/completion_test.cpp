// The shell completion scripts: bash's run on typed lines against a real data folder (the
// calendars come from the built program's "list"), zsh's and fish's read by their shells
// where those are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

// Folder of the completion scripts, fixed at build time by TEMBROLA_TEST_COMPLETIONS; the tests
// read tembrola.bash, _tembrola and tembrola.fish from it.
const std::filesystem::path kCompletions = TEMBROLA_TEST_COMPLETIONS;

// Asks /bin/sh's "command -v" whether the shell is on the PATH; status 0 means found.
bool shellPresent(const std::string& shell) {
  return runCommand("/bin/sh", {"-c", "command -v " + shell + " >/dev/null"}).status == 0;
}

// Single quotes for a shell word.
std::string quoted(const std::string& word) {
  // Each single quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s' and an
  // empty word gives ''.
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    if (!shellPresent("bash")) GTEST_SKIP() << "bash missing";
    prepareCalendarFolder(folder.path(), {{'1', "Work"}, {'2', "Home Office"}},
                          std::vector<std::vector<shell::EntryRecord>>{{}, {}});
    // A stray file in the data folder for the cases that complete file names; its content does not
    // matter.
    std::ofstream(folder.path() / "notes.ics") << "x";
  }

  // What the completion offers for the typed words, the last one being completed; sorted.
  std::vector<std::string> offered(const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) array += " " + quoted(word);
    // Runs in the data folder so that a line without -d completes from the current folder. It
    // sources the script, prints its registration to standard error for the check below, sets
    // COMP_WORDS and COMP_CWORD as bash would for the typed line, calls _tembrola and prints
    // COMPREPLY one per line. words must not be empty, or size() - 1 wraps around.
    const std::string script = "cd " + quoted(folder.path().string()) + " && source " +
                               quoted((kCompletions / "tembrola.bash").string()) +
                               " && complete -p tembrola >&2 && COMP_WORDS=(" + array +
                               ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                               " && _tembrola && printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The built program's folder goes first on PATH, so any "tembrola" the script runs is the
    // built one.
    const std::string path = std::filesystem::path(programPath()).parent_path().string() + ":" + std::getenv("PATH");
    // --norc keeps the user's bashrc from changing what gets offered.
    const CommandResult result = runCommand("/bin/bash", {"--norc", "-c", script}, "", {"PATH=" + path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("complete -F _tembrola tembrola"), std::string::npos) << result.err;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Blank lines are dropped. printf with an empty COMPREPLY still prints one newline, and this
    // turns that into an empty list.
    for (std::size_t end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1)
      if (end > start) lines.push_back(result.out.substr(start, end - start));
    // Sorted, so the cases need not know the order the script produces.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  TempFolder folder;
};

TEST_F(BashCompletion, OffersCommandsOptionsCalendarsAndFilesWhereEachGoes) {
  const std::string dir = folder.path().string();
  using Words = std::vector<std::string>;
  struct Case {
    Words typed;
    Words expected;
  };
  // Each case lists the typed words, the last one being completed, and the sorted offers. For
  // example, "s" after a data folder gives search and sync, and a calendar is offered both by its
  // number and by its name.
  const std::vector<Case> cases{
      {{"tembrola", ""},
       {"add", "agenda", "change", "create", "delete", "export", "import", "link", "list", "print", "search", "sync",
        "unlink"}},
      {{"tembrola", "-d", dir, "s"}, {"search", "sync"}},
      {{"tembrola", "--v"}, {"--version"}},
      {{"tembrola", "-d", dir, "print", ""}, {"1", "2", "Home\\ Office", "Work"}},
      {{"tembrola", "-d", dir, "print", "H"}, {"Home\\ Office"}},
      {{"tembrola", "-d", dir, "print", "1", "no"}, {"notes.ics"}},
      {{"tembrola", "-d", dir, "search", "dentist", "W"}, {"Work"}},
      {{"tembrola", "-d", dir, "search", "W"}, {}},  // the text to look for is anything
      {{"tembrola", "-d", dir, "agenda", "--format", ""}, {"json", "text"}},
      {{"tembrola", "-d", dir, "agenda", "--"}, {"--days", "--format", "--from"}},
      {{"tembrola", "-d", dir, "add", "--status", ""}, {"D", "M", "P", "T", "W"}},
      {{"tembrola", "-d", dir, "add", "--status", "W", "1", "t"}, {"thursday", "today", "tomorrow", "tuesday"}},
      {{"tembrola", "-d", dir, "add", "1", "2026-03-05", ""}, {}},  // the text is anything
      {{"tembrola", "-d", dir, "delete", "W"}, {"Work"}},
      {{"tembrola", "-d", dir, "delete", "1", "fr"}, {"friday"}},
      {{"tembrola", "-d", dir, "delete", "--"}, {"--all"}},
      {{"tembrola", "-d", dir, "change", "--"}, {"--date", "--status", "--text"}},
      {{"tembrola", "-d", dir, "change", "1", "today", "x", "--date", "y"}, {"yesterday"}},
      {{"tembrola", "-d", dir, "agenda", "--from", "s"}, {"saturday", "sunday"}},
      {{"tembrola", "sync", "--"}, {"--all", "--force"}},
      {{"tembrola", "link", "--"}, {"--calendar", "--user"}},
      {{"tembrola", "print", ""}, {"1", "2", "Home\\ Office", "Work"}},  // the current folder
  };
  for (const Case& c : cases) {
    // Names the typed words in any failure; each case starts a fresh bash.
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    EXPECT_EQ(offered(c.typed), c.expected);
  }
}

TEST(ShellCompletionScripts, ZshAndFishReadTheirScriptsWithoutError) {
  bool any = false;
  if (shellPresent("zsh")) {
    any = true;
    // -n makes zsh parse the script without running it.
    const CommandResult zsh = runCommand("/bin/sh", {"-c", "zsh -n " + quoted((kCompletions / "_tembrola").string())});
    EXPECT_EQ(zsh.status, 0) << zsh.err;
  }
  if (shellPresent("fish")) {
    any = true;
    const CommandResult fish =
        runCommand("/bin/sh", {"-c", "fish -n " + quoted((kCompletions / "tembrola.fish").string())});
    EXPECT_EQ(fish.status, 0) << fish.err;
    // Loaded, the script offers the commands after "tembrola ".
    const CommandResult offered = runCommand(
        "/bin/sh", {"-c", "fish --no-config -c " + quoted("source " + (kCompletions / "tembrola.fish").string() +
                                                          "; complete -C 'tembrola sy'")});
    // Only one command starts with "sy", so the output is exactly that one line.
    EXPECT_EQ(offered.out, "sync\tsync linked calendars\n") << offered.err;
  }
  // Reached with the skip only when neither shell ran a check.
  if (!any) GTEST_SKIP() << "neither zsh nor fish is installed";
}

}  // namespace
}  // namespace tembrola::testing
