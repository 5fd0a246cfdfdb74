/*
 * Builds a MaskEditor with its third constructor argument set to true.
 */
#include "grid/widgets/editors/currency_editor.h"

namespace rowdesk {

CurrencyEditor::CurrencyEditor(const Field& field, const QLocale& locale)
    : MaskEditor(field, locale, true) {}

}  // namespace rowdesk
