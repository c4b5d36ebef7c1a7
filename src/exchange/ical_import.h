// Reading the events of an iCalendar (RFC 5545) file with libical, as the entries they
// become. Each VEVENT gives entries dated by its DTSTART in the local time zone; a timed
// event puts "HH:MM " in front of its text (one without SUMMARY is "HH:MM" alone), and an
// event over several days stands on each of them (at most 14, else on its first and last).
// The SUMMARY is the text, in code page 437 and cut to 32; the status comes from
// X-TEMBROLA-STATUS, else "P" for a plain yearly rule, else "T". Repeating events are
// expanded inside the window only, and only as far as entries could still fit. VTODO,
// VJOURNAL and cancelled events give nothing. An event that cannot be read (no DTSTART, a
// date that is not one, a SUMMARY too long to be a title) is skipped and named, as is a
// broken component (closed by a misspelt END, or never closed); a file that is not
// iCalendar is refused whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/ical_text.h"
#include "exchange/import_window.h"
#include "exchange/imported_entry.h"

namespace tembrola::exchange {

inline constexpr std::size_t kMaxSummaryLength = 1000;  // characters; longer is not an event text
inline constexpr long kOccurrenceBudget = 2'000'000;    // steps of all repeating rules of one import or sync
inline constexpr std::chrono::milliseconds kExpansionTimeBudget{10'000};

// Steps and time the repeating rules of one import or one sync may take together, however
// many files or server items they come in: a run of hostile events costs the budget once,
// not once per event. The clock starts when the budget is made.
class ExpansionBudget {
 public:
  explicit ExpansionBudget(long steps = kOccurrenceBudget, std::chrono::milliseconds time = kExpansionTimeBudget)
      : steps_(steps), time_(time), started_(std::chrono::steady_clock::now()) {}

  // Takes one step; false once the steps or the time are spent (and from then on).
  bool take();
  bool spent() const { return spent_; }
  long steps() const { return steps_; }
  std::chrono::milliseconds time() const { return time_; }

 private:
  long steps_;
  std::chrono::milliseconds time_;
  std::chrono::steady_clock::time_point started_;
  long taken_ = 0;
  bool spent_ = false;
};

struct ReadOptions {
  ImportWindow window;
  std::size_t room;  // entries kept at most: the calendar's room
  long occurrenceBudget = kOccurrenceBudget;  // of this reading alone, when no shared budget is given
  std::chrono::milliseconds timeBudget = kExpansionTimeBudget;
  ExpansionBudget* budget = nullptr;  // shared with the other readings of the same run
};

struct EventReading {
  std::vector<ImportedEntry> entries;  // earliest first, each date and text once
  int repeated = 0;       // entries given again (same date, same text)
  int beforeWindow = 0;   // events that lie wholly before the window
  int outOfRange = 0;     // events no date key can hold
  int beyondRoom = 0;     // entries later than a full calendar's worth
  std::vector<std::string> skipped;  // each bad event, named, and why (no control characters)
  std::vector<std::string> notes;    // what else the reader has to say
  bool budgetSpent = false;          // repeating events were cut short
};

std::variant<EventReading, ReadError> readICalendar(std::string_view text, const ReadOptions& options);

}  // namespace tembrola::exchange
