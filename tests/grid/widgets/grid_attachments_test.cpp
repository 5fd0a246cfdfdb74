// A column of attached files in the grid, driven by real keys and clicks:
// its cells show the files' names, and the binary pop-up lists the files,
// shows the chosen one and saves exactly its bytes, while Load and Clear
// stay off. A plain binary column beside it keeps its pop-up as it was.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "data/attachments.h"
#include "grid/widgets/editors/blob_editor.h"
#include "tests/grid/widgets/editing_grid.h"

namespace rowdesk {
namespace {

using testing::EditingGrid;
using testing::LiveMemoryDataSet;

constexpr int kFiles = 1;
constexpr int kData = 2;

// Bytes 0..255, then `count` more counting down: every byte value, in an
// order a shifted or cut copy would not match.
Bytes EveryByte(std::size_t count) {
  Bytes bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(255 - i % 256));
  return bytes;
}

const Bytes kReport = EveryByte(300);
const std::vector<Attachment> kTwoFiles{{"notes.txt", Bytes{'h', 'i', '\n'}},
                                        {"Übersicht.pdf", kReport}};

// ID, a read-only column of attached files (as a database's attachment
// column reads), and a plain binary column that can be changed.
std::vector<ColumnInfo> FilesColumns(FieldType filesType = FieldType::ftBlob,
                                     bool attachments = true) {
  ColumnInfo files{"Files", filesType, 50, 0, 0, false, false, false, false};
  files.attachments = attachments;
  return {{"ID", FieldType::ftInteger, 0, 0, 0, false, true, false, false},
          files,
          {"Data", FieldType::ftBlob, 0, 0, 0, true, false, false, false}};
}

// Row 1: two files; row 2: an empty list; row 3: Null; row 4: bytes that
// are not packed files.
std::unique_ptr<LiveMemoryDataSet> FilesDataSet() {
  std::vector<std::vector<Value>> rows{
      {Value{std::int64_t{1}}, Value{PackAttachments(kTwoFiles)}, Value{Bytes{1, 2, 3}}},
      {Value{std::int64_t{2}}, Value{PackAttachments({})}, Value{}},
      {Value{std::int64_t{3}}, Value{}, Value{}},
      {Value{std::int64_t{4}}, Value{Bytes{'R', 'D', 9}}, Value{}}};
  auto data = std::make_unique<LiveMemoryDataSet>(FilesColumns(), std::move(rows));
  data->SetModifiable(true);
  return data;
}

struct FilesGrid : EditingGrid {
  QTemporaryDir dir;
  std::vector<QString> answers;  // what the file chooser answers, in order
  std::vector<FileChoice> asked;

  FilesGrid() : EditingGrid(FilesDataSet(), {"ID", "Files", "Data"}) {}

  // Opens the editor of a cell with F2 and its pop-up with Space; the file
  // chooser answers from `answers`.
  BlobPopup* OpenPopup(int row, int column) {
    Click(row, column);
    Key(Qt::Key_F2);
    auto* editor = dynamic_cast<BlobEditor*>(Editor());
    EXPECT_NE(editor, nullptr);
    if (editor == nullptr) return nullptr;
    editor->SetFileChooser([this](QWidget*, FileChoice choice) {
      asked.push_back(choice);
      if (answers.empty()) return QString();
      const QString answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    Key(Qt::Key_Space);
    BlobPopup* popup = editor->Popup();
    EXPECT_NE(popup, nullptr);
    if (popup != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
    }
    return popup;
  }
  // The text the open editor's cell shows beside its button.
  QString EditorLabel() const {
    const QLabel* label = Editor() != nullptr ? Editor()->Widget()->findChild<QLabel*>() : nullptr;
    return label != nullptr ? label->text() : QString();
  }
  void Press(BlobPopup* popup, const char* button) {
    QTest::mouseClick(popup->findChild<QPushButton*>(button), Qt::LeftButton);
    AfterInput();
  }
  void Close(BlobPopup* popup, QDialogButtonBox::StandardButton button) {
    auto* buttons = popup->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    QTest::mouseClick(buttons->button(button), Qt::LeftButton);
    AfterInput();
  }
};

QString SizeText(const BlobPopup* popup) { return popup->findChild<QLabel*>("size")->text(); }
QString HexText(const BlobPopup* popup) {
  return popup->findChild<QPlainTextEdit*>("hex")->toPlainText();
}
bool Enabled(const BlobPopup* popup, const char* button) {
  return popup->findChild<QPushButton*>(button)->isEnabled();
}
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
QByteArray AsByteArray(const Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

TEST(GridAttachments, CellsShowTheNamesOfTheFiles) {
  FilesGrid g;
  EXPECT_EQ(g.Cell(0, kFiles), QStringLiteral("notes.txt, Übersicht.pdf"));
  EXPECT_EQ(g.Cell(1, kFiles), QString());
  EXPECT_EQ(g.Cell(2, kFiles), QString());
  EXPECT_EQ(g.Cell(3, kFiles), QStringLiteral("(BLOB)"));
  EXPECT_EQ(g.Cell(0, kData), QStringLiteral("(BLOB)"));

  // The open editor's cell shows the names too.
  g.Click(0, kFiles);
  g.Key(Qt::Key_F2);
  ASSERT_NE(dynamic_cast<BlobEditor*>(g.Editor()), nullptr);
  EXPECT_EQ(g.EditorLabel(), QStringLiteral("notes.txt, Übersicht.pdf"));
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_TRUE(g.Errors().empty());
}

// The cell of attached files paints just what a text cell holding their
// names paints.
TEST(GridAttachments, TheNamesArePaintedAsText) {
  const QString names = QStringLiteral("notes.txt, Übersicht.pdf");
  std::vector<std::vector<Value>> rows{
      {Value{std::int64_t{1}}, Value{}, Value{}},
      {Value{std::int64_t{2}}, Value{PackAttachments(kTwoFiles)}, Value{}}};
  testing::GridFixture files(std::make_unique<LiveMemoryDataSet>(FilesColumns(), rows),
                             {"ID", "Files", "Data"});
  rows[1][kFiles] = Value{names.toStdString()};
  testing::GridFixture text(
      std::make_unique<LiveMemoryDataSet>(FilesColumns(FieldType::ftWideString, false), rows),
      {"ID", "Files", "Data"});

  std::vector<QImage> cells;
  for (testing::GridFixture* fixture : {&files, &text}) {
    fixture->dataSet->Open();
    fixture->grid->resize(624, 441);
    fixture->grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fixture->grid.get()));
    QImage image(fixture->grid->viewport()->size(), QImage::Format_ARGB32);
    fixture->grid->viewport()->render(&image);
    cells.push_back(image.copy(fixture->grid->CellRect(1, kFiles)));
  }
  ASSERT_FALSE(cells[0].isNull());
  EXPECT_TRUE(cells[0] == cells[1]);
  // Something was painted: the cell is not all one colour.
  bool inked = false;
  for (int y = 0; y < cells[0].height() && !inked; ++y) {
    for (int x = 0; x < cells[0].width() && !inked; ++x) {
      inked = cells[0].pixel(x, y) != cells[0].pixel(0, cells[0].height() / 2);
    }
  }
  EXPECT_TRUE(inked);
}

TEST(GridAttachments, ThePopupListsTheFilesAndSavesTheChosenOneByteForByte) {
  FilesGrid g;
  g.answers = {g.dir.filePath(QStringLiteral("report.pdf"))};
  BlobPopup* popup = g.OpenPopup(0, kFiles);
  ASSERT_NE(popup, nullptr);
  auto* list = popup->findChild<QListWidget*>(QStringLiteral("attachmentFiles"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("notes.txt"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("Übersicht.pdf"));
  // The first file is shown at first.
  EXPECT_EQ(SizeText(popup), QStringLiteral("3 bytes"));
  EXPECT_EQ(HexText(popup), BlobPopup::HexText(kTwoFiles[0].data, QLocale::c()));
  // Read-only: nothing can be loaded or cleared, only saved.
  EXPECT_FALSE(Enabled(popup, "load"));
  EXPECT_FALSE(Enabled(popup, "clear"));
  EXPECT_TRUE(Enabled(popup, "save"));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(SizeText(popup), QStringLiteral("556 bytes"));
  EXPECT_EQ(HexText(popup), BlobPopup::HexText(kReport, QLocale::c()));
  EXPECT_TRUE(HexText(popup).startsWith(QStringLiteral("00000000  00 01 02 03")));

  g.Press(popup, "save");
  EXPECT_EQ(g.asked, std::vector<FileChoice>{FileChoice::Save});
  EXPECT_EQ(FileBytes(g.dir.filePath(QStringLiteral("report.pdf"))), AsByteArray(kReport));

  // Back to the first file with a key: Save now writes that one.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(SizeText(popup), QStringLiteral("3 bytes"));
  g.answers = {g.dir.filePath(QStringLiteral("notes.txt"))};
  g.Press(popup, "save");
  EXPECT_EQ(FileBytes(g.dir.filePath(QStringLiteral("notes.txt"))), QByteArray("hi\n"));

  g.Close(popup, QDialogButtonBox::Ok);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_FALSE(g.Editor()->Modified());
  g.Key(Qt::Key_Return);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 0);
  EXPECT_EQ(g.Cell(0, kFiles), QStringLiteral("notes.txt, Übersicht.pdf"));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridAttachments, APopupWithoutFilesSaysSo) {
  struct Case {
    const char* what;
    int row;
    bool list;  // whether the pop-up lists files
    const char* size;
    bool save;
  };
  const Case cases[] = {
      {"an empty list", 1, true, "No files are attached.", false},
      {"Null", 2, true, "No files are attached.", false},
      {"bytes that are not files show as bytes", 3, false, "3 bytes", true},
  };
  FilesGrid g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlobPopup* popup = g.OpenPopup(c.row, kFiles);
    ASSERT_NE(popup, nullptr);
    const auto* list = popup->findChild<QListWidget*>(QStringLiteral("attachmentFiles"));
    EXPECT_EQ(list != nullptr, c.list);
    if (list != nullptr) {
      EXPECT_EQ(list->count(), 0);
      EXPECT_FALSE(list->isEnabled());
      EXPECT_EQ(HexText(popup), QString());
    }
    EXPECT_EQ(SizeText(popup), QString::fromUtf8(c.size));
    EXPECT_EQ(Enabled(popup, "save"), c.save);
    EXPECT_FALSE(Enabled(popup, "load"));
    EXPECT_FALSE(Enabled(popup, "clear"));
    g.Press(popup, "save");
    EXPECT_EQ(g.asked.size(), c.save ? 1u : 0u) << "a disabled Save asks for no file";
    g.asked.clear();
    g.Close(popup, QDialogButtonBox::Cancel);
    g.Key(Qt::Key_Escape);
    EXPECT_EQ(g.Editor(), nullptr);
  }
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(g.Errors().empty());
}

// The plain binary column beside it: no list, Load and Clear on, and a
// loaded file is what the record keeps.
TEST(GridAttachments, APlainBinaryColumnKeepsItsPopup) {
  FilesGrid g;
  const QString in = g.dir.filePath(QStringLiteral("in.bin"));
  {
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AsByteArray(kReport));
  }
  g.answers = {in};
  BlobPopup* popup = g.OpenPopup(0, kData);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->findChild<QListWidget*>(QStringLiteral("attachmentFiles")), nullptr);
  EXPECT_EQ(SizeText(popup), QStringLiteral("3 bytes"));
  EXPECT_TRUE(Enabled(popup, "load"));
  EXPECT_TRUE(Enabled(popup, "save"));
  EXPECT_TRUE(Enabled(popup, "clear"));
  g.Press(popup, "load");
  EXPECT_EQ(SizeText(popup), QStringLiteral("556 bytes"));
  g.Close(popup, QDialogButtonBox::Ok);
  EXPECT_EQ(g.EditorLabel(), QStringLiteral("(BLOB)"));
  g.Key(Qt::Key_Return);
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(g.TableValue(0, kData) == Value{kReport});
  EXPECT_TRUE(g.Errors().empty());
}

}  // namespace
}  // namespace rowdesk
