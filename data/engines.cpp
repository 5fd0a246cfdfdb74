// The engines of this build. Each engine's folder defines the function that
// gives its engine; they are declared here rather than included, so that
// nothing outside an engine's folder includes its headers. This unit is an
// object library of its own (rowdesk_engines) that every program opening a
// database links: the core calls Engines() without linking the engines.
#include <array>
#include <span>

#include "data/engine.h"

namespace rowdesk {

const Engine& SqliteEngine();
const Engine& MdbEngine();
const Engine& PgEngine();

std::span<const Engine* const> Engines() {
  // Files are recognised in this order.
  static const std::array<const Engine*, 3> engines{&SqliteEngine(), &MdbEngine(), &PgEngine()};
  return engines;
}

}  // namespace rowdesk
