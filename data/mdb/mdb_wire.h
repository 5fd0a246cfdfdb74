// The stream in which the reader process (rowdesk-mdb-reader) hands one
// table of an .mdb/.accdb file to the provider. The reader runs libmdb in a
// process of its own, so that a damaged file can only end that process; it
// sends every value's stored bytes as they are, and the provider turns them
// into values. Both ends are built from this one header and run on the same
// machine, so integers travel in the machine's own byte order.
//
// The stream is kMagic (8 bytes) and then records. Every record starts with
// its kind byte, and nothing but a record's start is ever read as a kind:
//   kHeader (first, once):
//     u32 format version of the file (kVersion3, kVersion4, or one of the .accdb versions)
//     u32 code page of the file's single-byte text (version 3)
//     u32 number of rows as the table's definition records it (for progress)
//     u32 number of columns, then per column:
//       u32 name length, the name (UTF-8)
//       i32 stored type, i32 size, i32 precision, i32 scale, u8 flags (kColumn*)
//       for kMultiValue and kVersionHistory, the stored type, size,
//       precision and scale of the values listed (i32 each)
//   kRow: per column one value: u8 kNull; u8 kBytes / kValueText followed by
//         u32 length and that many bytes; or u8 kList, u32 count and that
//         many values of the two kinds before (see the complex types)
//   kEnd: u32 number of rows sent; the stream ends here
//   kError: u32 length and a message; the stream ends here; it may come in
//           place of any record (the header included) and of any value
#pragma once

#include <cstdint>
#include <string_view>

namespace rowdesk::mdb {

inline constexpr std::string_view kMagic{"RDMDB01\n", 8};

// Format versions of the file, as its header byte at 0x14 gives them.
inline constexpr std::uint32_t kVersion3 = 0;
inline constexpr std::uint32_t kVersion4 = 1;
inline constexpr std::uint32_t kLastAceVersion = 6;

// Stored column types.
enum StoredType : std::int32_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,
  kLongInteger = 0x04,
  kCurrency = 0x05,
  kSingle = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,
  kBinary = 0x09,
  kText = 0x0a,
  kOle = 0x0b,
  kMemo = 0x0c,
  kReplicationId = 0x0f,
  kDecimal = 0x10,
  kComplex = 0x12,           // as stored: the key of the row's entries in a table of their own
  kBigInt = 0x13,            // a 64-bit integer
  kDateTimeExtended = 0x14,  // a date and time to the nanosecond, stored as text
};

// Complex columns, as the reader sends them after looking up their entries:
// every value is a kList.
inline constexpr std::int32_t kMultiValue = 0x1001;      // one value an entry
inline constexpr std::int32_t kAttachment = 0x1002;      // file name (text) and data, an entry
inline constexpr std::int32_t kVersionHistory = 0x1003;  // date/time and text, an entry

inline bool IsComplex(std::int32_t type) {
  return type == kMultiValue || type == kAttachment || type == kVersionHistory;
}

// Column flags.
inline constexpr std::uint8_t kColumnAutoNumber = 0x01;  // a long integer auto-number
inline constexpr std::uint8_t kColumnAutoGuid = 0x02;    // a replication ID filled by the file
// A calculated column: the type is that of its results, and each value is
// the stored result (for a decimal, its exact text).
inline constexpr std::uint8_t kColumnCalculated = 0x04;

// Record and value markers.
inline constexpr std::uint8_t kRow = 1;
inline constexpr std::uint8_t kEnd = 2;
inline constexpr std::uint8_t kError = 3;
inline constexpr std::uint8_t kHeader = 4;
// Run as "rowdesk-mdb-reader --tables FILE", the reader sends, after the
// magic, one kTable record per user table (u32 length and its name), then
// kEnd with their number; or kError.
inline constexpr std::uint8_t kTable = 6;
// Run as "rowdesk-mdb-reader --describe FILE TABLE", the reader sends, after
// the magic, the table's kHeader (no rows follow), then one kDescription
// record: per column of the header u8 facts (kFact*), followed for
// kFactDefault by the default's text (u32 length and the text); u32 number
// of the primary key's columns and, for each in key order, u32 its place in
// the header; u32 number of relationships in which the table refers to
// another, and for each its name and the other table's (u32 length and the
// text each), u32 number of column pairs and, for each pair in the
// relationship's order, the table's column and the other's (likewise).
// Then kEnd with the number of relationships; or kError in place of any
// record.
inline constexpr std::uint8_t kDescription = 7;
inline constexpr std::uint8_t kFactRequired = 0x01;  // the column refuses Null
inline constexpr std::uint8_t kFactDefault = 0x02;   // the column has a default value
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kBytes = 1;  // the value's stored bytes (long values joined whole)
inline constexpr std::uint8_t kValueText = 2;  // a decimal as its exact text
inline constexpr std::uint8_t kList = 5;       // the entries of a complex column's value

// Exit codes of the reader besides 0.
inline constexpr int kExitUsage = 64;
inline constexpr int kExitFailed = 65;  // a kError record was sent

}  // namespace rowdesk::mdb
