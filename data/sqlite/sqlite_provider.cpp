#include "data/sqlite/sqlite_provider.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

#include "data/exception.h"
#include "data/names.h"
#include "data/sql_dialect.h"
#include "data/sqlite/sqlite_cells.h"
#include "data/sqlite/sqlite_recordset.h"
#include "data/table_name.h"
#include "data/value.h"

namespace rowdesk {

using sqlite::Prepare;
using sqlite::RaiseSqliteError;
using sqlite::Statement;
using sqlite::TextOf;

namespace {

// ---------------------------------------------------------------------------
// Declared types

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
          column.maxLength = declaredSize;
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
    column.maxLength = declaredSize;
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

// Whether SQLite takes the two names for one: it folds the case of ASCII
// letters only, so that "Ä" and "ä" name two columns of one table.
bool OneNameToSqlite(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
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
      shadowed = shadowed || SameNameIgnoringCase(column.name, alias);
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
      if (primaryKey[i] && OneNameToSqlite(columns[i].name, origin)) {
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

SqliteConnection::SqliteConnection(const std::string& path, OpenMode mode) {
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
  const int flags = mode == OpenMode::ReadWrite && ::access(path_.c_str(), W_OK) == 0
                        ? SQLITE_OPEN_READWRITE
                        : SQLITE_OPEN_READONLY;
  sqlite3* raw = nullptr;
  // NOMUTEX: the connection is used by one thread at a time, so SQLite need
  // not lock it on every call (it does so per cell otherwise).
  int rc = sqlite3_open_v2(path_.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // The busy handler lives as long as the handle, which recordsets share.
  auto busyWait = std::make_shared<sqlite::BusyWait>(kDefaultBusyTimeoutMs);
  sqlite::DatabaseHandle db(raw, [busyWait](sqlite3* handle) { sqlite3_close_v2(handle); });
  if (rc != SQLITE_OK) {
    const std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw ProviderError(ProviderErrorText("Could not open file '" + path_ + "': " + reason,
                                          static_cast<unsigned>(rc)));
  }
  busyWait->Install(raw);  // wait for other programs using the file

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
  db_ = std::move(db);
  busyWait_ = std::move(busyWait);
}

SqliteConnection::~SqliteConnection() = default;

std::vector<DatabaseFile> SqliteConnection::Files() const {
  return {{path_, "the database itself"},
          {path_ + "-journal", "the database's rollback journal"},
          {path_ + "-wal", "the database's write-ahead log"},
          {path_ + "-shm", "the index of the database's write-ahead log"}};
}

void SqliteConnection::SetBusyTimeout(int milliseconds) { busyWait_->SetTimeout(milliseconds); }

void SqliteConnection::SetLockWait(LockWait* lockWait) { busyWait_->SetLockWait(lockWait); }

void SqliteConnection::SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) {
  firstRowsTime_ = firstRowsTime;
}

namespace {

// Whether a statement with one or two text parameters finds a row. False when it
// cannot be run: the statement that reads the table then says why.
bool FindsRow(sqlite3* db, const char* sql, std::string_view first, std::string_view second = {}) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return false;
  }
  const Statement statement(raw);
  sqlite3_bind_text(raw, 1, first.data(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
  if (sqlite3_bind_parameter_count(raw) >= 2) {
    sqlite3_bind_text(raw, 2, second.data(), static_cast<int>(second.size()), SQLITE_TRANSIENT);
  }
  return sqlite3_step(raw) == SQLITE_ROW;
}

// The table a name given to OpenTable stands for. A table or view whose name
// is the whole text wins ("main.orders" may be one name); otherwise the text
// read as [schema.]name, quotes allowed, when that names a table or view;
// otherwise the whole text, which SQLite then reports as no such table.
QualifiedTableName ResolveTableName(sqlite3* db, const std::string& tableName) {
  constexpr const char* kNamed = "SELECT 1 FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE";
  constexpr const char* kNamedIn =
      "SELECT 1 FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE"
      " AND schema = ?2 COLLATE NOCASE";
  if (FindsRow(db, kNamed, tableName)) return {{}, tableName};
  std::optional<QualifiedTableName> parsed = ParseQualifiedTableName(tableName);
  if (parsed && (parsed->schema.empty() ? FindsRow(db, kNamed, parsed->name)
                                        : FindsRow(db, kNamedIn, parsed->name, parsed->schema))) {
    return std::move(*parsed);
  }
  return {{}, tableName};
}

// The columns SELECT * gives, each mapped by its declared type, with
// SQLite's error ("no such table: x") when there is no table. Preparing the
// statement reads no row.
std::vector<ColumnInfo> SelectedColumns(sqlite3* db, const std::string& quotedTable) {
  std::vector<ColumnInfo> columns;
  Statement all = Prepare(db, "SELECT * FROM " + quotedTable);
  const int count = sqlite3_column_count(all.get());
  columns.reserve(static_cast<std::size_t>(count) + 1);
  for (int c = 0; c < count; ++c) {
    const char* declared = sqlite3_column_decltype(all.get(), c);
    ColumnInfo column = ColumnInfoForDeclaredType(declared ? declared : "");
    const char* name = sqlite3_column_name(all.get(), c);
    column.name = name ? name : "";
    columns.push_back(std::move(column));
  }
  return columns;
}

// The name of `table` as the database stores it (its own spelling of a name
// found in any case), with its schema when one other than main was named;
// the name as resolved when the catalog does not have it.
std::string StoredTableName(sqlite3* db, const QualifiedTableName& table) {
  constexpr const char* kStored =
      "SELECT name FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE"
      " AND (?2 = '' OR schema = ?2 COLLATE NOCASE)"
      " ORDER BY schema = 'temp' DESC, schema = 'main' DESC LIMIT 1";
  std::string name = table.name;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, kStored, -1, &raw, nullptr) == SQLITE_OK) {
    const Statement statement(raw);
    sqlite3_bind_text(raw, 1, table.name.data(), static_cast<int>(table.name.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(raw, 2, table.schema.data(), static_cast<int>(table.schema.size()),
                      SQLITE_STATIC);
    if (sqlite3_step(raw) == SQLITE_ROW) {
      name.assign(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                  static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
    }
  } else {
    sqlite3_finalize(raw);
  }
  if (table.schema.empty() || SameNameIgnoringCase(table.schema, "main")) return name;
  return table.schema + "." + name;
}

}  // namespace

// Reads the whole table. The column list is the table's own (SELECT *), with
// each declared type mapped by ColumnInfoForDeclaredType; generated columns
// are read-only; the INTEGER PRIMARY KEY that is the rowid is the read-only
// ftAutoInc column, and a table whose rowid is not a column gets a hidden
// last column "rowid" (rowIdentifier) so that rows can be found again. A
// table without rowid finds its rows by its primary key; a view cannot find
// them at all, and so cannot be changed.
std::unique_ptr<Recordset> SqliteConnection::OpenTable(const std::string& tableName) {
  if (tableName.find('\0') != std::string::npos) {
    throw ProviderError("The table name contains a NUL character");
  }
  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  TableAccess access;
  access.tableName = tableName;
  const QualifiedTableName table = ResolveTableName(db, tableName);
  access.quotedTable = table.schema.empty()
                           ? QuotedIdentifier(table.name)
                           : QuotedIdentifier(table.schema) + "." + QuotedIdentifier(table.name);

  std::vector<ColumnInfo> columns = SelectedColumns(db, access.quotedTable);

  // Generated columns cannot be written; the primary key tells the rowid,
  // or, in a table without one, is what finds a row (in the key's order).
  std::vector<bool> primaryKey(columns.size(), false);
  std::vector<std::pair<int, std::size_t>> keyOrder;  // (place in the key, column)
  {
    Statement info = Prepare(db, table.schema.empty()
                                     ? "SELECT name, hidden, pk FROM pragma_table_xinfo(?1)"
                                     : "SELECT name, hidden, pk FROM pragma_table_xinfo(?1, ?2)");
    sqlite3_bind_text(info.get(), 1, table.name.data(), static_cast<int>(table.name.size()),
                      SQLITE_TRANSIENT);
    if (!table.schema.empty()) {
      sqlite3_bind_text(info.get(), 2, table.schema.data(), static_cast<int>(table.schema.size()),
                        SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      const std::string_view name = TextOf(sqlite3_column_value(info.get(), 0));
      const bool generated = sqlite3_column_int(info.get(), 1) >= 2;  // 2, 3: generated
      const int key = sqlite3_column_int(info.get(), 2);
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!OneNameToSqlite(columns[c].name, name)) continue;
        if (generated) columns[c].updatable = false;
        primaryKey[c] = key != 0;
        if (key != 0) keyOrder.emplace_back(key, c);
      }
    }
    if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  }

  const RowIdentity identity = FindRowIdentity(db, access.quotedTable, columns, primaryKey);
  access.selectList = "*";
  for (const ColumnInfo& column : columns) {
    access.columnSql.push_back(QuotedIdentifier(column.name));
  }
  if (identity.aliasColumn >= 0) {
    ColumnInfo& column = columns[static_cast<std::size_t>(identity.aliasColumn)];
    column.type = FieldType::ftAutoInc;
    column.size = 0;
    column.precision = 0;
    column.scale = 0;
    column.currency = false;
    column.updatable = false;
    column.autoIncrement = true;
    access.keyColumns.push_back(static_cast<std::size_t>(identity.aliasColumn));
  } else if (!identity.alias.empty()) {
    ColumnInfo column;
    column.name = "rowid";
    column.type = FieldType::ftLargeint;
    column.updatable = false;
    column.rowIdentifier = true;
    access.keyColumns.push_back(columns.size());
    access.columnSql.push_back(identity.alias);
    columns.push_back(std::move(column));
    access.selectList += ", " + identity.alias;
  } else {
    std::sort(keyOrder.begin(), keyOrder.end());
    for (const auto& [place, column] : keyOrder) access.keyColumns.push_back(column);
  }
  if (access.keyColumns.empty()) {
    access.readOnlyReason =
        "The rows of '" + tableName + "' cannot be changed: they have no key to be found again by";
  }

  auto recordset =
      std::make_unique<SqliteRecordset>(db_, busyWait_, std::move(columns), std::move(access));
  recordset->SetTableName(StoredTableName(db, table));
  if (firstRowsTime_) {
    recordset->StartReading(std::chrono::steady_clock::now() + *firstRowsTime_);
  } else {
    recordset->ReadAll();
  }
  return recordset;
}

std::vector<TableListing> SqliteConnection::ListTables() {
  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  Statement list =
      Prepare(db,
              "SELECT name, type = 'view' FROM main.sqlite_schema"
              " WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
              " ORDER BY name COLLATE NOCASE, name");
  std::vector<TableListing> tables;
  for (;;) {
    const int rc = sqlite3_step(list.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) RaiseSqliteError(db, rc);
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
    tables.push_back({name != nullptr ? name : "", sqlite3_column_int(list.get(), 1) != 0});
  }
  return tables;
}

namespace {

// A statement with text parameters ?1, ?2, ... bound to `texts`; raises
// ProviderError with SQLite's text when it cannot be prepared.
Statement PrepareWithTexts(sqlite3* db, const std::string& sql,
                           std::initializer_list<std::string_view> texts) {
  Statement statement = Prepare(db, sql);
  int index = 0;
  for (std::string_view text : texts) {
    sqlite3_bind_text(statement.get(), ++index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  return statement;
}

std::string TextColumn(sqlite3_stmt* statement, int column) {
  return std::string(TextOf(sqlite3_column_value(statement, column)));
}

// Where a resolved table lives, and what it is: the schema that holds it
// (where an unqualified name finds it: temp before main before attached
// files) and its kind ("table", "view", "virtual"). Empty when the catalog
// does not have it.
struct TablePlace {
  std::string schema;
  std::string type;
};

TablePlace PlaceOf(sqlite3* db, const QualifiedTableName& table) {
  Statement place =
      PrepareWithTexts(db,
                       "SELECT schema, type FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE"
                       " AND (?2 = '' OR schema = ?2 COLLATE NOCASE)"
                       " ORDER BY schema = 'temp' DESC, schema = 'main' DESC LIMIT 1",
                       {table.name, table.schema});
  const int rc = sqlite3_step(place.get());
  if (rc == SQLITE_ROW) return {TextColumn(place.get(), 0), TextColumn(place.get(), 1)};
  if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  return {};
}

// The primary key's columns of a table in `schema`, in key order.
std::vector<std::string> PrimaryKeyOf(sqlite3* db, const std::string& schema,
                                      const std::string& table) {
  Statement key = PrepareWithTexts(
      db, "SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk", {table, schema});
  std::vector<std::string> columns;
  int rc;
  while ((rc = sqlite3_step(key.get())) == SQLITE_ROW) columns.push_back(TextColumn(key.get(), 0));
  if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  return columns;
}

// The number of rows ANALYZE last counted in the table (the first number
// of each of its rows in sqlite_stat1: the table's rows, or, for a partial
// index, fewer); nullopt when the schema has no statistics or none for it.
std::optional<std::uint64_t> EstimatedRows(sqlite3* db, const std::string& schema,
                                           const std::string& table) {
  sqlite3_stmt* raw = nullptr;
  const std::string sql = "SELECT stat FROM " + QuotedIdentifier(schema) +
                          ".sqlite_stat1 WHERE tbl = ?1 COLLATE NOCASE";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;  // never analysed: no sqlite_stat1
  }
  const Statement stat(raw);
  sqlite3_bind_text(raw, 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  std::optional<std::uint64_t> rows;
  while (sqlite3_step(raw) == SQLITE_ROW) {
    const std::string_view text = TextOf(sqlite3_column_value(raw, 0));
    std::uint64_t number = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9';
         ++digits) {
      number = number * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    }
    if (digits > 0 && (!rows || number > *rows)) rows = number;
  }
  return rows;
}

}  // namespace

// The columns as pragma table_xinfo lists them, hidden columns of a virtual
// table left out as SELECT * leaves them out, each with the field type
// OpenTable gives it. The primary key as the pragma numbers it (a view has
// none); the foreign keys in the order they were declared, those that name
// no columns of their table referring to its primary key. SQLite keeps no
// names for foreign keys, and its only count of rows is ANALYZE's.
TableDescription SqliteConnection::DescribeTable(const std::string& tableName) {
  if (tableName.find('\0') != std::string::npos) {
    throw ProviderError("The table name contains a NUL character");
  }
  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  const QualifiedTableName table = ResolveTableName(db, tableName);
  const std::string quotedTable =
      table.schema.empty() ? QuotedIdentifier(table.name)
                           : QuotedIdentifier(table.schema) + "." + QuotedIdentifier(table.name);
  std::vector<ColumnInfo> columns = SelectedColumns(db, quotedTable);
  const TablePlace place = PlaceOf(db, table);
  const std::string schema =
      !place.schema.empty() ? place.schema : (table.schema.empty() ? "main" : table.schema);

  TableDescription description;
  std::vector<bool> primaryKey(columns.size(), false);
  std::vector<std::size_t> columnOf;                  // the column of each described column
  std::vector<std::pair<int, std::string>> keyOrder;  // (place in the key, name)
  {
    Statement info = PrepareWithTexts(
        db,
        "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, ?2)",
        {table.name, schema});
    int rc;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
      const int hidden = sqlite3_column_int(info.get(), 5);
      if (hidden == 1) continue;  // a virtual table's hidden column
      DescribedColumn column;
      column.name = TextColumn(info.get(), 0);
      column.declaredType = TextColumn(info.get(), 1);
      column.nullable = sqlite3_column_int(info.get(), 2) == 0;
      if (sqlite3_column_type(info.get(), 3) != SQLITE_NULL) {
        column.defaultValue = TextColumn(info.get(), 3);
      }
      column.generated = hidden >= 2;  // 2: virtual, 3: stored
      column.readOnly = column.generated;
      const int key = sqlite3_column_int(info.get(), 4);
      std::size_t found = columns.size();
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (OneNameToSqlite(columns[c].name, column.name)) found = c;
      }
      if (found < columns.size()) {
        column.fieldType = columns[found].type;
        primaryKey[found] = key != 0;
      }
      if (key != 0) keyOrder.emplace_back(key, column.name);
      columnOf.push_back(found);
      description.columns.push_back(std::move(column));
    }
    if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  }
  std::sort(keyOrder.begin(), keyOrder.end());
  for (auto& [order, name] : keyOrder) description.primaryKey.push_back(std::move(name));

  // The INTEGER PRIMARY KEY that is the rowid is numbered by SQLite and
  // never holds Null, whatever its declaration says.
  const RowIdentity identity = FindRowIdentity(db, quotedTable, columns, primaryKey);
  if (identity.aliasColumn >= 0) {
    for (std::size_t d = 0; d < description.columns.size(); ++d) {
      if (columnOf[d] != static_cast<std::size_t>(identity.aliasColumn)) continue;
      DescribedColumn& column = description.columns[d];
      column.fieldType = FieldType::ftAutoInc;
      column.autoIncrement = true;
      column.readOnly = true;
      column.nullable = false;
    }
  }

  if (place.type != "view") {
    Statement keys = PrepareWithTexts(db,
                                      "SELECT id, \"table\", \"from\", \"to\""
                                      " FROM pragma_foreign_key_list(?1, ?2) ORDER BY id DESC, seq",
                                      {table.name, schema});
    int rc;
    int current = -1;
    bool toPrimaryKey = false;
    auto finish = [&] {
      if (current < 0 || !toPrimaryKey) return;
      TableReference& reference = description.references.back();
      reference.referencedColumns = PrimaryKeyOf(db, schema, reference.referencedTable);
    };
    while ((rc = sqlite3_step(keys.get())) == SQLITE_ROW) {
      const int id = sqlite3_column_int(keys.get(), 0);
      if (id != current) {
        finish();
        current = id;
        toPrimaryKey = sqlite3_column_type(keys.get(), 3) == SQLITE_NULL;
        description.references.emplace_back();
        description.references.back().referencedTable = TextColumn(keys.get(), 1);
      }
      TableReference& reference = description.references.back();
      reference.columns.push_back(TextColumn(keys.get(), 2));
      if (!toPrimaryKey) reference.referencedColumns.push_back(TextColumn(keys.get(), 3));
    }
    if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
    finish();
    // The table referred to is in the table's own schema, named as the
    // database stores it.
    for (TableReference& reference : description.references) {
      reference.referencedTable = StoredTableName(db, {schema, reference.referencedTable});
    }
    description.estimatedRows = EstimatedRows(db, schema, table.name);
  }
  return description;
}

}  // namespace rowdesk
