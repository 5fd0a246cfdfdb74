// How the stored bytes of an .mdb/.accdb value become a rowdesk Value, and
// how a stored column type becomes a field type. Pure functions of the bytes,
// shared by the provider and its tests; nothing here reads a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/recordset.h"
#include "data/value.h"

namespace rowdesk::mdb {

// A stored column as the reader describes it.
struct StoredColumn {
  std::string name;
  std::int32_t type = 0;
  std::int32_t size = 0;  // bytes as stored (from version 4 on, text takes two bytes a character)
  std::int32_t precision = 0;
  std::int32_t scale = 0;
  std::uint8_t flags = 0;
};

// The column's metadata: Boolean → ftBoolean; Byte → ftWord; Integer →
// ftSmallint; Long Integer → ftInteger, ftAutoInc for an auto-number;
// Currency → ftBCD (19, 4) with the currency flag; Single and Double →
// ftFloat; Date/Time → ftDateTime; Text(n) → ftWideString of n characters;
// Memo → ftWideMemo; OLE Object → ftBlob; Binary(n) → ftVarBytes of n bytes;
// Replication ID → ftGuid; Decimal(p, s) → ftBCD, or ftFMTBcd when s > 4 or
// p >= 20, or ftInteger when s is 0 and p < 10 (a calculated decimal:
// ftFMTBcd, each value with its own decimals); Large Number → ftLargeint;
// Date/Time Extended → ftWideString (its stored text); multiple values and
// version history → ftWideMemo (their text); attachments → ftBlob holding
// packed files. Any other type gives ftUnknown (no field). Every column is
// read-only: the file is only read.
ColumnInfo ColumnInfoFor(const StoredColumn& stored, std::uint32_t formatVersion);

// The column's type in the words of the program that makes these files
// ("Long Integer", "Text(50)", "Decimal(18,4)", "Yes/No", ...), a
// calculated column's as "Calculated" and its results' type. A type this
// does not know is named by its number ("type 0x11").
std::string StoredTypeName(const StoredColumn& stored, std::uint32_t formatVersion);

// A Date/Time value: days since 1899-12-30 as a double, whose whole part is
// the date (counted back for negative values) and whose fraction, taken
// without its sign, is the time of day; the time is rounded to the
// millisecond. nullopt for a value outside the years 1 to 9999 (or not a
// number).
std::optional<DateTime> DateTimeFromDays(double days);

// The bytes of an attached file as the file stores them: a u32 saying
// whether they are compressed (1: zlib, 0: not), a u32 length, then the
// content, which starts with its own header (a u32 header length, then the
// file's type) before the file's bytes. nullopt when the bytes do not hold
// that.
std::optional<Bytes> AttachmentData(std::string_view stored);

// A Currency value: a 64-bit count of ten-thousandths.
inline Decimal CurrencyFromUnits(std::int64_t units) { return Decimal{units, 4}; }

// A Single value as the shortest decimal that reads back as the same single
// (0.15f → 0.15), held as a double.
double DoubleFromSingle(float value);

// Text of format version 4 and later: UTF-16LE, or, when it starts with FF FE,
// "compressed": one byte a character (the high byte zero), a zero byte
// switching to two bytes a character and back. Returned as UTF-8; a
// surrogate without its pair becomes U+FFFD.
std::string TextFromUnicode(std::string_view stored);

// Text of format version 3: one byte a character in the file's code page (1252 when the
// file names none). Returned as UTF-8. Code pages other than 1252 go through
// iconv; bytes it cannot convert become U+FFFD.
std::string TextFromCodePage(std::string_view stored, std::uint32_t codePage);

// A Replication ID: 16 bytes, the first three groups little-endian, shown
// as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(std::string_view stored);

}  // namespace rowdesk::mdb
