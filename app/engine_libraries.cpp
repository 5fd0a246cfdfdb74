/*
 * Starts the engine libraries on construction and stops them on destruction only if starting
 * succeeded.
 */
#include "app/engine_libraries.h"

#include "data/engine.h"

namespace rowdesk {

EngineLibraries::EngineLibraries() : initialised_(StartEngineLibraries()) {}

EngineLibraries::~EngineLibraries() {
  if (initialised_) StopEngineLibraries();
}

}  // namespace rowdesk
