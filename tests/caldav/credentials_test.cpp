#include "caldav/credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace tembrola::caldav {
namespace {

struct SplitCase {
  const char* url;
  const char* user;
  const char* rest;
};

TEST(CredentialsTest, UserIsTakenOutOfTheUrl) {
  const SplitCase cases[] = {
      {"https://ana@dav.example.org/cal/", "ana", "https://dav.example.org/cal/"},
      {"https://dav.example.org/cal/", "", "https://dav.example.org/cal/"},
      {"https://ana:secret@dav.example.org:8443/x", "ana", "https://dav.example.org:8443/x"},
      {"https://ana@mail.example@dav.example.org/x", "ana@mail.example", "https://dav.example.org/x"},
      {"https://dav.example.org/remote.php/dav/u@x/", "", "https://dav.example.org/remote.php/dav/u@x/"},
      {"http://ana@127.0.0.1:5232", "ana", "http://127.0.0.1:5232"},
      {"ana@host/cal", "", "ana@host/cal"},
  };
  for (const SplitCase& c : cases) {
    const UrlUser split = splitUserFromUrl(c.url);
    EXPECT_EQ(split.user, c.user) << c.url;
    EXPECT_EQ(split.url, c.rest) << c.url;
  }
}

TEST(CredentialsTest, HostOfUrl) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://Dav.Example.ORG:443/x", "dav.example.org"},
      {"http://[::1]:5232/ana/", "::1"},
      {"http://ana@127.0.0.1:5232/", "127.0.0.1"},
      {"http://localhost", "localhost"},
      {"no url", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(urlHost(url), host) << url;
}

TEST(CredentialsTest, OnlyThisMachineIsLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},         {"127.255.255.254", true}, {"127.1.2.3", true},
      {"localhost", true},         {"LocalHost", true},       {"::1", true},
      {"127.0.0.256", false},      {"128.0.0.1", false},      {"10.0.0.1", false},
      {"localhost.example", false}, {"127.0.0.1.example", false}, {"0x7f.0.0.1", false},
      {"127.0.0", false},          {"", false},               {"::2", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(isLoopbackHost(host), loopback) << host;
}

struct NetrcCase {
  const char* what;
  const char* netrc;
  const char* host;
  const char* user;
  std::optional<std::string> password;
};

TEST(CredentialsTest, NetrcEntriesMatchHostAndLogin) {
  const NetrcCase cases[] = {
      {"one line", "machine dav.example.org login ana password pw1\n", "dav.example.org", "ana", "pw1"},
      {"several lines", "machine dav.example.org\n  login ana\n  password pw1\n", "dav.example.org", "ana", "pw1"},
      {"host case", "machine DAV.example.org login ana password pw1", "dav.example.org", "ana", "pw1"},
      {"other host", "machine other.org login ana password pw1", "dav.example.org", "ana", std::nullopt},
      {"other login", "machine dav.example.org login bob password pw1", "dav.example.org", "ana", std::nullopt},
      {"login of the right one",
       "machine dav.example.org login bob password pwb\nmachine dav.example.org login ana password pwa",
       "dav.example.org", "ana", "pwa"},
      {"entry without login", "machine dav.example.org password pw2", "dav.example.org", "ana", "pw2"},
      {"default after machines", "machine other.org login ana password x\ndefault login ana password pwd",
       "dav.example.org", "ana", "pwd"},
      {"machine before default", "machine dav.example.org login ana password pwm\ndefault password pwd",
       "dav.example.org", "ana", "pwm"},
      {"macdef body skipped",
       "macdef init\nmachine dav.example.org password fake\n\nmachine dav.example.org login ana password real",
       "dav.example.org", "ana", "real"},
      {"account ignored", "machine dav.example.org login ana account acc password pw3", "dav.example.org", "ana",
       "pw3"},
      {"no password", "machine dav.example.org login ana", "dav.example.org", "ana", std::nullopt},
      {"empty", "", "dav.example.org", "ana", std::nullopt},
  };
  for (const NetrcCase& c : cases) EXPECT_EQ(netrcPassword(c.netrc, c.host, c.user), c.password) << c.what;
}

// HOME and TEMBROLA_PASSWORD set for one test and put back afterwards.
class PasswordSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keep("HOME", savedHome_);
    keep(kPasswordVariable, savedPassword_);
    ::setenv("HOME", home_.path().c_str(), 1);
    ::unsetenv(kPasswordVariable);
  }
  void TearDown() override {
    restore("HOME", savedHome_);
    restore(kPasswordVariable, savedPassword_);
  }
  void writeNetrc(const std::string& text) { std::ofstream(home_ / ".netrc") << text; }

  testing::TempFolder home_;

 private:
  static void keep(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static void restore(const char* name, const std::optional<std::string>& saved) {
    if (saved) ::setenv(name, saved->c_str(), 1);
    else ::unsetenv(name);
  }
  std::optional<std::string> savedHome_, savedPassword_;
};

TEST_F(PasswordSearchTest, NothingWithoutVariableOrNetrc) {
  EXPECT_EQ(findPassword("https://dav.example.org/cal/", "ana"), std::nullopt);
}

TEST_F(PasswordSearchTest, NetrcOfHomeMatchesTheUrlHost) {
  writeNetrc("machine dav.example.org login ana password from-netrc\n");
  EXPECT_EQ(findPassword("https://dav.example.org:8443/cal/", "ana"), "from-netrc");
  EXPECT_EQ(findPassword("https://ana@dav.example.org/cal/", "ana"), "from-netrc");
  EXPECT_EQ(findPassword("https://other.example.org/cal/", "ana"), std::nullopt);
}

TEST_F(PasswordSearchTest, VariableWinsOverNetrc) {
  writeNetrc("machine dav.example.org login ana password from-netrc\n");
  ::setenv(kPasswordVariable, "from-variable", 1);
  EXPECT_EQ(findPassword("https://dav.example.org/cal/", "ana"), "from-variable");
}

TEST_F(PasswordSearchTest, ANetrcOthersCanReadStillGivesThePasswordAndSaysItsMode) {
  writeNetrc("machine dav.example.org login ana password from-netrc\n");
  namespace fs = std::filesystem;
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  const struct {
    fs::perms perms;
    unsigned said;
  } cases[] = {{owner, 0}, {owner | fs::perms::group_read, 0640},
               {owner | fs::perms::group_read | fs::perms::others_read, 0644}, {owner | fs::perms::others_read, 0604}};
  for (const auto& mode : cases) {
    fs::permissions(home_ / ".netrc", mode.perms);
    const Login login = findLogin("https://dav.example.org/cal/", "ana");
    EXPECT_EQ(login.password, "from-netrc");
    EXPECT_EQ(login.openNetrcMode, mode.said) << std::oct << mode.said;
  }
  // A password from the variable reads no file, so there is nothing to say of one.
  ::setenv(kPasswordVariable, "from-variable", 1);
  EXPECT_EQ(findLogin("https://dav.example.org/cal/", "ana").openNetrcMode, 0u);
}

}  // namespace
}  // namespace tembrola::caldav
