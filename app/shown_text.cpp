/*
 * Converts between command-line bytes and QString without losing a byte, and prepares text the
 * program did not write for display. ValidSequence is the shared strict UTF-8 decoder.
 * ArgumentsFrom uses it to read arguments, mapping each undecodable byte to a lone surrogate in
 * U+DC80..U+DCFF, and ArgumentBytes reverses that mapping while encoding everything else as UTF-8.
 * ShownBytes uses the same decoder to spell invalid bytes and controls as \xHH. IsolatedName and
 * WithDirectionControlsShown keep bidirectional characters from reordering the text a name sits
 * in.
 */
#include "app/shown_text.h"

#include <cstdint>

namespace rowdesk {

namespace {

// A byte 0x80..0xFF that is not UTF-8 is kept as U+DC80..U+DCFF.
constexpr char16_t kEscapedByteBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of `bytes` (1 to 4)
// and its code point; 0 when the first byte does not start one.
int ValidSequence(std::string_view bytes, char32_t& codePoint) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Byte 0 is read before any length check, so bytes must not be empty; both callers loop only
  // while it is non-empty.
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 are excluded because every two-byte form they start is overlong, and 0xF5..0xFF
  // because they would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the input is invalid, so only its lead byte is escaped and
  // decoding resumes at the next byte.
  if (bytes.size() < static_cast<std::size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return 0;
    // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    // E0 80 80 decodes to 0, below the minimum 0x800, so it is rejected.
    return 0;
  }
  return length;
}

void AppendHexByte(QString& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += QLatin1String("\\x");
  // High nibble first, then low nibble: 0xE9 gives \xE9.
  out += QLatin1Char(kHex[byte >> 4]);
  out += QLatin1Char(kHex[byte & 15]);
}

void AppendCodePointName(QString& out, char16_t unit) {
  // Pads to at least four hex digits and upper-cases the whole result, so 0x202e gives <U+202E>.
  out +=
      QStringLiteral("<U+%1>").arg(static_cast<unsigned>(unit), 4, 16, QLatin1Char('0')).toUpper();
}

bool IsIsolateControl(char16_t unit) { return unit >= 0x2066 && unit <= 0x2069; }

bool IsDirectionControl(char16_t unit) {
  return (unit >= 0x202A && unit <= 0x202E) || IsIsolateControl(unit);
}

}  // namespace

QStringList ArgumentsFrom(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    std::string_view bytes(argv[i]);
    QString text;
    while (!bytes.empty()) {
      char32_t codePoint = 0;
      const int length = ValidSequence(bytes, codePoint);
      if (length == 0) {
        text +=
            QChar(static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[0])));
        bytes.remove_prefix(1);
        continue;
      }
      // A code point above U+FFFF becomes a surrogate pair in the QString.
      text += QString::fromUcs4(&codePoint, 1);
      bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    arguments << text;
  }
  return arguments;
}

std::string ArgumentBytes(const QString& argument) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(argument.size()));
  const auto appendUtf8 = [&bytes](char32_t c) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c < 0x800) {
      bytes += static_cast<char>(0xC0 | (c >> 6));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes += static_cast<char>(0xE0 | (c >> 12));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (c >> 18));
      bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (qsizetype i = 0; i < argument.size(); ++i) {
    const char16_t unit = argument[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < argument.size() &&
        QChar::isLowSurrogate(argument[i + 1].unicode())) {
      appendUtf8(QChar::surrogateToUcs4(unit, argument[i + 1].unicode()));
      ++i;
    } else if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
      bytes += static_cast<char>(unit - kEscapedByteBase);
    } else if (QChar::isSurrogate(unit)) {
      appendUtf8(0xFFFD);
    } else {
      appendUtf8(unit);
    }
  }
  return bytes;
}

QString ShownBytes(std::string_view bytes) {
  QString shown;
  while (!bytes.empty()) {
    char32_t codePoint = 0;
    const int length = ValidSequence(bytes, codePoint);
    // C0 controls, DEL and C1 controls are escaped like invalid bytes, so a tab shows as \x09.
    if (length == 0 || codePoint < 0x20 || codePoint == 0x7F ||
        (codePoint >= 0x80 && codePoint < 0xA0)) {
      // A C1 control is two bytes of UTF-8; both are shown.
      const int shownLength = length == 0 ? 1 : length;
      for (int i = 0; i < shownLength; ++i) {
        AppendHexByte(shown, static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]));
      }
      bytes.remove_prefix(static_cast<std::size_t>(shownLength));
      continue;
    }
    shown += QString::fromUcs4(&codePoint, 1);
    bytes.remove_prefix(static_cast<std::size_t>(length));
  }
  return shown;
}

QString IsolatedName(const QString& name) {
  // Text written left to right throughout cannot move what is around it;
  // it is shown as it is.
  bool turns = false;
  // Scans the whole name; one right-to-left letter, Arabic digit or embedding, override or isolate
  // character is enough to wrap it.
  for (const QChar c : name) {
    switch (c.direction()) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirLRE:
      case QChar::DirLRO:
      case QChar::DirPDF:
      case QChar::DirRLI:
      case QChar::DirLRI:
      case QChar::DirFSI:
      case QChar::DirPDI:
        turns = true;
        break;
      default:
        break;
    }
  }
  if (!turns) return name;
  QString isolated;
  isolated.reserve(name.size() + 2);
  isolated += QChar(0x2068);
  for (const QChar c : name) {
    // Only the isolate marks are renamed; an embedding or override inside is ended by the closing
    // U+2069 under Unicode's bidirectional rules.
    if (IsIsolateControl(c.unicode())) {
      AppendCodePointName(isolated, c.unicode());
    } else {
      isolated += c;
    }
  }
  isolated += QChar(0x2069);
  return isolated;
}

QString WithDirectionControlsShown(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    // Every control in both ranges is renamed and nothing is wrapped, so none of the text's own
    // direction characters takes effect.
    if (IsDirectionControl(c.unicode())) {
      AppendCodePointName(shown, c.unicode());
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace rowdesk
