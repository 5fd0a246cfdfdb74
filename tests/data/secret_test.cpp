// Secret: the value that carries a password through rowdesk.
#include "data/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace rowdesk {
namespace {

// A secret hands its bytes over on a move, and grows byte by byte without
// losing any.
TEST(SecretTest, MovesAndGrowsWithoutLosingOrKeepingBytes) {
  Secret grown;
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    const char byte = static_cast<char>('a' + i % 26);
    grown.Append(byte);
    expected += byte;
  }
  EXPECT_EQ(grown.View(), expected);
  Secret moved(std::move(grown));
  EXPECT_EQ(moved.View(), expected);
  EXPECT_TRUE(grown.Empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
  Secret assigned("other");
  assigned = std::move(moved);
  EXPECT_EQ(assigned.View(), expected);
  assigned.Wipe();
  EXPECT_TRUE(assigned.Empty());
}

}  // namespace
}  // namespace rowdesk
