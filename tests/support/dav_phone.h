// The other device in the tests: dav_phone.py, a CalDAV client of its own that shares no
// code with Tembrola, run on a DavServer's calendar.
//
//   DavPhone phone(server);
//   const PhoneItem made = phone.put("birthday.ics", ics);   // href and ETag as the server gave
//   for (const PhoneItem& item : phone.items()) ...           // href, ETag and text of each
//   phone.remove(made.href);
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/dav_server.h"

namespace tembrola::testing {

struct PhoneItem {
  std::string href;
  std::string etag;
  std::string ics;  // lines joined with CRLF, as iCalendar writes them
};

class DavPhone {
 public:
  explicit DavPhone(const DavServer& server) : DavPhone(server.calendarUrl(), server.user(), server.password()) {}
  DavPhone(std::string url, std::string user, std::string password)
      : url_(std::move(url)), user_(std::move(user)), password_(std::move(password)) {}

  // Creates or overwrites NAME in the calendar; href and ETag ("" on failure; problem() says why).
  PhoneItem put(const std::string& name, const std::string& ics) {
    const CommandResult result = run({"put", url_, user_, password_, name}, ics);
    PhoneItem item;
    if (result.status != 0) return item;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("HREF ", 0) == 0) item.href = line.substr(5);
      if (line.rfind("ETAG ", 0) == 0) item.etag = line.substr(5);
    }
    item.ics = ics;
    return item;
  }

  // Every item of the calendar, as the server gives it now.
  std::vector<PhoneItem> items() {
    const CommandResult result = run({"get", url_, user_, password_}, "");
    std::vector<PhoneItem> found;
    std::istringstream lines(result.out);
    std::string line;
    PhoneItem item;
    while (std::getline(lines, line)) {
      if (line.rfind("HREF ", 0) == 0) {
        item = PhoneItem{line.substr(5), "", ""};
      } else if (line.rfind("ETAG ", 0) == 0 && item.etag.empty() && item.ics.empty()) {
        item.etag = line.substr(5);
      } else if (line == "END-ITEM") {
        found.push_back(item);
      } else {
        item.ics += line + "\r\n";
      }
    }
    return found;
  }

  // Deletes the item at `href` (a path); whether the server did.
  bool remove(const std::string& href) { return run({"delete", url_, user_, password_, href}, "").status == 0; }

  const std::string& problem() const { return problem_; }

 private:
  CommandResult run(std::vector<std::string> arguments, const std::string& input) {
    arguments.insert(arguments.begin(), TEMBROLA_TEST_SUPPORT "/dav_phone.py");
    CommandResult result = runCommand(kSystemPython, arguments, input);
    problem_ = result.status == 0 ? "" : "dav_phone.py " + arguments[1] + ": " + result.err;
    return result;
  }

  std::string url_, user_, password_;
  std::string problem_;
};

}  // namespace tembrola::testing
