// Cells of 50 MB in the grid over a real SQLite file, edited with real keys
// and clicks: a text cell and a binary cell each open their editor, take a
// change and are posted, and the file then holds exactly the old bytes with
// the change applied. The cells paint their beginning, also while the
// record is being edited.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "data/connection.h"
#include "data/table.h"
#include "grid/widgets/editors/blob_editor.h"
#include "grid/widgets/editors/long_text_editor.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/editing_grid.h"

namespace rowdesk {
namespace {

using testing::EditingGrid;

constexpr int kText = 1;   // 村名: TEXT
constexpr int kBytes = 2;  // 期初: BLOB
constexpr std::size_t kSize = std::size_t{50} << 20;

// 50 MB of UTF-8 text whose characters take one to four bytes, with line
// breaks of both kinds, a lone carriage return, tabs and non-breaking
// spaces: every part boundary falls somewhere inside this mix.
std::string HugeText() {
  const std::string piece = "ab村\r\n€😀\tx\xC2\xA0y\rz\n";
  std::string text;
  text.reserve(kSize + piece.size());
  while (text.size() < kSize) text += piece;
  return text;
}

// 50 MB of bytes of every value, not valid as text.
std::string HugeBytes() {
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  }
  return bytes;
}

// Runs one statement with a text and a blob bound to ?1 and ?2.
void RunWith(const std::string& path, const char* sql, const std::string& text,
             const std::string& bytes) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK);
  sqlite3_bind_text64(statement, 1, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_blob64(statement, 2, bytes.data(), bytes.size(), SQLITE_STATIC);
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

// A column of a row as the file holds it, read by a connection of its own:
// the bytes, and the storage class (SQLITE_TEXT, SQLITE_BLOB, ...).
struct Stored {
  std::string bytes;
  int type = SQLITE_NULL;
};

Stored ReadBack(const std::string& path, const char* column, int id) {
  sqlite3* db = nullptr;
  Stored stored;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return stored;
  const std::string sql = std::string("SELECT ") + column + " FROM test WHERE ID = ?1";
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  sqlite3_bind_int(statement, 1, id);
  if (sqlite3_step(statement) == SQLITE_ROW) {
    stored.type = sqlite3_column_type(statement, 0);
    const void* data = stored.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(statement, 0))
                                                  : sqlite3_column_blob(statement, 0);
    stored.bytes.assign(static_cast<const char*>(data),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return stored;
}

// The window's table in a SQLite file: row 1 holds the 50 MB text and the
// 50 MB binary value, row 2 short ones.
struct HugeGrid {
  testing::TempDir dir;
  std::string path = dir.File("db1.sqlite");
  std::string text = HugeText();
  std::string bytes = HugeBytes();
  Connection connection;
  std::unique_ptr<EditingGrid> grid;

  HugeGrid() {
    testing::RunSql(path,
                    "CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT, 期初 BLOB, 期末 TEXT);");
    RunWith(path, "INSERT INTO test VALUES (1, ?1, ?2, 'a')", text, bytes);
    RunWith(path, "INSERT INTO test VALUES (2, ?1, ?2, 'b')", "short", "\x01\x02");
    connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
    connection.Open();
    auto table = std::make_unique<Table>();
    table->SetConnection(&connection);
    table->SetTableName("test");
    grid = std::make_unique<EditingGrid>(std::move(table));
  }
};

// The length of the UTF-8 character that begins at `at`.
std::size_t CharacterBytes(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

TEST(HugeCellEditing, ATextOf50MegabytesIsEditedAtBothEndsAndAcrossAPartAndStoredWhole) {
  HugeGrid db;
  EditingGrid& g = *db.grid;
  g.Click(0, kText);
  // The cell paints its beginning, cut well before the whole.
  const QString shown = g.Cell(0, kText);
  EXPECT_TRUE(shown.startsWith(QStringLiteral("ab村")));
  EXPECT_LE(shown.toUtf8().size(), 4096);

  g.Key(Qt::Key_F2);
  auto* editor = dynamic_cast<LongTextEditor*>(g.Editor());
  ASSERT_NE(editor, nullptr);
  QLineEdit* box = editor->LineEdit();
  EXPECT_EQ(editor->PartStart(), 0u);
  EXPECT_LE(editor->PartBytes(), LongTextEditor::kPartBytes);
  EXPECT_FALSE(box->isReadOnly());

  // End goes to the end of the whole text, Home back to its start.
  g.Key(Qt::Key_End);
  EXPECT_EQ(editor->PartStart() + editor->PartBytes(), db.text.size());
  g.Type("XY");
  g.Key(Qt::Key_Home);
  EXPECT_EQ(editor->PartStart(), 0u);
  g.Type("Z");
  EXPECT_EQ(g.State(), DataSetState::dsEdit);

  // Delete at the end of the first part removes the next part's first
  // character; Left and Right cross the seam both ways, and Backspace at a
  // part's start removes the character before the seam.
  const std::size_t firstPart = editor->PartBytes();
  box->setCursorPosition(static_cast<int>(box->text().size()));
  g.Key(Qt::Key_Delete);
  EXPECT_EQ(editor->PartStart(), firstPart + 1);  // after "Z" and the first part
  g.Key(Qt::Key_Left);
  EXPECT_LT(editor->PartStart(), firstPart + 1);
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Right);
  EXPECT_EQ(editor->PartStart(), firstPart + 1);
  g.Key(Qt::Key_Left);
  g.Key(Qt::Key_Backspace);
  EXPECT_LT(editor->PartStart(), firstPart + 1);

  std::string expected = db.text;
  const std::size_t removedNext = CharacterBytes(expected, firstPart);
  expected.erase(firstPart, removedNext);
  std::size_t last = firstPart - 1;
  while ((static_cast<unsigned char>(expected[last]) & 0xC0) == 0x80) --last;
  expected.erase(last, firstPart - last);
  expected = "Z" + expected + "XY";

  g.Key(Qt::Key_Return);  // the record holds the text, not yet posted
  ASSERT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  // The row paints the beginning of what is being entered.
  EXPECT_TRUE(g.Cell(0, kText).startsWith(QStringLiteral("Zab村")));
  EXPECT_LE(g.Cell(0, kText).toUtf8().size(), 4096);
  QImage image(g.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  g.grid->viewport()->render(&image);

  g.Key(Qt::Key_Down);  // leaving the row posts the record
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(g.Errors().empty());
  const Stored stored = ReadBack(db.path, "村名", 1);
  EXPECT_EQ(stored.type, SQLITE_TEXT);
  ASSERT_EQ(stored.bytes.size(), expected.size());
  EXPECT_TRUE(stored.bytes == expected);
  // The binary value of the same row was not touched.
  EXPECT_TRUE(ReadBack(db.path, "期初", 1).bytes == db.bytes);
}

TEST(HugeCellEditing, TypingIntoAHugeTextCellReplacesItWhole) {
  HugeGrid db;
  EditingGrid& g = *db.grid;
  g.Click(0, kText);
  g.Type("new");
  ASSERT_NE(dynamic_cast<LongTextEditor*>(g.Editor()), nullptr);
  EXPECT_EQ(g.EditorText(), QStringLiteral("new"));
  g.Key(Qt::Key_Down);
  const Stored stored = ReadBack(db.path, "村名", 1);
  EXPECT_EQ(stored.bytes.size(), 3u);
  EXPECT_TRUE(stored.bytes == "new");
}

TEST(HugeCellEditing, ABinaryValueOf50MegabytesIsReplacedFromAFileAndStoredWhole) {
  HugeGrid db;
  EditingGrid& g = *db.grid;
  g.Click(0, kBytes);
  EXPECT_EQ(g.Cell(0, kBytes), QStringLiteral("(BLOB)"));
  g.Key(Qt::Key_F2);
  auto* editor = dynamic_cast<BlobEditor*>(g.Editor());
  ASSERT_NE(editor, nullptr);

  std::string changed = db.bytes;
  changed[0] = '\x7F';
  changed[kSize / 2] = static_cast<char>(~changed[kSize / 2]);
  changed += std::string("\0end", 4);
  const std::string file = db.dir.File("changed.bin");
  testing::WriteBytes(file, changed);
  editor->SetFileChooser([&](QWidget*, FileChoice) { return QString::fromStdString(file); });

  g.Key(Qt::Key_Space);  // opens the binary data window
  BlobPopup* popup = editor->Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
  EXPECT_TRUE(popup->findChild<QLabel*>(QStringLiteral("size"))->text().contains(
      QStringLiteral("bytes")));
  QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("load")), Qt::LeftButton);
  auto* buttons = popup->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  g.AfterInput();
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  // The rows still paint, the edited one included.
  QImage image(g.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  g.grid->viewport()->render(&image);

  g.Key(Qt::Key_Return);
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(g.Errors().empty());
  const Stored stored = ReadBack(db.path, "期初", 1);
  EXPECT_EQ(stored.type, SQLITE_BLOB);
  ASSERT_EQ(stored.bytes.size(), changed.size());
  EXPECT_TRUE(stored.bytes == changed);
  EXPECT_TRUE(ReadBack(db.path, "村名", 1).bytes == db.text);
}

}  // namespace
}  // namespace rowdesk
