/*
 * Finds and opens the program's modules with dlopen and hands back the stamp at the head of each
 * module's table. moduleFolder picks the folder from the running program's resolved path: the
 * build's module folder when the program lies under the build folder, otherwise the install folder
 * relative to the program. loadModule first looks in a mutex-guarded, process-wide map by module
 * name, so each module is opened at most once. A new module is opened, its entry symbol is looked
 * up and called, and its stamp is checked against the request before it is recorded; a failure
 * records nothing, so the next need tries again.
 */
#include "platform/module_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

namespace tembrola::platform {

namespace {
// Where `cmake --install` puts the modules, from the folder it puts the program in
// ("../lib/tembrola"), and the build folder with the modules it builds; both set by the build.
constexpr const char* kInstalledFromProgram = TEMBROLA_MODULE_DIR_FROM_PROGRAM;
constexpr const char* kBuildFolder = TEMBROLA_BUILD_DIR;
constexpr const char* kBuildModules = TEMBROLA_BUILD_MODULE_DIR;
constexpr const char* kFileSuffix = ".so";

// Compares whole path components, so folder /a/b holds /a/b/c/prog but not /a/bc/prog; a path
// shorter than the folder is never inside it.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

// On failure this is an empty path, which is not absolute, so moduleFolder then answers empty.
std::filesystem::path runningProgram() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// What the dynamic loader said of the file, which it names at times.
std::string dynamicLoaderSays(const std::string& path) {
  // Reading dlerror also clears it; the loader's text is kept as it is when it already names the
  // path, otherwise the path is put in front.
  const char* said = ::dlerror();
  const std::string reason = said != nullptr ? said : "no reason given";
  return reason.find(path) != std::string::npos ? reason : path + ": " + reason;
}

// A null stamp never fits; both the table number and its size must match.
bool fits(const ModuleStamp* stamp, const ModuleStamp& expected) {
  return stamp != nullptr && stamp->interface == expected.interface && stamp->tableSize == expected.tableSize;
}

std::string anotherBuild(const ModuleRequest& request, const std::string& path) {
  return std::string("cannot use the ") + request.description + " module: " + path +
         " belongs to another build of the program";
}

struct OpenModule {
  std::string path;
  const ModuleStamp* stamp;
};

// The modules opened so far; never closed.
struct OpenModules {
  std::mutex mutex;
  std::map<std::string, OpenModule, std::less<>> byName;
};

OpenModules& openModules() {
  static OpenModules modules;
  return modules;
}
}  // namespace

std::string moduleFolder() {
  const std::filesystem::path program = runningProgram();
  // Never a folder relative to the current one: whoever chose it would choose the code run.
  if (!program.is_absolute()) return {};
  std::error_code error;
  // Resolved so that it compares like the program path, which /proc/self/exe gives with links
  // resolved; if this fails, the install folder is used.
  const std::filesystem::path build = std::filesystem::weakly_canonical(kBuildFolder, error);
  if (!error && isInside(program, build)) return kBuildModules;
  // For example, a program at /usr/bin/tembrola with "../lib/tembrola" gives /usr/lib/tembrola.
  return (program.parent_path() / kInstalledFromProgram).lexically_normal().string();
}

const ModuleStamp* loadModule(const ModuleRequest& request, std::string& problem) {
  OpenModules& modules = openModules();
  const std::lock_guard<std::mutex> lock(modules.mutex);
  // A module already open is handed out again only when its stamp fits this request's expectation.
  if (const auto found = modules.byName.find(request.name); found != modules.byName.end()) {
    if (fits(found->second.stamp, request.expected)) return found->second.stamp;
    problem = anotherBuild(request, found->second.path);
    return nullptr;
  }

  const std::string what = std::string("the ") + request.description + " module";
  const std::string folder = moduleFolder();
  if (folder.empty()) {
    problem = "cannot load " + what + ": the program cannot tell where it is (/proc/self/exe)";
    return nullptr;
  }
  const std::string path = (std::filesystem::path(folder) / (std::string(request.name) + kFileSuffix)).string();
  // RTLD_NOW makes a symbol the module lacks fail here, not at a later call; RTLD_LOCAL keeps its
  // symbols from serving libraries loaded later.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    problem = "cannot load " + what + ": " + dynamicLoaderSays(path);
    return nullptr;
  }
  ::dlerror();
  const auto entry = reinterpret_cast<ModuleEntry>(::dlsym(handle, request.entry));
  if (entry == nullptr) {
    problem = "cannot use " + what + ": " + dynamicLoaderSays(path);
    ::dlclose(handle);
    return nullptr;
  }
  const ModuleStamp* stamp = entry();
  if (!fits(stamp, request.expected)) {
    problem = anotherBuild(request, path);
    ::dlclose(handle);
    return nullptr;
  }
  // Recorded only once the stamp fits; the handle is not kept, and the module is never closed.
  modules.byName.emplace(request.name, OpenModule{path, stamp});
  return stamp;
}

}  // namespace tembrola::platform
