// Text assigned to a field of every type the SQLite provider maps. The table
// is a real one in a database file made at start-up; the record is edited,
// the text assigned to each field, and the change cancelled. Every field
// either takes the text or raises one of the system's exceptions, and what a
// field takes, written as plain text and assigned again, gives the same value.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/connection.h"
#include "data/exception.h"
#include "data/field.h"
#include "data/table.h"
#include "data/value.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

// One column of each declared type the provider maps onto its own field type
// (and a few that fall back on SQLite's affinity rules), with one record.
constexpr const char* kTableSql = R"(
CREATE TABLE every_type (
  id INTEGER PRIMARY KEY,
  int_col INT, big_col BIGINT, small_col SMALLINT, tiny_col TINYINT,
  real_col REAL, float_col FLOAT,
  dec_col DECIMAL(18,4), whole_col DECIMAL(9,0), wide_col NUMERIC(30,8), num_col NUMERIC,
  money_col MONEY, smallmoney_col SMALLMONEY,
  bool_col BOOLEAN,
  date_col DATE, time_col TIME, datetime_col DATETIME, stamp_col TIMESTAMP,
  char_col CHAR(5), varchar_col VARCHAR(20), text_col TEXT, memo_col CLOB,
  blob_col BLOB, binary_col BINARY(8), varbinary_col VARBINARY(8),
  guid_col GUID, json_col JSON, untyped_col
);
INSERT INTO every_type VALUES (1, 7, 8, 9, 10, 1.5, 2.5, '12.3400', 5, '1.00000001', '3.1', '9.99',
  '1.5', 1, '2024-02-29', '12:34:56', '2024-02-29 12:34:56', '2000-01-01 00:00:00',
  'abc', 'varchar', 'text', 'memo', x'0102', x'0304', x'0506',
  '{00000000-0000-0000-0000-000000000000}', '{}', 'untyped');
)";

struct OpenTable {
  Connection connection;
  Table table;
};

// Makes the database file, opens its table and removes the file again: the
// open connection keeps what it needs, and a run that is stopped leaves
// nothing behind.
OpenTable& TheTable() {
  static OpenTable* open = [] {
    char path[] = "/tmp/rowdesk-field-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    ::close(fd);
    sqlite3* db = nullptr;
    char* error = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK ||
        sqlite3_exec(db, kTableSql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "cannot make the table: %s\n", error ? error : sqlite3_errmsg(db));
      std::abort();
    }
    sqlite3_close(db);
    auto* result = new OpenTable;
    result->connection.SetConnectionString(std::string("Provider=SQLite;Data Source=") + path);
    result->table.SetConnection(&result->connection);
    result->table.SetTableName("every_type");
    result->connection.Open();
    result->table.Open();
    ::unlink(path);
    return result;
  }();
  return *open;
}

// Whether the plain text of the field's values reads back as the value: so
// for everything but bytes, whose text is hexadecimal.
bool TextReadsBack(const Value& value) { return !std::holds_alternative<Bytes>(value); }

void AssignText(Field& field, const std::string& text) {
  try {
    field.SetValue(Value{text});
  } catch (const Exception&) {
    return;
  }
  const Value taken = field.GetValue();
  if (IsNull(taken) || !TextReadsBack(taken)) return;
  const std::string written = ToText(taken);
  try {
    field.SetValue(Value{written});
  } catch (const Exception& error) {
    ROWDESK_FUZZ_CHECK(false, "field %s refuses its own text [%s]: %s", field.FieldName().c_str(),
                       written.c_str(), error.what());
  }
  const Value again = field.GetValue();
  ROWDESK_FUZZ_CHECK(again.index() == taken.index() && CompareValues(again, taken) == 0,
                     "field %s: [%s] reads back as [%s]", field.FieldName().c_str(),
                     written.c_str(), ToText(again).c_str());
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  Table& table = fuzz::TheTable().table;
  const std::string text(fuzz::InputText(data, size));
  table.Edit();
  for (const auto& field : table.Fields()) {
    if (field->ReadOnly()) continue;
    fuzz::AssignText(*field, text);
  }
  table.Cancel();
  return 0;
}
