/*
 * Turns the text of a form description into a FormEntry tree. One Parser holds the text and a
 * position and keeps exactly one token ready in current_. A recursive descent over entries and
 * values consumes that token by calling Advance. Telling a property name from a nested entry's
 * class name needs one more token of look-ahead, which Push gives by putting the identifier back.
 * Any text that breaks the format ends in Fail, which throws ReadError naming the source and the
 * line of the current token. Strings are decoded and checked as UTF-8 before they become values.
 */
#include "app/form_description.h"

#include <charconv>
#include <utility>

#include "data/exception.h"

namespace rowdesk {

namespace {

// How deep entries may nest; the main window's description needs four levels.
constexpr int kMaxNesting = 100;

enum class TokenKind { kIdentifier, kInteger, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // the identifier, the digits, the decoded string or the punctuation
  int line = 1;
};

bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// A dot may continue an identifier, so a dotted name such as Font.Style is one token; a digit or a
// dot cannot start one.
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is rejected before any continuation byte is read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by sequence length. The two bytes C0 80 decode to 0, which is below kSmallest[2] =
    // 0x80, so this overlong form is refused. ED A0 80 decodes to 0xD800 and is refused as a
    // surrogate.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// Splits the text into tokens and reads entries from them. Every error names
// the source and the line of the token where reading stopped.
class Parser {
 public:
  Parser(std::string_view text, std::string_view sourceName)
      : text_(text), sourceName_(sourceName) {
    // Reads the first token so that ParseDocument starts with current_ already set; an unreadable
    // first character throws from here.
    Advance();
  }

  FormEntry ParseDocument() {
    FormEntry root = ParseEntry();
    // The description is exactly one root entry; a second entry or any stray token after its
    // closing brace fails.
    if (current_.kind != TokenKind::kEnd) Fail("text after the end of the description");
    return root;
  }

 private:
  // Reports current_.line, so an error points at the token where reading stopped rather than at
  // the entry that contains it.
  [[noreturn]] void Fail(const std::string& what) const {
    throw ReadError(std::string(sourceName_) + ", line " + std::to_string(current_.line) + ": " +
                    what);
  }

  bool IsPunct(char c) const {
    return current_.kind == TokenKind::kPunct && current_.text.size() == 1 && current_.text[0] == c;
  }

  void Expect(char c) {
    if (!IsPunct(c)) Fail(std::string("expected '") + c + "'");
    Advance();
  }

  std::string ExpectIdentifier(const char* what) {
    if (current_.kind != TokenKind::kIdentifier) Fail(std::string("expected ") + what);
    std::string name = std::move(current_.text);
    Advance();
    return name;
  }

  // entry := ClassName name '{' property* entry* '}'
  // Nesting is limited, so that no text can exhaust the stack of the reader
  // or of the code that walks the tree it returns.
  FormEntry ParseEntry(int depth = 1) {
    // The root is at depth 1, so the root plus 99 levels of nesting are accepted and the 101st
    // level fails.
    if (depth > kMaxNesting) {
      Fail("entries nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    FormEntry entry;
    entry.line = current_.line;
    entry.className = ExpectIdentifier("a class name");
    entry.name = ExpectIdentifier("a component name");
    Expect('{');
    while (!IsPunct('}')) {
      if (current_.kind == TokenKind::kEnd) Fail("missing '}' of " + entry.name);
      if (current_.kind != TokenKind::kIdentifier) Fail("expected a property or a nested entry");
      // The identifier is copied before Advance overwrites current_. If a ':' follows, it was a
      // property name. Otherwise Push puts it back, so the nested ParseEntry reads it as that
      // entry's class name.
      const Token name = current_;
      Advance();
      if (IsPunct(':')) {
        // Every property must come before the first nested entry of the same entry.
        if (!entry.children.empty()) {
          Fail("property " + name.text + " of " + entry.name + " follows a nested entry");
        }
        Advance();
        FormProperty property;
        property.name = name.text;
        property.line = name.line;
        ParseValue(property);
        entry.properties.push_back(std::move(property));
      } else {
        Push(name);
        entry.children.push_back(ParseEntry(depth + 1));
      }
    }
    // Consumes the closing brace, which the loop only looked at.
    Advance();
    return entry;
  }

  // value := integer | string | true | false | identifier | '[' identifiers ']' | '@' name
  void ParseValue(FormProperty& property) {
    switch (current_.kind) {
      case TokenKind::kInteger: {
        std::int64_t number = 0;
        const char* first = current_.text.data();
        const char* last = first + current_.text.size();
        // from_chars takes a leading '-' and fails outside the int64_t range. For example,
        // -9223372036854775809 fails with "integer out of range".
        const auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last) Fail("integer out of range: " + current_.text);
        property.value = number;
        Advance();
        return;
      }
      case TokenKind::kString:
        property.value = std::move(current_.text);
        Advance();
        return;
      case TokenKind::kIdentifier:
        // true and false are always read as booleans, never as Identifier values.
        if (current_.text == "true" || current_.text == "false") {
          property.value = current_.text == "true";
        } else {
          property.value = Identifier{std::move(current_.text)};
        }
        Advance();
        return;
      case TokenKind::kPunct:
        // A reference fills only property.reference; value keeps its default, and the reader
        // resolves the reference later by name.
        if (IsPunct('@')) {
          Advance();
          property.reference = ExpectIdentifier("a component name after '@'");
          return;
        }
        if (IsPunct('[')) {
          Advance();
          IdentifierSet names;
          // A comma is required before every identifier except the first, so "[]" is empty. With
          // "[a,]", the comma is consumed and ExpectIdentifier then meets ']' and fails.
          while (!IsPunct(']')) {
            if (!names.empty()) Expect(',');
            names.push_back(ExpectIdentifier("an identifier in the list"));
          }
          Advance();
          property.value = std::move(names);
          return;
        }
        break;
      case TokenKind::kEnd:
        break;
    }
    Fail("expected a value for " + property.name);
  }

  // Puts a token back in front of the current one (one token of look-ahead).
  void Push(Token token) {
    // Only one token can be held back: the current token moves to pushed_ and becomes current
    // again on the next Advance.
    pushed_ = std::move(current_);
    hasPushed_ = true;
    current_ = std::move(token);
  }

  void Advance() {
    // A held-back token is returned as it is, without scanning the text.
    if (hasPushed_) {
      current_ = std::move(pushed_);
      hasPushed_ = false;
      return;
    }
    SkipBlanksAndComments();
    current_ = Token{};
    // The line is taken after blanks and comments have been skipped, so it is the line on which
    // the token starts.
    current_.line = line_;
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (IsIdentifierStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentifierPart(text_[pos_])) ++pos_;
      current_.kind = TokenKind::kIdentifier;
      current_.text = std::string(text_.substr(start, pos_ - start));
    } else if (IsDigit(c) || (c == '-' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
      const std::size_t start = pos_++;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      current_.kind = TokenKind::kInteger;
      current_.text = std::string(text_.substr(start, pos_ - start));
    } else if (c == '"') {
      current_.kind = TokenKind::kString;
      current_.text = ReadString();
    } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':' || c == '@') {
      current_.kind = TokenKind::kPunct;
      current_.text = std::string(1, c);
      ++pos_;
    } else {
      Fail(std::string("unexpected character '") + c + "'");
    }
  }

  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  // Reads a string from its opening quote to its closing quote, decoding the
  // escapes \" \\ \n \t. A string ends on its own line.
  std::string ReadString() {
    ++pos_;  // the opening quote
    std::string value;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        current_.line = line_;
        Fail("unterminated string");
      }
      const char c = text_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        value += c;
        continue;
      }
      // A backslash as the last character of the text leaves nothing to escape.
      if (pos_ >= text_.size()) Fail("unterminated string");
      const char escaped = text_[pos_++];
      switch (escaped) {
        case '"':
        case '\\':
          value += escaped;
          break;
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        default:
          Fail(std::string("unknown escape \\") + escaped);
      }
    }
    // Escapes add only ASCII bytes, so this check judges the bytes as written in the text.
    if (!IsValidUtf8(value)) Fail("a string that is not UTF-8");
    return value;
  }

  // Views into the caller's text and name: the Parser must not outlive them. Tokens copy their
  // text, so the returned tree does not refer to the source text.
  std::string_view text_;
  std::string_view sourceName_;
  std::size_t pos_ = 0;
  int line_ = 1;
  Token current_;
  Token pushed_;
  bool hasPushed_ = false;
};

}  // namespace

// A new Parser is built for each call; its constructor already reads the first token and may
// throw.
FormEntry ParseFormDescription(std::string_view text, std::string_view sourceName) {
  Parser parser(text, sourceName);
  return parser.ParseDocument();
}

}  // namespace rowdesk
