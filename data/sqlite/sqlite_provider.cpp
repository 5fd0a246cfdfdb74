#include "data/sqlite/sqlite_provider.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "data/exception.h"
#include "data/value.h"

namespace rowdesk {

namespace {

// ---------------------------------------------------------------------------
// Declared types

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// A declared type split into its upper-case name, with runs of blanks made
// one space, and the whole numbers in its parentheses. `sized` is false when
// there are no parentheses or they do not hold whole numbers ("VARCHAR(MAX)").
struct DeclaredType {
  std::string name;
  std::vector<int> args;
  bool sized = false;
};

DeclaredType SplitDeclaredType(std::string_view text) {
  DeclaredType result;
  const std::size_t open = text.find('(');
  for (char c : text.substr(0, open)) {
    if (IsBlank(c)) {
      if (!result.name.empty() && result.name.back() != ' ') result.name += ' ';
    } else {
      result.name += AsciiUpper(c);
    }
  }
  if (!result.name.empty() && result.name.back() == ' ') result.name.pop_back();
  if (open == std::string_view::npos) return result;

  const std::size_t close = text.find(')', open);
  std::string_view inside = text.substr(
      open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
  result.sized = true;
  while (result.sized) {
    const std::size_t comma = inside.find(',');
    std::string_view arg = inside.substr(0, comma);
    while (!arg.empty() && IsBlank(arg.front())) arg.remove_prefix(1);
    while (!arg.empty() && IsBlank(arg.back())) arg.remove_suffix(1);
    long long number = 0;
    if (arg.empty() || arg.size() > 9) {
      result.sized = false;
      break;
    }
    for (char c : arg) {
      if (c < '0' || c > '9') {
        result.sized = false;
        break;
      }
      number = number * 10 + (c - '0');
    }
    if (!result.sized) break;
    result.args.push_back(static_cast<int>(number));
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
  if (!result.sized) result.args.clear();
  return result;
}

// How a type name reads its parenthesised numbers.
enum class Sizing {
  None,     // any numbers are ignored
  Chars,    // (n) is the size in characters; without it, the entry's size
  Bytes,    // (n) is the size in bytes; without it, the entry's size
  Decimal,  // (p[,s]) is precision and scale
};

struct TypeEntry {
  std::string_view name;
  FieldType type;
  int size;
  Sizing sizing;
  int precision = 0;
  int scale = 0;
  bool currency = false;
};

constexpr int kDefaultTextSize = 255;
constexpr int kGuidSize = 38;  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
constexpr int kDefaultDecimalPrecision = 18;
constexpr int kDefaultDecimalScale = 4;

using FT = FieldType;
// Declared type names that map onto one field type. Names not here fall back
// on SQLite's affinity rules (see ColumnInfoForDeclaredType).
constexpr std::array kTypes{
    TypeEntry{"INT", FT::ftInteger, 0, Sizing::None},
    TypeEntry{"INTEGER", FT::ftInteger, 0, Sizing::None},
    TypeEntry{"MEDIUMINT", FT::ftInteger, 0, Sizing::None},
    TypeEntry{"INT4", FT::ftInteger, 0, Sizing::None},
    TypeEntry{"BIGINT", FT::ftLargeint, 0, Sizing::None},
    TypeEntry{"INT8", FT::ftLargeint, 0, Sizing::None},
    TypeEntry{"UNSIGNED BIG INT", FT::ftLargeint, 0, Sizing::None},
    TypeEntry{"SMALLINT", FT::ftSmallint, 0, Sizing::None},
    TypeEntry{"TINYINT", FT::ftSmallint, 0, Sizing::None},
    TypeEntry{"INT2", FT::ftSmallint, 0, Sizing::None},
    TypeEntry{"REAL", FT::ftFloat, 0, Sizing::None},
    TypeEntry{"DOUBLE", FT::ftFloat, 0, Sizing::None},
    TypeEntry{"DOUBLE PRECISION", FT::ftFloat, 0, Sizing::None},
    TypeEntry{"FLOAT", FT::ftFloat, 0, Sizing::None},
    TypeEntry{"DECIMAL", FT::ftBCD, 0, Sizing::Decimal},
    TypeEntry{"DEC", FT::ftBCD, 0, Sizing::Decimal},
    TypeEntry{"NUMERIC", FT::ftBCD, 0, Sizing::Decimal},
    TypeEntry{"NUMBER", FT::ftBCD, 0, Sizing::Decimal},
    TypeEntry{"MONEY", FT::ftBCD, 0, Sizing::None, 19, 4, true},
    TypeEntry{"CURRENCY", FT::ftBCD, 0, Sizing::None, 19, 4, true},
    TypeEntry{"SMALLMONEY", FT::ftBCD, 0, Sizing::None, 10, 4, true},
    TypeEntry{"BOOLEAN", FT::ftBoolean, 0, Sizing::None},
    TypeEntry{"BOOL", FT::ftBoolean, 0, Sizing::None},
    TypeEntry{"BIT", FT::ftBoolean, 0, Sizing::None},
    TypeEntry{"DATE", FT::ftDate, 0, Sizing::None},
    TypeEntry{"TIME", FT::ftTime, 0, Sizing::None},
    TypeEntry{"DATETIME", FT::ftDateTime, 0, Sizing::None},
    TypeEntry{"DATETIME2", FT::ftDateTime, 0, Sizing::None},
    TypeEntry{"SMALLDATETIME", FT::ftDateTime, 0, Sizing::None},
    TypeEntry{"TIMESTAMP", FT::ftDateTime, 0, Sizing::None},
    // SQLite does not enforce sizes, so a text type without one is taken as
    // text of the default size rather than one character.
    TypeEntry{"CHAR", FT::ftFixedWideChar, 0, Sizing::Chars},
    TypeEntry{"NCHAR", FT::ftFixedWideChar, 0, Sizing::Chars},
    TypeEntry{"CHARACTER", FT::ftFixedWideChar, 0, Sizing::Chars},
    TypeEntry{"NATIVE CHARACTER", FT::ftFixedWideChar, 0, Sizing::Chars},
    TypeEntry{"VARCHAR", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"NVARCHAR", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"VARCHAR2", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"NVARCHAR2", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"CHARACTER VARYING", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"VARYING CHARACTER", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"NCHAR VARYING", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"NATIONAL CHARACTER VARYING", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"TEXT", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"STRING", FT::ftWideString, kDefaultTextSize, Sizing::Chars},
    TypeEntry{"CLOB", FT::ftWideMemo, 0, Sizing::None},
    TypeEntry{"MEMO", FT::ftWideMemo, 0, Sizing::None},
    TypeEntry{"NTEXT", FT::ftWideMemo, 0, Sizing::None},
    TypeEntry{"MEDIUMTEXT", FT::ftWideMemo, 0, Sizing::None},
    TypeEntry{"LONGTEXT", FT::ftWideMemo, 0, Sizing::None},
    TypeEntry{"BLOB", FT::ftBlob, 0, Sizing::None},
    TypeEntry{"LONGBLOB", FT::ftBlob, 0, Sizing::None},
    TypeEntry{"IMAGE", FT::ftBlob, 0, Sizing::None},
    TypeEntry{"BINARY", FT::ftBytes, 0, Sizing::Bytes},
    TypeEntry{"VARBINARY", FT::ftVarBytes, 0, Sizing::Bytes},
    TypeEntry{"GUID", FT::ftGuid, kGuidSize, Sizing::None},
    TypeEntry{"UUID", FT::ftGuid, kGuidSize, Sizing::None},
    TypeEntry{"UNIQUEIDENTIFIER", FT::ftGuid, kGuidSize, Sizing::None},
};

// Exact decimal types: precision and scale as declared (18,4 without them);
// a scale of 0 with fewer than 10 digits is an integer; more than 4 decimals
// or 20 and more digits need the wide decimal type.
void SetDecimalType(const DeclaredType& declared, ColumnInfo& column) {
  int precision = kDefaultDecimalPrecision;
  int scale = kDefaultDecimalScale;
  if (!declared.args.empty() && declared.args[0] > 0) {
    precision = declared.args[0];
    scale = declared.args.size() > 1 ? declared.args[1] : 0;
    if (scale > precision) precision = scale;
  }
  if (scale == 0 && precision < 10) {
    column.type = FieldType::ftInteger;
    return;
  }
  column.type = (scale > 4 || precision >= 20) ? FieldType::ftFMTBcd : FieldType::ftBCD;
  column.precision = precision;
  column.scale = scale;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// The table above first; names not in it by SQLite's affinity rules, in
// SQLite's order: containing INT → ftInteger; CHAR, CLOB or TEXT →
// ftWideString (size as declared, else 255); BLOB → ftBlob; REAL, FLOA or
// DOUB → ftFloat. An empty declared type (values of any storage class) and
// any other name (numeric affinity: "JSON", "YEAR", ...) map onto
// ftWideString 255: text shows as it is and numbers, kept in their own kind,
// still show as numbers, where a blob field would show nothing useful.
ColumnInfo ColumnInfoForDeclaredType(std::string_view declaredType) {
  const DeclaredType declared = SplitDeclaredType(declaredType);
  ColumnInfo column;
  const int declaredSize =
      (declared.sized && declared.args.size() == 1 && declared.args[0] > 0) ? declared.args[0] : 0;

  for (const TypeEntry& entry : kTypes) {
    if (entry.name != declared.name) continue;
    column.type = entry.type;
    column.size = entry.size;
    column.precision = entry.precision;
    column.scale = entry.scale;
    column.currency = entry.currency;
    switch (entry.sizing) {
      case Sizing::None:
        break;
      case Sizing::Chars:
        if (declaredSize > 0) {
          column.size = declaredSize;
        } else if (entry.type == FieldType::ftFixedWideChar) {
          column.type = FieldType::ftWideString;
          column.size = kDefaultTextSize;
        }
        break;
      case Sizing::Bytes:
        if (declaredSize > 0) {
          column.size = declaredSize;
        } else {
          column.type = FieldType::ftBlob;
        }
        break;
      case Sizing::Decimal:
        SetDecimalType(declared, column);
        break;
    }
    return column;
  }

  const std::string& name = declared.name;
  if (Contains(name, "INT")) {
    column.type = FieldType::ftInteger;
  } else if (Contains(name, "CHAR") || Contains(name, "CLOB") || Contains(name, "TEXT")) {
    column.type = FieldType::ftWideString;
    column.size = declaredSize > 0 ? declaredSize : kDefaultTextSize;
  } else if (Contains(name, "BLOB")) {
    column.type = FieldType::ftBlob;
  } else if (Contains(name, "REAL") || Contains(name, "FLOA") || Contains(name, "DOUB")) {
    column.type = FieldType::ftFloat;
  } else {
    column.type = FieldType::ftWideString;
    column.size = kDefaultTextSize;
  }
  return column;
}

namespace {

// ---------------------------------------------------------------------------
// Statements and errors

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct DatabaseDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

[[noreturn]] void RaiseSqliteError(sqlite3* db, int code, std::string_view context = {}) {
  std::string text(context);
  text += sqlite3_errmsg(db);
  throw ProviderError(ProviderErrorText(text, static_cast<unsigned>(code)));
}

// Prepares one statement; raises ProviderError with SQLite's text on failure.
Statement Prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    RaiseSqliteError(db, rc);
  }
  return Statement(statement);
}

// An identifier in double quotes with each quote doubled, so that any name
// reads as one identifier and never as SQL.
std::string QuotedIdentifier(std::string_view name) {
  std::string text = "\"";
  for (char c : name) {
    text += c;
    if (c == '"') text += '"';
  }
  text += '"';
  return text;
}

// ---------------------------------------------------------------------------
// Reading values

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr double kUnixEpochJulianDay = 2440587.5;
// SQLite's date functions cover years 0000-9999: Julian days 1721059.5 to 5373484.5.
constexpr double kMinJulianDay = 1721059.5;
constexpr double kMaxJulianDay = 5373484.5;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// How one column's cells are read: its value kind and, for decimals, the
// scale and 10^scale.
struct CellReader {
  ValueKind kind = ValueKind::Text;
  int scale = 0;
  std::int64_t scaleFactor = 1;  // 10^scale when it fits, else 0
};

// The text of a TEXT cell (or the text form of another).
std::string_view TextOf(sqlite3_value* cell) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_value_bytes(cell))};
}

// The cell as a value of its own storage class, for a cell whose storage
// does not match the column's kind: it is kept aside by the column as it is.
Value StoredValue(sqlite3_value* cell) {
  switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
      return Value{static_cast<std::int64_t>(sqlite3_value_int64(cell))};
    case SQLITE_FLOAT:
      return Value{sqlite3_value_double(cell)};
    case SQLITE_TEXT: {
      return Value{std::string(TextOf(cell))};
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(cell));
      const int size = sqlite3_value_bytes(cell);
      return Value{Bytes(data, data + size)};
    }
    default:
      return Value{};
  }
}

// The exact decimal of a text at the column's scale, or nullopt when the text
// is no number that fits. A number with more decimals than the scale is kept
// at its own scale (nothing is rounded away).
std::optional<Decimal> DecimalOfText(std::string_view text, const CellReader& reader) {
  const std::optional<Decimal> parsed = Decimal::Parse(text);
  if (!parsed) return std::nullopt;
  if (const std::optional<Decimal> rescaled = parsed->Rescaled(reader.scale);
      rescaled && *rescaled == *parsed) {
    return rescaled;
  }
  return parsed;
}

// Appends a REAL cell of a decimal column. SQLite stores 1234.56 in a MONEY
// column as the double nearest to it; the decimal meant is the shortest one
// that gives this double back. The fast path finds it without text when it
// has no more decimals than the column: n = round(x * 10^scale) is it when
// n / 10^scale (correctly rounded, both exact) gives x back. Otherwise the
// shortest decimal of the double is tried, then its 15 significant digits
// (the digits a double always holds: the double of 0.1 + 0.2 reads as 0.3).
// A value with more decimals than the column keeps its own scale; one with
// more digits than a decimal holds stays a double. No step rounds through
// binary floating point.
void AppendRealToDecimal(sqlite3_value* cell, const CellReader& reader, ValueColumn& column) {
  const double x = sqlite3_value_double(cell);
  if (!std::isfinite(x)) {
    column.AppendReal(x);
    return;
  }
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (reader.scaleFactor != 0) {
    const double factor = static_cast<double>(reader.scaleFactor);
    const double scaled = std::nearbyint(x * factor);
    if (std::fabs(scaled) < kExactLimit && scaled / factor == x) {
      column.AppendDecimal(Decimal{static_cast<std::int64_t>(scaled), reader.scale});
      return;
    }
  }
  char shortest[32];
  const auto shortestEnd = std::to_chars(shortest, shortest + sizeof shortest, x).ptr;
  const auto exact = DecimalOfText(std::string_view(shortest, shortestEnd - shortest), reader);
  if (exact && exact->scale == reader.scale) {
    column.AppendDecimal(*exact);
    return;
  }
  char digits15[32];
  const auto digitsEnd =
      std::to_chars(digits15, digits15 + sizeof digits15, x, std::chars_format::general, 15).ptr;
  if (const auto decimal =
          DecimalOfText(std::string_view(digits15, digitsEnd - digits15), reader)) {
    column.AppendDecimal(*decimal);
  } else if (exact) {
    column.AppendDecimal(*exact);
  } else {
    column.AppendReal(x);
  }
}

// Microseconds since 1970 of a Julian day number, if it is in SQLite's range.
std::optional<std::int64_t> MicrosOfJulianDay(double julianDay) {
  if (!(julianDay >= kMinJulianDay && julianDay <= kMaxJulianDay)) return std::nullopt;
  return std::llround((julianDay - kUnixEpochJulianDay) * static_cast<double>(kMicrosPerDay));
}

// Microseconds since 1970 of Unix seconds, if they are in years 0000-9999.
std::optional<std::int64_t> MicrosOfUnixSeconds(std::int64_t seconds) {
  constexpr std::int64_t kMinSeconds = -62'167'219'200;  // 0000-01-01
  constexpr std::int64_t kMaxSeconds = 253'402'300'799;  // 9999-12-31 23:59:59
  if (seconds < kMinSeconds || seconds > kMaxSeconds) return std::nullopt;
  return seconds * kMicrosPerSecond;
}

// Date and date-time cells: ISO text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"),
// a REAL Julian day number, or an INTEGER count of Unix seconds, as SQLite's
// own date functions accept them. A date with a time of day in a date column
// is kept as a date-time; anything else as stored.
Value DateOrDateTimeCell(sqlite3_value* cell, bool wantDate) {
  std::optional<std::int64_t> micros;
  switch (sqlite3_value_type(cell)) {
    case SQLITE_TEXT: {
      const std::string_view text = TextOf(cell);
      if (const auto date = Date::Parse(text)) {
        if (wantDate) return Value{*date};
        return Value{DateTime{std::int64_t{date->days} * kMicrosPerDay}};
      }
      if (const auto dateTime = DateTime::Parse(text)) micros = dateTime->micros;
      break;
    }
    case SQLITE_FLOAT:
      micros = MicrosOfJulianDay(sqlite3_value_double(cell));
      break;
    case SQLITE_INTEGER:
      micros = MicrosOfUnixSeconds(sqlite3_value_int64(cell));
      break;
    default:
      break;
  }
  if (!micros) return StoredValue(cell);
  if (wantDate && *micros % kMicrosPerDay == 0) {
    return Value{Date{static_cast<std::int32_t>(FloorDiv(*micros, kMicrosPerDay))}};
  }
  return Value{DateTime{*micros}};
}

bool EqualsNoCase(std::string_view text, std::string_view word) {
  return SameNameNoCase(text, word);
}

// Appends the cell of the current row to the column, read by the column's
// kind. A cell whose storage does not fit the kind is appended as a value of
// its own kind, which the column keeps aside; nothing is dropped.
void AppendCell(sqlite3_value* cell, const CellReader& reader, ValueColumn& column) {
  const int storage = sqlite3_value_type(cell);
  if (storage == SQLITE_NULL) {
    column.AppendNull();
    return;
  }
  switch (reader.kind) {
    case ValueKind::Integer:
      if (storage == SQLITE_INTEGER) {
        column.AppendInt(sqlite3_value_int64(cell));
        return;
      }
      break;
    case ValueKind::Float:
      if (storage == SQLITE_FLOAT) {
        column.AppendReal(sqlite3_value_double(cell));
        return;
      }
      if (storage == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_value_int64(cell);
        const double d = static_cast<double>(v);
        // Only integers a double holds exactly become doubles.
        if (d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == v) {
          column.AppendReal(d);
          return;
        }
      }
      break;
    case ValueKind::Decimal:
      if (storage == SQLITE_FLOAT) {
        AppendRealToDecimal(cell, reader, column);
        return;
      }
      if (storage == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_value_int64(cell);
        std::int64_t units = 0;
        if (reader.scaleFactor != 0 && !__builtin_mul_overflow(v, reader.scaleFactor, &units)) {
          column.AppendDecimal(Decimal{units, reader.scale});
        } else {
          column.AppendDecimal(Decimal{v, 0});
        }
        return;
      }
      if (storage == SQLITE_TEXT) {
        if (const auto decimal = DecimalOfText(TextOf(cell), reader)) {
          column.AppendDecimal(*decimal);
          return;
        }
      }
      break;
    case ValueKind::Text:
      if (storage == SQLITE_TEXT) {
        column.AppendText(TextOf(cell));
        return;
      }
      break;
    case ValueKind::Bool:
      if (storage == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_value_int64(cell);
        if (v == 0 || v == 1) {
          column.Append(Value{v == 1});
          return;
        }
      } else if (storage == SQLITE_TEXT) {
        const std::string_view text = TextOf(cell);
        if (EqualsNoCase(text, "true") || EqualsNoCase(text, "false")) {
          column.Append(Value{EqualsNoCase(text, "true")});
          return;
        }
      }
      break;
    case ValueKind::Date:
      column.Append(DateOrDateTimeCell(cell, true));
      return;
    case ValueKind::DateTime:
      column.Append(DateOrDateTimeCell(cell, false));
      return;
    case ValueKind::Time:
      if (storage == SQLITE_TEXT) {
        const std::string_view text = TextOf(cell);
        if (const auto time = Time::Parse(text)) {
          column.Append(Value{*time});
          return;
        }
        if (const auto dateTime = DateTime::Parse(text)) {
          column.Append(Value{*dateTime});
          return;
        }
      }
      break;
    case ValueKind::Bytes:
      break;  // blobs and anything else: as stored
  }
  column.Append(StoredValue(cell));
}

CellReader ReaderFor(const ColumnInfo& column) {
  CellReader reader;
  reader.kind = ValueKindOf(column);
  reader.scale = column.scale;
  reader.scaleFactor = 1;
  for (int i = 0; i < column.scale; ++i) {
    if (__builtin_mul_overflow(reader.scaleFactor, std::int64_t{10}, &reader.scaleFactor)) {
      reader.scaleFactor = 0;
      break;
    }
  }
  if (column.scale < 0) reader.scaleFactor = 0;
  return reader;
}

// Rows read before the text of a large table is measured.
constexpr std::size_t kTextSampleRows = 1024;

// Reserves each text column's storage for the expected rows, by the size of
// the text in the rows read so far and an eighth more, so that a large table
// fills its text without copying it over and over.
void ReserveTextByEstimate(Recordset& recordset, std::size_t expectedRows) {
  for (std::size_t c = 0; c < recordset.Columns().size(); ++c) {
    ValueColumn& column = recordset.MutableColumn(c);
    if (column.Kind() != ValueKind::Text && column.Kind() != ValueKind::Bytes) continue;
    const std::size_t sampled = column.Size();
    if (sampled == 0) continue;
    std::size_t bytes = 0;
    for (std::size_t row = 0; row < sampled; ++row) {
      if (column.TagAt(row) == ValueColumn::Tag::Normal) bytes += column.TextAt(row).size();
    }
    const std::size_t estimate =
        bytes / sampled * expectedRows + bytes % sampled * expectedRows / sampled;
    column.ReserveText(estimate + estimate / 8 + 4096);
  }
}

// The SQL name the table's own rowid is reached by, and whether a column of
// the table is that rowid (an INTEGER PRIMARY KEY). Empty when the table has
// no rowid (a WITHOUT ROWID table, a view).
struct RowIdentity {
  std::string alias;     // "rowid", "_rowid_" or "oid"; empty: none
  int aliasColumn = -1;  // the column that is the rowid, or -1
};

// The rowid is found by selecting it: SQLite names an INTEGER PRIMARY KEY
// column as its origin, the bare rowid "rowid". A column only counts as the
// rowid when it is the primary key too, since a column may itself be called
// "rowid" (and then hides the rowid under that name).
RowIdentity FindRowIdentity(sqlite3* db, const std::string& quotedTable,
                            const std::vector<ColumnInfo>& columns,
                            const std::vector<bool>& primaryKey) {
  RowIdentity identity;
  for (std::string_view alias : {"rowid", "_rowid_", "oid"}) {
    bool shadowed = false;
    for (const ColumnInfo& column : columns) {
      shadowed = shadowed || SameNameNoCase(column.name, alias);
    }
    if (shadowed) continue;  // a real column of that name hides the rowid

    const std::string sql = "SELECT " + std::string(alias) + " FROM " + quotedTable;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      return identity;  // no rowid at all
    }
    Statement statement(raw);
    const char* origin = sqlite3_column_origin_name(raw, 0);
    if (origin == nullptr) return identity;  // an expression (a view): no stored rowid
    identity.alias = alias;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (primaryKey[i] && SameNameNoCase(columns[i].name, origin)) {
        identity.aliasColumn = static_cast<int>(i);
      }
    }
    return identity;
  }
  return identity;
}

}  // namespace

// ---------------------------------------------------------------------------
// SqliteConnection

bool SqliteConnection::RecognisesHeader(std::string_view firstBytes) {
  static constexpr char kHeader[] = "SQLite format 3";  // followed by '\0'
  return firstBytes.size() >= sizeof kHeader &&
         std::memcmp(firstBytes.data(), kHeader, sizeof kHeader) == 0;
}

SqliteConnection::SqliteConnection(const std::string& path) {
  namespace fs = std::filesystem;
  if (path.empty()) throw ProviderError("No database file is named");
  // The absolute path, with "." and ".." and links of the existing part
  // resolved as the system resolves them.
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (fs::path resolved = fs::weakly_canonical(absolute, error); !error) absolute = resolved;
  path_ = absolute.string();

  const fs::file_status status = fs::status(absolute, error);
  if (status.type() == fs::file_type::not_found) {
    throw ProviderError(ProviderErrorText("Could not find file '" + path_ + "'", 0));
  }
  if (error) {
    throw ProviderError(
        ProviderErrorText("Could not open file '" + path_ + "': " + error.message(), 0));
  }
  if (status.type() == fs::file_type::directory) {
    throw ProviderError(ProviderErrorText("'" + path_ + "' is a folder, not a database file", 0));
  }

  // Never SQLITE_OPEN_CREATE: a file that vanished meanwhile is not made
  // anew. A write-protected file is opened for reading only.
  const int flags =
      ::access(path_.c_str(), W_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  // NOMUTEX: the connection is used by one thread at a time, so SQLite need
  // not lock it on every call (it does so per cell otherwise).
  int rc = sqlite3_open_v2(path_.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, DatabaseDeleter> db(raw);
  if (rc != SQLITE_OK) {
    const std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw ProviderError(ProviderErrorText("Could not open file '" + path_ + "': " + reason,
                                          static_cast<unsigned>(rc)));
  }
  sqlite3_busy_timeout(raw, 5000);  // wait for other programs using the file

  // Reading the schema now refuses a file that is not a database; reading
  // changes nothing in the file.
  rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    const std::string context = (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
                                    ? "File '" + path_ + "' is not a SQLite database: "
                                    : "Could not read file '" + path_ + "': ";
    RaiseSqliteError(raw, rc, context);
  }
  readOnly_ = sqlite3_db_readonly(raw, "main") == 1;
  db_ = db.release();
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

// Reads the whole table. The column list is the table's own (SELECT *), with
// each declared type mapped by ColumnInfoForDeclaredType; generated columns
// are read-only; the INTEGER PRIMARY KEY that is the rowid is the read-only
// ftAutoInc column, and a table whose rowid is not a column gets a hidden
// last column "rowid" (rowIdentifier) so that rows can be found again.
std::unique_ptr<Recordset> SqliteConnection::OpenTable(const std::string& tableName) {
  if (tableName.find('\0') != std::string::npos) {
    throw ProviderError("The table name contains a NUL character");
  }
  const std::string quotedTable = QuotedIdentifier(tableName);

  // The columns, with SQLite's error ("no such table: x") when there is no table.
  std::vector<ColumnInfo> columns;
  {
    Statement all = Prepare(db_, "SELECT * FROM " + quotedTable);
    const int count = sqlite3_column_count(all.get());
    columns.reserve(static_cast<std::size_t>(count) + 1);
    for (int c = 0; c < count; ++c) {
      const char* declared = sqlite3_column_decltype(all.get(), c);
      ColumnInfo column = ColumnInfoForDeclaredType(declared ? declared : "");
      const char* name = sqlite3_column_name(all.get(), c);
      column.name = name ? name : "";
      columns.push_back(std::move(column));
    }
  }

  // Generated columns cannot be written; the primary key tells the rowid.
  std::vector<bool> primaryKey(columns.size(), false);
  {
    Statement info = Prepare(db_, "SELECT name, hidden, pk FROM pragma_table_xinfo(?1)");
    sqlite3_bind_text(info.get(), 1, tableName.data(), static_cast<int>(tableName.size()),
                      SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      const std::string_view name = TextOf(sqlite3_column_value(info.get(), 0));
      const bool generated = sqlite3_column_int(info.get(), 1) >= 2;  // 2, 3: generated
      const bool key = sqlite3_column_int(info.get(), 2) != 0;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!SameNameNoCase(columns[c].name, name)) continue;
        if (generated) columns[c].updatable = false;
        primaryKey[c] = key;
      }
    }
    if (rc != SQLITE_DONE) RaiseSqliteError(db_, rc);
  }

  const RowIdentity identity = FindRowIdentity(db_, quotedTable, columns, primaryKey);
  std::string sql = "SELECT *";
  if (identity.aliasColumn >= 0) {
    ColumnInfo& column = columns[static_cast<std::size_t>(identity.aliasColumn)];
    column.type = FieldType::ftAutoInc;
    column.size = 0;
    column.precision = 0;
    column.scale = 0;
    column.currency = false;
    column.updatable = false;
    column.autoIncrement = true;
  } else if (!identity.alias.empty()) {
    ColumnInfo column;
    column.name = "rowid";
    column.type = FieldType::ftLargeint;
    column.updatable = false;
    column.rowIdentifier = true;
    columns.push_back(std::move(column));
    sql += ", " + identity.alias;
  }
  sql += " FROM " + quotedTable;

  std::vector<CellReader> readers;
  readers.reserve(columns.size());
  for (const ColumnInfo& column : columns) readers.push_back(ReaderFor(column));

  // Counting first costs a quick pass over the table's pages and saves
  // regrowing every column while the rows come in.
  auto recordset = std::make_unique<Recordset>(columns);
  std::size_t expectedRows = 0;
  {
    Statement count = Prepare(db_, "SELECT count(*) FROM " + quotedTable);
    if (sqlite3_step(count.get()) == SQLITE_ROW) {
      expectedRows = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
      recordset->Reserve(expectedRows);
    }
  }

  // Each cell is read through sqlite3_column_value once, then by its storage
  // class. The connection has no mutex (SQLITE_OPEN_NOMUTEX), and in that
  // mode SQLite makes no difference between protected and unprotected
  // values, so the sqlite3_value_* calls are allowed on it.
  Statement rows = Prepare(db_, sql);
  const int columnCount = static_cast<int>(columns.size());
  std::size_t rowsRead = 0;
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    for (int c = 0; c < columnCount; ++c) {
      AppendCell(sqlite3_column_value(rows.get(), c), readers[static_cast<std::size_t>(c)],
                 recordset->MutableColumn(static_cast<std::size_t>(c)));
    }
    recordset->FinishRow();
    if (++rowsRead == kTextSampleRows && expectedRows >= 4 * kTextSampleRows) {
      ReserveTextByEstimate(*recordset, expectedRows);
    }
  }
  if (rc != SQLITE_DONE) RaiseSqliteError(db_, rc);
  return recordset;
}

}  // namespace rowdesk
