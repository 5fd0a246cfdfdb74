// The password dialog for a database file and for a database on a server,
// answered through real key and mouse events.
#include "app/password_dialog.h"

#include <gtest/gtest.h>

#include "app/application.h"
#include "tests/support/password_dialog_watcher.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using testing::PasswordAnswer;
using testing::PasswordDialogWatcher;

// A file is named by its absolute path and shown by its name; a server's
// database is named "user@host:port/dbname" and shown whole. Either way the
// typed text is masked and comes back only as the answer.
TEST(PasswordDialogTest, AsksForTheFilesOrTheServerDatabasesPassword) {
  struct Case {
    const char* database;
    PasswordFor kind;
    const char* prompt;
  };
  const Case cases[] = {
      {"/home/alice/locked.mdb", PasswordFor::kFile,
       "The database file \"locked.mdb\" is protected by a password.\nPassword:"},
      {"alice@db.example.com:5432/shop", PasswordFor::kServer,
       "The database server asks for the password of\nalice@db.example.com:5432/shop\nPassword:"},
      {"alice@/tmp/x/sock:5432/shop", PasswordFor::kServer,
       "The database server asks for the password of\nalice@/tmp/x/sock:5432/shop\nPassword:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    EXPECT_EQ(PasswordForDatabase(c.database), c.kind);
    PasswordDialogWatcher dialogs;
    dialogs.Answer({{"Sesame-42", PasswordAnswer::kEnter}});
    const std::optional<Secret> answer = AskPasswordInDialog(c.database);
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    const testing::PasswordDialogRecord& dialog = dialogs.Dialogs()[0];
    EXPECT_EQ(dialog.prompt, QString::fromUtf8(c.prompt));
    EXPECT_EQ(dialog.title, Application::Instance()->Title());
    EXPECT_EQ(dialog.echoMode, QLineEdit::Password);
    EXPECT_EQ(dialog.modality, Qt::ApplicationModal);
    EXPECT_TRUE(dialog.editHasFocus);
    EXPECT_FALSE(dialog.shownWhileTyped.contains("Sesame"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->View(), "Sesame-42");
  }
}

TEST(PasswordDialogTest, CancellingTheServersDialogGivesNoPassword) {
  PasswordDialogWatcher dialogs;
  dialogs.Answer({{"typed", PasswordAnswer::kEscape}});
  EXPECT_FALSE(AskPasswordInDialog("alice@db.example.com:5432/shop").has_value());
  EXPECT_EQ(dialogs.Dialogs().size(), 1u);
}

}  // namespace
}  // namespace rowdesk
