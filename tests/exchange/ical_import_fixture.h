// The reader of iCalendar files as the import tests drive it: a fixed today, Berlin's local
// time, fixture files from tests/exchange/fixtures, and a comparison of entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exchange/ical_import.h"
#include "support/temp_folder.h"

namespace tembrola::exchange {

// Today is 5 March 2026: the window runs from 2 February 2026 to the end of 2027. Local
// time is Berlin's.
class IcalImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    if (savedTz_)
      ::setenv("TZ", savedTz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  static ReadOptions options(std::size_t room = 500) {
    return {defaultImportWindow(shell::makeToday("03-05-2026")), room};
  }

  static EventReading readText(const std::string& text, const ReadOptions& with = options()) {
    auto result = readICalendar(text, with);
    if (const auto* error = std::get_if<ReadError>(&result)) ADD_FAILURE() << error->message;
    return std::holds_alternative<EventReading>(result) ? std::get<EventReading>(result) : EventReading{};
  }

  static EventReading read(const std::string& fixture, const ReadOptions& with = options()) {
    const std::string text = testing::fileBytes(std::filesystem::path(TEMBROLA_TEST_FIXTURES) / fixture);
    EXPECT_FALSE(text.empty()) << fixture;
    return readText(text, with);
  }

  std::optional<std::string> savedTz_;
};

struct Wanted {
  int year, month, day;
  char status;
  std::string text;
};

inline void expectEntries(const std::vector<ImportedEntry>& got, const std::vector<Wanted>& wanted) {
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got[i].year, wanted[i].year);
    EXPECT_EQ(got[i].month, wanted[i].month);
    EXPECT_EQ(got[i].day, wanted[i].day);
    EXPECT_EQ(got[i].status, wanted[i].status);
    EXPECT_EQ(got[i].text, wanted[i].text);
  }
}

}  // namespace tembrola::exchange
