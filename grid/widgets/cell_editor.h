// CellEditor: the in-place editor of one cell. The grid creates one for the
// focused cell through CreateCellEditor, places it over the cell, gives it
// the field's value and takes a typed value back when the editor closes with
// acceptance. The editor owns its widgets; the grid owns the editor.
//
// The editor asks before changing: BeforeChange runs the first time anything
// (a key, a paste, a click on the box, a date picked from the calendar) is
// about to change the content, and a false answer refuses that change,
// leaving the content as it was; after a true answer it is not asked again
// until the next SetValue. BeforeChange may also raise: the change is then
// refused the same way, the error propagates to whoever reports it, and the
// next attempt asks again. Keys the grid handles itself while an editor is
// open (Enter and Shift+Enter, Escape, Up, Down, PageUp, PageDown, Insert,
// Ctrl+Delete, Tab and Shift+Tab) are offered to KeyForHost first, from
// whichever of the editor's widgets has the focus; a true answer means the
// grid consumed the key. Pop-ups the editor opens (a calendar, the binary
// data window) are windows of their own and keep their keys.
//
// An editor destroyed from inside KeyForHost or BeforeChange hides its
// widgets and deletes them later; otherwise it deletes them at once.
#pragma once

#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/value.h"
#include "grid/editor_kind.h"

class QKeyEvent;

namespace rowdesk {

class Field;

class CellEditor {
 public:
  virtual ~CellEditor() = default;

  // The widget to place over the cell (the grid sets its geometry and parent).
  virtual QWidget* Widget() = 0;
  // The widget that takes the keyboard focus when the editor opens.
  virtual QWidget* FocusWidget() { return Widget(); }
  // The width the editor needs to show its whole value beside its buttons,
  // in its widget's font; 0 when the cell's width will do. The grid widens
  // an editor whose cell is narrower over the cells beside it.
  virtual int WidthWanted() const { return 0; }

  // Shows `value` for editing; afterwards Modified() is false.
  virtual void SetValue(const Value& value) = 0;
  // Hands the key that opened the editor to it as its first input (a
  // character, Backspace, Ctrl+V, Ctrl+X): typed text replaces the content.
  virtual void SendFirstKey(QKeyEvent* event) = 0;
  // The content as a value of the field's type: Null for an empty content
  // (empty text, a cleared date, no bytes: an editor never gives an empty
  // string). Raises ConvertError with a text that names the entered text
  // ("'abc' is not a valid integer value") when the content is not a value
  // of that type.
  virtual Value EditValue() const = 0;
  // Whether the content differs from the value SetValue showed.
  virtual bool Modified() const = 0;
  // Marks the editor as holding a value the field refused (drawn in error).
  virtual void SetErrorMark(bool error) = 0;
  virtual bool ErrorMark() const = 0;
  // Draws the editor as one whose value can be read, selected and copied but
  // not changed (its background in the window colour, as a read-only box);
  // every attempt to change it still goes to BeforeChange, which says why.
  virtual void SetReadOnlyLook(bool readOnly) = 0;
  virtual bool ReadOnlyLook() const = 0;

  std::function<bool()> BeforeChange;
  std::function<bool(QKeyEvent*)> KeyForHost;
};

// The editor of a kind for a field, showing and parsing values in `locale`.
std::unique_ptr<CellEditor> CreateCellEditor(EditorKind kind, const Field& field,
                                             const QLocale& locale);

}  // namespace rowdesk
