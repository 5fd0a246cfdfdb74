// TimeEditor: the editor of time-of-day fields (ftTime): a spin box in the
// locale's short time format with seconds, no calendar. Null, first keys
// and reading as in DateEditor ("'25:00:00' is not a valid time").
#pragma once

#include "grid/editors/date_editor.h"

namespace rowdesk {

class TimeEditor : public DateEditor {
 public:
  TimeEditor(const Field& field, const QLocale& locale);
};

}  // namespace rowdesk
