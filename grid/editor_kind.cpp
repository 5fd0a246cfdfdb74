/*
 * Picks the in-place editor for a column from its field's lookup flag, currency flag and data
 * type, and then lets one text value over kLongTextBytes switch a text or lookup editor to
 * LongTextEditor.
 */
#include "grid/editor_kind.h"

#include "data/field.h"
#include "data/field_type.h"

namespace rowdesk {

EditorKind DefaultEditorKind(const Field* field) {
  if (field == nullptr) return EditorKind::MaskEditor;
  // Lookup is checked before the type, so a lookup field of any data type takes the combo box.
  if (field->Lookup()) return EditorKind::LookupComboEditor;
  if (IsNumericType(field->DataType()) && field->Currency()) return EditorKind::CurrencyEditor;
  switch (field->DataType()) {
    case FieldType::ftBoolean:
      return EditorKind::CheckBoxEditor;
    case FieldType::ftDate:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      return EditorKind::DateEditor;
    case FieldType::ftTime:
      return EditorKind::TimeEditor;
    case FieldType::ftMemo:
    case FieldType::ftWideMemo:
    case FieldType::ftOraClob:
      return EditorKind::MemoEditor;
    case FieldType::ftGraphic:
      return EditorKind::ImageEditor;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftFmtMemo:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle:
    case FieldType::ftTypedBinary:
      return EditorKind::BlobEditor;
    default:
      return EditorKind::MaskEditor;
  }
}

EditorKind EditorKindForValue(EditorKind kind, const Value& value) {
  if (kind != EditorKind::MaskEditor && kind != EditorKind::MemoEditor &&
      kind != EditorKind::LookupComboEditor) {
    return kind;
  }
  // Only std::string values count, measured in bytes: 65537 bytes gives LongTextEditor, exactly
  // 65536 keeps `kind`.
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr && text->size() > kLongTextBytes ? EditorKind::LongTextEditor : kind;
}

}  // namespace rowdesk
