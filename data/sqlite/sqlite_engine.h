// The engine of SQLite database files (SqliteConnection), as the rest of the
// program sees it through data/engine.h. It starts the sqlite3 library for
// the whole run.
#pragma once

#include "data/engine.h"

namespace rowdesk {

const Engine& SqliteEngine();

}  // namespace rowdesk
