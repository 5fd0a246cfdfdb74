// Closing the main window, or the session ending, while a record holds
// unsaved changes: the user is asked, nothing is dropped silently, and a
// refused save keeps the window open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "data/field.h"
#include "data/table.h"
#include "grid/grid_table_view.h"
#include "tests/app/main_window_run.h"
#include "tests/support/box_watcher.h"
#include "tests/support/qt_printers.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::RunWithMainWindow;

class CloseWithChangesTest : public testing::SampleDatabaseTest {
 protected:
  // The name stored for a record, read from the file itself.
  std::string StoredName(int id) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT 村名 FROM test WHERE ID = ?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, id);
    std::string name = "(no row)";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      name = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return name;
  }
  std::string StoredOpening(int id) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT 期初 FROM test WHERE ID = ?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, id);
    std::string amount = "(no row)";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      amount = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return amount;
  }
  int StoredRows() const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM test", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }

  static void EditFirstName(Form2& form, const char* name) {
    form.tbl1->First();
    form.tbl1->Edit();
    form.tbl1->FieldByName("村名")->SetValue(Value{std::string(name)});
  }
};

TEST_F(CloseWithChangesTest, AnswersDecideWhatHappensToTheEditedRecord) {
  struct Case {
    QMessageBox::StandardButton answer;
    bool closes;
    const char* stored;
  };
  const std::string original = StoredName(1);
  const Case cases[] = {
      {QMessageBox::Yes, true, "改过的村"},
      {QMessageBox::No, true, nullptr},
      {QMessageBox::Cancel, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    QFile::remove(Path());
    CreateSampleDatabase(Path().toStdString());
    BoxWatcher boxes;
    boxes.Answer({c.answer});
    bool closed = false;
    DataSetState stateAfter = DataSetState::dsInactive;
    const int code = RunWithMainWindow(*app_, [&](Form2& form) {
      EditFirstName(form, "改过的村");
      form.close();
      closed = app_->Terminated();
      stateAfter = form.tbl1->State();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(closed, c.closes);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, app_->Title());
    EXPECT_EQ(boxes.Boxes()[0].text, Form2::kSaveChangesText);
    EXPECT_EQ(boxes.Boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel keeps the window and the record being edited.
    EXPECT_EQ(stateAfter, c.closes ? DataSetState::dsBrowse : DataSetState::dsEdit);
    EXPECT_EQ(StoredName(1), c.stored != nullptr ? c.stored : original);
  }
}

TEST_F(CloseWithChangesTest, ARefusedSaveShowsTheErrorAndKeepsTheWindowOpen) {
  BoxWatcher boxes;
  boxes.Answer({QMessageBox::Yes, QMessageBox::Ok});
  const int rows = StoredRows();
  bool closed = true;
  DataSetState stateAfter = DataSetState::dsInactive;
  Value amountAfter;
  RunWithMainWindow(*app_, [&](Form2& form) {
    // A new record without the name that the table requires.
    form.tbl1->Insert();
    form.tbl1->FieldByName("期初")->SetValue(Value{std::int64_t{12}});
    form.close();
    closed = app_->Terminated();
    stateAfter = form.tbl1->State();
    amountAfter = form.tbl1->FieldByName("期初")->GetValue();
  });
  EXPECT_FALSE(closed);
  EXPECT_EQ(stateAfter, DataSetState::dsInsert);
  EXPECT_EQ(ToText(amountAfter), "12.0000");
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, Form2::kSaveChangesText);
  EXPECT_TRUE(boxes.Boxes()[1].text.contains("NOT NULL constraint failed"))
      << boxes.Boxes()[1].text.toStdString();
  EXPECT_EQ(StoredRows(), rows);
}

TEST_F(CloseWithChangesTest, AnUntouchedNewRecordIsDroppedWithoutAsking) {
  BoxWatcher boxes;
  const int rows = StoredRows();
  bool closed = false;
  RunWithMainWindow(*app_, [&](Form2& form) {
    form.tbl1->Insert();
    form.close();
    closed = app_->Terminated();
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(StoredRows(), rows);
}

TEST_F(CloseWithChangesTest, TextTypedIntoTheGridIsSavedOnYes) {
  BoxWatcher boxes;
  boxes.Answer({QMessageBox::Yes});
  RunWithMainWindow(*app_, [&](Form2& form) {
    form.grid1TableView1->SetFocusedColumn(1);
    // The editor opens on the first key; the text is still in it, not yet
    // in the record, when the window is closed.
    for (const char key : std::string("Xin")) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(form.tbl1->State(), DataSetState::dsEdit);
    form.close();
  });
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, Form2::kSaveChangesText);
  EXPECT_EQ(StoredName(1), "Xin");
}

TEST_F(CloseWithChangesTest, OnlyAValueLeftInTheRecordOrTheEditorIsWorthTheQuestion) {
  struct Case {
    const char* keys;  // typed into 期初; '\x1b' is Escape, '\r' is Enter
    bool asks;
  };
  const Case cases[] = {
      // The typed digit is thrown away with Escape: the record is still in
      // its edit state, but holds no change, and the window just closes.
      {"7\x1b", false},
      {"78\x1b", false},
      // The value went into the record with Enter, and stays there.
      {"7\r", true},
      {"7\r8\x1b", true},
      // The value is still in the open editor, not yet in the record.
      {"7", true},
  };
  const std::string original = StoredOpening(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.keys)));
    BoxWatcher boxes;
    boxes.Answer({QMessageBox::No});
    bool closed = false;
    DataSetState stateBeforeClose = DataSetState::dsInactive;
    RunWithMainWindow(*app_, [&](Form2& form) {
      form.grid1TableView1->SetFocusedColumn(2);
      for (const char* key = c.keys; *key != '\0'; ++key) {
        if (*key == '\x1b') {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (*key == '\r') {
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
          QTest::keyClick(QApplication::focusWidget(), *key);
        }
        QApplication::processEvents();
      }
      stateBeforeClose = form.tbl1->State();
      form.close();
      closed = app_->Terminated();
    });
    EXPECT_EQ(stateBeforeClose, DataSetState::dsEdit);
    EXPECT_TRUE(closed);
    if (c.asks) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, Form2::kSaveChangesText);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(StoredOpening(1), original) << "nothing was saved";
  }
}

TEST_F(CloseWithChangesTest, TheSessionEndingSavesTheEditedRecordWithoutAsking) {
  BoxWatcher boxes;
  const int code = RunWithMainWindow(*app_, [&](Form2& form) {
    EditFirstName(form, "会话结束时保存");
    app_->EndSession();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(StoredName(1), "会话结束时保存");
}

}  // namespace
}  // namespace rowdesk
