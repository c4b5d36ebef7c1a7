// The 40-byte entry record of a calendar and the buffer it travels in.
//
//   position  width  field
//   1         1      year byte: the year minus 1980
//   2-6       5      month-day "MM/DD"
//   7         1      weekday 0..6, 0 = Sunday
//   8         1      status: T, P, D, W, M, or * for a year marker
//   9-40      32     event text, blank-padded
//
// Positions 1 to 6 are the date key. One buffer is seen three ways: the whole record (the
// string handed to the table engine), the fields, and the key. Assigning to a field stores
// the value left-justified: shorter values are padded with blanks, longer ones cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tembrola::shell {

namespace entry_layout {
constexpr std::size_t kYearByte = 0;
constexpr std::size_t kMonthDay = 1;
constexpr std::size_t kMonthDayWidth = 5;
constexpr std::size_t kWeekday = 6;
constexpr std::size_t kStatus = 7;
constexpr std::size_t kEventText = 8;
constexpr std::size_t kEventTextWidth = 32;
constexpr std::size_t kKeyLength = 6;
constexpr std::size_t kRecordLength = 40;
}  // namespace entry_layout

class EntryRecord {
 public:
  EntryRecord() : bytes_(entry_layout::kRecordLength, ' ') {}

  // Whole-record view: exactly 40 bytes, passed to the table engine by reference.
  std::string& whole() { return bytes_; }
  const std::string& whole() const { return bytes_; }
  void setWhole(std::string_view record);

  // Key view: positions 1 to 6.
  std::string key() const { return bytes_.substr(0, entry_layout::kKeyLength); }
  void setKey(std::string_view key);

  // Field view.
  std::uint8_t yearByte() const { return static_cast<std::uint8_t>(bytes_[entry_layout::kYearByte]); }
  std::string monthDay() const { return bytes_.substr(entry_layout::kMonthDay, entry_layout::kMonthDayWidth); }
  std::uint8_t weekday() const { return static_cast<std::uint8_t>(bytes_[entry_layout::kWeekday]); }
  char status() const { return bytes_[entry_layout::kStatus]; }
  std::string eventText() const { return bytes_.substr(entry_layout::kEventText, entry_layout::kEventTextWidth); }

  void setYearByte(std::uint8_t yearByte) { bytes_[entry_layout::kYearByte] = static_cast<char>(yearByte); }
  void setMonthDay(std::string_view monthDay) { assign(entry_layout::kMonthDay, entry_layout::kMonthDayWidth, monthDay); }
  void setWeekday(std::uint8_t weekday) { bytes_[entry_layout::kWeekday] = static_cast<char>(weekday); }
  void setStatus(std::string_view status) { assign(entry_layout::kStatus, 1, status); }
  void setEventText(std::string_view text) { assign(entry_layout::kEventText, entry_layout::kEventTextWidth, text); }

  friend bool operator==(const EntryRecord&, const EntryRecord&) = default;

 private:
  void assign(std::size_t offset, std::size_t width, std::string_view value);
  std::string bytes_;
};

}  // namespace tembrola::shell
