// The application title: the name that captions the application error box,
// derived from the executable's file name.
#pragma once

#include <QString>

namespace rowdesk {

// Returns the title for an executable at `executablePath`: the part after the
// last '/', cut at its first '.', with every character after the first in
// lower case and the first left as it is ("SALES.REPORT.EXE" gives "Sales").
// A name that is empty or starts with '.' gives an empty title.
QString ApplicationTitle(const QString& executablePath);

}  // namespace rowdesk
