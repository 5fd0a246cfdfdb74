/*
 * Maps an editor kind to the concrete cell editor built for the field and locale. Every editor
 * gets the same two arguments, so adding a kind means adding a case here and its editor's header
 * above.
 */
#include "grid/widgets/cell_editor.h"

#include "grid/widgets/editors/blob_editor.h"
#include "grid/widgets/editors/check_box_editor.h"
#include "grid/widgets/editors/currency_editor.h"
#include "grid/widgets/editors/date_editor.h"
#include "grid/widgets/editors/image_editor.h"
#include "grid/widgets/editors/long_text_editor.h"
#include "grid/widgets/editors/mask_editor.h"
#include "grid/widgets/editors/memo_editor.h"
#include "grid/widgets/editors/time_editor.h"

namespace rowdesk {

std::unique_ptr<CellEditor> CreateCellEditor(EditorKind kind, const Field& field,
                                             const QLocale& locale) {
  switch (kind) {
    case EditorKind::CurrencyEditor:
      return std::make_unique<CurrencyEditor>(field, locale);
    case EditorKind::CheckBoxEditor:
      return std::make_unique<CheckBoxEditor>(field, locale);
    case EditorKind::DateEditor:
      return std::make_unique<DateEditor>(field, locale);
    case EditorKind::TimeEditor:
      return std::make_unique<TimeEditor>(field, locale);
    case EditorKind::MemoEditor:
      return std::make_unique<MemoEditor>(field, locale);
    case EditorKind::ImageEditor:
      return std::make_unique<ImageEditor>(field, locale);
    case EditorKind::BlobEditor:
      return std::make_unique<BlobEditor>(field, locale);
    case EditorKind::LongTextEditor:
      return std::make_unique<LongTextEditor>(field, locale);
    // Both of these kinds leave the switch and get the mask editor below, as does any kind value
    // that matches no case.
    case EditorKind::LookupComboEditor:  // no lookup fields yet: a text editor
    case EditorKind::MaskEditor:
      break;
  }
  // Reached only through the break above or a kind with no case, so every call returns a non-null
  // editor.
  return std::make_unique<MaskEditor>(field, locale);
}

}  // namespace rowdesk
