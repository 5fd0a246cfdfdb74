// Table names as people write them: "orders", "sales.orders", or with
// SQL's double quotes around either part ("sales"."order lines",
// "odd.name"). A name is only ever an identifier: it is split into its
// parts here and each part is quoted by the engine, never pasted into SQL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rowdesk {

struct QualifiedTableName {
  std::string schema;  // empty: the engine's default schema
  std::string name;
  friend bool operator==(const QualifiedTableName&, const QualifiedTableName&) = default;
};

// Reads `text` as a name with an optional schema before a dot. Each part is
// a bare word (which holds no dot or double quote) or a double-quoted
// identifier in which a doubled quote stands for one. Blanks around the
// parts are dropped. Returns nullopt for text of no such form (an empty
// part, an unclosed quote, text after a closing quote, more than two parts):
// the caller then takes the whole text as one name.
std::optional<QualifiedTableName> ParseQualifiedTableName(std::string_view text);

}  // namespace rowdesk
