#include "platform/device_error.h"

#include <cerrno>

namespace tembrola::platform {

namespace {
bool isRecognised(int number) {
  using namespace error_number;
  switch (number) {
    case kDeviceTimeout: case kDeviceFault: case kDeviceUnavailable: case kFileNotFound:
    case kBadFileName: case kPathNotFound: case kDiskNotReady:
      return true;
    default:
      return false;
  }
}
// Unrecognised errno values that happen to equal a recognised number are moved out of the
// way, so that (say) too many open files is not reported as a printer timeout.
constexpr int kUnrecognisedOffset = 1000;
}  // namespace

int errorNumberForErrno(int err) {
  using namespace error_number;
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ELOOP: return kPathNotFound;
    case ENAMETOOLONG: case EINVAL: return kBadFileName;
    case EIO: return kDiskNotReady;
    case EEXIST: return kFileAlreadyExists;
    default: return isRecognised(err) ? err + kUnrecognisedOffset : err;
  }
}

}  // namespace tembrola::platform
