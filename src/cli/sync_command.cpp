// tembrola sync [--force] [--all | CAL...]: each linked calendar named (every linked one of
// the data folder when none is; with --all, of every folder recorded by link) brought
// together with its CalDAV calendar, then a line each: received, sent, deleted here, deleted
// there, conflicts kept both, left on the server. The calendar file is written before its
// sync state, and neither when nothing changed.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <ostream>

#include "cli/commands.h"
#include "cli/calendar_lock.h"
#include "cli/data_folder.h"
#include "cli/linked_folders.h"
#include "directory/folder_locks.h"
#include "cli/server_login.h"
#include "directory/directory_records.h"
#include "entries/edit_journal.h"
#include "entries/year_marker.h"
#include "exchange/visible_text.h"
#include "platform/own_file.h"
#include "sync/sync_module.h"
#include "sync/lost_edits.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"
#include "sync/upload_journal.h"

namespace tembrola::cli {

namespace {
constexpr std::size_t kQuoted = 300;

std::string countsText(const sync::SyncCounts& counts) {
  return std::to_string(counts.received) + " received, " + std::to_string(counts.sent) + " sent, " +
         std::to_string(counts.deletedHere) + " deleted here, " + std::to_string(counts.deletedThere) +
         " deleted there, " + std::to_string(counts.conflicts) + (counts.conflicts == 1 ? " conflict" : " conflicts") +
         " kept both, " + std::to_string(counts.leftThere) + " left on the server";
}

// One line on a terminal's standard error that tells how far a long sync is
// ("Family: sent 120 of 499"), rewritten in place and cleared at the end; nothing when
// standard error is not a terminal or the sync sends little.
class ProgressLine {
 public:
  ProgressLine(CommandContext& context, const std::string& title)
      : context_(context), title_(title), shown_(&context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1) {}
  bool shown() const { return shown_; }
  void update(int done, int total) {
    if (total <= kWorthShowing) return;
    context_.err << "\r" << title_ << ": sent " << done << " of " << total << "\033[K" << std::flush;
    written_ = true;
  }
  void clear() {
    if (written_) context_.err << "\r\033[K" << std::flush;
    written_ = false;
  }

 private:
  static constexpr int kWorthShowing = 50;
  CommandContext& context_;
  std::string title_;
  bool shown_;
  bool written_ = false;
};

// The calendar's entries as a sync sees them, year markers left out.
std::vector<sync::SyncedEntry> entriesOf(DataFolder& folder, int count) {
  std::vector<sync::SyncedEntry> entries;
  shell::EntryRecord record;
  for (int slot = 1; slot <= count; ++slot) {
    folder.tables().readSlot(tables::kCalendarTable, slot, record.whole());
    if (record.status() != entries::kYearMarkerStatus) entries.push_back(sync::syncedEntryOf(record));
  }
  return entries;
}

// Syncs one linked calendar; false when it did not do all it should.
bool syncOne(CommandContext& context, DataFolder& folder, const directory::CalendarListing& calendar,
             const sync::SyncState& state, const sync::SyncModule& module, bool force) {
  const std::string title = titleText(calendar);
  const auto journal = sync::uploadJournalPath(folder.path(), calendar.digit);
  std::string calendarName = directory::calendarFileName(calendar.digit);
  calendarName.erase(calendarName.find_last_not_of(' ') + 1);
  const auto editJournal = entries::editJournalPath(folder.path() / calendarName);
  // The journals are looked at first: one that is not this calendar's own file stops its
  // sync before anything changes; a damaged one is set aside and the sync takes the safe
  // course without it.
  const platform::JournalCheck uploads = sync::checkUploadJournal(journal);
  const platform::JournalCheck edited = entries::checkEditJournal(editJournal);
  for (const platform::JournalCheck* check : {&uploads, &edited})
    if (check->outcome != platform::JournalCheck::Outcome::kFine)
      context.err << "tembrola: " << title << ": " << check->problem << "\n";
  if (uploads.outcome == platform::JournalCheck::Outcome::kRefused ||
      edited.outcome == platform::JournalCheck::Outcome::kRefused) {
    context.out << title << ": not synced\n";
    return false;
  }
  const bool journalsWhole = uploads.outcome == platform::JournalCheck::Outcome::kFine &&
                             edited.outcome == platform::JournalCheck::Outcome::kFine;
  int result = 0;
  const int count = folder.load(calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(calendar) << " (error " << result << ")\n";
    return false;
  }
  const auto stateFile = sync::syncStatePath(folder.path(), calendar.digit);
  sync::SyncState from = state;
  if (edited.outcome == platform::JournalCheck::Outcome::kSetAside) {
    sync::LostEditsOutcome kept =
        sync::keepWhatLostEditsMayHaveChanged(state, entriesOf(folder, count), context.today.civil());
    for (const std::string& entry : kept.kept)
      context.err << "tembrola: " << title << ": " << exchange::visibleText(entry, kQuoted)
                  << " may have been changed here: kept on both sides\n";
    // Written at once: a sync that fails now must not find the journal gone next time and
    // delete on the guess this one refused.
    if (!(kept.state == state)) {
      if (const int error = sync::saveSyncState(stateFile, kept.state); error != 0) {
        folder.release();
        context.err << "tembrola: cannot write " << stateFile.filename().string() << ": "
                    << platform::ownFileErrorText(error) << "\n";
        context.out << title << ": not synced\n";
        return false;
      }
    }
    from = std::move(kept.state);
  }
  std::vector<sync::EntryEdit> edits;
  for (const entries::EntryEdit& edit : entries::loadEditJournal(editJournal))
    edits.push_back({sync::syncedEntryOf(edit.before), sync::syncedEntryOf(edit.after), edit.deleted});
  sync::SyncRequest request{module, sessionSettingsFor(context, state.link), force, context.today, context.now, journal,
                                  std::move(edits)};
  ProgressLine progress(context, title);
  if (progress.shown()) request.progress = [&progress](int done, int total) { progress.update(done, total); };
  sync::SyncResult synced = sync::syncCalendar(request, from, folder.tables(), tables::kCalendarTable, count);
  progress.clear();
  if (synced.unauthorized && request.settings.password.empty()) synced.problems.push_back(kNoPasswordHint);
  for (const std::string& note : synced.notes)
    context.err << "tembrola: " << title << ": " << exchange::visibleText(note, kQuoted) << "\n";
  for (const std::string& problem : synced.problems)
    context.err << "tembrola: " << title << ": " << exchange::visibleText(problem, kQuoted) << "\n";
  // Said once: each is settled, so the next sync does not meet it again.
  for (const std::string& refused : synced.refused)
    context.err << "tembrola: " << title << ": " << exchange::visibleText(refused, kQuoted) << "\n";
  if (synced.changedNothing) {
    folder.release();
    context.out << title << ": not synced\n";
    return false;
  }
  // The calendar first: a state is never ahead of the calendar it describes.
  if (const int saved = folder.save(calendar); saved != 0) {
    context.err << "tembrola: cannot write " << calendarFileText(calendar) << " (error " << saved
                << "); the calendar is as it was, the next sync does it again\n";
    return false;
  }
  bool done = synced.problems.empty() && synced.refused.empty() && journalsWhole;
  bool recorded = true;
  if (!(synced.state == from)) {
    if (const int error = sync::saveSyncState(stateFile, synced.state); error != 0) {
      context.err << "tembrola: cannot write " << stateFile.filename().string() << ": "
                  << platform::ownFileErrorText(error) << "\n";
      done = recorded = false;
    }
  }
  // The state holds what the uploads did: the journal keeps only those without an answer.
  if (recorded) {
    if (synced.unsettled.empty())
      sync::removeUploadJournal(journal);
    else
      sync::saveUploadJournal(journal, synced.unsettled);
    if (synced.problems.empty()) entries::removeEditJournal(editJournal);
  }
  context.out << title << ": " << countsText(synced.counts) << "\n";
  return done;
}
// syncOne, where no fault ends the command: the calendar is left as it was loaded and the
// other calendars still sync.
bool syncGuarded(CommandContext& context, DataFolder& folder, const directory::CalendarListing& calendar,
                 const sync::SyncState& state, const sync::SyncModule& module, bool force) {
  std::string why;
  try {
    return syncOne(context, folder, calendar, state, module, force);
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
    why = "an unknown error";
  }
  folder.release();
  context.err << "tembrola: " << titleText(calendar) << ": the sync stopped on an internal error ("
              << exchange::visibleText(why, kQuoted) << ")\n";
  context.out << titleText(calendar) << ": not synced\n";
  return false;
}

// Syncs the calendars `named` of the context's folder (every linked one when none is).
int syncFolder(CommandContext& context, const std::vector<std::string>& named, bool force) {
  auto folder = openFolderWithCalendars(context);
  if (!folder) return kStatusFailed;
  std::string problem;
  std::vector<const directory::CalendarListing*> chosen;
  for (const std::string& cal : named) {
    const directory::CalendarListing* calendar = folder->find(cal);
    if (calendar == nullptr) return usageError(context, unknownCalendarProblem(*folder, cal));
    if (std::find(chosen.begin(), chosen.end(), calendar) == chosen.end()) chosen.push_back(calendar);
  }
  const bool all = named.empty();
  if (all)
    for (const directory::CalendarListing& calendar : folder->calendars()) chosen.push_back(&calendar);

  bool done = true;
  int linked = 0;
  const sync::SyncModule* module = nullptr;
  for (const directory::CalendarListing* calendar : chosen) {
    std::string heldBy;
    const auto lock = lockCalendarForCommand(context, *calendar, "sync", &heldBy);
    if (!lock && heldBy.empty()) {
      done = false;
      continue;
    }
    const auto state = sync::loadSyncState(sync::syncStatePath(folder->path(), calendar->digit), problem);
    if (!state) {
      if (!problem.empty()) {
        context.err << "tembrola: " << titleText(*calendar) << ": " << problem << "\n";
        ++linked;  // linked, though its state cannot be read
        done = false;
      } else if (!all) {
        context.err << "tembrola: " << titleText(*calendar) << " is not linked (see tembrola link)\n";
        done = false;
      }
      continue;
    }
    ++linked;
    if (!lock) {
      // Not a failure: the calendar syncs on the next run after it was closed.
      context.err << "tembrola: " << titleText(*calendar)
                  << (directory::heldByProgram(heldBy) ? " is open in Tembrola; it syncs once it is closed"
                                                        : " is " + heldBy + "; it syncs on the next run")
                  << "\n";
      continue;
    }
    if (module == nullptr && (module = sync::syncModule(problem)) == nullptr) {
      context.err << "tembrola: " << problem << "\n";
      return kStatusFailed;
    }
    if (!syncGuarded(context, *folder, *calendar, *state, *module, force)) done = false;
  }
  if (all && linked == 0) {
    context.err << "tembrola: no calendar is linked (see tembrola link)\n";
    return kStatusFailed;
  }
  return done ? kStatusDone : kStatusFailed;
}

// Syncs every folder that link recorded, each with its own locks and lines under its name;
// a folder that is gone, or holds no linked calendar any more, is named and dropped.
int syncRecordedFolders(CommandContext& context, bool force) {
  const auto record = linkedFoldersFile();
  const std::vector<std::filesystem::path> folders =
      record ? readLinkedFolders(*record) : std::vector<std::filesystem::path>{};
  if (folders.empty()) {
    context.err << "tembrola: no folder holds a linked calendar (see tembrola link)\n";
    return kStatusFailed;
  }
  bool done = true;
  for (const std::filesystem::path& path : folders) {
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(path, error);
    const bool gone = found.type() == std::filesystem::file_type::not_found ||
                      (!error && found.type() != std::filesystem::file_type::directory);
    if (error && !gone) {
      // Not readable now (a share not mounted, say): kept for the next run.
      context.err << "tembrola: cannot look into " << exchange::visibleText(path.string(), kQuoted) << ": "
                  << error.message() << "; it is synced again at the next run\n";
      done = false;
      continue;
    }
    if (gone || !holdsLinkedCalendar(path)) {
      context.err << "tembrola: " << exchange::visibleText(path.string(), kQuoted)
                  << (gone ? " is gone" : " holds no linked calendar any more") << "; it is no longer synced\n";
      std::string problem;
      if (!forgetLinkedFolder(path, problem)) context.err << "tembrola: " << problem << "\n";
      continue;
    }
    context.out << exchange::visibleText(path.string(), kQuoted) << ":\n" << std::flush;
    CommandContext inFolder = context;
    inFolder.folder = path;
    if (syncFolder(inFolder, {}, force) != kStatusDone) done = false;
    context.saidNetrcOpen = inFolder.saidNetrcOpen;
  }
  return done ? kStatusDone : kStatusFailed;
}
}  // namespace

int runSync(CommandContext& context, const Arguments& arguments) {
  bool force = false;
  bool everyFolder = false;
  std::vector<std::string> named;
  bool optionsEnd = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && argument == "--force") {
      force = true;
    } else if (!optionsEnd && argument == "--all") {
      everyFolder = true;
    } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
      return usageError(context, "sync does not know " + argument);
    } else {
      named.push_back(argument);
    }
  }
  if (everyFolder && !named.empty()) return usageError(context, "sync --all syncs every linked calendar; name none");
  return everyFolder ? syncRecordedFolders(context, force) : syncFolder(context, named, force);
}

}  // namespace tembrola::cli
