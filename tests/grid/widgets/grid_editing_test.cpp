// Editing records through the grid with real keys and clicks: the cell
// editor, the edit and insert states, posting when the row is left, the new
// row, the delete confirmation, and what happens when a value or a post is
// refused. The table is a modifiable table held in memory; errors reach a
// box as in the program (see guarded_application.h).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "data/exception.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::CountedDataSet;
using testing::EditingGrid;
using testing::ModifiableVillages;

// Index 1 here is the village table's name column. kQty has the same number because it indexes a
// different table, so each test uses the constant that belongs to the data set it builds.
constexpr int kName = 1;  // the 村名 column: text
// Also index 1, but in the two-column ID/Qty table built from CountedDataSet, which only the
// refused-number tests use.
constexpr int kQty = 1;   // the Qty column of the counted table: integer

// Turns a stored field value into text so the table can be compared with strings. The table's text
// can differ from the cell's: an amount typed as 12.5 is stored as "12.5000" but shown as "12.50".
std::string Text(const Value& value) { return ToText(value); }

TEST(GridEditing, TypingADigitOpensTheEditorWithItAndStartsEditing) {
  EditingGrid g(ModifiableVillages());
  // The grid starts on row 0, column 0, which is the read-only ID. Down then Right lands on row 1
  // in the name column.
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  ASSERT_EQ(g.view.FocusedColumn(), kName);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);

  // A single keystroke both opens the editor holding the character and moves the record from
  // browse to edit, before anything is posted.
  g.Type("7");
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "7");
  EXPECT_EQ(g.grid->EditorColumn(), kName);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.view.RowIndicator(1), IndicatorKind::ikEdit);
  // The editor covers its cell.
  EXPECT_TRUE(g.grid->CellRect(1, kName).contains(g.Editor()->Widget()->geometry()));
  EXPECT_TRUE(g.Editor()->Widget()->isVisible());

  // Enter keeps the value in the record, unposted.
  g.Key(Qt::Key_Return);
  // Enter only closes the editor. The value lives in the record buffer: the cell shows "7", the
  // table still holds "村1", and writes stays 0. So writes counts posts, not editor commits.
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Cell(1, kName), "7");
  EXPECT_EQ(g.recordset().writes, 0);
  EXPECT_EQ(Text(g.TableValue(1, kName)), "村1");
  EXPECT_TRUE(g.grid->hasFocus());

  // Down posts it and focuses the next row.
  g.Key(Qt::Key_Down);
  // Leaving the row is what posts: writes goes from 0 to 1 and the stored name becomes "7". The
  // grid's focused row and the data set's current record both move to 2.
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 1);
  EXPECT_EQ(Text(g.TableValue(1, kName)), "7");
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.dataSet->RecNo(), 2);
  EXPECT_EQ(g.Cell(1, kName), "7");
  // Back in browse, the focused row gets the arrow, and row 1 loses its edit mark.
  EXPECT_EQ(g.view.RowIndicator(2), IndicatorKind::ikArrow);
  EXPECT_TRUE(g.Errors().empty());
}

// Each case starts on row 0, column kName. Keys that put a value in (digit, Backspace, paste, cut)
// open the editor and start edit. Enter, Shift+Enter and F2 open it on the stored "村0" and stay in
// browse. The rest open nothing.
TEST(GridEditing, TheKeysThatOpenTheEditorAndWhatTheyLeaveInIt) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
    QString text;        // in the editor afterwards
    DataSetState state;  // of the table afterwards
  };
  const DataSetState browse = DataSetState::dsBrowse, edit = DataSetState::dsEdit;
  for (const Case& c : {Case{"Digit", Qt::Key_7, Qt::NoModifier, true, "7", edit},
                        Case{"Backspace", Qt::Key_Backspace, Qt::NoModifier, true, "", edit},
                        Case{"CtrlV", Qt::Key_V, Qt::ControlModifier, true, "pasted", edit},
                        Case{"CtrlX", Qt::Key_X, Qt::ControlModifier, true, "", edit},
                        Case{"Enter", Qt::Key_Return, Qt::NoModifier, true, "村0", browse},
                        Case{"ShiftEnter", Qt::Key_Return, Qt::ShiftModifier, true, "村0", browse},
                        Case{"F2", Qt::Key_F2, Qt::NoModifier, true, "村0", browse},
                        Case{"CtrlA", Qt::Key_A, Qt::ControlModifier, false, "", browse},
                        Case{"AltF", Qt::Key_F, Qt::AltModifier, false, "", browse},
                        Case{"CtrlInsert", Qt::Key_Insert, Qt::ControlModifier, false, "", browse},
                        Case{"Escape", Qt::Key_Escape, Qt::NoModifier, false, "", browse}}) {
    SCOPED_TRACE(c.name);
    // A fresh grid per case, so no editor or record state from the previous key carries over.
    EditingGrid g(ModifiableVillages());
    // The clipboard is set before every case, but only Ctrl+V reads it; its editor must then hold
    // exactly "pasted".
    QApplication::clipboard()->setText("pasted");
    // Right moves off the read-only ID column, so the key under test hits an editable cell.
    g.Key(Qt::Key_Right);
    g.Key(c.key, c.modifiers);
    EXPECT_EQ(g.Editor() != nullptr, c.opens);
    EXPECT_EQ(g.EditorText(), c.text);
    EXPECT_EQ(g.State(), c.state);
    // No key in the table adds or removes a row. Ctrl+Insert in particular must leave 10, where a
    // plain Insert would make 11.
    EXPECT_EQ(g.Rows(), 10);
    if (c.opens) {
      // An editor that opens must also hold the keyboard focus, so the next keystroke goes into it
      // and not to the grid.
      EXPECT_TRUE(g.Editor()->FocusWidget()->hasFocus());
    }
  }
}

// Escape works in two levels: the first throws away the typed "xy" and closes the editor, and only
// the second cancels the record.
TEST(GridEditing, EscapeRestoresTheCellThenASecondEscapeCancelsTheRecord) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("xy");
  ASSERT_EQ(g.EditorText(), "xy");
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.Cell(0, kName), "村0");
  EXPECT_EQ(g.State(), DataSetState::dsEdit);  // the record keeps its state

  // The second Escape returns to browse with writes still 0 and the focus unmoved on row 0, so
  // cancelling never posts.
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Cell(0, kName), "村0");
  EXPECT_EQ(g.recordset().writes, 0);
  EXPECT_EQ(g.Focused(), 0);
}

TEST(GridEditing, ValuesWrittenInTwoColumnsArePostedTogether) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("ab");
  // Enter puts "ab" into the record buffer only. Right then moves to column 2 while the record
  // stays in edit.
  g.Key(Qt::Key_Return);
  g.Key(Qt::Key_Right);
  g.Type("12.5");
  // Moving to another column by a click writes the open editor's value; the
  // click then opens the editor of the cell it was released over.
  g.Click(0, 3);
  EXPECT_EQ(g.view.FocusedColumn(), 3);
  EXPECT_EQ(g.grid->EditorColumn(), 3);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Cell(0, 2), "12.50");  // an amount: shown with two decimals
  // Both values sit unposted in the record. The Down that follows makes a single write carrying
  // the name and the amount together.
  EXPECT_EQ(g.recordset().writes, 0);
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.recordset().writes, 1);
  EXPECT_EQ(Text(g.TableValue(0, 1)), "ab");
  // Typed "12.5" is stored with four decimals, while the cell showed it with two.
  EXPECT_EQ(Text(g.TableValue(0, 2)), "12.5000");
}

// The grid starts with IDs 1 to 10 on rows 0 to 9. Insert on row 2 puts an empty new row there, so
// ID 3 moves to row 3 and the grid has 11 rows.
TEST(GridEditing, InsertOnTheThirdRowGivesANewFocusedRowThereAndUpDropsIt) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 11);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.controller().NewRow(), 2);
  EXPECT_EQ(g.Cell(2, 0), "");
  EXPECT_EQ(g.Cell(2, kName), "");
  EXPECT_EQ(g.IdOfRow(3), 3);  // the third row moved down by one
  EXPECT_EQ(g.view.RowIndicator(2), IndicatorKind::ikInsert);
  EXPECT_EQ(g.view.FocusedColumn(), kName);  // the column stays
  EXPECT_EQ(g.Editor(), nullptr);            // and no editor opens
  EXPECT_TRUE(g.grid->hasFocus());

  // Up leaves the new row with nothing typed, so it is dropped, not posted. The focus lands on row
  // 1, which shows ID 2, and the data set is back to 10 records.
  g.Key(Qt::Key_Up);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.IdOfRow(1), 2);
  EXPECT_EQ(g.dataSet->RecNo(), 1);
  EXPECT_EQ(g.dataSet->RecordCount(), 10);
}

// This contrasts with Up: Down from an untouched new row also drops it. Because the rows below
// move back up, the focus stays on row 2, which again shows ID 3.
TEST(GridEditing, InsertThenDownWithoutTypingStaysOnTheRowThatWasThird) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Insert);
  ASSERT_EQ(g.Rows(), 11);
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.IdOfRow(2), 3);
  EXPECT_EQ(g.dataSet->RecNo(), 2);
  EXPECT_EQ(g.recordset().writes, 0);
}

TEST(GridEditing, InsertTypeAndClickAnotherRowPostsTheNewRecord) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  // Typing makes the new record changed, so leaving the row will post it rather than drop it.
  g.Type("new");
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  // Row 5 shows the record with ID 5 (the new row stands at 2).
  ASSERT_EQ(g.IdOfRow(5), 5);
  // Clicking another row leaves the new row. It is posted once, and the record keeps its place at
  // row 2.
  g.Click(5, 0);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 1);
  // The new count must agree in three places: the data set, the grid's rows and the controller,
  // each now 11.
  EXPECT_EQ(g.dataSet->RecordCount(), 11);
  EXPECT_EQ(Text(g.TableValue(2, kName)), "new");
  EXPECT_EQ(g.Rows(), 11);
  EXPECT_EQ(g.controller().RecordCount(), 11);
  EXPECT_EQ(g.Cell(2, kName), "new");
  // The focus is on the row clicked, the record with ID 5, and the table with it.
  EXPECT_EQ(g.Focused(), 5);
  EXPECT_EQ(g.IdOfRow(5), 5);
  // After the post, the data set's current record follows the clicked row to 5.
  EXPECT_EQ(g.dataSet->RecNo(), 5);
}

TEST(GridEditing, DownOnTheLastRowCreatesNoRecordButPostsAModifiedOne) {
  EditingGrid g(ModifiableVillages(4));
  // Ctrl+End jumps to the last row, index 3 of the four.
  g.Key(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(g.Focused(), 3);
  // Down on an unchanged last row changes nothing: no record is appended, and the state stays
  // browse.
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.Rows(), 4);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);

  g.Key(Qt::Key_Right);
  g.Type("z");
  // Down on the last row still posts a changed record, even though the focus cannot move further.
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 1);
  EXPECT_EQ(Text(g.TableValue(3, kName)), "z");
  EXPECT_EQ(g.Rows(), 4);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(g.Editor(), nullptr);
}

TEST(GridEditing, AnEditLeftUnchangedIsCancelledWhenTheRowIsLeft) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("q");
  g.Key(Qt::Key_Escape);  // the typed value is thrown away; the record still edits
  ASSERT_EQ(g.State(), DataSetState::dsEdit);
  // A record left in edit with no value written in it is cancelled, not posted, when the row is
  // left; the focus still moves on to row 1.
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 0);
  EXPECT_EQ(g.Focused(), 1);
}

// Delete on row 2 shows exactly one box with a fixed title, text, Ok/Cancel buttons and
// application modality. Only Ok removes the record, which takes 10 records to 9.
TEST(GridEditing, DeleteAsksAndOnlyOkDeletes) {
  struct Case {
    QMessageBox::StandardButton answer;  // NoButton: the box is closed another way
    bool deleted;
  };
  for (const Case& c : {Case{QMessageBox::Cancel, false}, Case{QMessageBox::NoButton, false},
                        Case{QMessageBox::Ok, true}}) {
    // The trace prints the answer button, so a failing case can be told apart from the others.
    SCOPED_TRACE(c.answer);
    EditingGrid g(ModifiableVillages());
    g.Key(Qt::Key_Down);
    g.Key(Qt::Key_Down);
    // The watcher is made after the moves, so it sees only the box that Delete raises, and it is
    // given the case's answer for that box.
    BoxWatcher boxes;
    boxes.Answer({c.answer});
    g.Key(Qt::Key_Delete);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const testing::BoxRecord& box = boxes.Boxes()[0];
    EXPECT_EQ(box.title, "Confirm");
    EXPECT_EQ(box.text, "Delete record?");
    EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.modality, Qt::ApplicationModal);
    // Cancel and a box closed without a button both keep 10 records; Ok leaves 9 in both the data
    // set and the grid.
    EXPECT_EQ(g.dataSet->RecordCount(), c.deleted ? 9 : 10);
    EXPECT_EQ(g.Rows(), c.deleted ? 9 : 10);
    EXPECT_EQ(g.Focused(), 2);
    // After a delete the row that followed takes the place and the focus.
    EXPECT_EQ(g.IdOfRow(2), c.deleted ? 4 : 3);
    EXPECT_EQ(g.dataSet->RecNo(), 2);
    EXPECT_EQ(g.State(), DataSetState::dsBrowse);
    EXPECT_TRUE(g.Errors().empty());
  }
}

// The confirmation box blocks inside the Delete key handling. A repeating timer therefore looks
// for the active modal box, reads its default button, and clicks Cancel so that Delete returns.
TEST(GridEditing, TheConfirmationBoxHasOkAsItsDefaultButton) {
  EditingGrid g(ModifiableVillages());
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QTimer probe;
  // Ticks that find no modal box do nothing, so the timer can start before Delete is pressed.
  probe.setInterval(2);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // The default is read before Cancel is clicked, while the box still exists.
      defaultButton = box->standardButton(box->defaultButton());
      box->button(QMessageBox::Cancel)->click();
    }
  });
  probe.start();
  g.Key(Qt::Key_Delete);
  EXPECT_EQ(defaultButton, QMessageBox::Ok);
  // Cancel was the answer, so the record count stays 10.
  EXPECT_EQ(g.dataSet->RecordCount(), 10);
}

TEST(GridEditing, DeleteInAnOpenEditorDeletesTextAndCtrlDeleteTheRecord) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("abc");
  // Home puts the caret before "a", so the plain Delete that follows removes that character and
  // leaves "bc".
  g.Key(Qt::Key_Home);
  BoxWatcher boxes;
  g.Key(Qt::Key_Delete);
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "bc");
  EXPECT_EQ(g.dataSet->RecordCount(), 10);

  // Cancel in the box changes nothing: the editor stays open with its text.
  boxes.Answer({QMessageBox::Cancel});
  // Ctrl+Delete reaches the grid even with an editor open and asks for confirmation. Plain Delete
  // stays inside the editor.
  g.Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "bc");
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.dataSet->RecordCount(), 10);

  // OK closes the editor without writing and deletes the record.
  boxes.Answer({QMessageBox::Ok});
  // After Ok the record with ID 1 is gone. Row 0 now shows ID 2, whose stored name is "村1", and
  // the grid takes the focus back from the closed editor.
  g.Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.dataSet->RecordCount(), 9);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.IdOfRow(0), 2);
  EXPECT_EQ(Text(g.TableValue(0, kName)), "村1");
  EXPECT_TRUE(g.grid->hasFocus());
}

// Column 0 holds the auto-number. Typing "7" there must not start edit, and Enter then Down must
// write nothing.
TEST(GridEditing, AReadOnlyFieldCannotBeChangedThroughItsCell) {
  EditingGrid g(ModifiableVillages());
  ASSERT_EQ(g.view.FocusedColumn(), 0);  // ID: an auto-number, read-only
  g.Type("7");
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  // Either outcome is accepted: no editor at all, or an editor that ignored the keystroke and
  // still shows the stored "1".
  if (g.Editor() != nullptr) {
    EXPECT_EQ(g.EditorText(), "1");
    EXPECT_FALSE(g.Editor()->Modified());
  }
  g.Key(Qt::Key_Return);
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.Cell(0, 0), "1");
  EXPECT_EQ(g.recordset().writes, 0);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridEditing, ARefusedPostShowsOneBoxAndKeepsTheRowItsStateAndValues) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Type("kept");
  // Setting refuseWith before the Down makes the post attempt fail with that text, which the box
  // then shows.
  g.recordset().refuseWith = "The record is locked";
  BoxWatcher boxes;
  g.Key(Qt::Key_Down);
  // The refusal is reported once: one box and one recorded error.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "The record is locked");
  EXPECT_EQ(g.Errors().size(), 1u);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.dataSet->RecNo(), 1);
  // The value stays in the unposted record buffer, so the row keeps its edit mark while the table
  // keeps the old name.
  EXPECT_EQ(g.Cell(1, kName), "kept");  // the entered value, written into the record
  EXPECT_EQ(g.view.RowIndicator(1), IndicatorKind::ikEdit);
  EXPECT_EQ(Text(g.TableValue(1, kName)), "村1");

  // Once the database takes it, leaving the row posts it.
  g.recordset().refuseWith.clear();
  // With refuseWith cleared, the same Down posts. No second box appears, the state returns to
  // browse, and the focus moves to row 2.
  g.Key(Qt::Key_Down);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(Text(g.TableValue(1, kName)), "kept");
}

TEST(GridEditing, ARefusedNewRecordStaysInsertedAndEscapeDropsIt) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  g.Type("n");
  g.recordset().refuseWith = "UNIQUE constraint failed";
  BoxWatcher boxes;
  // Clicking row 5 tries to post the new record, and the post is refused.
  g.Click(5, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 11);
  // The focus stays on the refused new row at 1 instead of moving to the clicked row. The data set
  // still counts 10 records because the insert was never posted.
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.Cell(1, kName), "n");
  EXPECT_EQ(g.dataSet->RecordCount(), 10);

  // One Escape here cancels the insert: the grid returns to 10 rows, and row 1 shows ID 2 again.
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.IdOfRow(1), 2);
}

TEST(GridEditing, ARefusedNumberKeepsTheEditorOpenInErrorAndTheFocusOnTheRow) {
  EditingGrid g(CountedDataSet(5), {"ID", "Qty"});
  g.Key(Qt::Key_Right);
  g.Type("abc");
  ASSERT_EQ(g.State(), DataSetState::dsEdit);
  BoxWatcher boxes;
  // Down first converts the text to an integer. That conversion fails before any post, so the box
  // shows the conversion message.
  g.Key(Qt::Key_Down);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "'abc' is not a valid integer value");
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_TRUE(g.Editor()->ErrorMark());
  EXPECT_EQ(g.EditorText(), "abc");
  // The focus stays on row 0, the editor keeps the rejected text and its error mark, and the
  // record stays in edit.
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  // The editor got the focus back after the box.
  EXPECT_TRUE(g.Editor()->FocusWidget()->hasFocus());

  // While the value is refused the focus cannot leave the row.
  g.Key(Qt::Key_Down);
  // A second Down is held the same way: the row does not change and the mark stays.
  EXPECT_EQ(g.Focused(), 0);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_TRUE(g.Editor()->ErrorMark());

  // Escape throws the text away and closes the editor; the record still edits.
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.Editor(), nullptr);
  // Escape restores the stored quantity, 10, in the cell.
  EXPECT_EQ(g.Cell(0, kQty), "10");
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  // The second Escape cancels the record; nothing was ever written.
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.recordset().writes, 0);
}

TEST(GridEditing, CorrectingARefusedNumberClearsTheMarkAndTheRowCanBeLeft) {
  EditingGrid g(CountedDataSet(5), {"ID", "Qty"});
  g.Key(Qt::Key_Right);
  g.Type("4x");
  BoxWatcher boxes;
  // Enter runs the same conversion as Down, so "4x" is refused and the editor stays open with its
  // mark.
  g.Key(Qt::Key_Return);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_TRUE(g.Editor()->ErrorMark());
  // Backspace removes the "x", leaving "4", and the next Enter accepts it without a new box.
  g.Key(Qt::Key_Backspace);
  g.Key(Qt::Key_Return);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.Cell(0, kQty), "4");
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.Focused(), 1);
  // Only the Down posts the corrected 4 to the table, and the focus is free to move to row 1.
  EXPECT_EQ(Text(g.TableValue(0, kQty)), "4");
}

TEST(GridEditing, AnEmptyTableGetsItsFirstRowFromInsertAndDeleteDoesNothing) {
  // The argument sets the record count; with none, the tests see 10 rows. With 0 records, Delete
  // has nothing to confirm, so no box appears.
  EditingGrid g(ModifiableVillages(0));
  ASSERT_EQ(g.Rows(), 0);
  BoxWatcher boxes;
  g.Key(Qt::Key_Delete);
  EXPECT_TRUE(boxes.Boxes().empty());

  g.Key(Qt::Key_Insert);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikInsert);
  g.Key(Qt::Key_Right);
  g.Type("first");
  g.Key(Qt::Key_Down);  // the last row: posted, and no record added after it
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.dataSet->RecordCount(), 1);
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.Cell(0, kName), "first");
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikArrow);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Nothing was typed, so Escape drops the only row. With no rows left, Focused() reports -1.
TEST(GridEditing, AnUnchangedNewRecordOnAnEmptyTableGoesWithEscape) {
  EditingGrid g(ModifiableVillages(0));
  g.Key(Qt::Key_Insert);
  ASSERT_EQ(g.Rows(), 1);
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.Rows(), 0);
  EXPECT_EQ(g.Focused(), -1);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
}

// Each change tried on a table that cannot be modified is refused with the
// table's error, once, and changes nothing; Escape is no change.
TEST(GridEditing, NothingChangesWhenTheTableCannotBeModified) {
  // The table refuses changes. Insert, plain Delete, the typed "7" and Ctrl+Delete each give one
  // error box, which makes four. So on this table plain Delete shows the error and not the
  // confirmation box.
  EditingGrid g(ModifiableVillages(10, false));
  BoxWatcher boxes;
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  g.Key(Qt::Key_Delete);
  g.Type("7");
  // The refused keystroke opens no editor either.
  EXPECT_EQ(g.Editor(), nullptr);
  g.Key(Qt::Key_Escape);
  g.Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(boxes.Boxes().size(), 4u);
  EXPECT_EQ(g.Errors(), std::vector<std::string>(4, "mem1: Cannot modify a read-only dataset"));
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Cell(0, kName), "村0");
}

// A closed table ignores every key silently: unlike the read-only table, there is no box and no
// error.
TEST(GridEditing, NothingChangesWhenTheTableIsClosed) {
  EditingGrid g(ModifiableVillages());
  // The data set is closed directly, after the grid was built on the open table.
  g.dataSet->Close();
  BoxWatcher boxes;
  g.Key(Qt::Key_Insert);
  g.Key(Qt::Key_Delete);
  g.Type("7");
  g.Key(Qt::Key_Return);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(g.Errors().empty());
}

// The new row at 1 has nothing typed, so moving the focus to the other widget drops it, just as Up
// or Down would. Row 1 then shows ID 2 again.
TEST(GridEditing, AnUnchangedNewRecordGoesWhenTheFocusLeavesTheGrid) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Insert);
  ASSERT_EQ(g.Rows(), 11);
  g.elsewhere->setFocus(Qt::TabFocusReason);
  EditingGrid::Settle();
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.IdOfRow(1), 2);
}

// The focus is on row 0, so Insert puts the new row there. Typing opens the editor in the name
// column.
TEST(GridEditing, ANewRecordWithAValueStaysWhenTheFocusLeavesTheGrid) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  g.Type("typed");
  ASSERT_NE(g.Editor(), nullptr);
  // The editor loses the focus: its value is written, so the record is changed.
  g.elsewhere->setFocus(Qt::MouseFocusReason);
  EditingGrid::Settle();
  EXPECT_EQ(g.Editor(), nullptr);
  // The record stays in insert with its value, and writes is still 0: losing the focus writes into
  // the record but does not post.
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 11);
  EXPECT_EQ(g.Cell(0, kName), "typed");
  EXPECT_EQ(g.recordset().writes, 0);
}

// The focus moves into the grid's own editor through F2 and into the confirmation box through
// Delete. Neither counts as leaving the grid, so the new row is kept, unlike when the focus goes
// to the other widget.
TEST(GridEditing, TheGridsOwnEditorAndBoxesDoNotDropTheNewRecord) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Insert);
  g.Key(Qt::Key_F2);  // the focus goes into the grid's editor
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  // Escape closes the editor so that plain Delete reaches the grid and raises the box, which
  // Cancel then closes.
  g.Key(Qt::Key_Escape);
  BoxWatcher boxes;
  boxes.Answer({QMessageBox::Cancel});
  g.Key(Qt::Key_Delete);  // the confirmation box takes the focus for a while
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 11);
}

// A plain left click focuses the cell and opens its editor on the stored "村3". Opening alone does
// not start edit.
TEST(GridEditing, ALeftClickReleasedOverTheCellOpensItsEditor) {
  EditingGrid g(ModifiableVillages());
  g.Click(3, kName);
  EXPECT_EQ(g.Focused(), 3);
  EXPECT_EQ(g.view.FocusedColumn(), kName);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "村3");
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);  // opening changes nothing
  EXPECT_TRUE(g.Editor()->FocusWidget()->hasFocus());
}

// Only a plain left-button click opens the editor. Shift, Ctrl or the right button leave the grid
// without one.
TEST(GridEditing, ClicksWithShiftOrCtrlOrAnotherButtonOpenNoEditor) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButton button;
  };
  for (const Case& c :
       {Case{Qt::ShiftModifier, Qt::LeftButton}, Case{Qt::ControlModifier, Qt::LeftButton},
        Case{Qt::NoModifier, Qt::RightButton}}) {
    EditingGrid g(ModifiableVillages());
    g.Click(2, kName, c.modifiers, c.button);
    EXPECT_EQ(g.Editor(), nullptr);
  }
}

// The press moves the focus to row 2. Because the release lands over a different cell, no editor
// opens.
TEST(GridEditing, APressReleasedOverAnotherCellOpensNoEditor) {
  EditingGrid g(ModifiableVillages());
  QTest::mousePress(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    g.grid->CellRect(2, kName).center());
  QTest::mouseRelease(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      g.grid->CellRect(2, 2).center());
  EditingGrid::Settle();
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.Editor(), nullptr);
}

// The click lands on row 0's indicator, outside the cells. The editor keeps both its text and the
// focus, so the next keystroke appends to "ab".
TEST(GridEditing, AClickBesideTheCellsLeavesAnOpenEditorWithTheFocus) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("ab");
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    g.grid->IndicatorRect(0).center());
  g.AfterInput();
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_TRUE(g.Editor()->FocusWidget()->hasFocus());
  g.Type("c");
  EXPECT_EQ(g.EditorText(), "abc");
}

// On an unchanged value, Enter opens the editor on "村0" without starting edit. A second Enter
// closes it, still in browse, and Shift+Enter opens it again.
TEST(GridEditing, EnterClosesTheEditorAndASecondEnterOpensItAgain) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_Return);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "村0");
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  g.Key(Qt::Key_Return);
  EXPECT_EQ(g.Editor(), nullptr);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  g.Key(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_NE(g.Editor(), nullptr);
}

TEST(GridEditing, LeftAndRightMoveInsideAnOpenEditorAndTabMovesNowhere) {
  EditingGrid g(ModifiableVillages());
  g.Key(Qt::Key_Right);
  g.Type("ab");
  // Left moves the caret back between "a" and "b", so "X" goes there and the text becomes "aXb".
  g.Key(Qt::Key_Left);
  g.Type("X");
  g.Key(Qt::Key_Right);
  // With the editor open, Tab does not move to the next column; the focus stays in kName.
  g.Key(Qt::Key_Tab);
  EXPECT_EQ(g.view.FocusedColumn(), kName);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.EditorText(), "aXb");
  g.Key(Qt::Key_Home, Qt::ControlModifier);  // the editor's own: the caret goes home
  // From the grid, Ctrl+End would jump to the last row. With the editor open, the row stays 0 and
  // the editor stays open.
  g.Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_NE(g.Editor(), nullptr);
}

// Row 0 shows the arrow in browse and the edit mark once "e" is typed.
TEST(GridEditing, TheIndicatorFollowsTheRecordsState) {
  EditingGrid g(ModifiableVillages());
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikArrow);
  g.Key(Qt::Key_Right);
  g.Type("e");
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikEdit);
  g.Key(Qt::Key_Insert);  // posts the edit, then inserts
  EXPECT_EQ(g.recordset().writes, 1);
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikInsert);
  // The new row sits at 0, so the row that was there moves to 1 and shows no mark.
  EXPECT_EQ(g.view.RowIndicator(1), IndicatorKind::ikNone);
  // Escape cancels only the insert. The edit posted before it stays, so row 0 shows "e" with the
  // arrow.
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.view.RowIndicator(0), IndicatorKind::ikArrow);
  EXPECT_EQ(g.Cell(0, kName), "e");
}

}  // namespace
}  // namespace rowdesk
