// How the columns of a PostgreSQL table map onto the recordset: each column
// type onto a field type, the expression that reads it (the column itself,
// or its text form for types without a field of their own), and the reader
// of its binary cells. Values go back to the server in PostgreSQL's text
// form, which the server reads in the column's own type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/recordset.h"

namespace rowdesk::pg {

// Integers in network byte order, as binary cells and COPY data hold them.
inline std::uint16_t ReadBigEndian16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
inline std::uint32_t ReadBigEndian32(const char* p) {
  return (std::uint32_t{ReadBigEndian16(p)} << 16) | ReadBigEndian16(p + 2);
}
inline std::uint64_t ReadBigEndian64(const char* p) {
  return (std::uint64_t{ReadBigEndian32(p)} << 32) | ReadBigEndian32(p + 4);
}

// How a cell arrives in binary form.
enum class CellFormat : std::uint8_t {
  Int2,
  Int4,
  Int8,
  Oid,
  Float4,
  Float8,
  Bool,
  Date,       // days since 2000-01-01
  Time,       // microseconds since midnight
  Timestamp,  // microseconds since 2000-01-01 00:00
  // Two fields: microseconds since 2000-01-01 00:00 UTC, then the session
  // time zone's offset from UTC at that instant (int4 seconds east).
  ZonedTimestamp,
  Bytes,
  Text,
  DecimalText,  // a number's text: exact as a Decimal when it fits, else kept as text
};

// A column as the catalog describes it.
struct CatalogColumn {
  std::string name;
  std::uint32_t type = 0;  // the type's oid; for a domain, its base type's
  int typeModifier = -1;   // as pg_attribute.atttypmod (for a domain, the domain's)
  char typeKind = 'b';     // pg_type.typtype: b base, e enum, c composite, r range, ...
  char category = 'U';     // pg_type.typcategory: A array, S string, ...
  bool generated = false;  // a stored generated column
  bool identityAlways = false;
  bool serial = false;   // identity BY DEFAULT, or a default from a sequence
  bool writable = true;  // the user may insert or update it
};

// How many fields of a row the SELECT list gives a column of this format.
inline std::size_t FieldsOf(CellFormat format) {
  return format == CellFormat::ZonedTimestamp ? 2 : 1;
}

// One column of a recordset read from PostgreSQL.
struct MappedColumn {
  ColumnInfo info;
  CellFormat format = CellFormat::Text;
  // What the SELECT list reads for it: the quoted name, or expressions that
  // give FieldsOf(format) fields.
  std::string selectSql;
};

// One field of a row as the server sends it in binary: `length` bytes at
// `data`; a length of -1 is Null.
struct Cell {
  const char* data = nullptr;
  int length = -1;
};

// Maps a column; `quotedName` is its name quoted as an identifier. A type
// with no field of its own is read as text and, unless the server reads that
// text back as the type (enums, arrays, json, intervals, network addresses,
// ...), is read-only.
MappedColumn MapColumn(const CatalogColumn& column, const std::string& quotedName);

// Appends the value of one column, made of the FieldsOf(format) fields at
// `cells`, to `column`. Values outside the field's range (a date of infinity,
// a moment past what a DateTime holds, a number of more digits than a
// Decimal holds) are kept as their text as PostgreSQL writes it, so nothing
// is lost or changed. A timestamptz is the date and time it is in the
// session's time zone, worked out exactly here, so that no value the server
// holds fails the read.
void AppendCell(CellFormat format, const Cell* cells, ValueColumn& column);

// A value in PostgreSQL's text form, for a statement parameter; nullopt for
// Null. Text holding a NUL character, which PostgreSQL cannot store, raises
// ConvertError.
std::optional<std::string> ParameterText(const Value& value);

}  // namespace rowdesk::pg
