// The highlight range setting (S at the directory prompt): how many days after today the
// entries screen shows in yellow as coming up. The value lives in character 30 of the
// directory's settings record; storing it sends the directory to be loaded again, which
// computes the new highlight end key at once.
#pragma once

#include <optional>
#include <string_view>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::monthprint {

inline constexpr int kMaxHighlightRange = 255;

// The range a typed line asks for, or nothing when the stored value is to stay
// (an empty line, or a number that rounds below 0).
std::optional<int> highlightRangeFromText(std::string_view typed);

shell::Step highlightSetting(shell::App& app);

}  // namespace tembrola::monthprint
