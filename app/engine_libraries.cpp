#include "app/engine_libraries.h"

#include <sqlite3.h>

namespace rowdesk {

EngineLibraries::EngineLibraries() : initialised_(sqlite3_initialize() == SQLITE_OK) {}

EngineLibraries::~EngineLibraries() {
  if (initialised_) sqlite3_shutdown();
}

}  // namespace rowdesk
