// The SUMMARY of every event the phone sees, unescaped and sorted: what the sync tests
// compare the server's side with.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/dav_phone.h"
#include "support/ical_lines.h"

namespace tembrola::testing {

inline std::vector<std::string> summariesOf(const std::vector<PhoneItem>& items) {
  std::vector<std::string> summaries;
  for (const PhoneItem& item : items)
    for (const IcalComponent& component : readComponents(item.ics).children)
      if (component.kind == "VEVENT" && component.line("SUMMARY") != nullptr)
        summaries.push_back(unescapeText(component.line("SUMMARY")->value));
  std::sort(summaries.begin(), summaries.end());
  return summaries;
}

}  // namespace tembrola::testing
