// A reader of iCalendar text written for the tests, independent of libical: it checks the
// line form (CRLF, at most 75 octets, continuation lines begin with a blank), unfolds the
// lines, splits each into name, parameters and value, and undoes the TEXT escapes. Enough
// to read back what export writes; not a general parser.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tembrola::testing {

struct ContentLine {
  std::string name;
  std::map<std::string, std::string> parameters;
  std::string value;  // as written, escapes kept
};

// One component: its lines, and the components nested in it.
struct IcalComponent {
  std::string kind;
  std::vector<ContentLine> lines;
  std::vector<IcalComponent> children;

  const ContentLine* line(std::string_view name) const {
    for (const ContentLine& l : lines)
      if (l.name == name) return &l;
    return nullptr;
  }
  int count(std::string_view name) const {
    int n = 0;
    for (const ContentLine& l : lines) n += l.name == name;
    return n;
  }
};

struct FoldingReport {
  bool crlfOnly = true;         // every line ends in CR LF, no bare LF or CR
  std::size_t longestLine = 0;  // octets, without the CR LF
  bool splitsCharacter = false; // a fold fell inside a UTF-8 sequence
};

inline FoldingReport checkFolding(std::string_view text) {
  FoldingReport report;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::size_t bareLf = text.find('\n', start);
    if (end == std::string_view::npos || bareLf < end + 1) {
      report.crlfOnly = false;
      if (end == std::string_view::npos) break;
    }
    const std::string_view line = text.substr(start, end - start);
    if (line.find('\r') != std::string_view::npos) report.crlfOnly = false;
    report.longestLine = std::max(report.longestLine, line.size());
    // A continuation line whose first octet after the blank is a UTF-8 continuation octet.
    if (line.size() > 1 && line[0] == ' ' && (static_cast<unsigned char>(line[1]) & 0xC0) == 0x80)
      report.splitsCharacter = true;
    start = end + 2;
  }
  return report;
}

inline std::vector<std::string> unfoldedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += std::string(line.substr(1));
    else if (!line.empty())
      lines.emplace_back(line);
    start = end + 2;
  }
  return lines;
}

inline ContentLine splitLine(const std::string& line) {
  ContentLine out;
  // The value starts at the first ':' outside a quoted parameter value.
  bool quoted = false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  const std::string head = line.substr(0, colon);
  out.value = colon == std::string::npos ? "" : line.substr(colon + 1);
  std::size_t semicolon = head.find(';');
  out.name = head.substr(0, semicolon);
  while (semicolon != std::string::npos) {
    const std::size_t next = head.find(';', semicolon + 1);
    const std::string parameter = head.substr(semicolon + 1, next - semicolon - 1);
    const std::size_t equals = parameter.find('=');
    out.parameters[parameter.substr(0, equals)] = equals == std::string::npos ? "" : parameter.substr(equals + 1);
    semicolon = next;
  }
  return out;
}

// Undoes \\, \; \, and \n (or \N) of a TEXT value.
inline std::string unescapeText(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += (next == 'n' || next == 'N') ? '\n' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

// The components of the text; the outermost is the one returned (kind empty when the text
// holds no BEGIN line).
inline IcalComponent readComponents(std::string_view text) {
  std::vector<IcalComponent> stack(1);
  for (const std::string& raw : unfoldedLines(text)) {
    ContentLine line = splitLine(raw);
    if (line.name == "BEGIN") {
      stack.push_back({line.value, {}, {}});
    } else if (line.name == "END" && stack.size() > 1) {
      IcalComponent done = std::move(stack.back());
      stack.pop_back();
      stack.back().children.push_back(std::move(done));
    } else {
      stack.back().lines.push_back(std::move(line));
    }
  }
  return stack.front().children.empty() ? IcalComponent{} : stack.front().children.front();
}

}  // namespace tembrola::testing
