/*
 * Splits a written table name into a schema and a name. ReadPart reads one bare or double-quoted
 * part and leaves `at` on the dot or at the end. ParseQualifiedTableName calls it at most twice
 * and gives up on any part it rejects.
 */
#include "data/table_name.h"

#include <vector>

namespace rowdesk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
}

// Reads one part at `at`, up to the dot or the end; nullopt when it is empty
// or badly quoted.
std::optional<std::string> ReadPart(std::string_view text, std::size_t& at) {
  SkipBlanks(text, at);
  std::string part;
  // A quoted part runs to a lone quote; a doubled quote adds one, so "a""b" reads as a"b.
  if (at < text.size() && text[at] == '"') {
    ++at;
    for (;;) {
      if (at >= text.size()) return std::nullopt;  // unclosed
      if (text[at] == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          part += '"';
          at += 2;
          continue;
        }
        ++at;
        break;
      }
      part += text[at++];
    }
    // A pair of quotes with nothing between them names no part.
    if (part.empty()) return std::nullopt;
  } else {
    while (at < text.size() && text[at] != '.') {
      if (text[at] == '"') return std::nullopt;
      part += text[at++];
    }
    while (!part.empty() && IsBlank(part.back())) part.pop_back();
    if (part.empty()) return std::nullopt;
  }
  SkipBlanks(text, at);
  // Only a dot or the end may follow a part, so "a" b fails here.
  if (at < text.size() && text[at] != '.') return std::nullopt;
  return part;
}

}  // namespace

std::optional<QualifiedTableName> ParseQualifiedTableName(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    std::optional<std::string> part = ReadPart(text, at);
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
    if (at >= text.size()) break;
    ++at;  // the dot
    // A dot after the second part starts a third, as in a.b.c. A trailing dot, as in a., fails in
    // ReadPart because its part is empty.
    if (parts.size() == 2) return std::nullopt;
  }
  // A single part gets an empty schema.
  if (parts.size() == 1) return QualifiedTableName{{}, std::move(parts[0])};
  return QualifiedTableName{std::move(parts[0]), std::move(parts[1])};
}

}  // namespace rowdesk
