// The entries of one day of the open calendar (table 1), found with `find key` from slot 1
// on, each search starting after the last match; they come in slot order, which is the
// order of the entry list, whatever their status.
#pragma once

#include <string>

#include "tables/table_engine.h"

namespace tembrola::monthprint {

class DayEntries {
 public:
  DayEntries(tables::TableEngine& tables, int year, int month, int day);

  // The 32 characters of event text of the next entry; false when there are no more.
  bool next(std::string& eventText);

 private:
  tables::TableEngine& tables_;
  std::string record_;  // carries the date key in, each found record out
  int from_ = 1;
  bool done_;
};

// True when the table can hold entries of the year: its key byte passes the table
// engine's case folding (which turns the key bytes of 2077 to 2102 into those of 2045 to
// 2070) and its mark bit unchanged. The other years have no entries of their own.
bool yearHasOwnKeys(int year);

}  // namespace tembrola::monthprint
