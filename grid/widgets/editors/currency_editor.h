// CurrencyEditor: the single-line editor of a number field flagged Currency.
// It edits like MaskEditor, but shows an amount with at least two decimals
// and every decimal the value has (nothing is rounded away for editing), and
// it also reads an amount written with the locale's currency symbol.
#pragma once

#include "grid/widgets/editors/mask_editor.h"

namespace rowdesk {

class CurrencyEditor : public MaskEditor {
 public:
  CurrencyEditor(const Field& field, const QLocale& locale);
};

}  // namespace rowdesk
