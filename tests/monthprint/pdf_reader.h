// Reads a PDF back with poppler's tools (Debian poppler-utils), independent of the code
// that wrote it: the page count and page size from pdfinfo, each page's text from
// pdftotext -layout. Tests skip when the tools are missing.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tembrola::testing {

inline bool popplerToolsPresent() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

// Everything a command writes on standard output (the command is built from the test's own
// temporary paths only).
inline std::string outputOf(const std::string& command) {
  std::string out;
  struct Closer {
    void operator()(FILE* f) const { ::pclose(f); }
  };
  std::unique_ptr<FILE, Closer> pipe(::popen(command.c_str(), "r"));
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The value after "Field:" on pdfinfo's line of that field, blanks trimmed.
inline std::string pdfInfoField(const std::filesystem::path& pdf, const std::string& field) {
  const std::string info = outputOf("pdfinfo " + quoted(pdf) + " 2>/dev/null");
  const std::string key = "\n" + field + ":";
  const std::string all = "\n" + info;
  const auto at = all.find(key);
  if (at == std::string::npos) return {};
  const auto start = all.find_first_not_of(' ', at + key.size());
  const auto end = all.find('\n', start);
  return all.substr(start, end - start);
}

struct PageSize {
  double width = 0;
  double height = 0;
};
inline PageSize pdfPageSize(const std::filesystem::path& pdf) {
  PageSize size;
  std::sscanf(pdfInfoField(pdf, "Page size").c_str(), "%lf x %lf", &size.width, &size.height);
  return size;
}

// The text of page n (from 1), laid out as on the page, in UTF-8.
inline std::string pdfPageText(const std::filesystem::path& pdf, int page) {
  const std::string n = std::to_string(page);
  return outputOf("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + quoted(pdf) + " - 2>/dev/null");
}

}  // namespace tembrola::testing
