#include "data/sqlite/sqlite_cells.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <variant>

#include "data/exception.h"
#include "data/names.h"

namespace rowdesk::sqlite {

// ---------------------------------------------------------------------------
// Statements and errors

namespace {

// Why SQLite could not open a file it needed, where its own words ("unable to
// open database file") do not say: a journal, WAL or shared-memory file
// beside the database that is a symbolic link (SQLite never follows one, so
// a planted link cannot redirect its writes), or the system's reason.
std::string CannotOpenReason(sqlite3* db) {
  namespace fs = std::filesystem;
  const char* file = sqlite3_db_filename(db, "main");
  if (file != nullptr && *file != '\0') {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      const std::string companion = std::string(file) + suffix;
      std::error_code error;
      if (fs::is_symlink(fs::symlink_status(companion, error))) {
        return " (the file '" + companion +
               "' beside the database is a symbolic link, which SQLite does not follow; "
               "remove it if no program of yours made it)";
      }
    }
  }
  if (const int system = sqlite3_system_errno(db); system != 0) {
    return " (" + std::generic_category().message(system) + ")";
  }
  return {};
}

}  // namespace

[[noreturn]] void RaiseSqliteError(sqlite3* db, int code, std::string_view context) {
  std::string text(context);
  const int extended = sqlite3_extended_errcode(db);
  std::string_view message = sqlite3_errmsg(db);
  // A message of blanks and full stops only (a trigger's RAISE(ABORT, ''))
  // says nothing: the engine's text for the code does.
  if (message.find_first_not_of(" .\t\r\n") == std::string_view::npos) {
    message = sqlite3_errstr(extended);
  }
  text += message;
  switch (extended) {
    case SQLITE_READONLY_DIRECTORY:
      // SQLite's own words do not say why a writable file refuses a write
      // when its folder is write-protected: the journal it needs cannot be
      // created.
      text +=
          " (the folder that holds the database file is write-protected, so SQLite cannot "
          "create the journal it writes through)";
      break;
    case SQLITE_READONLY_DBMOVED: {
      // "attempt to write a readonly database" would send the user looking
      // at the file's rights; the file itself is gone.
      const char* file = sqlite3_db_filename(db, "main");
      text = std::string(context) + "The database file '" + (file ? file : "") +
             "' is no longer there: it was deleted, moved or replaced since rowdesk opened it, "
             "so nothing can be written to it";
      break;
    }
    default:
      if ((extended & 0xff) == SQLITE_CANTOPEN) text += CannotOpenReason(db);
      break;
  }
  throw ProviderError(ProviderErrorText(text, static_cast<unsigned>(code)));
}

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

void Execute(sqlite3* db, const char* sql) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

std::string_view TextOf(sqlite3_value* cell) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_value_bytes(cell))};
}

namespace {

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

// The text of a date in SQLite's year 0000 (1 BC, which its date functions
// write so) in the form Date::Parse reads: "0000-03-15 10:00" is
// "0001-03-15 10:00 BC". Empty for any other text.
std::string YearZeroText(std::string_view text) {
  if (!text.starts_with("0000-")) return {};
  std::string read = "0001";
  read += text.substr(4);
  read += " BC";
  return read;
}

// Date and date-time cells: ISO text ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS",
// with " BC" after it for a year before Christ), a REAL Julian day number,
// or an INTEGER count of Unix seconds, as SQLite's own date functions accept
// them. A date with a time of day in a date column is kept as a date-time;
// anything else as stored.
Value DateOrDateTimeCell(sqlite3_value* cell, bool wantDate) {
  std::optional<std::int64_t> micros;
  switch (sqlite3_value_type(cell)) {
    case SQLITE_TEXT: {
      std::string_view text = TextOf(cell);
      const std::string yearZero = YearZeroText(text);
      if (!yearZero.empty()) text = yearZero;
      if (const auto date = Date::Parse(text)) {
        if (wantDate) return Value{*date};
        if (const auto midnight = DateTime::At(*date)) return Value{*midnight};
        break;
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

}  // namespace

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
        if (SameNameIgnoringCase(text, "true") || SameNameIgnoringCase(text, "false")) {
          column.Append(Value{SameNameIgnoringCase(text, "true")});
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

// ---------------------------------------------------------------------------
// Binding values

namespace {

// The whole number a decimal is, when it is one and fits 64 bits.
std::optional<std::int64_t> WholeNumberOf(const Decimal& value) {
  std::int64_t factor = 1;
  for (int i = 0; i < (value.scale < 0 ? -value.scale : value.scale); ++i) {
    if (__builtin_mul_overflow(factor, std::int64_t{10}, &factor)) return std::nullopt;
  }
  if (value.scale <= 0) {
    std::int64_t whole = 0;
    if (__builtin_mul_overflow(value.units, factor, &whole)) return std::nullopt;
    return whole;
  }
  if (value.units % factor != 0) return std::nullopt;
  return value.units / factor;
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

}  // namespace

void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const Value& value) {
  struct Binder {
    sqlite3_stmt* statement;
    int index;
    int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
    int operator()(bool b) const { return sqlite3_bind_int64(statement, index, b ? 1 : 0); }
    int operator()(std::int64_t i) const { return sqlite3_bind_int64(statement, index, i); }
    int operator()(double d) const { return sqlite3_bind_double(statement, index, d); }
    int operator()(const Decimal& d) const {
      // A whole amount as an integer keeps every digit (SQLite would turn a
      // whole REAL into an INTEGER in such a column anyway); any other as the
      // double nearest to it, which the readers give back as this decimal.
      if (const auto whole = WholeNumberOf(d)) return sqlite3_bind_int64(statement, index, *whole);
      return sqlite3_bind_double(statement, index, d.ToDouble());
    }
    int operator()(const std::string& s) const { return BindText(statement, index, s); }
    int operator()(const Date& d) const { return BindText(statement, index, d.ToString()); }
    int operator()(const Time& t) const { return BindText(statement, index, t.ToString()); }
    int operator()(const DateTime& t) const { return BindText(statement, index, t.ToString()); }
    int operator()(const Bytes& b) const {
      // An empty blob is bound as one: a null data pointer would bind NULL.
      if (b.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
      return sqlite3_bind_blob64(statement, index, b.data(), b.size(), SQLITE_TRANSIENT);
    }
  };
  const int rc = std::visit(Binder{statement, index}, value);
  if (rc != SQLITE_OK) RaiseSqliteError(db, rc);
}

// ---------------------------------------------------------------------------
// Reading rows

RowStream::RowStream(sqlite3* db, Statement rows, const std::vector<CellReader>& readers,
                     std::size_t expectedRows)
    : db_(db), rows_(std::move(rows)), readers_(&readers), expectedRows_(expectedRows) {}

void RowStream::Start() {
  rc_ = sqlite3_step(rows_.get());
  if (rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) RaiseSqliteError(db_, rc_);
}

// Each cell is read through sqlite3_column_value once, then by its storage
// class. The connection has no mutex (SQLITE_OPEN_NOMUTEX), and in that mode
// SQLite makes no difference between protected and unprotected values, so
// the sqlite3_value_* calls are allowed on it.
void RowStream::AppendRow(Recordset& recordset) {
  const std::vector<CellReader>& readers = *readers_;
  const int columnCount = static_cast<int>(readers.size());
  for (int c = 0; c < columnCount; ++c) {
    AppendCell(sqlite3_column_value(rows_.get(), c), readers[static_cast<std::size_t>(c)],
               recordset.MutableColumn(static_cast<std::size_t>(c)));
  }
  if (++rowsRead_ == kTextSampleRows && expectedRows_ >= 4 * kTextSampleRows) {
    ReserveTextByEstimate(recordset, expectedRows_);
  }
}

}  // namespace rowdesk::sqlite
