// Comparing names (of fields and columns) without regard to letter case.
#pragma once

#include <string_view>

namespace rowdesk {

// True when the two UTF-8 names are equal after folding letter case (Latin,
// Greek and Cyrillic letters fold; other scripts compare as they are).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace rowdesk
