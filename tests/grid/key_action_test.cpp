// What each key means to the view, with and without an open cell editor:
// the decision is plain code (KeyActionFor), checked here as a table;
// grid_editing_test.cpp drives the same keys through the widget.
#include <gtest/gtest.h>

#include "grid/key_action.h"

namespace rowdesk {
namespace {

// One row of the table: the key code, modifiers and text a key event carries, and the action
// expected with no editor and with one open. `name` becomes the gtest test name, so it must be
// unique and use only letters, digits and underscores.
struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  // The characters the key produces. Ctrl combinations carry control characters (Ctrl+V as
  // "\x16"), while F2, the arrows and the page keys carry none, so KeyActionFor is judged on what
  // a real event would hold.
  QString text;
  KeyAction closed;  // no editor open
  KeyAction open;    // an editor open
};

// The single modifiers. The AltGr row is written as Ctrl together with Alt.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

// Each row is asked twice, with the editor flag false and then true. The streamed text tells which
// of the two states failed.
TEST_P(KeyTable, MeansWhatTheKeysTableSays) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(KeyActionFor(c.key, c.modifiers, c.text, false), c.closed) << "no editor";
  EXPECT_EQ(KeyActionFor(c.key, c.modifiers, c.text, true), c.open) << "editor open";
}

using A = KeyAction;
// Rows to note: Ctrl+V and Ctrl+X open the editor with the key, while Ctrl+A, Ctrl+C and
// Alt+letter do nothing. Escape cancels the record when closed but discards the editor when open.
// Left, Right, Home and End move between columns only while no editor is open; the row moves work
// in both states. Tab is kaNone when closed and kaIgnore when open. The last argument names each
// test after its row.
INSTANTIATE_TEST_SUITE_P(
    GridEditKeys, KeyTable,
    ::testing::Values(
        KeyCase{"Digit", Qt::Key_7, kNone, "7", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"Letter", Qt::Key_A, kNone, "a", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"ShiftedLetter", Qt::Key_A, kShift, "A", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"Space", Qt::Key_Space, kNone, " ", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"KeypadDigit", Qt::Key_5, Qt::KeypadModifier, "5", A::kaOpenEditorWithKey,
                A::kaNone},
        KeyCase{"NonLatin", 0x6751, kNone, QString::fromUtf8("村"), A::kaOpenEditorWithKey,
                A::kaNone},
        KeyCase{"AltGrCharacter", Qt::Key_At, kCtrl | kAlt, "@", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"Backspace", Qt::Key_Backspace, kNone, "\b", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"CtrlV", Qt::Key_V, kCtrl, "\x16", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"CtrlX", Qt::Key_X, kCtrl, "\x18", A::kaOpenEditorWithKey, A::kaNone},
        KeyCase{"CtrlA", Qt::Key_A, kCtrl, "\x01", A::kaNone, A::kaNone},
        KeyCase{"CtrlC", Qt::Key_C, kCtrl, "\x03", A::kaNone, A::kaNone},
        KeyCase{"AltLetter", Qt::Key_F, kAlt, "f", A::kaNone, A::kaNone},
        KeyCase{"Enter", Qt::Key_Return, kNone, "\r", A::kaOpenEditor, A::kaCloseEditor},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", A::kaOpenEditor,
                A::kaCloseEditor},
        KeyCase{"ShiftEnter", Qt::Key_Return, kShift, "\r", A::kaOpenEditor, A::kaCloseEditor},
        KeyCase{"CtrlEnter", Qt::Key_Return, kCtrl, "\r", A::kaNone, A::kaNone},
        KeyCase{"F2", Qt::Key_F2, kNone, "", A::kaOpenEditor, A::kaNone},
        KeyCase{"Escape", Qt::Key_Escape, kNone, "\x1b", A::kaCancelRecord, A::kaDiscardEditor},
        KeyCase{"Up", Qt::Key_Up, kNone, "", A::kaPriorRow, A::kaPriorRow},
        KeyCase{"Down", Qt::Key_Down, kNone, "", A::kaNextRow, A::kaNextRow},
        KeyCase{"PageUp", Qt::Key_PageUp, kNone, "", A::kaPriorPage, A::kaPriorPage},
        KeyCase{"PageDown", Qt::Key_PageDown, kNone, "", A::kaNextPage, A::kaNextPage},
        KeyCase{"Left", Qt::Key_Left, kNone, "", A::kaPriorColumn, A::kaNone},
        KeyCase{"Right", Qt::Key_Right, kNone, "", A::kaNextColumn, A::kaNone},
        KeyCase{"Home", Qt::Key_Home, kNone, "", A::kaFirstColumn, A::kaNone},
        KeyCase{"End", Qt::Key_End, kNone, "", A::kaLastColumn, A::kaNone},
        KeyCase{"CtrlHome", Qt::Key_Home, kCtrl, "", A::kaFirstRow, A::kaNone},
        KeyCase{"CtrlEnd", Qt::Key_End, kCtrl, "", A::kaLastRow, A::kaNone},
        KeyCase{"Insert", Qt::Key_Insert, kNone, "", A::kaInsertRecord, A::kaInsertRecord},
        KeyCase{"CtrlInsert", Qt::Key_Insert, kCtrl, "", A::kaNone, A::kaNone},
        KeyCase{"Delete", Qt::Key_Delete, kNone, "\x7f", A::kaDeleteRecord, A::kaNone},
        KeyCase{"CtrlDelete", Qt::Key_Delete, kCtrl, "", A::kaDeleteRecord, A::kaDeleteRecord},
        KeyCase{"Tab", Qt::Key_Tab, kNone, "\t", A::kaNone, A::kaIgnore},
        KeyCase{"ShiftTab", Qt::Key_Backtab, kShift, "", A::kaNone, A::kaIgnore}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rowdesk
