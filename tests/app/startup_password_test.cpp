// The start-up's database password: asked for once, whether the tables are
// listed first or not, handed from a script's password file without asking,
// and wiped once the window is built.
#include "app/startup_password.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rowdesk {
namespace {

// The user at the password dialog: the answers to give, in order, and the
// databases asked about.
struct User {
  std::vector<std::optional<std::string>> answers;
  std::vector<std::string> asked;

  PasswordRequest Dialog() {
    return [this](const std::string& database) -> std::optional<Secret> {
      asked.push_back(database);
      if (asked.size() > answers.size() || !answers[asked.size() - 1]) return std::nullopt;
      return Secret(*answers[asked.size() - 1]);
    };
  }
};

std::string Text(const std::optional<Secret>& answer) {
  return answer ? std::string(answer->View()) : std::string("<none>");
}

TEST(StartupPassword, TheAnswerThatListedTheTablesOpensTheWindowWithoutAskingAgain) {
  User user{{"Sesame-42", "never asked"}, {}};
  StartupPassword password(nullptr, user.Dialog());
  const std::optional<Secret> listed = password.ForListing()("/data/locked.mdb");
  EXPECT_EQ(Text(listed), "Sesame-42");
  EXPECT_TRUE(password.HoldsListingAnswer());
  const std::optional<Secret> opened = password.ForOpen()("/data/locked.mdb");
  EXPECT_EQ(Text(opened), "Sesame-42");
  EXPECT_EQ(user.asked, std::vector<std::string>{"/data/locked.mdb"});
  // Kept as a share of the same bytes, handed over once.
  EXPECT_EQ(listed->View().data(), opened->View().data());
  EXPECT_FALSE(password.HoldsListingAnswer());
  // A later request asks again.
  EXPECT_EQ(Text(password.ForOpen()("/data/locked.mdb")), "never asked");
  EXPECT_EQ(user.asked.size(), 2u);
}

TEST(StartupPassword, WithoutAListingTheOpenAsksAndADeclinedListingKeepsNothing) {
  User user{{std::nullopt, "Sesame-42"}, {}};
  StartupPassword password(nullptr, user.Dialog());
  EXPECT_EQ(Text(password.ForListing()("/data/locked.mdb")), "<none>");
  EXPECT_FALSE(password.HoldsListingAnswer());
  EXPECT_EQ(Text(password.ForOpen()("/data/locked.mdb")), "Sesame-42");
  EXPECT_EQ(user.asked.size(), 2u);
}

TEST(StartupPassword, APasswordGivenForAScriptIsHandedOverOnceAndTheUserIsNeverAsked) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "tables listed first" : "opened at once");
    User user{{"from the dialog"}, {}};
    auto given = std::make_shared<Secret>("Sesame-42");
    StartupPassword password(given, user.Dialog());
    if (listed) {
      EXPECT_EQ(Text(password.ForListing()("/data/locked.mdb")), "Sesame-42");
    }
    EXPECT_EQ(Text(password.ForOpen()("/data/locked.mdb")), "Sesame-42");
    // Handed over: the holder is empty, and another request gets nothing
    // from the dialog either.
    EXPECT_TRUE(given->Empty());
    EXPECT_EQ(Text(password.ForOpen()("/data/locked.mdb")), "");
    EXPECT_TRUE(user.asked.empty());
  }
}

TEST(StartupPassword, WipingEmptiesTheGivenPasswordAndTheKeptAnswer) {
  auto given = std::make_shared<Secret>("Sesame-42");
  {
    StartupPassword password(given, {});
    password.Wipe();
    EXPECT_TRUE(given->Empty());
  }
  // Going away wipes as well: a given password never used is not left over.
  given = std::make_shared<Secret>("Sesame-42");
  { StartupPassword password(given, {}); }
  EXPECT_TRUE(given->Empty());

  // A kept answer is forgotten: the open asks the user again.
  User user{{"Sesame-42", "second"}, {}};
  StartupPassword password(nullptr, user.Dialog());
  const std::optional<Secret> listed = password.ForListing()("/data/locked.mdb");
  password.Wipe();
  EXPECT_EQ(Text(listed), "Sesame-42");  // the listing's own hold is its own
  EXPECT_EQ(Text(password.ForOpen()("/data/locked.mdb")), "second");
}

}  // namespace
}  // namespace rowdesk
