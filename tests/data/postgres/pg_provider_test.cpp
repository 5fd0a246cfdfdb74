// The PostgreSQL provider against a real server (tests/support/
// pg_test_server.h): what each column type reads as and writes back as, what
// the server holds after each write (read back over a connection of its own),
// and what survives each way a write can fail.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/connection.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"
#include "data/recordset.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_test_server.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;
using testing::PgTestServer;

constexpr const char* kRowChanged =
    "ProviderError: The row was changed or deleted by another user since it was read";

std::unique_ptr<ProviderConnection> Open(const std::string& connectionString,
                                         const PasswordRequest& request = {}) {
  return OpenProvider(ConnectionString::Parse(connectionString), request);
}

RowChange Change(std::size_t column, Value value) {
  RowChange change;
  change.columns.push_back(column);
  change.values.push_back(std::move(value));
  return change;
}

// The one value of a query, as the server writes it ("<null>" for Null).
std::string One(PgTestServer& server, const std::string& db, const std::string& sql) {
  const PgTestServer::Rows rows = server.Query(db, sql);
  if (rows.size() != 1 || rows[0].size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
  return rows[0][0].value_or("<null>");
}

class PgProviderTest : public ::testing::Test {
 protected:
  PgTestServer& server_ = PgTestServer::Shared();
  const std::string db_ = server_.CreateDatabase();
  std::string Connection(const std::string& user = "postgres") const {
    return server_.SocketConnectionString(db_, user);
  }
};

// ---------------------------------------------------------------------------
// Types

struct TypeCase {
  const char* sqlType;
  const char* literal;  // the value the row starts with, as SQL
  FieldType fieldType;
  Value read;              // what the recordset reads
  Value written;           // what is then written through the recordset
  const char* serverText;  // what the server then holds, as col::text
};

Value Text(const char* text) { return Value{std::string(text)}; }

const TypeCase kTypes[] = {
    {"smallint", "-32768", FieldType::ftSmallint, Value{std::int64_t{-32768}},
     Value{std::int64_t{32767}}, "32767"},
    {"integer", "2147483647", FieldType::ftInteger, Value{std::int64_t{2147483647}},
     Value{std::int64_t{-2147483647 - 1}}, "-2147483648"},
    {"bigint", "-9223372036854775808", FieldType::ftLargeint, Value{std::int64_t{INT64_MIN}},
     Value{std::int64_t{INT64_MAX}}, "9223372036854775807"},
    {"numeric(12,2)", "1234567890.12", FieldType::ftBCD, Value{Decimal{123456789012, 2}},
     Value{Decimal{-5, 2}}, "-0.05"},
    {"numeric(18,6)", "-123456789012.345678", FieldType::ftFMTBcd,
     Value{Decimal{-123456789012345678, 6}}, Value{Decimal{1, 6}}, "0.000001"},
    {"numeric", "123456789012345678901234.5", FieldType::ftFMTBcd,
     Text("123456789012345678901234.5"), Text("98765432109876543210.000000001"),
     "98765432109876543210.000000001"},
    {"money", "'12345.67'", FieldType::ftBCD, Value{Decimal{1234567, 2}}, Value{Decimal{-99, 2}},
     "-$0.99"},
    {"real", "1.1", FieldType::ftFloat, Value{double{1.1f}}, Value{double{0.1f}}, "0.1"},
    {"double precision", "0.1", FieldType::ftFloat, Value{0.1}, Value{1.0000000000000002},
     "1.0000000000000002"},
    {"boolean", "true", FieldType::ftBoolean, Value{true}, Value{false}, "false"},
    {"text", "'naïve 村 \"q\" ''s'''", FieldType::ftWideString, Text("naïve 村 \"q\" 's'"),
     Text("line\nbreak\ttab"), "line\nbreak\ttab"},
    {"varchar(8)", "'abc'", FieldType::ftWideString, Text("abc"), Text("12345678"), "12345678"},
    {"char(4)", "'ab'", FieldType::ftFixedWideChar, Text("ab  "), Text("wxyz"), "wxyz"},
    {"date", "'2024-02-29'", FieldType::ftDate, Value{Date::FromYmd(2024, 2, 29)},
     Value{Date::FromYmd(1, 1, 1)}, "0001-01-01"},
    {"date", "'0044-03-15 BC'", FieldType::ftDate, Value{Date::FromYmd(-43, 3, 15)},
     Value{Date::FromYmd(-43, 3, 16)}, "0044-03-16 BC"},
    {"time", "'23:59:59.999999'", FieldType::ftTime, Value{Time{86'399'999'999}}, Value{Time{1}},
     "00:00:00.000001"},
    {"timestamp", "'1999-12-31 23:59:59.5'", FieldType::ftDateTime,
     Value{*DateTime::Parse("1999-12-31 23:59:59.5")},
     Value{*DateTime::Parse("2038-01-19 03:14:08")}, "2038-01-19 03:14:08"},
    {"timestamptz", "'2024-06-01 12:00:00+00'", FieldType::ftDateTime,
     Value{*DateTime::Parse("2024-06-01 13:00:00")}, Value{*DateTime::Parse("2024-01-01 00:30:00")},
     "2024-01-01 00:30:00+01"},
    // The ends of PostgreSQL's ranges: exact values where rowdesk's types
    // hold them, else the server's own text, which writes back as it was. A
    // timestamptz past the last local timestamp is read without a move the
    // server would refuse.
    {"timestamp", "'294276-12-31 23:59:59.999999'", FieldType::ftDateTime,
     Text("294276-12-31 23:59:59.999999"), Value{DateTime{INT64_MAX}},
     "294247-01-10 04:00:54.775807"},
    {"timestamp", "'294247-01-10 04:00:54.775807'", FieldType::ftDateTime,
     Value{DateTime{INT64_MAX}}, Text("294276-12-31 23:59:59.5"), "294276-12-31 23:59:59.5"},
    {"timestamp", "'4714-11-24 00:00:00 BC'", FieldType::ftDateTime,
     Value{*DateTime::Parse("4714-11-24 00:00:00 BC")},
     Value{*DateTime::Parse("0044-03-15 10:00:00.25 BC")}, "0044-03-15 10:00:00.25 BC"},
    {"date", "'5874897-12-31'", FieldType::ftDate, Value{*Date::Parse("5874897-12-31")},
     Value{*Date::Parse("4714-11-24 BC")}, "4714-11-24 BC"},
    {"date", "'4714-11-24 BC'", FieldType::ftDate, Value{*Date::Parse("4714-11-24 BC")},
     Value{*Date::Parse("5874897-12-31")}, "5874897-12-31"},
    {"date", "'infinity'", FieldType::ftDate, Text("infinity"), Text("-infinity"), "-infinity"},
    {"timestamptz", "'294276-12-31 23:59:59.999999+00'", FieldType::ftDateTime,
     Text("294277-01-01 00:59:59.999999+01"), Value{*DateTime::Parse("4714-11-24 01:00:00 BC")},
     "4714-11-24 01:00:00+01 BC"},
    {"timestamptz", "'4714-11-24 00:00:00+00 BC'", FieldType::ftDateTime,
     Value{*DateTime::Parse("4714-11-24 01:00:00 BC")}, Text("294277-01-01 00:59:59.999999+01"),
     "294277-01-01 00:59:59.999999+01"},
    {"timestamptz", "'infinity'", FieldType::ftDateTime, Text("infinity"), Text("-infinity"),
     "-infinity"},
    {"interval", "'1 day 02:03:04'", FieldType::ftWideString, Text("1 day 02:03:04"),
     Text("-3 mons"), "-3 mons"},
    {"bytea", "'\\x00ff10'", FieldType::ftBlob, Value{Bytes{0x00, 0xff, 0x10}}, Value{Bytes{}},
     "\\x"},
    {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", FieldType::ftGuid,
     Text("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), Text("00000000-0000-0000-0000-000000000001"),
     "00000000-0000-0000-0000-000000000001"},
    {"json", "'{\"a\": [1, 2]}'", FieldType::ftWideString, Text("{\"a\": [1, 2]}"), Text("[true]"),
     "[true]"},
    {"jsonb", "'{\"b\":1,\"a\":2}'", FieldType::ftWideString, Text("{\"a\": 2, \"b\": 1}"),
     Text("{\"z\": null}"), "{\"z\": null}"},
    {"mood", "'ok'", FieldType::ftWideString, Text("ok"), Text("happy"), "happy"},
    {"integer[]", "'{1,NULL,3}'", FieldType::ftWideString, Text("{1,NULL,3}"), Text("{}"), "{}"},
    {"text[]", "ARRAY['a b', 'c\"']", FieldType::ftWideString, Text("{\"a b\",\"c\\\"\"}"),
     Text("{x}"), "{x}"},
};

// Each type: read exactly, written back exactly, and Null read and written
// as Null, never as an empty value. The session runs in a zone an hour east
// of UTC, so that a timestamptz shows and is written in that zone.
TEST_F(PgProviderTest, EachTypeReadsAndWritesBackExactly) {
  server_.Exec(db_, "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')");
  for (const TypeCase& type : kTypes) {
    SCOPED_TRACE(std::string(type.sqlType) + " " + type.literal);
    server_.Exec(db_, "DROP TABLE IF EXISTS t; CREATE TABLE t (id int PRIMARY KEY, v " +
                          std::string(type.sqlType) + "); INSERT INTO t VALUES (1, " +
                          type.literal + "), (2, NULL)");
    auto connection = Open(Connection() + ";options=-c TimeZone=Etc/GMT-1");
    auto rows = connection->OpenTable("t");
    ASSERT_EQ(rows->RowCount(), 2u);
    ASSERT_TRUE(rows->CanModify()) << rows->ReadOnlyReason();
    const std::size_t first = rows->GetValue(0, 0) == Value{std::int64_t{1}} ? 0 : 1;
    EXPECT_EQ(rows->Columns()[1].type, type.fieldType) << FieldTypeName(rows->Columns()[1].type);
    EXPECT_TRUE(SameValue(rows->GetValue(first, 1), type.read))
        << ToText(rows->GetValue(first, 1)) << " (kind " << rows->GetValue(first, 1).index() << ")";
    EXPECT_TRUE(IsNull(rows->GetValue(1 - first, 1)));

    rows->UpdateRow(first, Change(1, type.written));
    EXPECT_TRUE(SameValue(rows->GetValue(first, 1), type.written))
        << ToText(rows->GetValue(first, 1));
    EXPECT_EQ(One(server_, db_, "SET TimeZone = 'Etc/GMT-1'; SELECT v::text FROM t WHERE id = 1"),
              type.serverText);
    // Null back and forth.
    rows->UpdateRow(first, Change(1, Value{}));
    rows->UpdateRow(1 - first, Change(1, type.written));
    EXPECT_EQ(One(server_, db_, "SELECT count(*) FROM t WHERE v IS NULL AND id = 1"), "1");
  }
}

TEST_F(PgProviderTest, TextNullAndEmptyStayApart) {
  server_.Exec(
      db_, "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, ''), (2, NULL)");
  auto rows = Open(Connection())->OpenTable("t");
  for (std::size_t r = 0; r < 2; ++r) {
    const bool empty = rows->GetValue(r, 0) == Value{std::int64_t{1}};
    EXPECT_EQ(IsNull(rows->GetValue(r, 1)), !empty);
  }
}

// A type without a field of its own shows its text, read-only; generated and
// always-identity columns are read-only; a serial is filled by the server.
TEST_F(PgProviderTest, UnmappedAndServerFilledColumns) {
  server_.Exec(
      db_,
      "CREATE TABLE t (id serial PRIMARY KEY, p point, g int GENERATED ALWAYS AS (id * 2) STORED,"
      " a int GENERATED ALWAYS AS IDENTITY, made timestamp DEFAULT '2020-01-01',"
      " note text);"
      "INSERT INTO t (p) VALUES ('(1,2)')");
  auto rows = Open(Connection())->OpenTable("t");
  const auto& columns = rows->Columns();
  ASSERT_EQ(columns.size(), 6u);
  EXPECT_EQ(rows->GetValue(0, 1), Text("(1,2)"));
  EXPECT_FALSE(columns[1].updatable);
  EXPECT_FALSE(columns[2].updatable);
  EXPECT_FALSE(columns[3].updatable);
  EXPECT_TRUE(columns[0].autoIncrement);
  EXPECT_EQ(columns[0].type, FieldType::ftAutoInc);

  // Read back with RETURNING: the serial, the generated column, the default.
  const Bookmark added = rows->InsertRow(rows->RowCount(), Change(5, Text("new")));
  const std::size_t at = *rows->PositionOf(added);
  EXPECT_EQ(rows->GetValue(at, 0), Value{std::int64_t{2}});
  EXPECT_EQ(rows->GetValue(at, 2), Value{std::int64_t{4}});
  EXPECT_EQ(rows->GetValue(at, 4), Value{*DateTime::Parse("2020-01-01 00:00:00")});
  // A trigger's change shows at once too.
  server_.Exec(db_,
               "CREATE FUNCTION shout() RETURNS trigger LANGUAGE plpgsql AS"
               " $$BEGIN NEW.note := upper(NEW.note); RETURN NEW; END$$;"
               "CREATE TRIGGER shout BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION shout()");
  rows->UpdateRow(at, Change(5, Text("quiet")));
  EXPECT_EQ(rows->GetValue(at, 5), Text("QUIET"));
  EXPECT_EQ(One(server_, db_, "SELECT note FROM t WHERE id = 2"), "QUIET");
}

// A timestamptz shows the date and time it is in the session's zone, as
// psql shows it: past what a date-time holds (the last instant PostgreSQL
// holds is past the last timestamp east of UTC), as the server's text with
// the zone's offset, in place of failing the whole table; the zone's offset
// in seconds before its standard time (Kolkata's +05:53:28 in 4714 BC) counts
// too. The row around such a value posts as any other, and the value written
// back is the same instant.
TEST_F(PgProviderTest, EveryTimestamptzReadsInTheSessionsZoneWithoutFailingTheTable) {
  struct Zone {
    const char* name;
    Value ordinary;  // 2024-06-01 12:00 UTC
    Value last;      // 294276-12-31 23:59:59.999999 UTC
    Value first;     // 4714-11-24 00:00 UTC BC
  };
  const Zone zones[] = {
      {"Asia/Kolkata", Value{*DateTime::Parse("2024-06-01 17:30:00")},
       Text("294277-01-01 05:29:59.999999+05:30"),
       Value{*DateTime::Parse("4714-11-24 05:53:28 BC")}},
      {"America/New_York", Value{*DateTime::Parse("2024-06-01 08:00:00")},
       Text("294276-12-31 18:59:59.999999-05"), Value{*DateTime::Parse("4714-11-23 19:03:58 BC")}},
      {"UTC", Value{*DateTime::Parse("2024-06-01 12:00:00")},
       Text("294276-12-31 23:59:59.999999+00"), Value{*DateTime::Parse("4714-11-24 00:00:00 BC")}},
  };
  server_.Exec(
      db_,
      "CREATE TABLE t (id int PRIMARY KEY, v timestamptz, note text);"
      "INSERT INTO t VALUES (1, '2024-06-01 12:00:00+00', 'a'),"
      " (2, '294276-12-31 23:59:59.999999+00', 'b'), (3, '4714-11-24 00:00:00+00 BC', 'c'),"
      " (4, NULL, 'd')");
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.name);
    auto rows = Open(Connection() + ";options=-c TimeZone=" + zone.name)->OpenTable("t");
    ASSERT_EQ(rows->RowCount(), 4u);
    std::size_t at[5] = {};
    for (std::size_t r = 0; r < 4; ++r) at[std::get<std::int64_t>(rows->GetValue(r, 0))] = r;
    EXPECT_TRUE(SameValue(rows->GetValue(at[1], 1), zone.ordinary))
        << ToText(rows->GetValue(at[1], 1));
    EXPECT_TRUE(SameValue(rows->GetValue(at[2], 1), zone.last)) << ToText(rows->GetValue(at[2], 1));
    EXPECT_TRUE(SameValue(rows->GetValue(at[3], 1), zone.first))
        << ToText(rows->GetValue(at[3], 1));

    for (const std::size_t id : {1, 2, 3}) {
      rows->UpdateRow(at[id], Change(2, Text(zone.name)));
      rows->UpdateRow(at[4], Change(1, rows->GetValue(at[id], 1)));
      EXPECT_TRUE(SameValue(rows->GetValue(at[4], 1), rows->GetValue(at[id], 1)));
      EXPECT_EQ(One(server_, db_,
                    "SELECT count(*) FROM t a, t b WHERE a.id = 4 AND b.id = " +
                        std::to_string(id) + " AND a.v = b.v"),
                "1");
    }
    rows->UpdateRow(at[4], Change(1, Value{}));
  }
  // A date-time before the first timestamp is refused in the server's words,
  // and the row keeps its value.
  auto rows = Open(Connection())->OpenTable("t");
  const Value before = rows->GetValue(0, 1);
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(0, Change(1, Value{DateTime{INT64_MIN}})); }),
            "ProviderError: timestamp out of range: \"290309-12-21 19:59:05.224192 BC\"");
  EXPECT_TRUE(SameValue(rows->GetValue(0, 1), before));
}

// ---------------------------------------------------------------------------
// Names and listing

TEST_F(PgProviderTest, OpensTablesBySchemaQualifiedAndQuotedNames) {
  server_.Exec(
      db_,
      "CREATE SCHEMA sales; CREATE TABLE sales.\"order lines\" (id int PRIMARY KEY);"
      "INSERT INTO sales.\"order lines\" VALUES (7);"
      "CREATE TABLE public.orders (id int PRIMARY KEY); INSERT INTO orders VALUES (1), (2);"
      "CREATE TABLE \"Mixed\" (id int PRIMARY KEY); CREATE VIEW v AS SELECT * FROM orders");
  auto connection = Open(Connection());
  EXPECT_EQ(connection->OpenTable("public.orders")->RowCount(), 2u);
  EXPECT_EQ(connection->OpenTable("Public.Orders")->RowCount(), 2u);
  EXPECT_EQ(connection->OpenTable("sales.\"order lines\"")->RowCount(), 1u);
  EXPECT_EQ(connection->OpenTable("Mixed")->RowCount(), 0u);
  EXPECT_EQ(connection->OpenTable("mixed")->RowCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { connection->OpenTable("orders; DROP TABLE orders"); }),
            "ProviderError: relation \"orders; DROP TABLE orders\" does not exist");
  EXPECT_EQ(One(server_, db_, "SELECT count(*) FROM orders"), "2");

  std::vector<std::string> names;
  for (const TableListing& table : connection->ListTables()) {
    names.push_back(table.name + (table.view ? " (view)" : ""));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Mixed", "orders", "sales.\"order lines\"", "v (view)"}));
}

// ---------------------------------------------------------------------------
// Writing and its conflicts

TEST_F(PgProviderTest, TwoClientsEditingOneRowConflictAndNothingIsOverwritten) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'a')");
  auto first = Open(Connection())->OpenTable("t");
  auto second = Open(Connection())->OpenTable("t");
  first->UpdateRow(0, Change(1, Text("first")));
  EXPECT_EQ(ErrorOf([&] { second->UpdateRow(0, Change(1, Text("second"))); }), kRowChanged);
  EXPECT_EQ(second->GetValue(0, 1), Text("a"));
  EXPECT_EQ(ErrorOf([&] { second->DeleteRow(0); }), kRowChanged);
  EXPECT_EQ(One(server_, db_, "SELECT v FROM t"), "first");
  // Read again, the second client writes over what it now sees.
  second->Requery(0);
  second->UpdateRow(0, Change(1, Text("second")));
  EXPECT_EQ(One(server_, db_, "SELECT v FROM t"), "second");
  // A row deleted by the other is a conflict too, and a delete of one's own
  // that succeeds removes exactly that row.
  second->DeleteRow(0);
  EXPECT_EQ(ErrorOf([&] { first->UpdateRow(0, Change(1, Text("again"))); }), kRowChanged);
  EXPECT_EQ(One(server_, db_, "SELECT count(*) FROM t"), "0");
}

// Four processes add one to counters many times each, every conflict read
// again and retried: no increment is lost.
TEST_F(PgProviderTest, FourProcessesIncrementingCountersLoseNoUpdate) {
  server_.Exec(db_,
               "CREATE TABLE counters (id int PRIMARY KEY, n bigint NOT NULL);"
               "INSERT INTO counters VALUES (1, 0), (2, 0)");
  constexpr int kProcesses = 4;
  constexpr int kIncrements = 40;
  const std::string connectionString = Connection();
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int status = 0;
      try {
        auto rows = Open(connectionString)->OpenTable("counters");
        for (int i = 0; i < kIncrements; ++i) {
          const std::size_t row = static_cast<std::size_t>(i % 2);
          for (;;) {
            try {
              const auto n = std::get<std::int64_t>(rows->GetValue(row, 1));
              rows->UpdateRow(row, Change(1, Value{n + 1}));
              break;
            } catch (const ProviderError&) {
              rows->Requery(std::nullopt);
            }
          }
        }
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(One(server_, db_, "SELECT sum(n) FROM counters"),
            std::to_string(kProcesses * kIncrements));
}

// What the server refuses reaches the caller in the server's words, and the
// recordset keeps its rows exactly as before.
TEST_F(PgProviderTest, ServerErrorsKeepTheRecordsetAsItWas) {
  server_.Exec(db_,
               "CREATE TABLE t (id int PRIMARY KEY, v int CHECK (v >= 0), name text UNIQUE);"
               "INSERT INTO t VALUES (1, 1, 'a'), (2, 2, 'b');"
               "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS"
               " $$BEGIN IF NEW.v = 99 THEN PERFORM pg_sleep(5); END IF; RETURN NEW; END$$;"
               "CREATE TRIGGER slow BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION slow()");
  auto rows = Open(Connection() + ";options=-c statement_timeout=300")->OpenTable("t");
  const std::size_t second = rows->GetValue(0, 0) == Value{std::int64_t{2}} ? 0 : 1;
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(second, Change(2, Text("a"))); }),
            "ProviderError: duplicate key value violates unique constraint \"t_name_key\". "
            "Key (name)=(a) already exists");
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(second, Change(1, Value{std::int64_t{-1}})); }),
            "ProviderError: new row for relation \"t\" violates check constraint \"t_v_check\". "
            "Failing row contains (2, -1, b)");
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(second, Change(1, Value{std::int64_t{99}})); }),
            "ProviderError: canceling statement due to statement timeout");
  EXPECT_EQ(ErrorOf([&] { rows->InsertRow(0, Change(0, Value{std::int64_t{1}})); }),
            "ProviderError: duplicate key value violates unique constraint \"t_pkey\". "
            "Key (id)=(1) already exists");
  EXPECT_EQ(
      ErrorOf([&] { rows->UpdateRow(second, Change(2, Value{std::string("cut\0here", 8)})); }),
      "ConvertError: PostgreSQL text cannot hold a NUL character");
  EXPECT_EQ(rows->RowCount(), 2u);
  EXPECT_EQ(rows->GetValue(second, 2), Text("b"));
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(id || ':' || v || name, ',' ORDER BY id) FROM t"),
            "1:1a,2:2b");
  // The connection is still good for the next write.
  rows->UpdateRow(second, Change(1, Value{std::int64_t{3}}));
  EXPECT_EQ(One(server_, db_, "SELECT v FROM t WHERE id = 2"), "3");
}

// A batch whose connection is lost before its commit (the server ends it
// in the second row's trigger) writes nothing, its first row included, and
// its error says so; the recordset keeps its rows, and the next batch
// connects again and is written.
TEST_F(PgProviderTest, ABatchWhoseConnectionIsLostWritesNothing) {
  server_.Exec(
      db_,
      "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'a'), (2, 'b');"
      "CREATE FUNCTION ending() RETURNS trigger LANGUAGE plpgsql AS"
      " $$BEGIN IF NEW.v = 'end' THEN PERFORM pg_terminate_backend(pg_backend_pid());"
      " END IF; RETURN NEW; END$$;"
      "CREATE TRIGGER ending BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION ending()");
  auto rows = Open(Connection())->OpenTable("t");
  const std::size_t first = rows->GetValue(0, 0) == Value{std::int64_t{1}} ? 0 : 1;
  const std::size_t second = 1 - first;
  const auto batch = [&](const char* secondValue) {
    return std::vector<RowWrite>{{RowWrite::Kind::Update, first, Change(1, Text("mine"))},
                                 {RowWrite::Kind::Update, second, Change(1, Text(secondValue))},
                                 {RowWrite::Kind::Insert, 0, Change(0, Value{std::int64_t{3}})}};
  };

  const std::string error = ErrorOf([&] { rows->ApplyBatch(batch("end")); });
  EXPECT_EQ(error.rfind("ProviderError: The connection to the server was lost", 0), 0u) << error;
  EXPECT_NE(error.find("; nothing of the batch was written"), std::string::npos) << error;
  EXPECT_EQ(rows->RowCount(), 2u);
  EXPECT_EQ(rows->GetValue(first, 1), Text("a"));
  EXPECT_EQ(rows->GetValue(second, 1), Text("b"));
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(id || v, ',' ORDER BY id) FROM t"), "1a,2b");

  rows->ApplyBatch(batch("theirs"));
  EXPECT_EQ(rows->RowCount(), 3u);
  EXPECT_EQ(rows->GetValue(second, 1), Text("theirs"));
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(id || coalesce(v, '-'), ',' ORDER BY id) FROM t"),
            "1mine,2theirs,3-");
}

// A row another session holds locked is waited for only as long as the lock
// timeout (the user's, here), and the post then fails in the server's words.
TEST_F(PgProviderTest, ARowLockedElsewhereFailsThePostAfterTheLockTimeout) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'a')");
  auto rows = Open(Connection() + ";options=-c lock_timeout=200")->OpenTable("t");
  const std::string holderParameters = "host='" + server_.SocketDir() +
                                       "' port=" + std::to_string(server_.Port()) +
                                       " dbname=" + db_ + " user=postgres";
  PGconn* holder = PQconnectdb(holderParameters.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN; SELECT * FROM t FOR UPDATE"));
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(0, Change(1, Text("b"))); }),
            "ProviderError: canceling statement due to lock timeout");
  EXPECT_EQ(rows->GetValue(0, 1), Text("a"));
  PQclear(PQexec(holder, "COMMIT"));
  PQfinish(holder);
  rows->UpdateRow(0, Change(1, Text("b")));
  EXPECT_EQ(One(server_, db_, "SELECT v FROM t"), "b");
}

// In a serializable session, a post that waited for a row another
// transaction then changed fails with the server's serialization failure,
// and the record keeps its values.
TEST_F(PgProviderTest, ASerializationFailureReachesTheCallerInTheServersWords) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'a')");
  auto rows =
      Open(Connection() + ";options=-c default_transaction_isolation=serializable")->OpenTable("t");
  const std::string holderParameters = "host='" + server_.SocketDir() +
                                       "' port=" + std::to_string(server_.Port()) +
                                       " dbname=" + db_ + " user=postgres";
  PGconn* holder = PQconnectdb(holderParameters.c_str());
  ASSERT_EQ(PQstatus(holder), CONNECTION_OK) << PQerrorMessage(holder);
  PQclear(PQexec(holder, "BEGIN; UPDATE t SET v = 'theirs' WHERE id = 1"));
  std::thread committer([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    PQclear(PQexec(holder, "COMMIT"));
  });
  const std::string error = ErrorOf([&] { rows->UpdateRow(0, Change(1, Text("mine"))); });
  committer.join();
  PQfinish(holder);
  EXPECT_EQ(error, "ProviderError: could not serialize access due to concurrent update");
  EXPECT_EQ(rows->GetValue(0, 1), Text("a"));
  EXPECT_EQ(One(server_, db_, "SELECT v FROM t"), "theirs");
}

// The server stops while a post waits in a trigger: the post fails with a
// clear error, nothing of it is written, the recordset keeps the row as it
// was; once the server runs again the next write connects again and works.
TEST(PgProviderServerTest, ServerStoppedDuringAPost) {
  auto server = PgTestServer::StartPrivate();
  const std::string db = server->CreateDatabase();
  server->Exec(db,
               "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'kept');"
               "CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS"
               " $$BEGIN PERFORM pg_sleep(10); RETURN NEW; END$$;"
               "CREATE TRIGGER slow BEFORE UPDATE ON t FOR EACH ROW EXECUTE FUNCTION slow()");
  auto rows = Open(server->SocketConnectionString(db))->OpenTable("t");
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server->Stop();
  });
  const std::string error = ErrorOf([&] { rows->UpdateRow(0, Change(1, Text("lost"))); });
  stopper.join();
  EXPECT_NE(error.find("ProviderError: The connection to the server was lost"), std::string::npos)
      << error;
  EXPECT_EQ(rows->GetValue(0, 1), Text("kept"));
  // Still down: the next action says so.
  EXPECT_NE(ErrorOf([&] { rows->UpdateRow(0, Change(1, Text("lost"))); }).find("ProviderError"),
            std::string::npos);

  server->Start();
  server->Exec(db, "DROP TRIGGER slow ON t");
  EXPECT_EQ(One(*server, db, "SELECT v FROM t"), "kept");
  rows->UpdateRow(0, Change(1, Text("after")));
  EXPECT_EQ(One(*server, db, "SELECT v FROM t"), "after");
  rows->Requery(0);
  EXPECT_EQ(rows->GetValue(0, 1), Text("after"));
}

// ---------------------------------------------------------------------------
// Read-only tables

TEST_F(PgProviderTest, ATableWithoutPrimaryKeyIsReadOnlyAndSaysWhy) {
  server_.Exec(db_, "CREATE TABLE loose (a int); INSERT INTO loose VALUES (1), (1)");
  auto rows = Open(Connection())->OpenTable("loose");
  EXPECT_EQ(rows->RowCount(), 2u);
  EXPECT_FALSE(rows->CanModify());
  const std::string reason =
      "'loose' has no primary key, so its rows cannot be found again to be changed";
  EXPECT_EQ(rows->ReadOnlyReason(), reason);
  EXPECT_EQ(ErrorOf([&] { rows->DeleteRow(0); }), "ProviderError: " + reason);
  EXPECT_EQ(One(server_, db_, "SELECT count(*) FROM loose"), "2");
}

// A user who may only read gets a read-only table; row-level security shows
// only the rows the server lets the user see.
TEST_F(PgProviderTest, AReaderGetsAReadOnlyTableOfTheRowsTheServerShows) {
  server_.Exec(db_,
               "CREATE TABLE t (id int PRIMARY KEY, owner text);"
               "INSERT INTO t VALUES (1, 'rowdesk_reader'), (2, 'someone else');"
               "GRANT SELECT ON t TO rowdesk_reader;"
               "ALTER TABLE t ENABLE ROW LEVEL SECURITY;"
               "CREATE POLICY mine ON t USING (owner = current_user)");
  auto rows = Open(Connection("rowdesk_reader"))->OpenTable("t");
  ASSERT_EQ(rows->RowCount(), 1u);
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{1}});
  EXPECT_FALSE(rows->CanModify());
  EXPECT_EQ(rows->ReadOnlyReason(), "You may only read 't': you have no right to change its rows");

  // Rights granted later are the server's to enforce: the write reaches it.
  server_.Exec(db_, "GRANT UPDATE (owner) ON t TO rowdesk_reader");
  auto writable = Open(Connection("rowdesk_reader"))->OpenTable("t");
  EXPECT_TRUE(writable->CanModify());
  EXPECT_FALSE(writable->Columns()[0].updatable);
  EXPECT_NE(ErrorOf([&] { writable->DeleteRow(0); }).find("permission denied"), std::string::npos);

  // The right to delete alone is enough to delete.
  server_.Exec(db_,
               "REVOKE UPDATE (owner) ON t FROM rowdesk_reader;"
               "GRANT DELETE ON t TO rowdesk_reader");
  auto deletable = Open(Connection("rowdesk_reader"))->OpenTable("t");
  EXPECT_TRUE(deletable->CanModify());
  deletable->DeleteRow(0);
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(id::text, ',') FROM t"), "2");
}

// ---------------------------------------------------------------------------
// Passwords and TLS

TEST_F(PgProviderTest, PasswordsFromTheConnectionStringOrAskedOnce) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY); GRANT SELECT ON t TO rowdesk_pw");
  const std::string connection = Connection("rowdesk_pw");
  const std::string password = server_.Password();

  EXPECT_EQ(Open(connection + ";Password=" + ConnectionString::Quote(password))
                ->OpenTable("t")
                ->RowCount(),
            0u);
  const std::string wrong = ErrorOf([&] { Open(connection + ";Password=wrong-one"); });
  EXPECT_NE(wrong.find("password authentication failed for user \"rowdesk_pw\""), std::string::npos)
      << wrong;
  EXPECT_EQ(wrong.find("wrong-one"), std::string::npos);

  // Without a password the request is asked, once, naming the database.
  int asked = 0;
  std::string named;
  auto answer = [&](std::optional<std::string> given) {
    return [&, given](const std::string& database) -> std::optional<Secret> {
      ++asked;
      named = database;
      return given ? std::optional<Secret>(Secret(*given)) : std::nullopt;
    };
  };
  EXPECT_NE(Open(connection, answer(password)), nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(named,
            "rowdesk_pw@" + server_.SocketDir() + ":" + std::to_string(server_.Port()) + "/" + db_);
  const std::string refused = ErrorOf([&] { Open(connection, answer("not it")); });
  EXPECT_EQ(asked, 2);
  EXPECT_NE(refused.find("password authentication failed"), std::string::npos) << refused;
  EXPECT_NE(ErrorOf([&] { Open(connection, answer(std::nullopt)); }).find("ProviderError"),
            std::string::npos);
  EXPECT_EQ(asked, 3);
}

// libpq's own sources give the password (a password file here), and the
// user is never asked.
TEST_F(PgProviderTest, APasswordFileAnswersForTheUser) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY); GRANT SELECT ON t TO rowdesk_pw");
  const std::string file = server_.Dir() + "/pgpass-" + db_;
  {
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "*:*:%s:rowdesk_pw:%s\n", db_.c_str(), server_.Password().c_str());
    std::fclose(out);
    ::chmod(file.c_str(), 0600);  // libpq ignores a file others may read
  }
  ::setenv("PGPASSFILE", file.c_str(), 1);
  bool asked = false;
  const auto request = [&](const std::string&) -> std::optional<Secret> {
    asked = true;
    return std::nullopt;
  };
  const std::string error = ErrorOf([&] { Open(Connection("rowdesk_pw"), request); });
  ::unsetenv("PGPASSFILE");
  EXPECT_EQ(error, "no error");
  EXPECT_FALSE(asked);
}

// Persist Security Info=False (the default) drops the password from the
// connection once open; the open connection still reads and writes, and
// reads again after the reading connection was lost.
TEST_F(PgProviderTest, TheConnectionForgetsThePasswordUnlessToldToKeepIt) {
  server_.Exec(db_,
               "CREATE TABLE t (id int PRIMARY KEY, v text); INSERT INTO t VALUES (1, 'a');"
               "GRANT SELECT, UPDATE ON t TO rowdesk_pw");
  const std::string withPassword =
      Connection("rowdesk_pw") + ";Password=" + ConnectionString::Quote(server_.Password());
  for (const char* persist : {"", ";Persist Security Info=False", ";Persist Security Info=True"}) {
    SCOPED_TRACE(persist);
    rowdesk::Connection connection;
    connection.SetConnectionString(withPassword + persist);
    connection.Open();
    const bool kept = std::string(persist).find("True") != std::string::npos;
    EXPECT_EQ(connection.ConnectionString().find(server_.Password()) != std::string::npos, kept);
    auto rows = connection.Provider()->OpenTable("t");
    server_.Exec(db_,
                 "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                 " WHERE usename = 'rowdesk_pw' AND pid <> pg_backend_pid()");
    rows->Requery(std::nullopt);
    ASSERT_EQ(rows->RowCount(), 1u);
  }
}

TEST_F(PgProviderTest, TlsRequiredByTheServerAndVerified) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY); INSERT INTO t VALUES (1)");
  const std::string refused =
      ErrorOf([&] { Open(server_.TlsConnectionString(db_, "postgres", "disable")); });
  EXPECT_NE(refused.find("no encryption"), std::string::npos) << refused;
  for (const char* mode : {"require", "verify-full"}) {
    SCOPED_TRACE(mode);
    auto connection = Open(server_.TlsConnectionString(db_, "postgres", mode));
    EXPECT_EQ(connection->OpenTable("t")->RowCount(), 1u);
  }
  // verify-full checks the name the certificate is for.
  const std::string other =
      "Provider=PostgreSQL;Host=not-the-name.example;hostaddr=127.0.0.1;Port=" +
      std::to_string(server_.Port()) + ";Database=" + db_ +
      ";User ID=postgres;SSL Mode=verify-full;sslrootcert=" +
      ConnectionString::Quote(server_.CertFile());
  const std::string mismatch = ErrorOf([&] { Open(other); });
  EXPECT_NE(mismatch.find("does not match host name"), std::string::npos) << mismatch;
}

// A key of two columns finds each row by both: the written values are bound
// before the key, a change of one key column writes the row it names, and a
// refresh keeps the row by its whole key.
TEST_F(PgProviderTest, AKeyOfTwoColumnsFindsTheRowBothName) {
  server_.Exec(db_,
               "CREATE TABLE pairs (a text, b int, v text, PRIMARY KEY (b, a));"
               "INSERT INTO pairs VALUES ('x', 1, 'one'), ('x', 2, 'two'), ('y', 1, 'three')");
  auto connection = Open(Connection());
  auto rows = connection->OpenTable("pairs");
  ASSERT_TRUE(rows->CanModify());
  ASSERT_EQ(rows->RowCount(), 3u);
  std::optional<std::size_t> y1;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    if (rows->GetValue(r, 0) == Text("y")) y1 = r;
  }
  ASSERT_TRUE(y1);
  RowChange change;
  change.columns = {2, 0};
  change.values = {Text("THREE"), Text("z")};
  rows->UpdateRow(*y1, change);
  EXPECT_EQ(rows->GetValue(*y1, 0), Text("z"));
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(a || b || v, ',' ORDER BY b, a) FROM pairs"),
            "x1one,z1THREE,x2two");

  server_.Exec(db_, "UPDATE pairs SET v = 'theirs' WHERE a = 'x' AND b = 2");
  std::optional<std::size_t> x2;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    if (rows->GetValue(r, 1) == Value{std::int64_t{2}}) x2 = r;
  }
  ASSERT_TRUE(x2);
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(*x2, Change(2, Text("mine"))); }), kRowChanged);
  const std::optional<std::size_t> kept = rows->Requery(*x2);
  ASSERT_TRUE(kept);
  EXPECT_EQ(rows->GetValue(*kept, 0), Text("x"));
  EXPECT_EQ(rows->GetValue(*kept, 1), Value{std::int64_t{2}});
  EXPECT_EQ(rows->GetValue(*kept, 2), Text("theirs"));
  rows->DeleteRow(*kept);
  EXPECT_EQ(One(server_, db_, "SELECT string_agg(a || b || v, ',' ORDER BY b, a) FROM pairs"),
            "x1one,z1THREE");
}

// ---------------------------------------------------------------------------
// Reading in steps

TEST_F(PgProviderTest, ReadsInStepsWhileRowsAreWritten) {
  server_.Exec(db_,
               "CREATE TABLE t (id int PRIMARY KEY, v text);"
               "INSERT INTO t SELECT g, 'row ' || g FROM generate_series(1, 50000) g;"
               "ANALYZE t");
  auto connection = Open(Connection());
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection->OpenTable("t");
  ASSERT_TRUE(rows->Reading());
  ASSERT_GT(rows->RowCount(), 0u);
  EXPECT_LT(rows->RowCount(), 50000u);
  // A write while the rest is read: the main connection writes, the reading
  // goes on, and the written rows come once.
  rows->UpdateRow(0, Change(1, Text("changed")));
  rows->InsertRow(rows->RowCount(), Change(0, Value{std::int64_t{60000}}));
  double lastFraction = 0;
  while (rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(5))) {
    EXPECT_GE(rows->ReadFraction(), lastFraction);
    lastFraction = rows->ReadFraction();
  }
  EXPECT_FALSE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), 50001u);
  EXPECT_EQ(rows->GetValue(0, 1), Text("changed"));
  rows->Requery(std::nullopt);
  while (rows->ReadMore(std::chrono::steady_clock::time_point::max())) {
  }
  EXPECT_EQ(rows->RowCount(), 50001u);
  // Stopping early keeps what was read and leaves the connection usable.
  rows->Requery(std::nullopt);
  rows->StopReading();
  EXPECT_TRUE(rows->Partial());
  rows->UpdateRow(0, Change(1, Text("again")));
  EXPECT_EQ(One(server_, db_, "SELECT count(*) FROM t WHERE v = 'again'"), "1");
}

// A step bounded by rows reads exactly that many; an interrupted reading
// reads no more and keeps its rows until it is stopped, and its connection
// then reads the table again.
TEST_F(PgProviderTest, AStepReadsAtMostTheRowsAskedForAndAnInterruptedReadingNoMore) {
  server_.Exec(db_,
               "CREATE TABLE t (id int PRIMARY KEY);"
               "INSERT INTO t SELECT g FROM generate_series(1, 5000) g");
  auto connection = Open(Connection());
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection->OpenTable("t");
  ASSERT_TRUE(rows->Reading());
  ASSERT_LT(rows->RowCount(), 4000u);
  for (const std::size_t most : {std::size_t{1}, std::size_t{10}, std::size_t{100}}) {
    const std::size_t before = rows->RowCount();
    ASSERT_TRUE(rows->ReadMore(std::chrono::steady_clock::time_point::max(), most));
    EXPECT_EQ(rows->RowCount() - before, most);
  }
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    ASSERT_EQ(rows->GetValue(r, 0), Value{static_cast<std::int64_t>(r + 1)});
  }
  rows->InterruptReading();
  const std::size_t read = rows->RowCount();
  EXPECT_TRUE(rows->ReadMore(std::chrono::steady_clock::time_point::max()));
  EXPECT_EQ(rows->RowCount(), read);
  EXPECT_TRUE(rows->Reading());
  rows->StopReading();
  EXPECT_TRUE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), read);
  rows->Requery(std::nullopt);
  while (rows->ReadMore(std::chrono::steady_clock::time_point::max())) {
  }
  EXPECT_FALSE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), 5000u);
}

// The server sends rows in blocks; a reading that waits for the next block
// of a slow query is interrupted from another thread at once (the server
// cancels the COPY), not when the block comes.
TEST_F(PgProviderTest, AReadingWaitingForTheServerIsInterruptedFromAnotherThread) {
  server_.Exec(db_,
               "CREATE VIEW slow AS SELECT g AS id, repeat('x', 1000) AS pad"
               " FROM generate_series(1, 100000) g"
               " WHERE CASE WHEN g <= 300 THEN true ELSE pg_sleep(0.02)::text = '' END");
  auto connection = Open(Connection());
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection->OpenTable("slow");
  ASSERT_TRUE(rows->Reading());
  std::thread interrupter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rows->InterruptReading();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool more = rows->ReadMore(std::chrono::steady_clock::time_point::max());
  const auto waited = std::chrono::steady_clock::now() - start;
  interrupter.join();
  EXPECT_TRUE(more);
  EXPECT_LT(waited, std::chrono::seconds(2));
  EXPECT_TRUE(rows->Reading());
  EXPECT_GE(rows->RowCount(), 256u);
  EXPECT_LT(rows->RowCount(), 100000u);
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    ASSERT_EQ(rows->GetValue(r, 0), Value{static_cast<std::int64_t>(r + 1)});
  }
  rows->StopReading();
  EXPECT_TRUE(rows->Partial());
  // The reading connection is ready for the next reading.
  rows->Requery(std::nullopt);
  EXPECT_TRUE(rows->Reading());
  EXPECT_GT(rows->RowCount(), 0u);
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{1}});
}

// Read on a thread of its own, a table the server is slow to send never
// holds up the one who takes the rows in: each take-in returns at once with
// what has arrived, and stopping returns once the server has cancelled the
// COPY, not when the next row comes.
TEST_F(PgProviderTest, ATableTheServerIsSlowToSendNeverHoldsUpItsReadingThreadsTaker) {
  server_.Exec(db_,
               "CREATE VIEW slow AS SELECT g AS id, repeat('x', 1000) AS pad"
               " FROM generate_series(1, 1000) g"
               " WHERE CASE WHEN g <= 300 THEN true ELSE pg_sleep(5)::text = '' END");
  auto connection = Open(Connection());
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection->OpenTable("slow");
  ASSERT_TRUE(rows->ReadInBackground());
  const auto takeIn = [&] {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rows->ReadMore(start));
    return std::chrono::steady_clock::now() - start;
  };
  std::chrono::steady_clock::duration longest{};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < until) {
    longest = std::max(longest, takeIn());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_LT(longest, std::chrono::seconds(2));
  // The server sends the rows in blocks: all but the last part of a block.
  const std::size_t read = rows->RowCount();
  EXPECT_GE(read, 256u);
  EXPECT_LE(read, 300u);
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    ASSERT_EQ(rows->GetValue(r, 0), Value{static_cast<std::int64_t>(r + 1)});
  }
  const auto start = std::chrono::steady_clock::now();
  rows->StopReading();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), read);
}

// The reading connection lost while the thread reads ends the reading with
// the server's word for it once the rows read before are in; they are kept
// (Partial), and a refresh reads on a connection made again.
TEST_F(PgProviderTest, AReadingConnectionLostOnTheThreadEndsTheReadingWithItsRows) {
  server_.Exec(db_,
               "CREATE VIEW slow AS SELECT g AS id, repeat('x', 1000) AS pad"
               " FROM generate_series(1, 100000) g"
               " WHERE CASE WHEN g <= 300 THEN true ELSE pg_sleep(0.01)::text = '' END");
  auto connection = Open(Connection());
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection->OpenTable("slow");
  ASSERT_TRUE(rows->ReadInBackground());
  ASSERT_TRUE(rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20), 100));
  server_.Exec(db_,
               "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
               " WHERE query LIKE 'COPY%' AND pid <> pg_backend_pid()");
  std::string error = "no error";
  try {
    while (rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20))) {
    }
  } catch (const ProviderError& e) {
    error = e.Message();
  }
  EXPECT_NE(error.find("terminat"), std::string::npos) << error;
  EXPECT_FALSE(rows->Reading());
  EXPECT_TRUE(rows->Partial());
  ASSERT_GE(rows->RowCount(), 100u);
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    ASSERT_EQ(rows->GetValue(r, 0), Value{static_cast<std::int64_t>(r + 1)});
  }
  rows->Requery(std::nullopt);
  EXPECT_TRUE(rows->Reading());
  EXPECT_GT(rows->RowCount(), 0u);
  rows->StopReading();
}

}  // namespace
}  // namespace rowdesk
