#include "data/connection_string.h"

#include <algorithm>

#include "data/exception.h"

namespace rowdesk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two keys are the same without regard to ASCII case.
bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

[[noreturn]] void Invalid(const std::string& why) {
  throw DatabaseError("Invalid connection string: " + why);
}

// Password, Pwd, and every key whose name ends in "Password" (such as the
// database password key of .mdb connection strings).
bool IsSecretKey(std::string_view key) {
  constexpr std::string_view kPassword = "Password";
  return SameKey(key, "Pwd") ||
         (key.size() >= kPassword.size() &&
          SameKey(key.substr(key.size() - kPassword.size()), kPassword));
}

// Whether a value must be quoted to read back as the same text: it holds a
// separator or a quote, or blanks at either end that parsing would trim.
bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back())) return true;
  return value.find_first_of(";\"'") != std::string_view::npos;
}

// The value in quotes: double quotes unless it holds some and no single
// quote; a quote char inside is doubled.
std::string Quoted(std::string_view value) {
  const char quote =
      (value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos)
          ? '\''
          : '"';
  std::string text(1, quote);
  for (char c : value) {
    text += c;
    if (c == quote) text += c;
  }
  text += quote;
  return text;
}

}  // namespace

// Reads "Key=Value" entries separated by ';'. Keys and unquoted values are
// trimmed; a value in "..." or '...' keeps its text exactly, a doubled quote
// char inside standing for one. Entries that are empty or blank are skipped.
// A key without '=', an empty key, an unterminated quote or text after a
// closing quote raise DatabaseError.
ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString result;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // The key: up to '=' (or the end of the entry, which is an error unless
    // the entry is blank).
    const std::size_t keyBegin = i;
    while (i < n && text[i] != '=' && text[i] != ';') ++i;
    const std::string_view key = Trimmed(text.substr(keyBegin, i - keyBegin));
    if (i == n || text[i] == ';') {
      if (!key.empty()) Invalid("the entry '" + std::string(key) + "' has no '='");
      if (i < n) ++i;  // an empty entry
      continue;
    }
    if (key.empty()) Invalid("an entry has a value but no key");
    ++i;  // past '='

    while (i < n && IsBlank(text[i])) ++i;
    std::string value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i++];
      bool closed = false;
      while (i < n) {
        if (text[i] == quote) {
          if (i + 1 < n && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value += text[i++];
      }
      if (!closed) Invalid("the value of '" + std::string(key) + "' has no closing quote");
      while (i < n && IsBlank(text[i])) ++i;
      if (i < n && text[i] != ';') {
        Invalid("unexpected text after the quoted value of '" + std::string(key) + "'");
      }
    } else {
      const std::size_t valueBegin = i;
      while (i < n && text[i] != ';') ++i;
      value = std::string(Trimmed(text.substr(valueBegin, i - valueBegin)));
    }
    if (i < n) ++i;  // past ';'
    result.entries_.emplace_back(std::string(key), std::move(value));
  }
  return result;
}

// The value of the last entry with the key (compared without regard to ASCII
// case), so that a later entry overrides an earlier one.
std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (SameKey(it->first, key)) return it->second;
  }
  return std::nullopt;
}

// The value unchanged when Parse reads it back as it is, else in quotes.
std::string ConnectionString::Quote(std::string_view value) {
  return NeedsQuotes(value) ? Quoted(value) : std::string(value);
}

// "Key=Value;Key=Value" for every entry except Password / Pwd, in their
// order; values are quoted where Parse would otherwise read them differently.
std::string ConnectionString::WithoutSecrets() const {
  std::string text;
  for (const auto& [key, value] : entries_) {
    if (IsSecretKey(key)) continue;
    if (!text.empty()) text += ';';
    text += key;
    text += '=';
    text += Quote(value);
  }
  return text;
}

}  // namespace rowdesk
