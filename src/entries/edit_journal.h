// The entries Update (U) replaced and Delete (D) took out in a linked calendar, so that its
// next sync changes or deletes the event an entry stood for, whatever the entry's date (a
// past entry that left otherwise is history: Clean took it), and even when both its date
// and its text changed. Kept beside the
// calendar as TEMBROLn.EDT while the calendar is linked (TEMBROLn.SYN exists), replaced whole
// at each Update, and removed by the sync that has used it.
//
//   tembrola-edits 1
//   calendar N         the calendar digit of the name it was written under (none in older ones)
//   HEX HEX            one line per Update: the entry record before and after, in hex
//   HEX -              one line per Delete: the entry record taken out
//
// An Update or Delete of an entry an earlier Update made continues that line (before stays
// the first entry), so the sync sees the whole change at once. A line whose "after" entry is not in
// the calendar (the calendar was not saved, or the entry changed again) is of no use and
// does no harm.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/own_file.h"
#include "shell/entry_record.h"

namespace tembrola::entries {

struct EntryEdit {
  shell::EntryRecord before;
  shell::EntryRecord after;  // blank when deleted
  bool deleted = false;
};

// "TEMBROLn.EDT" beside the calendar file "TEMBROLn.DTE".
std::filesystem::path editJournalPath(const std::filesystem::path& calendarFile);

// The edits written down; none when there is no journal or it cannot be read.
std::vector<EntryEdit> loadEditJournal(const std::filesystem::path& file);
// The journal as a sync finds it before it starts: one that is not a regular file or is
// another calendar's is refused; one that cannot be read is set aside as NAME.bad.
platform::JournalCheck checkEditJournal(const std::filesystem::path& file);
// Adds the edit when the calendar is linked; 0 or an errno value. Every way of changing an
// entry on purpose (the U key, the shell's change) calls it with the entry before and after.
// The journal is written only as a regular file of its own (never through a link), and one
// that cannot be read or is another calendar's is left as it is for the sync to name.
int recordEntryEdit(const std::filesystem::path& calendarFile, const shell::EntryRecord& before,
                    const shell::EntryRecord& after);
// Adds the deletion when the calendar is linked; 0 or an errno value. Every way of deleting
// an entry on purpose (the D key, the shell's delete) calls it with the entry taken out;
// Clean never does (past entries it takes keep their events).
int recordEntryDeletion(const std::filesystem::path& calendarFile, const shell::EntryRecord& deleted);
void removeEditJournal(const std::filesystem::path& file);

}  // namespace tembrola::entries
