#include "data/sql_dialect.h"

namespace rowdesk {

std::string QuotedIdentifier(std::string_view name) {
  std::string text = "\"";
  for (char c : name) {
    text += c;
    if (c == '"') text += '"';
  }
  text += '"';
  return text;
}

std::string SqlDialect::Parameter(int index) const {
  std::string text(1, parameterMark);
  return text.append(std::to_string(index));
}

}  // namespace rowdesk
