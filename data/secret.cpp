#include "data/secret.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace rowdesk {

void WipeText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

// ---------------------------------------------------------------------------
// Passwords in URIs

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsSchemeChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool EndsToken(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a query parameter's name, percent-decoded, is "password" in any
// case.
bool IsPasswordParameter(std::string_view name) {
  constexpr std::string_view kPassword = "password";
  std::size_t matched = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 &&
        HexValue(name[i + 2]) >= 0) {
      c = static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (matched == kPassword.size() || c != kPassword[matched]) return false;
    ++matched;
  }
  return matched == kPassword.size();
}

// Appends the query `query` (the text after '?', up to the end of the URI)
// to `out` without its password parameters, with its '?' when anything is
// left. Returns whether it left one out.
bool AppendQueryWithoutPasswords(std::string_view query, std::string& out) {
  std::vector<std::string_view> kept;
  bool leftOut = false;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    if (IsPasswordParameter(parameter.substr(0, parameter.find('=')))) {
      leftOut = true;
    } else {
      kept.push_back(parameter);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    out += i == 0 ? '?' : '&';
    out += kept[i];
  }
  return leftOut;
}

}  // namespace

// Looks at every "scheme:/" in the text. Its authority runs to the next '/'
// or line break (blanks included: a password may hold them), and the user
// part to the last '@' in it; the query, after the user part, runs to a
// blank, a quote or a line break, as a URI quoted in a message does.
std::string WithoutUriPasswords(std::string_view text) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out`
  std::size_t from = 0;
  for (std::size_t colon; (colon = text.find(':', from)) != std::string_view::npos;) {
    from = colon + 1;
    std::size_t scheme = colon;
    while (scheme > 0 && IsSchemeChar(text[scheme - 1])) --scheme;
    if (scheme == colon || !IsAsciiLetter(text[scheme]) || colon + 1 == text.size() ||
        text[colon + 1] != '/') {
      continue;
    }
    std::size_t authority = colon + 1;
    while (authority < text.size() && text[authority] == '/') ++authority;
    std::size_t authorityEnd = authority;
    while (authorityEnd < text.size() && text[authorityEnd] != '/' && text[authorityEnd] != '\n' &&
           text[authorityEnd] != '\r') {
      ++authorityEnd;
    }
    std::size_t afterUser = authority;
    for (std::size_t at = authorityEnd; at > authority; --at) {
      if (text[at - 1] != '@') continue;
      const std::size_t password = text.find(':', authority);
      if (password < at - 1) {
        out.append(text.substr(copied, password - copied));
        copied = at - 1;
      }
      afterUser = at;
      break;
    }
    // The next URI may start right after this one's user part.
    from = std::max(from, afterUser);
    std::size_t uriEnd = afterUser;
    while (uriEnd < text.size() && !EndsToken(text[uriEnd])) ++uriEnd;
    const std::size_t question = text.substr(0, uriEnd).find('?', afterUser);
    if (question != std::string_view::npos) {
      std::string query;
      if (AppendQueryWithoutPasswords(text.substr(question + 1, uriEnd - question - 1), query)) {
        out.append(text.substr(copied, question - copied));
        out += query;
        copied = uriEnd;
        from = std::max(from, uriEnd);
      }
    }
  }
  out.append(text.substr(copied));
  return out;
}

namespace {

// Large enough for any password, so that the buffer never moves while a
// secret grows (a move would leave the old bytes behind unwiped).
constexpr std::size_t kReserved = 256;

}  // namespace

Secret::Secret() { text_.reserve(kReserved); }

Secret::Secret(std::string_view text) {
  text_.reserve(text.size() > kReserved ? text.size() : kReserved);
  text_.assign(text);
}

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) {
  // The heap buffer went with the move; the other side starts afresh.
  WipeText(other.text_);
}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    WipeText(text_);
    std::swap(text_, other.text_);
  }
  return *this;
}

Secret::~Secret() { WipeText(text_); }

void Secret::Append(char byte) {
  if (text_.size() == text_.capacity() || text_.capacity() < kReserved) {
    // Growing would free the old buffer with the bytes in it (and a small
    // buffer lives inside the string, where a move copies it): move them by
    // hand to a large buffer and wipe the old copy.
    std::string larger;
    larger.reserve(text_.capacity() < kReserved ? kReserved : 2 * text_.capacity());
    larger.assign(text_);
    WipeText(text_);
    text_.swap(larger);
  }
  text_.push_back(byte);
}

void Secret::Wipe() { WipeText(text_); }

}  // namespace rowdesk
