// The program's modules: shared libraries of its own holding what only some commands need
// (iCalendar, PDF pages), opened with dlopen the first time one of them is needed, so that
// starting the program maps none of the libraries behind them. This is the one place that
// knows where a module is found and how it is opened.
//
// A module NAME is the file NAME.so in the module folder: the folder `cmake --install` puts
// the modules in, found from the running program's own path (/proc/self/exe); for a program
// run from inside its build folder, that build folder's modules. A module exports one
// extern "C" entry function giving its table of functions; the table begins with a
// ModuleStamp. A module once opened stays open for the life of the process (objects it made
// may live on); one that cannot be opened is tried again at the next need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Marks a module's entry function: the one symbol a module exports.
#define TEMBROLA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace tembrola::platform {

// The head of every module table: which table it is and how large, so that a module left
// from another build is refused instead of called.
struct ModuleStamp {
  std::uint32_t interface;  // the table's own number, raised whenever the table changes
  std::uint32_t tableSize;  // sizeof the table
};

// What the entry function of a module returns: its table, seen through the stamp at its head.
using ModuleEntry = const ModuleStamp* (*)();

struct ModuleRequest {
  const char* name;         // the file NAME.so
  const char* description;  // for messages: "iCalendar", "PDF"
  const char* entry;        // the entry function's symbol
  ModuleStamp expected;
};

// The module's stamp (the head of its table), or null after putting in `problem` why it
// could not be had: the path tried and what the dynamic loader said.
const ModuleStamp* loadModule(const ModuleRequest& request, std::string& problem);

// The folder modules are looked for in by this process; empty when the program cannot
// tell where it is itself.
std::string moduleFolder();

// The module's table; see loadModule.
template <class Table>
const Table* moduleTable(const ModuleRequest& request, std::string& problem) {
  static_assert(std::is_standard_layout_v<Table> && offsetof(Table, stamp) == 0, "a table begins with its stamp");
  return reinterpret_cast<const Table*>(loadModule(request, problem));
}

}  // namespace tembrola::platform
