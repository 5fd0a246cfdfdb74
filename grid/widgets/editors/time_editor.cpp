/*
 * Makes a DateEditor restricted to MomentParts::Time, adding nothing.
 */
#include "grid/widgets/editors/time_editor.h"

namespace rowdesk {

TimeEditor::TimeEditor(const Field& field, const QLocale& locale)
    : DateEditor(field, locale, MomentParts::Time) {}

}  // namespace rowdesk
