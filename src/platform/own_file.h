// The program's own small files in a data folder (locks, sync states, journals) are used
// only as the regular files they should be: a name is never followed through a symbolic
// link, and a directory, link, pipe, device or socket standing under it is refused by what
// it is, so that nobody can make the program write over another file by planting a link.
// A file larger than one of its kind can be is judged by its size, never read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tembrola::platform {

// Opens `file` without following a link: O_NOFOLLOW added to `flags` (never O_TRUNC), and
// the file refused unless it is a regular one. The descriptor, or -1 with `problem` naming
// the file and saying why in words ("/d/TEMBROL1.LCK is a symbolic link").
int openOwnFile(const std::filesystem::path& file, int flags, std::string& problem);

// What reading an own file found.
enum class OwnFileRead {
  kMissing,     // no file of that name
  kRead,        // `text` holds it whole
  kNotAFile,    // a link, a directory or another special file: not used, left as it is
  kUnreadable,  // a regular file that could not be read, or larger than `maxBytes`
};

// Reads the regular file `file` whole, refusing it unread when it is larger than
// `maxBytes`. `problem` says what is wrong with it (naming it by its file name) for
// anything but kRead and kMissing.
OwnFileRead readOwnFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                        std::string& problem);

// What stands under the name when it is not a regular file ("a directory", "a symbolic
// link", ...); empty for a regular file or nothing.
std::string notAFileKind(const std::filesystem::path& file);

// An errno value from working on an own file, in words: "it is a directory", "it is a
// symbolic link", else the system's text for it ("Permission denied").
std::string ownFileErrorText(int error);

// What a look at a journal found before it is used.
struct JournalCheck {
  enum class Outcome {
    kFine,      // none, or one that can be read
    kRefused,   // not a regular file, or another calendar's: not used, and nothing done
    kSetAside,  // damaged, and set aside as NAME.bad: the work goes on without it
  };
  Outcome outcome = Outcome::kFine;
  std::string problem;  // names the file and says what is wrong, for all but kFine
};

// How a journal read is judged: one found fine (missing or read) is kFine; one refused (not a
// regular file, another calendar's) stays as it is; a damaged one is set aside, `keptNote`
// added to its problem once it is. `problem` names the file and says what is wrong.
enum class JournalFound { kFine, kRefused, kDamaged };
JournalCheck judgeJournal(const std::filesystem::path& file, JournalFound found, std::string problem,
                          std::string_view keptNote = "");

// The calendar digit of a file named for a calendar ("TEMBROL3.SYJ" gives '3'), '\0' for
// any other name. A state or journal records the digit of the name it was written under,
// so one found under another calendar's name is known for what it is.
char calendarDigitOf(const std::filesystem::path& file);

// Puts a damaged file aside under its name with ".bad" behind (an older one replaced), so
// that it is neither used nor lost. The name it now has, or an empty path when it could
// not be moved (then it stays where it is).
std::filesystem::path setAside(const std::filesystem::path& file);

}  // namespace tembrola::platform
