/*
 * Gives the default answers an Engine returns when an engine does not override them, and runs the
 * whole-program lookups that ask each engine in Engines() order.
 */
#include "data/engine.h"

#include <cstddef>

#include "data/connection_string.h"

namespace rowdesk {

std::string Engine::DatabaseLabel(const ConnectionString& /*connectionString*/) const { return {}; }

bool Engine::GivesPassword(const ConnectionString& connectionString) const {
  return GivesDatabasePassword(connectionString);
}

std::optional<std::string> Engine::ArgumentConnectionString(std::string_view /*argument*/) const {
  return std::nullopt;
}

std::optional<std::string> ArgumentConnectionString(std::string_view argument) {
  // The first engine in Engines() order that gives a connection string wins, and the engines after
  // it are not asked.
  for (const Engine* engine : Engines()) {
    if (std::optional<std::string> connectionString = engine->ArgumentConnectionString(argument)) {
      return connectionString;
    }
  }
  return std::nullopt;
}

bool StartEngineLibraries() {
  const std::span<const Engine* const> engines = Engines();
  for (std::size_t started = 0; started < engines.size(); ++started) {
    if (engines[started]->StartLibrary()) continue;
    while (started > 0) engines[--started]->StopLibrary();
    return false;
  }
  return true;
}

void StopEngineLibraries() {
  const std::span<const Engine* const> engines = Engines();
  // Counting down from the size keeps the unsigned index from wrapping below zero.
  for (std::size_t i = engines.size(); i > 0; --i) engines[i - 1]->StopLibrary();
}

}  // namespace rowdesk
