// TimeEditor: the editor of time-of-day fields (ftTime): a free-text line in
// the locale's short time format with seconds, no calendar. Null, first keys
// and reading as in DateEditor: the shown format or ISO "HH:MM[:SS]"
// ("'25:00' is not a valid time for the field Start").
#pragma once

#include "grid/widgets/editors/date_editor.h"

namespace rowdesk {

class TimeEditor : public DateEditor {
 public:
  TimeEditor(const Field& field, const QLocale& locale);
};

}  // namespace rowdesk
