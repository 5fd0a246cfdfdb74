// Text typed or pasted into the village name of the program's own table
// (村名 VARCHAR(50) in a real database file): what fits is saved whole,
// what does not is refused with the field and its size named, the editor
// keeps every character for correcting, and the file stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "data/table.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/cell_editor.h"
#include "grid/widgets/grid.h"
#include "tests/app/main_window_run.h"
#include "tests/support/box_watcher.h"
#include "tests/support/qt_printers.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::RunWithMainWindow;

// Where the user's keys go: the cell editor while one is open, else the grid.
QWidget* KeyTarget() { return QApplication::focusWidget(); }

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(KeyTarget(), key, modifiers);
  QApplication::processEvents();
}

// Types text of any script, one key event a character (a character outside
// the basic plane is one key giving both its UTF-16 units).
void TypeText(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, units));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text.mid(i, units));
    QCoreApplication::sendEvent(KeyTarget(), &press);
    QCoreApplication::sendEvent(KeyTarget(), &release);
    i += units - 1;
  }
  QApplication::processEvents();
}

QString EditorText(Form2& form) {
  CellEditor* editor = form.grid1->Editor();
  auto* line = editor != nullptr ? qobject_cast<QLineEdit*>(editor->FocusWidget()) : nullptr;
  return line != nullptr ? line->text() : QString();
}

class RefusedTextTest : public testing::SampleDatabaseTest {
 protected:
  void TearDown() override {
    QApplication::clipboard()->clear();
    SampleDatabaseTest::TearDown();
  }

  // A column of a record as the file holds it, read whole (a NUL inside
  // would not cut it short).
  QString StoredName(int id) const { return Stored("村名", id); }
  QString Stored(const char* column, int id) const {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT ") + column + " FROM test WHERE ID = ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, id);
    QString name = "(no row)";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
      name = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return name;
  }
};

TEST_F(RefusedTextTest, TextThatDoesNotFitIsRefusedAndKeptInTheEditor) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  const QString village = QString::fromUtf8("村");
  struct Case {
    const char* what;
    QString text;
    bool pasted;        // with Ctrl+V from the clipboard, else typed key by key
    const char* error;  // the box's text, or null when the name is saved
  };
  const Case cases[] = {
      {"100,000 pasted characters", QString(100000, QLatin1Char('x')), true,
       "Value for field '村名' is too long: 100000 characters, at most 50 fit."},
      {"51 typed characters", village.repeated(51), false,
       "Value for field '村名' is too long: 51 characters, at most 50 fit."},
      {"51 pasted emoji", emoji.repeated(51), true,
       "Value for field '村名' is too long: 51 characters, at most 50 fit."},
      {"a pasted NUL character", QString::fromUtf8("王家") + QChar(0) + QString::fromUtf8("坝"),
       true, "Value for field '村名' contains a NUL character, which text cannot hold."},
      {"50 typed emoji", emoji.repeated(50), false, nullptr},
      {"50 pasted characters", village.repeated(50), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(Path());
    CreateSampleDatabase(Path().toStdString());
    const QString original = StoredName(1);
    BoxWatcher boxes;
    QString shownAfterRefusal;
    bool editorOpenAfterRefusal = false;
    DataSetState stateAfterRefusal = DataSetState::dsInactive;
    RunWithMainWindow(*app_, [&](Form2& form) {
      form.grid1TableView1->SetFocusedColumn(1);
      if (c.pasted) {
        QApplication::clipboard()->setText(c.text);
        Key(Qt::Key_V, Qt::ControlModifier);
      } else {
        TypeText(c.text);
      }
      // Compared as a whole, not printed: the texts run to 100,000 characters.
      ASSERT_EQ(EditorText(form).size(), c.text.size()) << "the editor holds all that was entered";
      ASSERT_TRUE(EditorText(form) == c.text);
      // Enter writes the editor's value into the record; Down posts it.
      Key(Qt::Key_Return);
      editorOpenAfterRefusal = form.grid1->Editor() != nullptr;
      shownAfterRefusal = EditorText(form);
      stateAfterRefusal = form.tbl1->State();
      Key(Qt::Key_Down);
      if (c.error != nullptr) {
        // The row cannot be left with the value refused: still here, still
        // in the editor; Escape throws it away and then drops the record.
        EXPECT_NE(form.grid1->Editor(), nullptr);
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        EXPECT_EQ(form.tbl1->State(), DataSetState::dsBrowse);
      }
    });
    if (c.error == nullptr) {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_FALSE(editorOpenAfterRefusal);
      EXPECT_TRUE(StoredName(1) == c.text) << StoredName(1).toStdString();
      continue;
    }
    // One box for Enter and one for Down, both naming the field and its size.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes()) {
      EXPECT_EQ(box.text, QString::fromUtf8(c.error));
      EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(editorOpenAfterRefusal);
    EXPECT_TRUE(shownAfterRefusal == c.text) << shownAfterRefusal.size() << " characters shown";
    EXPECT_EQ(stateAfterRefusal, DataSetState::dsEdit);
    EXPECT_EQ(StoredName(1), original);
  }
}

TEST_F(RefusedTextTest, ANameStoredTooLongOpensWholeAndIsLeftAloneWhenAnotherCellChanges) {
  const QString tooLong = QString::fromUtf8("长").repeated(60);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = ("UPDATE test SET 村名 = '" + tooLong + "' WHERE ID = 1").toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  BoxWatcher boxes;
  QString opened;
  RunWithMainWindow(*app_, [&](Form2& form) {
    form.grid1TableView1->SetFocusedColumn(1);
    Key(Qt::Key_F2);
    opened = EditorText(form);
    Key(Qt::Key_Return);  // unchanged: nothing is written
    Key(Qt::Key_Right);
    TypeText("7");
    Key(Qt::Key_Down);
  });
  EXPECT_EQ(opened, tooLong);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(StoredName(1), tooLong);
  EXPECT_EQ(Stored("期初", 1), "7");
}

}  // namespace
}  // namespace rowdesk
