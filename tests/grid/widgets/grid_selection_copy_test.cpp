// Selecting rows and copying them, with real clicks and keys on a grid over
// a real SQLite file: clicks on the indicator column (plain, Ctrl, Shift)
// and Shift with the row keys select rows, a plain move ends the selection;
// the selection follows its records through a sort and is kept when a
// refused post keeps the focus where it was; the selected rows are painted
// in the highlight colours. Ctrl+C puts the selected rows (or the focused
// cell) on the clipboard as tab-separated text, which is read back here and
// compared value by value with the file; in an open editor Ctrl+C copies
// the editor's selected text only.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/table.h"
#include "data/value.h"
#include "grid/copy_text.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::EditingGrid;

constexpr int kId = 0, kName = 1, kOpening = 2, kClosing = 3, kPicture = 4;
constexpr int kRecords = 10;

// Text that needs quoting, unicode, Null beside empty text, decimals at
// the column's scale, dates and bytes (Null, empty, a quote byte).
const char* const kTable = R"sql(
CREATE TABLE test (ID INTEGER PRIMARY KEY,
                   村名 VARCHAR(50) CHECK (村名 IS NULL OR length(村名) < 20),
                   期初 DECIMAL(12,4), 期末 DATE, 图 BLOB);
INSERT INTO test VALUES
  (1, 'plain', 12.5, '2024-03-15', X'00FF10'),
  (2, 'tab' || char(9) || 'here', -0.0001, '2023-12-31', NULL),
  (3, 'two' || char(10) || 'lines', NULL, NULL, X''),
  (4, 'say "hi"', 1234567.89, '2000-01-01', X'DEADBEEF'),
  (5, NULL, 0, '1999-12-31', NULL),
  (6, '', 7, '2024-02-29', X'0A'),
  (7, '张家村 ✓ é', 3.3333, '2024-01-01', NULL),
  (8, 'cr' || char(13) || char(10) || 'lf', 100, '2010-10-10', X'22'),
  (9, '"lead', 1, '2011-11-11', NULL),
  (10, 'trailing ', 2, '2012-12-12', NULL);
)sql";

// A record as the file holds it: ID, 村名, 期初 as SQLite writes it, 期末,
// 图 in hex; nullopt for Null.
using StoredRecord = std::vector<std::optional<std::string>>;

struct SqliteGrid {
  testing::TempDir dir;
  std::string path = dir.File("db1.sqlite");
  Connection connection;
  std::unique_ptr<EditingGrid> grid;

  SqliteGrid() {
    testing::RunSql(path, kTable);
    connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
    connection.Open();
    auto table = std::make_unique<Table>();
    table->SetConnection(&connection);
    table->SetTableName("test");
    grid = std::make_unique<EditingGrid>(
        std::move(table), std::vector<std::string>{"ID", "村名", "期初", "期末", "图"});
    grid->view.SetLocale(QLocale::c());
  }

  // Every record of the file, by ID, read through a connection of its own.
  std::vector<StoredRecord> Stored() const {
    std::vector<StoredRecord> records;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT ID, 村名, CAST(期初 AS TEXT), 期末, "
                                 "CASE WHEN 图 IS NULL THEN NULL ELSE hex(图) END "
                                 "FROM test ORDER BY ID",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      StoredRecord record;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          record.emplace_back();
        } else {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          record.emplace_back(
              std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      records.push_back(std::move(record));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return records;
  }
  StoredRecord StoredById(std::int64_t id) const {
    return Stored()[static_cast<std::size_t>(id - 1)];
  }
};

// Reads tab-separated text as spreadsheets do: a field that starts with a
// double quote runs to the next lone quote ("" inside standing for one);
// lines end with "\n". The last line needs no line end.
std::vector<std::vector<std::string>> ReadTsv(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> line;
  std::string field;
  std::size_t i = 0;
  bool lineOpen = false;
  while (i < text.size()) {
    lineOpen = true;
    if (text[i] == '"' && field.empty()) {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      continue;
    }
    if (text[i] == '\t') {
      line.push_back(std::move(field));
      field.clear();
    } else if (text[i] == '\n') {
      line.push_back(std::move(field));
      field.clear();
      lines.push_back(std::move(line));
      line.clear();
      lineOpen = false;
    } else {
      field += text[i];
    }
    ++i;
  }
  if (lineOpen) {
    line.push_back(std::move(field));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

// Checks one copied line against the file's record, value by value.
void ExpectCopiedRecord(const std::vector<std::string>& copied, const StoredRecord& stored) {
  ASSERT_EQ(copied.size(), 5u);
  ASSERT_EQ(stored.size(), 5u);
  SCOPED_TRACE("ID " + stored[kId].value_or("?"));
  EXPECT_EQ(copied[kId], *stored[kId]);
  EXPECT_EQ(copied[kName], stored[kName].value_or("")) << "text exactly; Null as nothing";
  if (!stored[kOpening]) {
    EXPECT_EQ(copied[kOpening], "");
  } else {
    const std::optional<Decimal> copiedAmount = Decimal::Parse(copied[kOpening]);
    ASSERT_TRUE(copiedAmount.has_value()) << copied[kOpening];
    EXPECT_EQ(*copiedAmount, *Decimal::Parse(*stored[kOpening]));
    const std::size_t point = copied[kOpening].find('.');
    ASSERT_NE(point, std::string::npos) << copied[kOpening];
    EXPECT_EQ(copied[kOpening].size() - point - 1, 4u) << "the column's four decimals";
  }
  EXPECT_EQ(copied[kClosing], stored[kClosing].value_or("")) << "ISO dates";
  EXPECT_EQ(copied[kPicture], stored[kPicture].value_or("")) << "bytes in hex";
}

// The ID shown on each selected row, in view order.
std::vector<std::int64_t> SelectedIds(EditingGrid& g) {
  std::vector<std::int64_t> ids;
  for (const int row : g.controller().SelectedRows()) ids.push_back(g.IdOfRow(row));
  return ids;
}

void ClickIndicator(EditingGrid& g, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QRect rect = g.grid->IndicatorRect(row);
  ASSERT_FALSE(rect.isEmpty()) << "row " << row << " has no indicator in view";
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, modifiers, rect.center());
  g.AfterInput();
}

using Ids = std::vector<std::int64_t>;

TEST(GridSelection, ClicksOnTheIndicatorSelectAndAPlainClickOnACellEndsIt) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  ASSERT_EQ(g.Rows(), kRecords);
  EXPECT_TRUE(SelectedIds(g).empty()) << "nothing is selected at first";

  ClickIndicator(g, 2);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(SelectedIds(g), (Ids{3}));
  ClickIndicator(g, 5, Qt::ControlModifier);
  EXPECT_EQ(g.Focused(), 5);
  EXPECT_EQ(SelectedIds(g), (Ids{3, 6}));
  ClickIndicator(g, 8, Qt::ControlModifier);
  ClickIndicator(g, 2, Qt::ControlModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{6, 9})) << "Ctrl takes a selected row out";
  EXPECT_EQ(g.Focused(), 2);
  // Shift: from the anchor (the row last clicked) to the row clicked.
  ClickIndicator(g, 6, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{3, 4, 5, 6, 7}));
  EXPECT_EQ(g.Focused(), 6);
  ClickIndicator(g, 0, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{1, 2, 3}));
  // Ctrl+Shift adds a range.
  ClickIndicator(g, 9, Qt::ControlModifier);
  ClickIndicator(g, 7, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{1, 2, 3, 8, 9, 10}));
  // A plain click on the indicator: that row alone.
  ClickIndicator(g, 4);
  EXPECT_EQ(SelectedIds(g), (Ids{5}));
  // A plain click into a cell: none.
  g.Click(7, kName);
  EXPECT_EQ(g.Focused(), 7);
  EXPECT_TRUE(SelectedIds(g).empty());
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridSelection, ShiftWithTheRowKeysExtendsFromTheAnchorAndAPlainKeyEndsIt) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  g.Key(Qt::Key_Down);
  ASSERT_EQ(g.Focused(), 1);
  g.Key(Qt::Key_Down, Qt::ShiftModifier);
  g.Key(Qt::Key_Down, Qt::ShiftModifier);
  g.Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4, 5}));
  g.Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4}));
  g.Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), kRecords - 1);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  g.Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_EQ(SelectedIds(g), (Ids{1, 2}));
  g.Key(Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_GT(g.Focused(), 1);
  EXPECT_EQ(SelectedIds(g).size(), static_cast<std::size_t>(g.Focused()));
  // Shift+Up past the anchor turns the range round it.
  ClickIndicator(g, 5);
  g.Key(Qt::Key_Up, Qt::ShiftModifier);
  g.Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{4, 5, 6}));
  // A plain move ends the selection, whichever way it goes.
  g.Key(Qt::Key_Down);
  EXPECT_TRUE(SelectedIds(g).empty());
  EXPECT_EQ(g.Focused(), 4);
  ClickIndicator(g, 2);
  g.Key(Qt::Key_Right);
  EXPECT_TRUE(SelectedIds(g).empty());
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridCopy, CtrlCCopiesTheSelectedRowsWithAHeaderExactlyAsTheFileHoldsThem) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  const std::vector<StoredRecord> stored = db.Stored();
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(kRecords));

  ClickIndicator(g, 0);
  ClickIndicator(g, kRecords - 1, Qt::ShiftModifier);
  QGuiApplication::clipboard()->setText("before");
  g.Key(Qt::Key_C, Qt::ControlModifier);
  const std::string text = ClipboardText();
  EXPECT_EQ(text.back(), '\n');
  const auto lines = ReadTsv(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords + 1)) << text;
  EXPECT_EQ(lines[0], (std::vector<std::string>{"ID", "村名", "期初", "期末", "图"}));
  for (int record = 0; record < kRecords; ++record) {
    ExpectCopiedRecord(lines[static_cast<std::size_t>(record) + 1],
                       stored[static_cast<std::size_t>(record)]);
  }
  // Quoting as spreadsheets read it, Null and empty text both empty.
  EXPECT_NE(text.find("\n4\t\"say \"\"hi\"\"\"\t1234567.8900\t2000-01-01\tDEADBEEF\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n5\t\t0.0000\t1999-12-31\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n3\t\"two\nlines\"\t\t\t\n"), std::string::npos) << text;

  // A few rows, skipping some, in view order.
  ClickIndicator(g, 6);
  ClickIndicator(g, 1, Qt::ControlModifier);
  ClickIndicator(g, 7, Qt::ControlModifier);
  g.Key(Qt::Key_C, Qt::ControlModifier);
  const auto few = ReadTsv(ClipboardText());
  ASSERT_EQ(few.size(), 4u);
  ExpectCopiedRecord(few[1], stored[1]);
  ExpectCopiedRecord(few[2], stored[6]);
  ExpectCopiedRecord(few[3], stored[7]);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridCopy, WithoutASelectionCtrlCCopiesTheFocusedCellAlone) {
  struct Case {
    int row;
    int column;
    std::string copied;
  };
  const Case cases[] = {
      {0, kName, "plain"},
      {1, kName, "\"tab\there\""},
      {3, kName, "\"say \"\"hi\"\"\""},
      {4, kName, ""},
      {6, kName, "张家村 ✓ é"},
      {0, kOpening, "12.5000"},
      {1, kOpening, "-0.0001"},
      {2, kClosing, ""},
      {0, kClosing, "2024-03-15"},
      {3, kPicture, "DEADBEEF"},
  };
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
    g.controller().SetFocusedRow(c.row);
    g.view.SetFocusedColumn(c.column);
    QGuiApplication::clipboard()->setText("before");
    g.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), c.copied);
    const auto read = ReadTsv(ClipboardText());
    if (!c.copied.empty()) {
      ASSERT_EQ(read.size(), 1u);
      ASSERT_EQ(read[0].size(), 1u);
      const StoredRecord stored = db.StoredById(c.row + 1);
      if (c.column != kOpening) {
        EXPECT_EQ(read[0][0], stored[static_cast<std::size_t>(c.column)]);
      }
    }
  }
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridCopy, InAnOpenEditorCtrlCCopiesTheEditorsSelectedTextOnly) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  ClickIndicator(g, 0);
  ClickIndicator(g, 3, Qt::ShiftModifier);
  ASSERT_EQ(SelectedIds(g).size(), 4u);
  g.view.SetFocusedColumn(kName);
  g.Key(Qt::Key_F2);
  ASSERT_NE(g.Editor(), nullptr);
  auto* line = qobject_cast<QLineEdit*>(g.Editor()->FocusWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "say \"hi\"");
  line->setSelection(4, 4);  // "\"hi\""
  QGuiApplication::clipboard()->setText("before");
  g.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardText(), "\"hi\"");
  EXPECT_NE(g.Editor(), nullptr) << "the editor stays open";
  EXPECT_EQ(SelectedIds(g).size(), 4u);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridSelection, TheSelectionFollowsItsRecordsThroughASort) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  ClickIndicator(g, 1);
  ClickIndicator(g, 4, Qt::ControlModifier);
  ClickIndicator(g, 8, Qt::ControlModifier);
  ASSERT_EQ(SelectedIds(g), (Ids{2, 5, 9}));
  // 期初 ascending, then descending: -0.0001 (2), 0 (5), 1 (9), ...
  const QRect header = g.grid->HeaderRect(kOpening);
  const QPoint point(header.left() + 8, header.center().y());
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  g.AfterInput();
  ASSERT_NE(g.IdOfRow(0), 1) << "sorted";
  EXPECT_EQ(SelectedIds(g), (Ids{2, 5, 9}));
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier, point);
  g.AfterInput();
  EXPECT_EQ(SelectedIds(g), (Ids{9, 5, 2}));
  for (int row = 0; row < g.Rows(); ++row) {
    const std::int64_t id = g.IdOfRow(row);
    EXPECT_EQ(g.controller().RowSelected(row), id == 2 || id == 5 || id == 9) << "ID " << id;
  }
  // Copied in the new order.
  g.Key(Qt::Key_C, Qt::ControlModifier);
  const auto lines = ReadTsv(ClipboardText());
  ASSERT_EQ(lines.size(), 4u);
  ExpectCopiedRecord(lines[1], db.StoredById(9));
  ExpectCopiedRecord(lines[2], db.StoredById(5));
  ExpectCopiedRecord(lines[3], db.StoredById(2));
  // Shift ranges over the sorted rows, from the anchor (ID 9, clicked last):
  // descending by 期初 the rows are IDs 4 8 1 6 7 10 9 5 2 3.
  ASSERT_EQ(g.IdOfRow(4), 7);
  ClickIndicator(g, 4, Qt::ShiftModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{7, 10, 9}));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridSelection, APendingEditWhosePostIsRefusedKeepsTheSelectionAndTheRecord) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  g.Click(1, kName);
  if (g.Editor() != nullptr) g.Key(Qt::Key_Escape);
  ClickIndicator(g, 1);
  ClickIndicator(g, 3, Qt::ShiftModifier);
  ASSERT_EQ(SelectedIds(g), (Ids{2, 3, 4}));
  ASSERT_EQ(g.view.FocusedColumn(), kName);
  g.Key(Qt::Key_F2);
  ASSERT_NE(g.Editor(), nullptr);
  g.Key(Qt::Key_End);
  g.Type(" and far too long for the check");
  ASSERT_EQ(g.State(), DataSetState::dsEdit);

  // Every way of leaving the row is refused by the file; the selection,
  // the focus and the pending change stay.
  BoxWatcher boxes;
  ClickIndicator(g, 6, Qt::ControlModifier);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4}));
  ClickIndicator(g, 7);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4}));
  if (g.Editor() != nullptr) g.Key(Qt::Key_Return);
  g.Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4}));
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Errors().size(), boxes.Boxes().size());
  EXPECT_GE(boxes.Boxes().size(), 3u);
  EXPECT_EQ(db.StoredById(4)[kName], "say \"hi\"") << "the file is unchanged";
  EXPECT_EQ(g.Cell(3, kName).toStdString(), "say \"hi\" and far too long for the check")
      << "the change is pending";

  // Given up, the row can be left and the selection goes on from there.
  g.Key(Qt::Key_Escape);
  if (g.State() != DataSetState::dsBrowse) g.Key(Qt::Key_Escape);
  ASSERT_EQ(g.State(), DataSetState::dsBrowse);
  ClickIndicator(g, 6, Qt::ControlModifier);
  EXPECT_EQ(SelectedIds(g), (Ids{2, 3, 4, 7}));
  EXPECT_EQ(db.StoredById(4)[kName], "say \"hi\"");
}

TEST(GridSelection, SelectedRowsArePaintedInTheHighlightColours) {
  SqliteGrid db;
  EditingGrid& g = *db.grid;
  ClickIndicator(g, 2);
  ClickIndicator(g, 4, Qt::ShiftModifier);  // rows 2, 3, 4; the focus on row 4
  const QColor highlight = g.grid->palette().color(QPalette::Highlight);
  const QColor base = g.grid->palette().color(QPalette::Base);
  QImage image(g.grid->viewport()->size(), QImage::Format_ARGB32);
  g.grid->viewport()->render(&image);
  // A pixel near a cell's top left corner, clear of its text and lines.
  const auto background = [&](int row, int column) {
    const QRect cell = g.grid->CellRect(row, column);
    return image.pixelColor(cell.left() + 2, cell.top() + 2);
  };
  for (int row = 0; row < 7; ++row) {
    const bool selected = row >= 2 && row <= 4;
    for (const int column : {kId, kName}) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
      if (row == 4 && column == g.view.FocusedColumn()) {
        EXPECT_EQ(background(row, column), base) << "the focused cell stands out";
        continue;
      }
      EXPECT_EQ(background(row, column), selected ? highlight : base);
    }
    const QRect indicator = g.grid->IndicatorRect(row);
    EXPECT_EQ(image.pixelColor(indicator.left() + 1, indicator.top() + 1) == highlight, selected)
        << "indicator of row " << row;
  }
}

// Over a million rows: Shift+End selects them all at once, and Ctrl+C
// refuses them with a box, the clipboard keeping what it had; a million
// rows exactly are copied.
TEST(GridCopy, MoreThanAMillionRowsAreRefusedWithABoxAndAMillionAreCopied) {
  constexpr auto kRows = static_cast<int>(kCopyRowLimit) + 1;
  EditingGrid g(std::make_unique<testing::GeneratedDataSet>(kRows), {"ID", "村名", "期初", "期末"});
  ASSERT_EQ(g.Rows(), kRows);
  const auto started = std::chrono::steady_clock::now();
  g.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_EQ(g.Focused(), kRows - 1);
  EXPECT_EQ(g.controller().Selection().Count(), static_cast<std::size_t>(kRows));

  QGuiApplication::clipboard()->setText("before");
  BoxWatcher boxes;
  g.Key(Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, Grid::kCopyCaption);
  EXPECT_TRUE(boxes.Boxes()[0].text.contains("1000001")) << boxes.Boxes()[0].text.toStdString();
  EXPECT_EQ(ClipboardText(), "before");

  // One row fewer: within the limit, copied whole.
  g.Key(Qt::Key_Up, Qt::ShiftModifier);
  g.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  const auto lines = ReadTsv(ClipboardText());
  ASSERT_EQ(lines.size(), kCopyRowLimit + 1);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"ID", "村名", "期初", "期末"}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "村0", "0.1250", "0.0000"}));
  EXPECT_EQ(lines.back(), (std::vector<std::string>{"1000000", "村2699", "10000.1150", "9.9963"}));
  EXPECT_TRUE(g.Errors().empty());
}

}  // namespace
}  // namespace rowdesk
