/*
 * Converts stored column descriptions and values into the program's forms: type names and
 * ColumnInfo from a StoredColumn, dates from day counts, the contents of attachments, singles
 * widened to doubles, GUID text, and UTF-8 from UTF-16, compressed Unicode or a code page. The
 * functions share no state. UTF-16 goes through Utf16Writer, which pairs surrogates. Code-page
 * text goes through a built-in 1252 table or through iconv. Dates and attachment data that cannot
 * be read give nullopt, and characters that cannot be converted become U+FFFD.
 */
#include "data/mdb/mdb_values.h"

#include <iconv.h>
#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "data/mdb/mdb_wire.h"

namespace rowdesk::mdb {

namespace {

constexpr std::int64_t kMillisPerDay = 86400LL * 1000;
constexpr std::int64_t kMicrosPerDay = kMillisPerDay * 1000;
// 1899-12-30, the day 0 of stored dates, counted from 1970-01-01.
constexpr std::int64_t kDayZero = -25569;
// Days from day 0 to 0001-01-01 and to 9999-12-31.
constexpr std::int64_t kFirstDay = -693593;
constexpr std::int64_t kLastDay = 2958465;

// The code point's range picks 1 to 4 bytes: U+00E9 is below 0x800 and gives 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// UTF-16 code units to UTF-8, pairing surrogates.
class Utf16Writer {
 public:
  // out_ is a reference, so the target string must outlive the writer; the destructor flushes a
  // pending high surrogate.
  explicit Utf16Writer(std::string& out) : out_(out) {}
  ~Utf16Writer() { Finish(); }
  // A low surrogate after a pending high one makes one code point: 0xD83D then 0xDE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low surrogate on its own becomes U+FFFD. Any other
  // unit first flushes a pending high surrogate as U+FFFD.
  void Unit(std::uint32_t unit) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ != 0) {
        AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
      } else {
        AppendUtf8(out_, kReplacement);
      }
      return;
    }
    Finish();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else {
      AppendUtf8(out_, unit);
    }
  }
  void Finish() {
    if (high_ != 0) AppendUtf8(out_, kReplacement);
    high_ = 0;
  }

 private:
  std::string& out_;
  // 0 means none is pending; a real high surrogate is never 0.
  std::uint32_t high_ = 0;
};

// The characters of code page 1252 at 0x80..0x9F; the five bytes it leaves
// undefined stand for the control characters of the same number.
constexpr std::array<std::uint16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 are copied as they are, and bytes from 0xA0 up are the code point of the same
// number; only 0x80..0x9F go through the table. The reserve allows for multibyte output.
std::string FromCp1252(std::string_view stored) {
  std::string out;
  out.reserve(stored.size() + stored.size() / 4);
  for (unsigned char c : stored) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0xA0) {
      AppendUtf8(out, kCp1252High[c - 0x80]);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// Through iconv, one character at a time where a byte does not convert.
std::string FromOtherCodePage(std::string_view stored, std::uint32_t codePage) {
  // A code page iconv does not know falls back to 1252. The output has room for 4 bytes per input
  // byte plus slack. When iconv stops at a byte it cannot convert, the loop writes U+FFFD, skips
  // that one byte and resumes.
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t converter = iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return FromCp1252(stored);
  std::string out(stored.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(stored.data());
  std::size_t inLeft = stored.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (outLeft < 4) break;  // cannot happen: four bytes a character at most
    // A byte that does not convert: U+FFFD in its place.
    *outPtr++ = static_cast<char>(0xEF);
    *outPtr++ = static_cast<char>(0xBF);
    *outPtr++ = static_cast<char>(0xBD);
    outLeft -= 3;
    ++in;
    --inLeft;
  }
  iconv_close(converter);
  // Shrinks the string to the bytes that iconv and the loop actually wrote.
  out.resize(static_cast<std::size_t>(outPtr - out.data()));
  return out;
}

}  // namespace

// Outside kVersion3 a Text size is the stored size halved, so 100 shows as Text(50), as in
// ColumnInfoFor. An unknown type shows in hex, two digits up to 0xff and four above it, so 0x12
// gives "type 0x12". A calculated column gets the prefix "Calculated ".
std::string StoredTypeName(const StoredColumn& stored, std::uint32_t formatVersion) {
  std::string name;
  switch (stored.type) {
    case kBoolean:
      name = "Yes/No";
      break;
    case kByte:
      name = "Byte";
      break;
    case kInteger:
      name = "Integer";
      break;
    case kLongInteger:
      name = "Long Integer";
      break;
    case kCurrency:
      name = "Currency";
      break;
    case kSingle:
      name = "Single";
      break;
    case kDouble:
      name = "Double";
      break;
    case kDateTime:
      name = "Date/Time";
      break;
    case kBinary:
      name = "Binary(" + std::to_string(stored.size) + ")";
      break;
    case kText:
      name = "Text(" + std::to_string(formatVersion == kVersion3 ? stored.size : stored.size / 2) +
             ")";
      break;
    case kOle:
      name = "OLE Object";
      break;
    case kMemo:
      name = "Memo";
      break;
    case kReplicationId:
      name = "Replication ID";
      break;
    case kDecimal:
      name =
          "Decimal(" + std::to_string(stored.precision) + "," + std::to_string(stored.scale) + ")";
      break;
    case kBigInt:
      name = "Large Number";
      break;
    case kDateTimeExtended:
      name = "Date/Time Extended";
      break;
    case kMultiValue:
      name = "Multiple Values";
      break;
    case kAttachment:
      name = "Attachment";
      break;
    case kVersionHistory:
      name = "Memo with Version History";
      break;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      name = "type 0x";
      for (int shift = stored.type > 0xff ? 12 : 4; shift >= 0; shift -= 4) {
        name += kHex[(static_cast<std::uint32_t>(stored.type) >> shift) & 0xf];
      }
      break;
    }
  }
  if ((stored.flags & kColumnCalculated) != 0) name = "Calculated " + name;
  return name;
}

// Every column is marked not updatable. A Decimal that is not calculated and has scale 0 and
// precision under 10 becomes a plain integer. Other decimals are ftFMTBcd when calculated, when
// the scale is over 4 or when the precision is 20 or more, and ftBCD otherwise: Decimal(18,2) is
// ftBCD and Decimal(28,6) is ftFMTBcd.
ColumnInfo ColumnInfoFor(const StoredColumn& stored, std::uint32_t formatVersion) {
  ColumnInfo column;
  column.name = stored.name;
  column.updatable = false;
  using FT = FieldType;
  switch (stored.type) {
    case kBoolean:
      column.type = FT::ftBoolean;
      break;
    case kByte:
      column.type = FT::ftWord;
      break;
    case kInteger:
      column.type = FT::ftSmallint;
      break;
    case kLongInteger:
      column.autoIncrement = (stored.flags & kColumnAutoNumber) != 0;
      column.type = column.autoIncrement ? FT::ftAutoInc : FT::ftInteger;
      break;
    case kCurrency:
      column.type = FT::ftBCD;
      column.precision = 19;
      column.scale = 4;
      column.currency = true;
      break;
    case kSingle:
    case kDouble:
      column.type = FT::ftFloat;
      break;
    case kDateTime:
      column.type = FT::ftDateTime;
      break;
    case kText:
      column.type = FT::ftWideString;
      column.size = formatVersion == kVersion3 ? stored.size : stored.size / 2;
      break;
    case kMemo:
      column.type = FT::ftWideMemo;
      break;
    case kOle:
      column.type = FT::ftBlob;
      break;
    case kBinary:
      column.type = FT::ftVarBytes;
      column.size = stored.size;
      break;
    case kReplicationId:
      column.type = FT::ftGuid;
      column.size = 38;
      break;
    case kDecimal: {
      const bool calculated = (stored.flags & kColumnCalculated) != 0;
      if (!calculated && stored.scale == 0 && stored.precision < 10) {
        column.type = FT::ftInteger;
      } else {
        const bool wide = calculated || stored.scale > 4 || stored.precision >= 20;
        column.type = wide ? FT::ftFMTBcd : FT::ftBCD;
        column.precision = stored.precision;
        column.scale = stored.scale;
      }
      break;
    }
    case kBigInt:
      column.type = FT::ftLargeint;
      break;
    case kDateTimeExtended:
      column.type = FT::ftWideString;
      column.size = 42;
      break;
    case kMultiValue:
    case kVersionHistory:
      column.type = FT::ftWideMemo;
      break;
    case kAttachment:
      column.type = FT::ftBlob;
      column.attachments = true;
      break;
    default:
      column.type = FT::ftUnknown;
      break;
  }
  return column;
}

std::optional<DateTime> DateTimeFromDays(double days) {
  // Values more than a day outside the range are rejected before any integer conversion, so the
  // cast cannot overflow. The fraction counts forward from midnight even for negative days: -1.25
  // is day -1 at 06:00, since fabs drops the sign.
  if (!std::isfinite(days) || days < static_cast<double>(kFirstDay - 1) ||
      days > static_cast<double>(kLastDay + 1)) {
    return std::nullopt;
  }
  double whole = std::trunc(days);
  std::int64_t date = static_cast<std::int64_t>(whole);
  // Rounded to the nearest millisecond, so a fraction within half a millisecond of 1 lands on the
  // next midnight.
  std::int64_t millis = std::llround(std::fabs(days - whole) * static_cast<double>(kMillisPerDay));
  if (millis >= kMillisPerDay) {
    // Rounded up to the next midnight: the day after, whichever side of day
    // 0 (the time of day runs forward from midnight there too).
    millis = 0;
    date += 1;
  }
  if (date < kFirstDay || date > kLastDay) return std::nullopt;
  // Day 0.5, for example, gives (0 - 25569) x 86400000000 + 43200000 x 1000 microseconds from
  // 1970-01-01, which is noon on day 0.
  return DateTime{(date + kDayZero) * kMicrosPerDay + millis * 1000};
}

// The stored value starts with two little-endian words: a flag (0 for raw, 1 for zlib) and the
// content's length, which is used only for zlib. The content then starts with a 4-byte offset, and
// everything before it is dropped; an offset of 20 keeps the bytes from position 20 on.
std::optional<Bytes> AttachmentData(std::string_view stored) {
  auto le32 = [](const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
  if (stored.size() < 8) return std::nullopt;
  const std::uint32_t compressed = le32(bytes);
  const std::uint32_t length = le32(bytes + 4);
  Bytes content;
  if (compressed == 0) {
    content.assign(bytes + 8, bytes + stored.size());
  } else if (compressed == 1) {
    // The length given is the content's; zlib cannot grow data more than
    // about a thousand times, so a larger one is damage.
    if (length > (stored.size() - 8) * 1100 + 1024) return std::nullopt;
    content.resize(length);
    uLongf produced = length;
    // uncompress must produce exactly length bytes, or the data counts as unreadable.
    if (uncompress(content.data(), &produced, bytes + 8, static_cast<uLong>(stored.size() - 8)) !=
            Z_OK ||
        produced != length) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  if (content.size() < 4) return std::nullopt;
  const std::uint32_t header = le32(content.data());
  if (header > content.size()) return std::nullopt;
  content.erase(content.begin(), content.begin() + header);
  return content;
}

double DoubleFromSingle(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  return std::strtod(text, nullptr);
}

// Text that starts with FF FE is compressed: each byte is one UTF-16 unit until a 0 byte switches
// to two-byte little-endian units, and the next 0 switches back. FF FE 41 00 3A 26 gives 'A' and
// then U+263A. Any other text is plain little-endian UTF-16, and a trailing odd byte is dropped.
std::string TextFromUnicode(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  Utf16Writer writer(out);
  const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
  std::size_t size = stored.size();
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    bool compressed = true;
    std::size_t i = 2;
    while (i < size) {
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        writer.Unit(bytes[i]);
        ++i;
      } else if (i + 1 < size) {
        writer.Unit(static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1])
                                                               << 8);
        i += 2;
      } else {
        break;  // half a character at the end
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      writer.Unit(static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1])
                                                             << 8);
    }
  }
  // Flushes a pending high surrogate here, so that the returned text includes its U+FFFD without
  // relying on the destructor.
  writer.Finish();
  return out;
}

// Pure ASCII is copied unchanged whatever the code page; code page 0 is treated as 1252.
std::string TextFromCodePage(std::string_view stored, std::uint32_t codePage) {
  bool ascii = true;
  for (char c : stored) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(stored);
  if (codePage == 0 || codePage == 1252) return FromCp1252(stored);
  return FromOtherCodePage(stored, codePage);
}

// Input of the wrong size gives an empty string. The text is braced and uppercase, with dashes
// before output bytes 4, 6, 8 and 10: 32 hex digits, 4 dashes and 2 braces, the 38 characters of
// ColumnInfoFor's size for ftGuid.
std::string GuidText(std::string_view stored) {
  if (stored.size() != 16) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Byte order of the text: the first group of 4, then 2 and 2 little-endian,
  // then the last 8 as stored.
  static constexpr std::array<int, 16> kOrder{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string text = "{";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    const auto byte = static_cast<unsigned char>(stored[static_cast<std::size_t>(kOrder[i])]);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  text += '}';
  return text;
}

}  // namespace rowdesk::mdb
