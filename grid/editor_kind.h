// EditorKind: the in-place editor a column takes by default for its field.
// The same editor shows a cell's value and edits it.
#pragma once

#include <cstddef>

#include "data/value.h"

namespace rowdesk {

class Field;

enum class EditorKind {
  MaskEditor,  // a single-line text editor with no mask: the default
  LookupComboEditor,
  CurrencyEditor,
  CheckBoxEditor,
  DateEditor,
  TimeEditor,
  MemoEditor,
  ImageEditor,
  BlobEditor,
  // Text longer than kLongTextBytes, whatever the column's text editor: a
  // line or memo box would lay the whole text out on every keystroke, so it
  // is edited one part at a time.
  LongTextEditor,
};

// Text values above this many bytes of UTF-8 take the LongTextEditor.
inline constexpr std::size_t kLongTextBytes = 64 * 1024;


// The default editor for a field: a lookup field takes a lookup combo box; a
// numeric field flagged Currency a currency editor; every other field the
// editor of its data type. Null (no field) gives MaskEditor.
EditorKind DefaultEditorKind(const Field* field);

// The editor for a value of a column whose editor kind is `kind`: a text
// editor's kind, or LookupComboEditor, gives LongTextEditor for text longer
// than kLongTextBytes; every other kind and value keep `kind`.
EditorKind EditorKindForValue(EditorKind kind, const Value& value);

}  // namespace rowdesk
