#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// The user's configuration for everything the tests run: `link` records its data folder
// there, and no test may write into the configuration of whoever runs them.
class PrivateConfiguration {
 public:
  PrivateConfiguration() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tembrola-config-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  ~PrivateConfiguration() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  PrivateConfiguration(const PrivateConfiguration&) = delete;
  PrivateConfiguration& operator=(const PrivateConfiguration&) = delete;

 private:
  std::filesystem::path folder_;
};
}  // namespace

int main(int argc, char** argv) {
  const PrivateConfiguration configuration;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
