// Dates and times typed into the grid over a real SQLite file, with real
// keys: a typed text is stored as the date (or time) it says, written as the
// grid shows it or in ISO 8601, whatever the row held before; a text that is
// no date is refused with the editor left open on it and the file unchanged;
// the open editor shows its whole value beside its drop-down button.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <memory>
#include <string>

#include "data/connection.h"
#include "data/table.h"
#include "grid/widgets/editors/date_editor.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::EditingGrid;

constexpr int kClosing = 3;  // the 期末 column

// The window's table in a SQLite file, with 期末 of the type given and two
// rows, (1, '甲', 1, first) and (2, '乙', 0, second), in the grid, which
// shows dates and times in the C locale ("1 Feb 2024", "13:45:00").
struct SqliteGrid {
  testing::TempDir dir;
  std::string path = dir.File("db1.sqlite");
  Connection connection;
  std::unique_ptr<EditingGrid> grid;

  SqliteGrid(const std::string& closingType, const std::string& first, const std::string& second) {
    const std::string create = "CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 VARCHAR(50), " +
                               std::string("期初 BOOLEAN, 期末 ") + closingType + ");";
    const std::string rows =
        "INSERT INTO test VALUES (1, '甲', 1, '" + first + "'), (2, '乙', 0, '" + second + "');";
    testing::RunSql(path, create + rows);
    connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
    connection.Open();
    auto table = std::make_unique<Table>();
    table->SetConnection(&connection);
    table->SetTableName("test");
    grid = std::make_unique<EditingGrid>(std::move(table));
    grid->view.SetLocale(QLocale::c());
  }

  // What the file holds in 期末 of a record, read by a connection of its own.
  std::string Stored(int id) const {
    return testing::QueryText(path, "SELECT 期末 FROM test WHERE ID = " + std::to_string(id));
  }
};

// How a test reaches the row and opens the editor.
enum class Opening { F2OnTheFirstRow, TypingOnTheSecondRow };

void OpenAndType(EditingGrid& g, Opening opening, const char* typed) {
  if (opening == Opening::TypingOnTheSecondRow) g.Key(Qt::Key_Down);
  g.Key(Qt::Key_End);
  ASSERT_EQ(g.view.FocusedColumn(), kClosing);
  if (opening == Opening::F2OnTheFirstRow) {
    g.Key(Qt::Key_F2);
    ASSERT_NE(g.Editor(), nullptr);
  }
  g.Type(typed);
}

struct Column {
  const char* type;
  const char* first;   // the rows' old values: another day, month and year
  const char* second;  // than any value typed below
};
const Column kDate{"DATE", "2024-03-15", "2023-12-31"};
const Column kTime{"TIME", "10:20:30", "23:00:00"};
const Column kStamp{"DATETIME", "2024-03-15 08:30:00", "2023-12-31 23:59:59"};

TEST(GridDateEditing, ATypedDateIsStoredAsTyped) {
  struct Case {
    Column column;
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {kDate, "01 Feb 2024", "2024-02-01"},
      {kDate, "1 Feb 2024", "2024-02-01"},
      {kDate, "2024-02-01", "2024-02-01"},
      {kDate, "28 feb 2025", "2025-02-28"},
      {kTime, "13:45", "13:45:00"},
      {kTime, "1:05:07", "01:05:07"},
      {kTime, "13:45:30", "13:45:30"},
      {kStamp, "1 Feb 2024 13:45", "2024-02-01 13:45:00"},
      {kStamp, "01 Feb 2024 13:45:30", "2024-02-01 13:45:30"},
      {kStamp, "2024-02-01 13:45", "2024-02-01 13:45:00"},
      {kStamp, "2024-02-01T13:45:30", "2024-02-01 13:45:30"},
  };
  for (const Case& c : cases) {
    for (const Opening opening : {Opening::F2OnTheFirstRow, Opening::TypingOnTheSecondRow}) {
      const int id = opening == Opening::F2OnTheFirstRow ? 1 : 2;
      SCOPED_TRACE(std::string(c.column.type) + " '" + c.typed + "' on record " +
                   std::to_string(id));
      SqliteGrid db(c.column.type, c.column.first, c.column.second);
      EditingGrid& g = *db.grid;
      OpenAndType(g, opening, c.typed);
      EXPECT_EQ(g.EditorText().toStdString(), c.typed) << "the text stays as typed";
      g.Key(Qt::Key_Return);
      EXPECT_EQ(g.Editor(), nullptr);
      g.Key(Qt::Key_Down);
      EXPECT_EQ(g.State(), DataSetState::dsBrowse);
      EXPECT_EQ(db.Stored(id), std::string(c.stored) + "\n");
      EXPECT_EQ(db.Stored(3 - id), std::string(id == 1 ? c.column.second : c.column.first) + "\n")
          << "the other record is untouched";
      EXPECT_TRUE(g.Errors().empty());
    }
  }
}

TEST(GridDateEditing, ATextThatIsNoDateIsRefusedAndTheEditorStaysOpenOnIt) {
  struct Case {
    Column column;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {kDate, "31 Feb 2024", "'31 Feb 2024' is not a valid date for the field 期末"},
      {kDate, "2024-02-30", "'2024-02-30' is not a valid date for the field 期末"},
      {kDate, "1 Feb 24", "'1 Feb 24' is not a valid date for the field 期末"},
      {kDate, "01/02/2024", "'01/02/2024' is not a valid date for the field 期末"},
      {kTime, "25:00", "'25:00' is not a valid time for the field 期末"},
      {kTime, "12:5x", "'12:5x' is not a valid time for the field 期末"},
      {kStamp, "2024-02-01 24:00",
       "'2024-02-01 24:00' is not a valid date and time for the field 期末"},
      {kStamp, "29 Feb 2023 10:00",
       "'29 Feb 2023 10:00' is not a valid date and time for the field 期末"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column.type) + " '" + c.typed + "'");
    SqliteGrid db(c.column.type, c.column.first, c.column.second);
    EditingGrid& g = *db.grid;
    OpenAndType(g, Opening::F2OnTheFirstRow, c.typed);
    BoxWatcher boxes;
    g.Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.toStdString(), c.message);
    ASSERT_NE(g.Editor(), nullptr);
    EXPECT_TRUE(g.Editor()->ErrorMark());
    EXPECT_EQ(g.EditorText().toStdString(), c.typed);
    EXPECT_TRUE(g.Editor()->FocusWidget()->hasFocus());

    // The row cannot be left while the text is refused, and nothing is stored.
    g.Key(Qt::Key_Down);
    EXPECT_EQ(g.Focused(), 0);
    ASSERT_NE(g.Editor(), nullptr);
    EXPECT_EQ(g.EditorText().toStdString(), c.typed);
    EXPECT_EQ(db.Stored(1), std::string(c.column.first) + "\n");

    g.Key(Qt::Key_Escape);
    EXPECT_EQ(g.Editor(), nullptr);
    g.Key(Qt::Key_Escape);
    EXPECT_EQ(g.State(), DataSetState::dsBrowse);
    EXPECT_EQ(db.Stored(1), std::string(c.column.first) + "\n");
  }
}

// Whether a line shows all of its text left of its drop-down button (if it
// has one): its first character at its left edge, its last one before the
// button.
::testing::AssertionResult ShowsWholeText(QLineEdit* line, const QToolButton* button) {
  line->repaint();  // the line works out its scrolling when it paints
  const int middle = line->height() / 2;
  const int right = (button != nullptr ? button->geometry().left() : line->width()) - 1;
  const qsizetype first = line->cursorPositionAt(QPoint(0, middle));
  const qsizetype last = line->cursorPositionAt(QPoint(right, middle));
  if (first == 0 && last == line->text().size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "'" << line->text().toStdString() << "' in " << line->width() << " px shows characters "
         << first << " to " << last;
}

TEST(GridDateEditing, TheOpenEditorShowsItsWholeValueBesideItsButton) {
  struct Case {
    Column column;
    const char* typed;  // the widest text of its kind in the grid's font
  };
  const Case cases[] = {
      {{"DATE", "2024-05-10", "2023-12-31"}, "10 May 2024"},
      {{"DATETIME", "2024-05-10 23:58:58", "2023-12-31 23:59:59"}, "10 May 2024 23:58:58"},
      {{"TIME", "23:58:58", "23:00:00"}, "23:58:58"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column.type);
    SqliteGrid db(c.column.type, c.column.first, c.column.second);
    EditingGrid& g = *db.grid;
    if (std::string(c.column.type) == "DATE") {
      ASSERT_EQ(g.grid->ColumnWidth(kClosing), 84) << "the width of a date column";
    }
    for (const Opening opening : {Opening::F2OnTheFirstRow, Opening::TypingOnTheSecondRow}) {
      OpenAndType(g, opening, opening == Opening::F2OnTheFirstRow ? "" : c.typed);
      ASSERT_NE(g.Editor(), nullptr);
      auto* box = dynamic_cast<DateEditor&>(*g.Editor()).Box();
      EXPECT_EQ(box->text().toStdString(), c.typed);
      EXPECT_TRUE(ShowsWholeText(box, box->DropButton()));
      // The editor starts at its cell and stays inside the grid.
      const QRect cell = g.grid->CellRect(g.Focused(), kClosing);
      EXPECT_EQ(box->geometry().topLeft(), cell.topLeft());
      EXPECT_TRUE(g.grid->viewport()->rect().contains(box->geometry()));
      if (box->DropButton() != nullptr) {
        EXPECT_TRUE(box->DropButton()->isVisible());
        EXPECT_TRUE(box->rect().contains(box->DropButton()->geometry()));
      }
      g.Key(Qt::Key_Escape);
      g.Key(Qt::Key_Escape);
    }
  }
}

}  // namespace
}  // namespace rowdesk
