// EditorKind: the in-place editor a column takes by default for its field.
// The same editor shows a cell's value and edits it.
#pragma once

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
};

// The default editor for a field: a lookup field takes a lookup combo box; a
// numeric field flagged Currency a currency editor; every other field the
// editor of its data type. Null (no field) gives MaskEditor.
EditorKind DefaultEditorKind(const Field* field);

}  // namespace rowdesk
