// SqlDialect: what sets one SQL engine's text apart in the statements rowdesk
// writes itself (data/row_statements.h). SQLite and PostgreSQL quote names
// alike, as standard SQL does; they number their parameters differently.
#pragma once

#include <string>
#include <string_view>

namespace rowdesk {

// An identifier in double quotes with each quote doubled, so that any name
// reads as one identifier and never as SQL.
std::string QuotedIdentifier(std::string_view name);

struct SqlDialect {
  // The character that starts a numbered parameter: '?' in SQLite ("?1"),
  // '$' in PostgreSQL ("$1").
  char parameterMark = '?';

  // The text of parameter `index` (from 1).
  std::string Parameter(int index) const;
};

}  // namespace rowdesk
