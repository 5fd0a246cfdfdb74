// Secret: the value that carries a password through rowdesk.
#include "data/secret.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace rowdesk {
namespace {

// A secret hands its bytes over on a move, and grows byte by byte without
// losing any.
TEST(SecretTest, MovesAndGrowsWithoutLosingOrKeepingBytes) {
  Secret grown;
  std::string expected;
  for (int i = 0; i < 6000; ++i) {
    const char byte = static_cast<char>('a' + i % 26);
    grown.Append(byte);
    expected += byte;
  }
  EXPECT_EQ(grown.View(), expected);
  EXPECT_EQ(std::string(grown.CString()), expected);
  Secret moved(std::move(grown));
  EXPECT_EQ(moved.View(), expected);
  EXPECT_TRUE(grown.Empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
  Secret assigned("other");
  assigned = std::move(moved);
  EXPECT_EQ(assigned.View(), expected);
  assigned.Wipe();
  EXPECT_TRUE(assigned.Empty());
  EXPECT_STREQ(assigned.CString(), "");
}

// A share holds the very bytes of the secret, not a copy, and keeps them
// after the secret lets go; appending gives a share bytes of its own.
TEST(SecretTest, ASharePointsAtTheSameBytesUntilTheLastLetsGo) {
  std::optional<Secret> first(Secret("Sesame-42"));
  Secret second = first->Share();
  EXPECT_EQ(second.View().data(), first->View().data());
  first->Wipe();
  EXPECT_TRUE(first->Empty());
  EXPECT_EQ(second.View(), "Sesame-42");
  first.reset();
  EXPECT_EQ(second.View(), "Sesame-42");

  Secret third = second.Share();
  third.Append('!');
  EXPECT_EQ(third.View(), "Sesame-42!");
  EXPECT_EQ(second.View(), "Sesame-42");
  EXPECT_NE(third.View().data(), second.View().data());
}

// The flags of the mapping that holds `address`, from /proc/self/smaps
// ("dd": left out of core dumps, "lo": locked, "wf": wiped in a child).
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2 && line.find(' ') > 8) {
      inside = at >= begin && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8);
    }
  }
  return {};
}

bool HasFlag(const std::string& flags, const char* flag) {
  std::istringstream words(flags);
  for (std::string word; words >> word;) {
    if (word == flag) return true;
  }
  return false;
}

// The bytes live in memory of their own that a core dump leaves out, that
// is locked against swapping when the limit of locked memory allows it, and
// that a child process does not inherit; and the process is not dumpable
// while any secret holds bytes, and dumpable again after the last.
TEST(SecretTest, ItsBytesStayOutOfCoreFilesAndSwap) {
  const int dumpableBefore = prctl(PR_GET_DUMPABLE);
  {
    Secret secret("Sesame-42");
    Secret share = secret.Share();
    const std::string flags = MappingFlags(secret.View().data());
    ASSERT_FALSE(flags.empty()) << "the secret's mapping is not in /proc/self/smaps";
    EXPECT_TRUE(HasFlag(flags, "dd")) << flags;
    EXPECT_TRUE(HasFlag(flags, "wf")) << flags;
    // RLIMIT_MEMLOCK may refuse, and the secret then works unlocked; so
    // does AddressSanitizer, whose mlock does nothing.
#ifdef __SANITIZE_ADDRESS__
    const bool mayLock = false;
#else
    rlimit limit{};
    const bool mayLock = getrlimit(RLIMIT_MEMLOCK, &limit) == 0 &&
                         limit.rlim_cur >= static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
#endif
    if (mayLock) {
      EXPECT_TRUE(HasFlag(flags, "lo")) << flags;
    }
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
    secret.Wipe();
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0) << "the share still holds the bytes";
  }
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), dumpableBefore);
  // An empty secret holds nothing.
  Secret empty;
  EXPECT_EQ(prctl(PR_GET_DUMPABLE), dumpableBefore);
}

// A URI's password is left out of any text, wherever the URI stands in it,
// and everything else is kept.
TEST(SecretTest, TextNamesAUriWithoutItsPassword) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://alice:Sesame@db.example.com/shop", "postgresql://alice@db.example.com/shop"},
      {"Could not find file '/home/a/postgresq:/alice:Sesame@h/db'",
       "Could not find file '/home/a/postgresq:/alice@h/db'"},
      {"x://alice:p?w Sesame@127.0.0.1:5432/db", "x://alice@127.0.0.1:5432/db"},
      {"postgresql://alice:Ses@me@h/shop", "postgresql://alice@h/shop"},
      {"postgresql://:Sesame@h", "postgresql://@h"},
      {"a postgresql://h/shop?password=Sesame b", "a postgresql://h/shop b"},
      {"postgresql://h/shop?sslmode=require&PassWord=Sesame&user=a",
       "postgresql://h/shop?sslmode=require&user=a"},
      {"postgresql://h/shop?%70assword=Sesame&user=a", "postgresql://h/shop?user=a"},
      {"two: a://u:Sesame@h and b://v:Sesame@k.", "two: a://u@h and b://v@k."},
      {"line://u:Sesame@h\nnext: c://w:Sesame@k", "line://u@h\nnext: c://w@k"},
      // No password: the text as it is.
      {"postgresql://alice@h/shop?application_name=me@work:1",
       "postgresql://alice@h/shop?application_name=me@work:1"},
      {"postgresql://h:5432/shop?passwordfile=x", "postgresql://h:5432/shop?passwordfile=x"},
      {"Host=h;Port=5432;Time: 12:30 / 13:45", "Host=h;Port=5432;Time: 12:30 / 13:45"},
      {"C:/data/x.sqlite", "C:/data/x.sqlite"},
      {"", ""},
      {"://a:b@c", "://a:b@c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithoutUriPasswords(c.text), c.shown);
  }
}

}  // namespace
}  // namespace rowdesk
