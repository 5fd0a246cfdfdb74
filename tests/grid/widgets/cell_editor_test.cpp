// The in-place cell editors: numbers read in the locale, first keys, the
// BeforeChange question, the grid's keys offered from every focusable
// widget, and each editor's own values (check box, dates and times, memo
// line breaks, binary data through the pop-up).
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/exception.h"
#include "data/field.h"
#include "grid/editor_kind.h"
#include "grid/number_text.h"
#include "grid/widgets/cell_editor.h"
#include "grid/widgets/editors/blob_editor.h"
#include "grid/widgets/editors/check_box_editor.h"
#include "grid/widgets/editors/currency_editor.h"
#include "grid/widgets/editors/date_editor.h"
#include "grid/widgets/editors/image_editor.h"
#include "grid/widgets/editors/mask_editor.h"
#include "grid/widgets/editors/memo_editor.h"
#include "grid/widgets/editors/time_editor.h"
#include "tests/support/memory_dataset.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using FT = FieldType;

// One column of every kind the editors know, with no rows: the fields are
// what the editors need.
std::vector<ColumnInfo> EditorColumns() {
  // Every field shares the same trailing flags except "money", which has the type, 19 and 4 of
  // "bcd" but sets one flag differently. "text" carries the size 5 that the cutting test names,
  // and "bcd" and "fmtbcd" carry the scales 4 and 6 that the parsing cases round to.
  return {
      {"small", FT::ftSmallint, 0, 0, 0, true, false, false, false},
      {"word", FT::ftWord, 0, 0, 0, true, false, false, false},
      {"int", FT::ftInteger, 0, 0, 0, true, false, false, false},
      {"large", FT::ftLargeint, 0, 0, 0, true, false, false, false},
      {"float", FT::ftFloat, 0, 0, 0, true, false, false, false},
      {"bcd", FT::ftBCD, 0, 19, 4, true, false, false, false},
      {"fmtbcd", FT::ftFMTBcd, 0, 24, 6, true, false, false, false},
      {"money", FT::ftBCD, 0, 19, 4, true, false, true, false},
      {"text", FT::ftWideString, 5, 0, 0, true, false, false, false},
      {"longtext", FT::ftWideString, 0, 0, 0, true, false, false, false},
      {"memo", FT::ftWideMemo, 0, 0, 0, true, false, false, false},
      {"flag", FT::ftBoolean, 0, 0, 0, true, false, false, false},
      {"date", FT::ftDate, 0, 0, 0, true, false, false, false},
      {"stamp", FT::ftDateTime, 0, 0, 0, true, false, false, false},
      {"time", FT::ftTime, 0, 0, 0, true, false, false, false},
      {"blob", FT::ftBlob, 0, 0, 0, true, false, false, false},
      {"picture", FT::ftGraphic, 0, 0, 0, true, false, false, false},
  };
}

// A value as a failure message should show it: its kind and its text.
std::string Described(const Value& value) {
  // The array is indexed by the variant's index(), so its entries must follow Value's alternatives
  // in order. An empty Value has index 0 and prints as "Null:" plus ToText's text, which is the
  // form the tests compare against.
  static const char* const kKinds[] = {"Null",   "bool", "int",  "double",   "Decimal",
                                       "string", "Date", "Time", "DateTime", "Bytes"};
  // Comparing these strings instead of the Values makes a failure show both kinds. It also keeps
  // an int 7 apart from a double 7.0 even where their text is the same.
  return std::string(kKinds[value.index()]) + ":" + ToText(value);
}

// The result of Parse is dereferenced without a check, so only literals that parse may be passed
// here.
Value DecimalValue(const char* text) { return Value{*Decimal::Parse(text)}; }

// Builds a key press by value. `text` is what a typed character carries and stays empty for keys
// such as Backspace or Ctrl+X. The event is passed to SendFirstKey, or cloned where the case table
// is const.
QKeyEvent KeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   const QString& text = QString()) {
  return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
}

// In this locale '.' groups digits and ',' is the decimal point. The cases below read "1.234,5" as
// 1234.5 and refuse "1.5".
QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

// Types text of any script, one key event a character, through the widget's
// event filters (QTest::keyClicks types Latin-1 only).
void TypeText(QWidget* widget, const QString& text) {
  // Iterating QChars sends one event per UTF-16 unit, which is one per character for the CJK text
  // the tests type.
  for (const QChar c : text) {
    // Key code 0 with the character as text, so the widget inserts the text without treating it as
    // a known key. No release event is sent.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    // sendEvent delivers the event synchronously and through installed event filters, as a real
    // key press would go.
    QCoreApplication::sendEvent(widget, &press);
  }
}

// The fixture holds a field list with no rows, and asked_ counts the questions put to BeforeChange
// by editors wired with Count.
class CellEditorTest : public ::testing::Test {
 protected:
  // The data set is opened before any test so that FieldByName finds the columns that
  // EditorColumns declares.
  CellEditorTest() : data_(EditorColumns(), {}) { data_.Open(); }
  // Runs after each test, so clipboard text left by one test cannot reach the next one's
  // expectations, such as the empty clipboardAfter cases.
  ~CellEditorTest() override {
    // Clearing here also matters inside a test: the first-key cases set the clipboard before each
    // editor is made.
    QApplication::clipboard()->clear();
    // Flushes widgets scheduled with deleteLater, so editors deleted during a test do not outlive
    // the fixture or its data set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // FieldByName's result is dereferenced, so the name must be one of EditorColumns.
  const Field& FieldNamed(const char* name) { return *data_.FieldByName(name); }

  // The default editor of a field, shown and focused as the grid shows it.
  std::unique_ptr<CellEditor> Make(const char* name, const QLocale& locale = QLocale::c()) {
    // The field reference stays valid as long as data_, which outlives every editor a test makes.
    const Field& field = FieldNamed(name);
    // DefaultEditorKind chooses the editor as the grid would, and the locale decides how numbers
    // and dates are shown and read (C unless a test passes one).
    std::unique_ptr<CellEditor> editor = CreateCellEditor(DefaultEditorKind(&field), field, locale);
    QWidget* widget = editor->Widget();
    // Shown, sized and activated so that key, mouse and focus events reach the widgets as they do
    // inside the grid.
    widget->resize(240, 24);
    widget->show();
    widget->activateWindow();
    // Focus goes to FocusWidget, which may be a child of Widget(). KeyChanges sends its keys
    // there.
    editor->FocusWidget()->setFocus(Qt::OtherFocusReason);
    return editor;
  }

  // Counts the questions BeforeChange is asked and answers with `answer`.
  void Count(CellEditor& editor, bool& answer) {
    // `answer` is captured by reference so a test can flip it between changes. The bool must live
    // as long as the editor.
    editor.BeforeChange = [this, &answer] {
      // Counted before answering, so refused and allowed questions both count.
      ++asked_;
      return answer;
    };
  }

  // Kept for the fixture's lifetime. Every Field handed to an editor belongs to it.
  testing::MemoryDataSet data_;
  // Tests that loop over cases reset it to 0 at the start of each case.
  int asked_ = 0;
};

// A reference dynamic_cast throws std::bad_cast when the editor is of another kind, so each helper
// suits only its editor type.
QLineEdit* LineOf(CellEditor& editor) { return dynamic_cast<MaskEditor&>(editor).LineEdit(); }
QPlainTextEdit* MemoOf(CellEditor& editor) { return dynamic_cast<MemoEditor&>(editor).TextEdit(); }
// The tests apply this to date, stamp and time editors alike, reaching the shared DateTimeBox.
DateTimeBox* BoxOf(CellEditor& editor) { return dynamic_cast<DateEditor&>(editor).Box(); }
QCheckBox* CheckOf(CellEditor& editor) { return dynamic_cast<CheckBoxEditor&>(editor).CheckBox(); }

// --- Which editor each kind makes ---

template <class Editor>
bool Is(CellEditor* editor) {
  // The pointer form of dynamic_cast yields null on a mismatch, so a wrong kind gives false
  // instead of throwing. Each instantiation fits the table's function-pointer slot.
  return dynamic_cast<Editor*>(editor) != nullptr;
}

// A LookupComboEditor over "text" is expected to give a MaskEditor too, the same as the plain mask
// kind.
TEST_F(CellEditorTest, EachKindMakesItsEditor) {
  struct Case {
    EditorKind kind;
    const char* field;
    bool (*is)(CellEditor*);
  };
  const Case cases[] = {
      {EditorKind::MaskEditor, "text", &Is<MaskEditor>},
      {EditorKind::LookupComboEditor, "text", &Is<MaskEditor>},
      {EditorKind::CurrencyEditor, "money", &Is<CurrencyEditor>},
      {EditorKind::CheckBoxEditor, "flag", &Is<CheckBoxEditor>},
      {EditorKind::DateEditor, "date", &Is<DateEditor>},
      {EditorKind::TimeEditor, "time", &Is<TimeEditor>},
      {EditorKind::MemoEditor, "memo", &Is<MemoEditor>},
      {EditorKind::BlobEditor, "blob", &Is<BlobEditor>},
      {EditorKind::ImageEditor, "picture", &Is<ImageEditor>},
  };
  for (const Case& c : cases) {
    // Made directly rather than through Make, so the editor is never shown; only its type and its
    // widgets are checked.
    const std::unique_ptr<CellEditor> editor =
        CreateCellEditor(c.kind, FieldNamed(c.field), QLocale::c());
    EXPECT_TRUE(c.is(editor.get())) << "kind " << static_cast<int>(c.kind);
    EXPECT_NE(editor->Widget(), nullptr);
    // The focus widget must be Widget() itself or lie inside it, because Make gives it the focus
    // and the grid's keys are read there.
    EXPECT_TRUE(editor->FocusWidget() == editor->Widget() ||
                editor->Widget()->isAncestorOf(editor->FocusWidget()));
  }
}

// --- Numbers in the locale ---

TEST_F(CellEditorTest, NumbersAreReadInTheLocale) {
  struct Case {
    QLocale locale;
    const char* field;
    QString text;
    Value expected;
  };
  const QLocale c = QLocale::c();
  const QLocale german = German();
  const QLocale french(QLocale::French, QLocale::France);
  const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
  // Worked cases: C accepts "," only as a group separator; French groups with a space or U+202F;
  // Swedish writes minus as U+2212. At scale 4, "1.23456" rounds to 1.2346 and ±0.00005 rounds to
  // ±0.0001, away from zero. Empty or blank text reads as Null.
  const Case cases[] = {
      {c, "float", "1234.5", Value{1234.5}},
      {c, "float", "1,234.5", Value{1234.5}},
      {c, "float", "-0.25", Value{-0.25}},
      {c, "float", "2.5e3", Value{2500.0}},
      {c, "float", "  7 ", Value{7.0}},
      {german, "float", "1.234,5", Value{1234.5}},
      {german, "float", "1234,5", Value{1234.5}},
      {german, "float", "-1.000.000,125", Value{-1000000.125}},
      {french, "float", "1 234,5", Value{1234.5}},
      {french, "float", QString::fromUtf8("1\u202f234,5"), Value{1234.5}},
      {swedish, "int", QString::fromUtf8("\u22125"), Value{std::int64_t{-5}}},
      {c, "int", "-12", Value{std::int64_t{-12}}},
      {c, "int", "+7", Value{std::int64_t{7}}},
      {c, "int", "1,234,567", Value{std::int64_t{1234567}}},
      {german, "large", "1.234.567", Value{std::int64_t{1234567}}},
      {c, "small", "32767", Value{std::int64_t{32767}}},
      {c, "small", "-32768", Value{std::int64_t{-32768}}},
      {c, "word", "65535", Value{std::int64_t{65535}}},
      {c, "int", "2147483647", Value{std::int64_t{2147483647}}},
      {c, "large", "-9223372036854775808", Value{std::numeric_limits<std::int64_t>::min()}},
      {c, "bcd", "12345678901234.5678", DecimalValue("12345678901234.5678")},
      {german, "bcd", "12345678901234,5678", DecimalValue("12345678901234.5678")},
      {c, "bcd", "1.23456", DecimalValue("1.2346")},
      {c, "bcd", "0.00005", DecimalValue("0.0001")},
      {c, "bcd", "-0.00005", DecimalValue("-0.0001")},
      {c, "bcd", "1e3", DecimalValue("1000.0000")},
      {c, "fmtbcd", "0.1234565", DecimalValue("0.123457")},
      {c, "int", "", Value{}},
      {german, "bcd", "   ", Value{}},
  };
  // Each case reads its text with ParseNumberText alone, with no editor, so these cases check the
  // conversion by itself.
  for (const Case& c : cases) {
    // The trace names the text, the locale and the field, so a failing row of the table can be
    // found.
    SCOPED_TRACE(c.text.toStdString() + " in " + c.locale.name().toStdString() + " as " + c.field);
    const Value value = ParseNumberText(c.text, FieldNamed(c.field), c.locale);
    EXPECT_EQ(Described(value), Described(c.expected));
    // Only Decimal results carry a scale. "1e3" must come back as 1000.0000 and not as 1000.
    if (const auto* decimal = std::get_if<Decimal>(&value)) {
      // Scale is 4 for "bcd" and 6 for "fmtbcd", matching the rounding seen in the cases.
      EXPECT_EQ(decimal->scale, FieldNamed(c.field).Scale()) << "rounded to the field's scale";
    }
  }
}

TEST_F(CellEditorTest, TextThatIsNoNumberOrDoesNotFitRaisesConvertErrorNamingIt) {
  struct Case {
    QLocale locale;
    const char* field;
    QString text;
    std::string message;
  };
  const QLocale c = QLocale::c();
  const QLocale german = German();
  // A quoted copy of the text begins each message. A C float refuses "1,5" though it accepts
  // "1,234.5", so a comma must stand where a group of three digits ends. For "bcd", 14 integer
  // digits are read, while 16 or 19 are out of range. Only the integer kinds name their bounds.
  const Case cases[] = {
      {c, "int", "abc", "'abc' is not a valid integer value"},
      {c, "int", "12.5", "'12.5' is not a valid integer value"},
      {c, "int", "1e3", "'1e3' is not a valid integer value"},
      {c, "float", "1,5", "'1,5' is not a valid floating point value"},
      {c, "float", "1.2.3", "'1.2.3' is not a valid floating point value"},
      {c, "float", "12-", "'12-' is not a valid floating point value"},
      {german, "float", "1.5", "'1.5' is not a valid floating point value"},
      {german, "float", "1234.567", "'1234.567' is not a valid floating point value"},
      {german, "bcd", "zwölf", "'zwölf' is not a valid BCD value"},
      {c, "bcd", "-", "'-' is not a valid BCD value"},
      {c, "small", "32768", "'32768' is out of range (-32768 to 32767)"},
      {c, "small", "-32769", "'-32769' is out of range (-32768 to 32767)"},
      {c, "word", "-1", "'-1' is out of range (0 to 65535)"},
      {c, "word", "65536", "'65536' is out of range (0 to 65535)"},
      {c, "int", "2147483648", "'2147483648' is out of range (-2147483648 to 2147483647)"},
      {c, "large", "9223372036854775808",
       "'9223372036854775808' is out of range (-9223372036854775808 to 9223372036854775807)"},
      {c, "float", "1e999", "'1e999' is out of range"},
      {c, "bcd", "1234567890123456789", "'1234567890123456789' is out of range"},
      {c, "bcd", "1234567890123456.5", "'1234567890123456.5' is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + c.locale.name().toStdString());
    // A value that is read unexpectedly fails through ADD_FAILURE with what was read. An exception
    // of another type is not caught and fails the test.
    try {
      const Value value = ParseNumberText(c.text, FieldNamed(c.field), c.locale);
      ADD_FAILURE() << "read as " << Described(value);
    } catch (const ConvertError& error) {
      // The message uses the text as given, not a trimmed or regrouped form.
      EXPECT_EQ(error.Message(), c.message);
    }
  }
}

TEST_F(CellEditorTest, NumbersShowUngroupedWithEveryDigitOfTheirScale) {
  struct Case {
    QLocale locale;
    Value value;
    bool currency;
    QString text;
  };
  const QLocale german = German();
  // Shown text never groups digits. A Decimal shows every digit of its scale ("-0,5000"). A double
  // shows its shortest round-trip form ("0.30000000000000004"). Currency pads to at least two
  // decimals ("7,00", "3.00") but keeps more ("12,3456").
  const Case cases[] = {
      {QLocale::c(), Value{std::int64_t{1234567}}, false, "1234567"},
      {german, Value{std::int64_t{-1234567}}, false, "-1234567"},
      {german, DecimalValue("12345678901234.5678"), false, "12345678901234,5678"},
      {german, DecimalValue("-0.5000"), false, "-0,5000"},
      {QLocale::c(), Value{0.1}, false, "0.1"},
      {german, Value{1234.5}, false, "1234,5"},
      {QLocale::c(), Value{0.30000000000000004}, false, "0.30000000000000004"},
      {german, DecimalValue("12.5"), true, "12,50"},
      {german, DecimalValue("7"), true, "7,00"},
      {german, DecimalValue("12.3456"), true, "12,3456"},
      {QLocale::c(), Value{1234.5678}, true, "1234.5678"},
      {QLocale::c(), Value{3.0}, true, "3.00"},
  };
  for (const Case& c : cases) {
    // The third argument chooses the currency form. On a failure, the value's kind is shown beside
    // its text.
    EXPECT_EQ(NumberEditText(c.value, c.locale, c.currency), c.text) << Described(c.value);
  }
}

TEST_F(CellEditorTest, ADecimalMakesTheRoundTripThroughTheEditorExactly) {
  // Both a '.' and a ',' decimal point are tried, for the plain decimal and the currency editor.
  for (const QLocale& locale : {QLocale::c(), German()}) {
    for (const char* field : {"bcd", "money"}) {
      SCOPED_TRACE(std::string(field) + " in " + locale.name().toStdString());
      const std::unique_ptr<CellEditor> editor = Make(field, locale);
      // Eighteen significant digits are more than a double holds, so only an exact decimal path
      // gives the value back unchanged.
      const Value amount = DecimalValue("12345678901234.5678");
      editor->SetValue(amount);
      // Showing a value must not count as a change.
      EXPECT_FALSE(editor->Modified());
      EXPECT_EQ(Described(editor->EditValue()), Described(amount));
      // Typed anew, digit by digit, it reads back the same.
      const QString shown = LineOf(*editor)->text();
      // The amount's text begins with "1", so this first key replaces the whole content with the
      // same first digit that mid(1) then completes.
      QKeyEvent one = KeyPress(Qt::Key_1, {}, "1");
      editor->SendFirstKey(&one);
      // The remaining characters are typed into the line edit after the first key, not sent as
      // first keys.
      QTest::keyClicks(LineOf(*editor), shown.mid(1));
      EXPECT_EQ(LineOf(*editor)->text(), shown);
      EXPECT_EQ(Described(editor->EditValue()), Described(amount));
    }
  }
}

TEST_F(CellEditorTest, TheCurrencyEditorShowsEveryDecimalAndReadsTheCurrencySymbol) {
  const std::unique_ptr<CellEditor> editor = Make("money", German());
  // At scale 4 the German editor shows "1234,5678", with all four decimals and no symbol.
  editor->SetValue(DecimalValue("1234.5678"));
  EXPECT_EQ(LineOf(*editor)->text(), "1234,5678");
  // The symbol U+20AC after the number is accepted when read. The result comes back at the field's
  // scale of 4, as 12.5000.
  LineOf(*editor)->setText(QString::fromUtf8("12,50 \u20ac"));
  EXPECT_EQ(Described(editor->EditValue()), Described(DecimalValue("12.5000")));
}

TEST_F(CellEditorTest, TypedTextThatIsNoNumberRaisesWhenTheValueIsTaken) {
  // The conversion error comes only when the value is taken, not while typing.
  const std::unique_ptr<CellEditor> editor = Make("int", German());
  editor->SetValue(Value{std::int64_t{5}});
  QTest::keyClicks(LineOf(*editor), "abc");
  EXPECT_TRUE(editor->Modified());
  try {
    editor->EditValue();
    ADD_FAILURE() << "no error";
  } catch (const ConvertError& error) {
    EXPECT_EQ(error.Message(), "'abc' is not a valid integer value");
  }
  // The raising EditValue leaves the text so the user can correct it in place.
  EXPECT_EQ(LineOf(*editor)->text(), "abc") << "the entered text stays for correcting";
}

// --- Text and first keys ---

TEST_F(CellEditorTest, TheFirstKeyReplacesTheWholeContent) {
  struct Case {
    const char* field;
    QKeyEvent key;
    QString clipboard;
    QString text;  // what the editor holds afterwards
    Value value;   // its EditValue
    QString clipboardAfter;
  };
  // Backspace or Ctrl+X as the first key empties the editor to Null; Ctrl+X also puts the old
  // "hello world" on the clipboard. Ctrl+V replaces the whole content with the clipboard and
  // leaves the clipboard as it was.
  const Case cases[] = {
      {"longtext", KeyPress(Qt::Key_X, {}, "x"), "", "x", Value{std::string("x")}, ""},
      {"longtext", KeyPress(Qt::Key_Backspace), "", "", Value{}, ""},
      {"longtext", KeyPress(Qt::Key_V, Qt::ControlModifier), "pasted", "pasted",
       Value{std::string("pasted")}, "pasted"},
      {"longtext", KeyPress(Qt::Key_X, Qt::ControlModifier), "", "", Value{}, "hello world"},
      {"int", KeyPress(Qt::Key_7, {}, "7"), "", "7", Value{std::int64_t{7}}, ""},
      {"memo", KeyPress(Qt::Key_X, {}, "x"), "", "x", Value{std::string("x")}, ""},
      {"memo", KeyPress(Qt::Key_Backspace), "", "", Value{}, ""},
      {"memo", KeyPress(Qt::Key_V, Qt::ControlModifier), "two\nlines", "two\nlines",
       Value{std::string("two\nlines")}, "two\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " key " + std::to_string(c.key.key()));
    // Set before the editor is made, because a first-key paste reads it.
    QApplication::clipboard()->setText(c.clipboard);
    const std::unique_ptr<CellEditor> editor = Make(c.field);
    // The int field shows 12345, which the first key "7" must replace entirely rather than extend
    // to 123457.
    editor->SetValue(std::string(c.field) == "int" ? Value{std::int64_t{12345}}
                                                   : Value{std::string("hello world")});
    // The cases are const and SendFirstKey takes a mutable event, so each case works on its own
    // clone.
    const std::unique_ptr<QEvent> key(c.key.clone());
    editor->SendFirstKey(static_cast<QKeyEvent*>(key.get()));
    if (auto* mask = dynamic_cast<MaskEditor*>(editor.get())) {
      EXPECT_EQ(mask->LineEdit()->text(), c.text);
      // After any first key the caret stands at the end of the new content.
      EXPECT_EQ(mask->LineEdit()->cursorPosition(), c.text.size());
    } else {
      EXPECT_EQ(MemoOf(*editor)->toPlainText(), c.text);
      EXPECT_EQ(MemoOf(*editor)->textCursor().position(), c.text.size());
    }
    EXPECT_EQ(Described(editor->EditValue()), Described(c.value));
    // Each first key counts as a change, even one that leaves the editor empty.
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(QApplication::clipboard()->text(), c.clipboardAfter);
  }
}

TEST_F(CellEditorTest, EmptyTextIsNullAndAnEmptyStringStaysUnlessChanged) {
  const std::unique_ptr<CellEditor> editor = Make("longtext");
  // An empty string is distinct from Null, and opening the editor on it must not mark it modified.
  editor->SetValue(Value{std::string()});
  EXPECT_FALSE(editor->Modified()) << "an empty string shown is not changed by opening";
  QTest::keyClick(LineOf(*editor), Qt::Key_A);
  QTest::keyClick(LineOf(*editor), Qt::Key_Backspace);
  // Modified compares the current text to the shown text, so typing "a" and erasing it leaves
  // nothing modified.
  EXPECT_FALSE(editor->Modified()) << "back to the text shown";
  editor->SetValue(Value{std::string("abc")});
  LineOf(*editor)->selectAll();
  QTest::keyClick(LineOf(*editor), Qt::Key_Delete);
  EXPECT_TRUE(editor->Modified());
  // An emptied editor reads as Null, never as an empty string.
  EXPECT_EQ(Described(editor->EditValue()), "Null:") << "cleared text is Null";
}

TEST_F(CellEditorTest, TheEditorNeverCutsTextToTheFieldSize) {
  // The field refuses text that does not fit when it is written; the editor
  // keeps all of it, typed or pasted, so that nothing is lost unseen.
  const std::unique_ptr<CellEditor> editor = Make("text");  // size 5
  editor->SetValue(Value{std::string("ab")});
  // Six characters go into a field of size 5; TypeText is needed because QTest::keyClicks cannot
  // type them.
  TypeText(LineOf(*editor), QString::fromUtf8("村名村名村名"));
  EXPECT_EQ(LineOf(*editor)->text(), QString::fromUtf8("村名村名村名"));
  EXPECT_EQ(Described(editor->EditValue()), "string:村名村名村名");
  // A 40000-character paste must also come through whole.
  const QString pasted(40000, QLatin1Char('x'));
  QApplication::clipboard()->setText(pasted);
  LineOf(*editor)->selectAll();
  QTest::keyClick(LineOf(*editor), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(LineOf(*editor)->text().size(), pasted.size());
  // A value longer than the field that is shown by SetValue is displayed whole and is not a
  // change.
  editor->SetValue(Value{std::string("abcdefgh")});
  EXPECT_EQ(LineOf(*editor)->text(), "abcdefgh");
  EXPECT_FALSE(editor->Modified());
  EXPECT_EQ(Described(editor->EditValue()), "string:abcdefgh");
}

// --- BeforeChange ---

// How each editor is changed by a key, and what it holds unchanged.
struct ChangeCase {
  const char* field;
  Value shown;
  // `change` alters whatever `shown` is, so a refused question can be told apart from one that did
  // nothing.
  std::function<void(CellEditor&)> change;
};

// In each case the key must change the shown value: Backspace shortens 42, Key_2 or Key_1 retypes
// a date or time part, Space toggles false, Delete clears true and the bytes.
std::vector<ChangeCase> KeyChanges() {
  // The key goes to the widget that has the focus when the editor opens.
  auto press = [](Qt::Key key) {
    // The closure copies the key, so each call presses the same key again.
    return [key](CellEditor& editor) { QTest::keyClick(editor.FocusWidget(), key); };
  };
  return {
      {"longtext", Value{std::string("hello")}, press(Qt::Key_X)},
      {"int", Value{std::int64_t{42}}, press(Qt::Key_Backspace)},
      {"memo", Value{std::string("a\nb")}, press(Qt::Key_X)},
      {"date", Value{Date::FromYmd(2024, 3, 15)}, press(Qt::Key_2)},
      {"stamp", Value{*DateTime::Parse("2024-03-15 13:45:30")}, press(Qt::Key_2)},
      {"time", Value{*Time::Parse("13:45:30")}, press(Qt::Key_1)},
      {"flag", Value{false}, press(Qt::Key_Space)},
      {"flag", Value{true}, press(Qt::Key_Delete)},
      {"blob", Value{Bytes{1, 2, 3}}, press(Qt::Key_Delete)},
  };
}

TEST_F(CellEditorTest, ARefusedChangeLeavesTheContentAndAnAllowedOneIsAskedOnce) {
  for (const ChangeCase& c : KeyChanges()) {
    SCOPED_TRACE(std::string(c.field) + " " + Described(c.shown));
    // Reset per case so the expected counts 1, 2, 2, 3 hold in every case.
    asked_ = 0;
    bool answer = false;
    const std::unique_ptr<CellEditor> editor = Make(c.field);
    Count(*editor, answer);
    editor->SetValue(c.shown);
    // The value before any change, compared against after the refused change.
    const std::string shown = Described(editor->EditValue());

    c.change(*editor);
    // Refused: asked once; the content and Modified stay as shown.
    EXPECT_EQ(asked_, 1);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(Described(editor->EditValue()), shown);

    answer = true;
    c.change(*editor);
    // Allowed: asked a second time, and the change goes through.
    EXPECT_EQ(asked_, 2);
    EXPECT_TRUE(editor->Modified());
    c.change(*editor);
    // Once allowed, later changes are not asked again until a new value is shown.
    EXPECT_EQ(asked_, 2) << "allowed once, not asked again";

    // SetValue clears both Modified and the permission, so the next change asks a third time.
    editor->SetValue(c.shown);
    EXPECT_FALSE(editor->Modified());
    c.change(*editor);
    EXPECT_EQ(asked_, 3) << "a new value shown asks again";
  }
}

TEST_F(CellEditorTest, MovingTheCaretAsksNothing) {
  const std::unique_ptr<CellEditor> editor = Make("longtext");
  bool answer = false;
  Count(*editor, answer);
  editor->SetValue(Value{std::string("hello")});
  // From caret 5 in "hello": Left gives 4, Home 0, End 5, Right stays at 5, and Shift+Left selects
  // "o" with the caret at 4.
  for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_Right}) {
    QTest::keyClick(LineOf(*editor), key);
  }
  QTest::keyClick(LineOf(*editor), Qt::Key_Left, Qt::ShiftModifier);
  // Caret moves and selections are not changes, so BeforeChange is never asked.
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(LineOf(*editor)->cursorPosition(), 4) << "the caret moves all the same";
  EXPECT_EQ(LineOf(*editor)->selectedText(), "o");
}

TEST_F(CellEditorTest, ChangesWithoutAKeyAskToo) {
  struct Case {
    const char* name;
    const char* field;
    Value shown;
    std::function<void(CellEditor&)> change;
  };
  // Menu paste, drag and drop, calendar pick, StepBy and a mouse click change the value without a
  // key press, and each must still go through BeforeChange.
  const Case cases[] = {
      {"paste from a menu", "longtext", Value{std::string("hello")},
       [](CellEditor& editor) {
         QApplication::clipboard()->setText("menu");
         LineOf(editor)->selectAll();
         LineOf(editor)->paste();
       }},
      {"drop", "longtext", Value{std::string("hello")},
       [](CellEditor& editor) {
         QLineEdit* line = LineOf(editor);
         QMimeData mime;
         mime.setText("dropped");
         // The drop point is the middle of the line edit, so it lands inside the text.
         const QPointF at(line->width() / 2.0, line->height() / 2.0);
         // The drag-enter event is sent before the drop, following Qt's order of drag events.
         QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
         QCoreApplication::sendEvent(line, &enter);
         QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
         QCoreApplication::sendEvent(line, &drop);
       }},
      {"memo paste", "memo", Value{std::string("hello")},
       [](CellEditor& editor) {
         QApplication::clipboard()->setText("menu");
         MemoOf(editor)->paste();
       }},
      {"calendar pick", "date", Value{Date::FromYmd(2024, 3, 15)},
       [](CellEditor& editor) { BoxOf(editor)->Calendar()->setSelectedDate(QDate(2024, 3, 20)); }},
      {"step", "time", Value{*Time::Parse("10:00:00")},
       [](CellEditor& editor) { BoxOf(editor)->StepBy(1); }},
      {"check click", "flag", Value{true},
       [](CellEditor& editor) { QTest::mouseClick(CheckOf(editor), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked_ = 0;
    bool answer = false;
    const std::unique_ptr<CellEditor> editor = Make(c.field);
    Count(*editor, answer);
    editor->SetValue(c.shown);
    const std::string shown = Described(editor->EditValue());
    c.change(*editor);
    // The first change is refused, and the content must stay as shown.
    EXPECT_EQ(asked_, 1);
    EXPECT_FALSE(editor->Modified());
    EXPECT_EQ(Described(editor->EditValue()), shown);
    answer = true;
    c.change(*editor);
    EXPECT_EQ(asked_, 2);
    // The second change is allowed and marks the editor modified.
    EXPECT_TRUE(editor->Modified());
  }
}

TEST_F(CellEditorTest, AnAllowedFirstKeyCanBeUndone) {
  const std::unique_ptr<CellEditor> editor = Make("longtext");
  bool answer = true;
  Count(*editor, answer);
  editor->SetValue(Value{std::string("hello")});
  QKeyEvent x = KeyPress(Qt::Key_X, {}, "x");
  // Allowed, so the first key "x" replaces "hello", and the permission given holds for the rest of
  // this value.
  editor->SendFirstKey(&x);
  EXPECT_EQ(LineOf(*editor)->text(), "x");
  // Undo restores "hello", so the first key's replacement is one undoable step, and Undo asks no
  // further question.
  QTest::keyClick(LineOf(*editor), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(LineOf(*editor)->text(), "hello");
  EXPECT_EQ(asked_, 1);
}

// --- The grid's keys ---

TEST_F(CellEditorTest, TheGridsKeysAreOfferedFromEveryFocusableWidget) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Keys the grid handles: Return and keypad Enter, Shift+Return, Escape, row movement, Insert,
  // Ctrl+Delete, Tab and Backtab. Each is offered to KeyForHost.
  const Key hostKeys[] = {
      {Qt::Key_Return, Qt::NoModifier},    {Qt::Key_Enter, Qt::KeypadModifier},
      {Qt::Key_Return, Qt::ShiftModifier}, {Qt::Key_Escape, Qt::NoModifier},
      {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_Down, Qt::NoModifier},
      {Qt::Key_PageUp, Qt::NoModifier},    {Qt::Key_PageDown, Qt::NoModifier},
      {Qt::Key_Insert, Qt::NoModifier},    {Qt::Key_Delete, Qt::ControlModifier},
      {Qt::Key_Tab, Qt::NoModifier},       {Qt::Key_Backtab, Qt::ShiftModifier},
  };
  // Keys the editor keeps. Plain Delete, caret keys and Ctrl+Return stay in the editor, while
  // Ctrl+Delete goes to the grid.
  const Key editorKeys[] = {
      {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Left, Qt::NoModifier},
      {Qt::Key_Right, Qt::NoModifier},  {Qt::Key_Home, Qt::NoModifier},
      {Qt::Key_End, Qt::NoModifier},    {Qt::Key_Return, Qt::ControlModifier},
  };
  const std::pair<const char*, Value> editors[] = {
      {"longtext", Value{std::string("hello")}},
      {"memo", Value{std::string("one\ntwo")}},
      {"date", Value{Date::FromYmd(2024, 3, 15)}},
      {"time", Value{*Time::Parse("10:00:00")}},
      {"flag", Value{true}},
      {"blob", Value{Bytes{1, 2, 3}}},
      {"picture", Value{Bytes{1, 2, 3}}},
  };
  for (const auto& [field, shown] : editors) {
    const std::unique_ptr<CellEditor> editor = Make(field);
    std::vector<int> offered;
    // Returning true tells the editor that the grid took the key, so the editor must not act on it
    // too.
    editor->KeyForHost = [&offered](QKeyEvent* event) {
      offered.push_back(event->key());
      return true;
    };
    editor->SetValue(shown);
    std::vector<QWidget*> targets;
    // Only focusable children in the editor's own window are tried; a child shown as a separate
    // window, such as a pop-up, does not qualify.
    for (QWidget* widget : editor->Widget()->findChildren<QWidget*>()) {
      if (widget->focusPolicy() != Qt::NoFocus && widget->window() == editor->Widget()->window()) {
        targets.push_back(widget);
      }
    }
    // The editor's top widget joins the targets only when it can take focus itself.
    if (editor->Widget()->focusPolicy() != Qt::NoFocus) targets.push_back(editor->Widget());
    ASSERT_FALSE(targets.empty()) << field;
    for (QWidget* target : targets) {
      // Shown again for each target so Modified starts false and the keys pressed from the
      // previous target leave no change behind.
      editor->SetValue(shown);
      SCOPED_TRACE(std::string(field) + " from " + target->metaObject()->className());
      for (const Key& key : hostKeys) {
        offered.clear();
        QTest::keyClick(target, key.key, key.modifiers);
        // Exactly one offer per key, so a key passed on by a child and again by its parent would
        // fail here.
        EXPECT_EQ(offered, std::vector<int>{key.key}) << "key " << key.key;
        EXPECT_FALSE(editor->Modified()) << "a key the grid took does nothing in the editor";
      }
      for (const Key& key : editorKeys) {
        offered.clear();
        QTest::keyClick(target, key.key, key.modifiers);
        // An empty `offered` shows the editor handled the key without asking the grid.
        EXPECT_TRUE(offered.empty()) << "key " << key.key << " stays with the editor";
      }
    }
  }
}

TEST_F(CellEditorTest, AKeyTheGridDeclinesIsTheEditorsOwn) {
  const std::unique_ptr<CellEditor> memo = Make("memo");
  // A declined Return goes back to the memo, which inserts a line break at the end.
  memo->KeyForHost = [](QKeyEvent*) { return false; };
  memo->SetValue(Value{std::string("ab")});
  MemoOf(*memo)->moveCursor(QTextCursor::End);
  QTest::keyClick(MemoOf(*memo), Qt::Key_Return);
  EXPECT_EQ(MemoOf(*memo)->toPlainText(), "ab\n");

  const std::unique_ptr<CellEditor> time = Make("time");
  time->KeyForHost = [](QKeyEvent*) { return false; };
  time->SetValue(Value{*Time::Parse("10:00:00")});
  // A declined Up steps the time box. The caret that SetValue leaves is on the hours, so 10:00:00
  // becomes 11:00:00.
  QTest::keyClick(BoxOf(*time), Qt::Key_Up);
  EXPECT_EQ(Described(time->EditValue()), "Time:11:00:00");
}

TEST_F(CellEditorTest, TheGridMayCloseTheEditorWhileItTakesAKey) {
  for (const char* field : {"longtext", "memo", "date", "flag", "blob"}) {
    std::unique_ptr<CellEditor> editor = Make(field);
    // Destroys the editor from inside its own key handling, as a grid closing the editor on Return
    // does.
    editor->KeyForHost = [&editor](QKeyEvent*) {
      editor.reset();
      return true;
    };
    // FocusWidget is fetched before the click, so the reset inside the handler does not affect the
    // call.
    QTest::keyClick(editor->FocusWidget(), Qt::Key_Return);
    EXPECT_EQ(editor, nullptr) << field;
    // Flushes widgets the editor scheduled with deleteLater while it was being torn down, before
    // the next field's editor is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// --- Check box ---

TEST_F(CellEditorTest, TheCheckBoxShowsNullPartlyCheckedAndToggles) {
  const std::unique_ptr<CellEditor> editor = Make("flag");
  QCheckBox* box = CheckOf(*editor);
  editor->SetValue(Value{});
  // Null is the partly checked state, and it reads back as Null.
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(Described(editor->EditValue()), "Null:");

  // Space toggles between True and False, Delete sets Null, and a mouse click from Null gives
  // True.
  const std::pair<std::function<void()>, const char*> steps[] = {
      {[box] { QTest::keyClick(box, Qt::Key_Space); }, "bool:True"},
      {[box] { QTest::keyClick(box, Qt::Key_Space); }, "bool:False"},
      {[box] { QTest::mouseClick(box, Qt::LeftButton); }, "bool:True"},
      {[box] { QTest::keyClick(box, Qt::Key_Delete); }, "Null:"},
      {[box] { QTest::mouseClick(box, Qt::LeftButton); }, "bool:True"},
  };
  for (const auto& [step, value] : steps) {
    step();
    EXPECT_EQ(Described(editor->EditValue()), value);
  }
  EXPECT_TRUE(editor->Modified());

  // A new value shown resets Modified, so the next two steps are checked from a plain false.
  editor->SetValue(Value{false});
  QKeyEvent space = KeyPress(Qt::Key_Space, {}, " ");
  // As the first key, Space toggles false to True instead of replacing the content.
  editor->SendFirstKey(&space);
  EXPECT_EQ(Described(editor->EditValue()), "bool:True") << "Space as the first key toggles";
  QApplication::clipboard()->setText("false");
  // Pasting the text "false" sets the box to False.
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Described(editor->EditValue()), "bool:False");
}

// --- Dates and times ---

TEST_F(CellEditorTest, DatesAndTimesMakeTheRoundTripInEachLocale) {
  // Each value is shown and read back unchanged, including the range ends 1899-12-31 and
  // 9999-12-31, a leap day and fractional seconds (.25, .789).
  const std::pair<const char*, Value> values[] = {
      {"date", Value{Date::FromYmd(2024, 2, 29)}},
      {"date", Value{Date::FromYmd(1899, 12, 31)}},
      {"date", Value{Date::FromYmd(9999, 12, 31)}},
      {"stamp", Value{*DateTime::Parse("2024-03-31 02:30:00")}},  // a daylight-saving gap
      {"stamp", Value{*DateTime::Parse("1969-07-20 20:17:40")}},
      {"stamp", Value{*DateTime::Parse("2024-03-15 13:45:30.25")}},
      {"time", Value{*Time::Parse("00:00:00")}},
      {"time", Value{*Time::Parse("23:59:59")}},
      {"time", Value{*Time::Parse("12:34:56.789")}},
  };
  // Three locales with different date orders and separators, so the shown text must parse back
  // under each locale's own format.
  for (const QLocale& locale :
       {QLocale::c(), German(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
    for (const auto& [field, value] : values) {
      SCOPED_TRACE(Described(value) + " in " + locale.name().toStdString());
      const std::unique_ptr<CellEditor> editor = Make(field, locale);
      editor->SetValue(value);
      EXPECT_FALSE(editor->Modified());
      // On failure the shown text is printed, which makes a format mismatch plain to see.
      EXPECT_EQ(Described(editor->EditValue()), Described(value))
          << "shown as " << BoxOf(*editor)->text().toStdString();
    }
  }
}

TEST_F(CellEditorTest, ADateIsTypedAsWrittenFromEmpty) {
  const std::unique_ptr<CellEditor> editor = Make("date", German());
  editor->SetValue(Value{});
  EXPECT_EQ(Described(editor->EditValue()), "Null:");
  QKeyEvent one = KeyPress(Qt::Key_1, {}, "1");
  // The first key starts an empty box with "1", and the rest is typed after it.
  editor->SendFirstKey(&one);
  QTest::keyClicks(BoxOf(*editor), "5.3.2024");
  // German reads day first, so "15.3.2024" is 15 March 2024 even without leading zeros.
  EXPECT_EQ(BoxOf(*editor)->text(), "15.3.2024") << "nothing is corrected while typing";
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{Date::FromYmd(2024, 3, 15)}));
}

TEST_F(CellEditorTest, AFirstCharacterReplacesTheWholeText) {
  const std::unique_ptr<CellEditor> editor = Make("date", German());
  editor->SetValue(Value{Date::FromYmd(2024, 3, 15)});
  QKeyEvent two = KeyPress(Qt::Key_2, {}, "2");
  // Any character as the first key replaces the whole date text, leaving just "2".
  editor->SendFirstKey(&two);
  EXPECT_TRUE(editor->Modified());
  EXPECT_EQ(BoxOf(*editor)->text(), "2");
  QTest::keyClicks(BoxOf(*editor), ".4.2025");
  // Typed on as "2.4.2025" and read day first, this gives 2 April 2025.
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{Date::FromYmd(2025, 4, 2)}));
}

TEST_F(CellEditorTest, UpAndDownStepTheUnitUnderTheCaret) {
  struct Case {
    const char* field;
    Value shown;
    int caret;  // -1: where SetValue leaves it
    Qt::Key key;
    const char* after;
  };
  // In C-locale text, "31 Mar 2024" has the day at 0–1, the month at 3–5 and the year at 7–10.
  // Caret 4 steps 31 Mar down to 29 Feb 2024 (the month's last day), and caret 11 steps the year.
  // With -1, SetValue leaves the caret on the day or the hour.
  const Case cases[] = {
      {"date", Value{Date::FromYmd(2024, 3, 15)}, -1, Qt::Key_Up, "16 Mar 2024"},
      {"date", Value{Date::FromYmd(2024, 3, 31)}, 4, Qt::Key_Down, "29 Feb 2024"},
      {"date", Value{Date::FromYmd(2024, 3, 15)}, 11, Qt::Key_Up, "15 Mar 2025"},
      {"time", Value{*Time::Parse("23:59:59")}, -1, Qt::Key_Up, "00:59:59"},
      {"time", Value{*Time::Parse("10:00:00")}, 7, Qt::Key_Down, "09:59:59"},
      {"stamp", Value{*DateTime::Parse("2023-12-31 23:30:00")}, 12, Qt::Key_Up,
       "1 Jan 2024 00:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Described(c.shown) + " caret " + std::to_string(c.caret));
    const std::unique_ptr<CellEditor> editor = Make(c.field);
    // Up and Down are declined by the grid so they reach the box.
    editor->KeyForHost = [](QKeyEvent*) { return false; };
    editor->SetValue(c.shown);
    // setCursorPosition picks the unit to step, since stepping follows the caret.
    if (c.caret >= 0) BoxOf(*editor)->setCursorPosition(c.caret);
    QTest::keyClick(BoxOf(*editor), c.key);
    EXPECT_EQ(BoxOf(*editor)->text().toStdString(), c.after);
    EXPECT_TRUE(editor->Modified());
  }
  // A text that is no date is left as typed.
  const std::unique_ptr<CellEditor> editor = Make("date");
  editor->KeyForHost = [](QKeyEvent*) { return false; };
  editor->SetValue(Value{});
  QTest::keyClicks(BoxOf(*editor), "31 Feb");
  QTest::keyClick(BoxOf(*editor), Qt::Key_Up);
  // "31 Feb" is no date, so Up leaves the text as typed instead of correcting it.
  EXPECT_EQ(BoxOf(*editor)->text(), "31 Feb");
}

TEST_F(CellEditorTest, ADatePickedInTheCalendarKeepsTheTimeOfDay) {
  const std::unique_ptr<CellEditor> editor = Make("stamp");
  editor->SetValue(Value{*DateTime::Parse("2024-03-15 13:45:30")});
  DateTimeBox* box = BoxOf(*editor);
  // F4 opens the calendar, which starts on the date shown.
  QTest::keyClick(box, Qt::Key_F4);
  ASSERT_TRUE(box->Calendar()->isVisible());
  EXPECT_EQ(box->Calendar()->selectedDate(), QDate(2024, 3, 15));
  box->Calendar()->setSelectedDate(QDate(2024, 3, 20));
  // The pick replaces only the date; the time of day 13:45:30 stays.
  EXPECT_EQ(box->text(), "20 Mar 2024 13:45:30");
  EXPECT_EQ(Described(editor->EditValue()), "DateTime:2024-03-20 13:45:30");
  // Closed so the calendar window does not stay open after the test.
  box->Calendar()->close();
}

TEST_F(CellEditorTest, DatesAndTimesClearToNull) {
  struct Case {
    const char* field;
    Value shown;
    std::function<void(CellEditor&)> clear;
  };
  // Three ways to clear: select all then Delete, or Backspace or Ctrl+X as the first key.
  auto deleteAll = [](CellEditor& editor) {
    BoxOf(editor)->selectAll();
    QTest::keyClick(BoxOf(editor), Qt::Key_Delete);
  };
  auto backspaceFirst = [](CellEditor& editor) {
    QKeyEvent key = KeyPress(Qt::Key_Backspace);
    editor.SendFirstKey(&key);
  };
  auto cutFirst = [](CellEditor& editor) {
    QKeyEvent key = KeyPress(Qt::Key_X, Qt::ControlModifier);
    editor.SendFirstKey(&key);
  };
  const Case cases[] = {
      {"date", Value{Date::FromYmd(2024, 3, 15)}, deleteAll},
      {"date", Value{Date::FromYmd(2024, 3, 15)}, backspaceFirst},
      {"stamp", Value{*DateTime::Parse("2024-03-15 13:45:30")}, cutFirst},
      {"time", Value{*Time::Parse("00:00:00")}, deleteAll},
      {"time", Value{*Time::Parse("10:00:00")}, backspaceFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Described(c.shown));
    const std::unique_ptr<CellEditor> editor = Make(c.field, German());
    editor->SetValue(c.shown);
    c.clear(*editor);
    // Clearing counts as a change, and the cleared box reads as Null, midnight included.
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(Described(editor->EditValue()), "Null:");
    // Typing again gives a value again, read as typed.
    QTest::keyClicks(BoxOf(*editor), ToText(c.shown).c_str());
    EXPECT_EQ(Described(editor->EditValue()), Described(c.shown));
  }
}

TEST_F(CellEditorTest, AnEmptyDateOpensItsCalendarOnTodayAndAPickFillsIt) {
  const std::unique_ptr<CellEditor> editor = Make("date", German());
  editor->SetValue(Value{});
  DateTimeBox* box = BoxOf(*editor);
  // Alt+Down opens the calendar too; with no date it starts on today's month.
  QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
  QCalendarWidget* calendar = box->Calendar();
  ASSERT_TRUE(calendar->isVisible());
  const QDate today = QDate::currentDate();
  EXPECT_EQ(calendar->yearShown(), today.year());
  EXPECT_EQ(calendar->monthShown(), today.month());
  // Opening the calendar is not a change.
  EXPECT_EQ(Described(editor->EditValue()), "Null:") << "opening the calendar changes nothing";

  calendar->setSelectedDate(QDate(2023, 12, 24));
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{Date::FromYmd(2023, 12, 24)}));
  // The picked date is shown in German short form, day.month.year with two digits each and a full
  // year.
  EXPECT_EQ(box->text(), "24.12.2023");
}

TEST_F(CellEditorTest, MidnightIsATimeAndNotNull) {
  const std::unique_ptr<CellEditor> editor = Make("time", German());
  editor->SetValue(Value{*Time::Parse("00:00:00")});
  // Midnight shows as 00:00:00, not as an empty box.
  EXPECT_EQ(BoxOf(*editor)->text(), "00:00:00");
  EXPECT_EQ(Described(editor->EditValue()), "Time:00:00:00");
  editor->SetValue(Value{});
  EXPECT_EQ(Described(editor->EditValue()), "Null:");
  // Showing Null after midnight is a new value shown, not a change, so Modified is false.
  EXPECT_FALSE(editor->Modified());
}

TEST_F(CellEditorTest, TextThatIsNoDateRaisesConvertError) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;
  };
  // The text is trimmed before it is quoted, as " 15.03.24 " shows. Two-digit years, ISO order
  // without leading zeros, hour 24, 31 February and minute 60 are all refused. Each message names
  // the field and what it expected.
  const Case cases[] = {
      {"date", ".03.2024", "'.03.2024' is not a valid date for the field date"},
      {"date", "31.02.2024", "'31.02.2024' is not a valid date for the field date"},
      {"date", " 15.03.24 ", "'15.03.24' is not a valid date for the field date"},
      {"date", "2024-3-15", "'2024-3-15' is not a valid date for the field date"},
      {"time", "25:00", "'25:00' is not a valid time for the field time"},
      {"time", "10:60:00", "'10:60:00' is not a valid time for the field time"},
      {"stamp", "15.03.2024 24:00",
       "'15.03.2024 24:00' is not a valid date and time for the field stamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::unique_ptr<CellEditor> editor = Make(c.field, German());
    editor->SetValue(Value{});
    // Typed into an empty box with no first key, so the text is exactly the case's text.
    QTest::keyClicks(BoxOf(*editor), c.typed);
    try {
      const Value value = editor->EditValue();
      ADD_FAILURE() << "read as " << Described(value);
    } catch (const ConvertError& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    // The box keeps the untrimmed text even after the error.
    EXPECT_EQ(BoxOf(*editor)->text(), c.typed) << "the text stays as typed";
  }
}

// --- Memo ---

TEST_F(CellEditorTest, CtrlEnterBreaksTheMemosLineAndEnterGoesToTheGrid) {
  const std::unique_ptr<CellEditor> editor = Make("memo");
  int enters = 0;
  editor->KeyForHost = [&enters](QKeyEvent* event) {
    // Only Return is counted. Returning true for every key means the grid takes them all, so the
    // plain Return below inserts nothing.
    enters += event->key() == Qt::Key_Return;
    return true;
  };
  editor->SetValue(Value{});
  QPlainTextEdit* memo = MemoOf(*editor);
  QTest::keyClicks(memo, "ab");
  // Ctrl+Return stays in the memo and breaks the line; it is not offered to the grid.
  QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(memo, "cd");
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_EQ(enters, 1);
  // The memo holds a single "\n" for the break, and the grid's Return added nothing.
  EXPECT_EQ(Described(editor->EditValue()), "string:ab\ncd");
}

TEST_F(CellEditorTest, AMemoKeepsItsKindOfLineBreak) {
  const std::unique_ptr<CellEditor> editor = Make("memo");
  editor->SetValue(Value{std::string("one\r\ntwo")});
  // The CRLF pair shows as one line break, two blocks, and showing it is no change.
  EXPECT_EQ(MemoOf(*editor)->blockCount(), 2);
  EXPECT_FALSE(editor->Modified());
  EXPECT_EQ(Described(editor->EditValue()), "string:one\r\ntwo");
  MemoOf(*editor)->moveCursor(QTextCursor::End);
  QTest::keyClick(MemoOf(*editor), Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClicks(MemoOf(*editor), "three");
  // A break typed into a memo that came with CRLF is written back as CRLF too.
  EXPECT_EQ(Described(editor->EditValue()), "string:one\r\ntwo\r\nthree");
}

// --- Binary data ---

class BlobEditorTest : public CellEditorTest {
 protected:
  // Writes a file in the test's directory and returns its path.
  QString WriteFile(const QString& name, const QByteArray& content) {
    // The file lies in the test's temporary directory, which QTemporaryDir removes when the
    // fixture ends.
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The QFile is closed when it goes out of scope at return, so the content is on disk before
    // the popup reads it.
    file.write(content);
    return path;
  }

  // The editor of `field` with a file chooser that answers from `answers`
  // (a load path, then a save path, ...) and records what it was asked.
  std::unique_ptr<CellEditor> MakeBlob(const char* field) {
    std::unique_ptr<CellEditor> editor = Make(field);
    // The chooser replaces a real file dialog. It records each request and hands out answers_ in
    // order, with an empty path once they run out.
    dynamic_cast<BlobEditor&>(*editor).SetFileChooser([this](QWidget*, FileChoice choice) {
      choices_.push_back(choice);
      // An empty QString is what the chooser returns when no answers remain.
      if (answers_.empty()) return QString();
      const QString answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    });
    return editor;
  }

  static BlobPopup* Open(CellEditor& editor) {
    auto& blob = dynamic_cast<BlobEditor&>(editor);
    // The pop-up is opened through the tool button named "open", and the test goes on once the
    // click returns.
    QTest::mouseClick(blob.Widget()->findChild<QToolButton*>("open"), Qt::LeftButton);
    return blob.Popup();
  }
  static void Click(BlobPopup* popup, const char* button) {
    // Buttons are found by object name, so "load", "save" and "clear" must match the popup's
    // names.
    QTest::mouseClick(popup->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  static void Close(BlobPopup* popup, QDialogButtonBox::StandardButton button) {
    // Ok keeps what the pop-up holds for the editor; Cancel is expected to drop it.
    QTest::mouseClick(popup->findChild<QDialogButtonBox*>()->button(button), Qt::LeftButton);
  }

  QTemporaryDir dir_;
  std::vector<QString> answers_;
  std::vector<FileChoice> choices_;
};

TEST_F(BlobEditorTest, DataIsLoadedSavedAndClearedThroughThePopup) {
  // The length is given explicitly because the content starts with a zero byte, which would
  // otherwise end the literal.
  const QByteArray content("\x00\x01\x02\xffHello", 9);
  // Answers are consumed in order: the load path, then the save path.
  answers_ = {WriteFile("in.bin", content), dir_.filePath("out.bin")};
  const std::unique_ptr<CellEditor> editor = MakeBlob("blob");
  editor->SetValue(Value{});
  QLabel* label = editor->Widget()->findChild<QLabel*>();
  // A Null value shows an empty label.
  EXPECT_EQ(label->text(), "");

  BlobPopup* popup = Open(*editor);
  ASSERT_NE(popup, nullptr);
  Click(popup, "load");
  // 9 bytes fill 9 of the sixteen columns; the 7 empty ones take three characters each. Bytes that
  // are not printable show as '.' in the character part.
  EXPECT_EQ(popup->findChild<QLabel*>("size")->text(), "9 bytes");
  // Offset, sixteen byte columns (seven of them blank), the characters.
  EXPECT_EQ(popup->findChild<QPlainTextEdit*>("hex")->toPlainText(),
            "00000000  00 01 02 ff 48 65 6c 6c 6f" + QString(7 * 3 + 2, QLatin1Char(' ')) +
                "....Hello\n");
  Click(popup, "save");
  // Save writes the pop-up's bytes to the second answer, and Ok hands them to the editor.
  Close(popup, QDialogButtonBox::Ok);
  // Exactly one load and one save request were made, in that order.
  EXPECT_EQ(choices_, (std::vector<FileChoice>{FileChoice::Load, FileChoice::Save}));

  const Bytes expected(content.begin(), content.end());
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{expected}));
  EXPECT_TRUE(editor->Modified());
  // A value that is not Null shows "(BLOB)" in the cell instead of its bytes.
  EXPECT_EQ(label->text(), "(BLOB)");
  QFile saved(dir_.filePath("out.bin"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), content);

  popup = Open(*editor);
  Click(popup, "clear");
  Close(popup, QDialogButtonBox::Ok);
  EXPECT_EQ(Described(editor->EditValue()), "Null:");
}

TEST_F(BlobEditorTest, CancelAndARefusedChangeKeepTheData) {
  answers_ = {WriteFile("a.bin", "abc"), WriteFile("b.bin", "xyz")};
  const std::unique_ptr<CellEditor> editor = MakeBlob("blob");
  bool answer = false;
  Count(*editor, answer);
  // With answer false, loads and clears from the pop-up are asked and refused.
  editor->SetValue(Value{Bytes{9, 9}});

  BlobPopup* popup = Open(*editor);
  Click(popup, "load");
  EXPECT_EQ(asked_, 1);
  // Refused: the pop-up still shows the 2 shown bytes.
  EXPECT_EQ(popup->findChild<QLabel*>("size")->text(), "2 bytes") << "refused: unchanged";
  Click(popup, "clear");
  EXPECT_EQ(asked_, 2);
  Close(popup, QDialogButtonBox::Ok);
  // Ok after only refused changes leaves the editor unmodified.
  EXPECT_FALSE(editor->Modified());

  answer = true;
  popup = Open(*editor);
  Click(popup, "load");
  // Allowed, so the load is asked a third time and goes through.
  EXPECT_EQ(asked_, 3);
  Close(popup, QDialogButtonBox::Cancel);
  EXPECT_FALSE(editor->Modified()) << "Cancel drops what the pop-up loaded";
  // Cancel leaves the 2 shown bytes as the value even though the load was allowed.
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{Bytes{9, 9}}));
}

TEST_F(BlobEditorTest, ALoadThatFailsRaisesAndChangesNothing) {
  const std::unique_ptr<CellEditor> editor = MakeBlob("blob");
  editor->SetValue(Value{Bytes{1}});
  BlobPopup* popup = Open(*editor);
  const QString missing = dir_.filePath("missing.bin");
  try {
    // LoadFile is called directly, with a path that was never written, so no file chooser takes
    // part.
    popup->LoadFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    // rfind with position 0 tests that the message starts with the quoted path; the reason the
    // system gives may follow.
    EXPECT_EQ(error.Message().rfind("Cannot open file \"" + missing.toStdString() + "\": ", 0), 0u)
        << error.Message();
  }
  // The failed load leaves the pop-up's data as shown.
  EXPECT_EQ(popup->Data(), std::optional<Bytes>(Bytes{1}));
  Close(popup, QDialogButtonBox::Cancel);
}

TEST_F(BlobEditorTest, APictureShowsInThePopup) {
  QImage image(8, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The image is encoded to PNG in memory and then written to a file, so the pop-up loads a real
  // picture file.
  image.save(&buffer, "PNG");
  answers_ = {WriteFile("red.png", png)};

  const std::unique_ptr<CellEditor> editor = MakeBlob("picture");
  editor->SetValue(Value{});
  BlobPopup* popup = Open(*editor);
  Click(popup, "load");
  const QLabel* preview = popup->findChild<QLabel*>("preview");
  ASSERT_NE(preview, nullptr);
  // The preview keeps the picture's own 8 by 4 size.
  EXPECT_EQ(preview->pixmap().size(), QSize(8, 4));
  Close(popup, QDialogButtonBox::Ok);
  // The picture field's cell shows "(GRAPHIC)" where a blob field shows "(BLOB)".
  EXPECT_EQ(editor->Widget()->findChild<QLabel*>()->text(), "(GRAPHIC)");
}

TEST_F(BlobEditorTest, TheCellCutsAndPastesBytes) {
  const std::unique_ptr<CellEditor> editor = MakeBlob("blob");
  editor->SetValue(Value{Bytes{0, 1, 2}});
  QKeyEvent cut = KeyPress(Qt::Key_X, Qt::ControlModifier);
  // Ctrl+X as the first key moves the bytes to the clipboard and leaves Null.
  editor->SendFirstKey(&cut);
  EXPECT_EQ(Described(editor->EditValue()), "Null:");
  QTest::keyClick(editor->FocusWidget(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Described(editor->EditValue()), Described(Value{Bytes{0, 1, 2}}));
  // Pasting the same bytes back equals the shown value, so nothing counts as modified.
  EXPECT_FALSE(editor->Modified()) << "back to the bytes shown";
}

TEST_F(BlobEditorTest, TheHexViewStopsAtItsLimit) {
  // 100 bytes beyond the limit, all filled with 0x41.
  const Bytes big(static_cast<std::size_t>(BlobPopup::kHexViewLimit) + 100, 0x41);
  const QString text = BlobPopup::HexText(big, QLocale::c());
  // One line per sixteen bytes up to the limit, plus one line that counts the bytes left out.
  EXPECT_EQ(text.count(QLatin1Char('\n')), BlobPopup::kHexViewLimit / 16 + 1);
  EXPECT_TRUE(text.endsWith("... 100 more bytes\n"));
}

// --- Error mark ---

TEST_F(CellEditorTest, TheErrorMarkColoursTheEditorUntilCleared) {
  // The editor sits in a parent with colours of its own, as in the grid.
  QWidget parent;
  // A yellow Base set on the parent shows whether the editor takes its colours from its parent.
  QPalette yellow;
  yellow.setColor(QPalette::Base, Qt::yellow);
  parent.setPalette(yellow);
  for (const char* field : {"int", "memo", "date", "flag", "blob"}) {
    std::unique_ptr<CellEditor> editor = Make(field);
    // Reparenting makes the editor inherit the parent's palette.
    editor->Widget()->setParent(&parent);
    EXPECT_EQ(editor->Widget()->palette().color(QPalette::Base), QColor(Qt::yellow)) << field;
    editor->SetErrorMark(true);
    EXPECT_TRUE(editor->ErrorMark());
    // The mark is read from FocusWidget, the part the user types in.
    const QColor marked = editor->FocusWidget()->palette().color(QPalette::Base);
    EXPECT_NE(marked, QColor(Qt::yellow)) << field;
    // A reddish mark means red is above green in the marked colour.
    EXPECT_GT(marked.red(), marked.green()) << field << ": a reddish background";
    editor->SetErrorMark(false);
    EXPECT_FALSE(editor->ErrorMark());
    // Clearing the mark returns to the inherited yellow, not to a default palette.
    EXPECT_EQ(editor->FocusWidget()->palette().color(QPalette::Base), QColor(Qt::yellow)) << field;
    // The editor is destroyed while `parent` still lives, before the next field's editor joins the
    // same parent.
    editor.reset();
  }
}

}  // namespace
}  // namespace rowdesk
