// Numbered errors of device and file statements, and the mapping from the operating
// system's errno values onto the numbers the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace tembrola::platform {

namespace error_number {
constexpr int kDeviceTimeout = 24;       // printer write blocked too long
constexpr int kDeviceFault = 25;         // printer write failed
constexpr int kFileNotFound = 53;
constexpr int kFileAlreadyExists = 58;   // rename onto an existing name
constexpr int kBadFileName = 64;
constexpr int kDeviceUnavailable = 68;   // printer destination cannot be opened
constexpr int kDiskNotReady = 71;
constexpr int kPathNotFound = 76;
}  // namespace error_number

// Raised by a device or file statement that failed; the error handler reports it.
class DeviceError : public std::runtime_error {
 public:
  DeviceError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// ENOENT 53, ENOTDIR and ELOOP 76, ENAMETOOLONG and EINVAL 64, EIO 71, EEXIST 58;
// any other errno keeps its own number.
int errorNumberForErrno(int err);

}  // namespace tembrola::platform
