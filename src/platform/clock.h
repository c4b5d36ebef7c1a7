// The system clock as the screens read it: the date as "MM-DD-YYYY" and the time as
// "HH:MM:SS", local time.
#pragma once

#include <chrono>
#include <string>

namespace tembrola::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string dateText() = 0;  // MM-DD-YYYY
  virtual std::string timeText() = 0;  // HH:MM:SS
  // How long until the minute shown by timeText() changes: the clock row wakes up then.
  virtual std::chrono::milliseconds untilNextMinute() = 0;
};

// The local clock of the machine.
class SystemClock : public Clock {
 public:
  std::string dateText() override;
  std::string timeText() override;
  std::chrono::milliseconds untilNextMinute() override;
};

}  // namespace tembrola::platform
