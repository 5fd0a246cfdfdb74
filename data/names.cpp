/*
 * Compares two UTF-8 names case-insensitively. It decodes one code point from each name in step,
 * folds both to lower case and stops at the first difference.
 */
#include "data/names.h"

namespace rowdesk {
namespace {

// Decodes one UTF-8 sequence; malformed bytes come back as themselves.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // A byte that starts no sequence, or a sequence cut short by the end of the text, comes back as
  // its own value and moves one byte on.
  if (extra == 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
    ++i;
    return lead;
  }
  // Keeps the lead byte's payload bits, e.g. C3 A9: (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;            // Latin-1
  // Latin Extended-A: upper and lower case letters alternate.
  if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && c % 2 == 0 && c != 0x130) {
    return c + 1;
  }
  if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;          // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                        // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;                      // full-width Latin
  return c;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  // If one name is a prefix of the other, its counterpart's index stops short of the end, so the
  // names compare unequal.
  return i == a.size() && j == b.size();
}

}  // namespace rowdesk
