// The promises every engine keeps, each written once and run over every
// engine's adapter (contract_engine.h): values read exactly, reading in
// steps, reading again, refused conflicting posts, Null apart from empty
// text, batches written whole or not at all, and a table's description.
// The promises that write are skipped for an engine that can only read,
// with its reason.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/exception.h"
#include "data/recordset.h"
#include "tests/data/contract/contract_engine.h"

namespace rowdesk::testing {

ExpectedRows ThingRows() {
  const auto id = [](std::int64_t n) { return Value{n}; };
  const auto text = [](const char* t) { return Value{std::string(t)}; };
  const auto bytes = [](std::initializer_list<std::uint8_t> b) { return Value{Bytes(b)}; };
  const Value null;
  ExpectedRows expected;
  expected.table = "things";
  expected.columns = {"id", "label", "amount", "ratio", "day", "flag", "data"};
  expected.rows = {
      {id(1), text("plain"), Value{Decimal{1250, 2}}, Value{0.5}, Value{Date::FromYmd(2024, 2, 29)},
       Value{true}, bytes({0x00, 0xff})},
      {id(2), text(""), Value{Decimal{-775, 2}}, Value{-2.5e-300},
       Value{Date::FromYmd(1899, 12, 30)}, Value{false}, bytes({})},
      {id(3), null, null, null, null, null, null},
      {id(4), text("张家村 – ü\n\"q\", 'r'"), Value{Decimal{9999999999, 2}}, Value{1e300},
       Value{Date::FromYmd(9999, 12, 31)}, Value{true}, bytes({0x2c, 0x0d, 0x0a})},
  };
  return expected;
}

namespace {

constexpr const char* kRowChanged =
    "The row was changed or deleted by another user since it was read";

// The place of each named column among the recordset's.
std::vector<std::size_t> ColumnsNamed(const Recordset& rows,
                                      const std::vector<std::string>& names) {
  std::vector<std::size_t> places;
  for (const std::string& name : names) {
    std::size_t place = rows.Columns().size();
    for (std::size_t c = 0; c < rows.Columns().size(); ++c) {
      if (rows.Columns()[c].name == name) place = c;
    }
    EXPECT_LT(place, rows.Columns().size()) << "no column " << name;
    places.push_back(place);
  }
  return places;
}

// The position of the row whose first named column holds `key`.
std::optional<std::size_t> RowWithKey(const Recordset& rows, std::size_t keyColumn,
                                      const Value& key) {
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    if (SameValue(rows.GetValue(r, keyColumn), key)) return r;
  }
  return std::nullopt;
}

std::string Shown(const Value& value) {
  return IsNull(value) ? "<Null>"
                       : "'" + ToText(value) + "' (kind " + std::to_string(value.index()) + ")";
}

// Every expected row is there with exactly its values.
void ExpectRows(const Recordset& rows, const ExpectedRows& expected) {
  const std::vector<std::size_t> columns = ColumnsNamed(rows, expected.columns);
  if (::testing::Test::HasFailure()) return;
  if (expected.complete) {
    EXPECT_EQ(rows.RowCount(), expected.rows.size());
  }
  for (const std::vector<Value>& row : expected.rows) {
    const std::optional<std::size_t> at = RowWithKey(rows, columns[0], row[0]);
    ASSERT_TRUE(at.has_value()) << "no row " << Shown(row[0]);
    for (std::size_t c = 1; c < columns.size(); ++c) {
      const Value read = rows.GetValue(*at, columns[c]);
      EXPECT_TRUE(SameValue(read, row[c]))
          << "row " << Shown(row[0]) << ", " << expected.columns[c] << ": read " << Shown(read)
          << ", expected " << Shown(row[c]);
    }
  }
}

std::string ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ProviderError& e) {
    return e.Message();
  }
  return "no error";
}

#define SKIP_WHEN_READ_ONLY()                                              \
  do {                                                                     \
    if (const std::string why = Engine().ReadOnlyReason(); !why.empty()) { \
      GTEST_SKIP() << GetParam().name << " only reads: " << why;           \
    }                                                                      \
  } while (false)

// ---------------------------------------------------------------------------
// Reading

TEST_P(ProviderContract, ReadsEveryValueExactly) {
  const auto connection = Engine().Connect();
  const ExpectedRows expected = Engine().ReadRows();
  const std::unique_ptr<Recordset> rows = connection->OpenTable(expected.table);
  ExpectRows(*rows, expected);
  EXPECT_FALSE(rows->Reading());
  EXPECT_FALSE(rows->Partial());
}

TEST_P(ProviderContract, ReadingInStepsEqualsReadingAtOnce) {
  const auto atOnce = Engine().Connect()->OpenTable(Engine().ManyRowsTable());
  const auto connection = Engine().Connect();
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  const std::unique_ptr<Recordset> inSteps = connection->OpenTable(Engine().ManyRowsTable());
  int steps = 1;
  while (inSteps->Reading()) {
    inSteps->ReadMore(std::chrono::steady_clock::now() + std::chrono::microseconds(200));
    ASSERT_LT(++steps, 1000000);
  }
  EXPECT_FALSE(inSteps->Partial());
  ASSERT_EQ(inSteps->Columns().size(), atOnce->Columns().size());
  ASSERT_EQ(inSteps->RowCount(), atOnce->RowCount());
  EXPECT_GE(atOnce->RowCount(), 800u);
  for (std::size_t r = 0; r < atOnce->RowCount(); ++r) {
    for (std::size_t c = 0; c < atOnce->Columns().size(); ++c) {
      ASSERT_TRUE(SameValue(inSteps->GetValue(r, c), atOnce->GetValue(r, c)))
          << "row " << r << ", column " << atOnce->Columns()[c].name;
    }
  }
}

RowChange ChangeOf(std::vector<std::size_t> columns, std::vector<Value> values) {
  RowChange change;
  change.columns = std::move(columns);
  change.values = std::move(values);
  return change;
}

// Every value of two readings of the same table is the same.
void ExpectSameRows(const Recordset& read, const Recordset& expected) {
  ASSERT_EQ(read.Columns().size(), expected.Columns().size());
  ASSERT_EQ(read.RowCount(), expected.RowCount());
  for (std::size_t r = 0; r < expected.RowCount(); ++r) {
    for (std::size_t c = 0; c < expected.Columns().size(); ++c) {
      ASSERT_TRUE(SameValue(read.GetValue(r, c), expected.GetValue(r, c)))
          << "row " << r << ", column " << expected.Columns()[c].name;
    }
  }
}

// Takes in the rows the reading thread reads, at most `most` at a time
// (waiting for them), until none remain.
void TakeInEveryRow(Recordset& rows, std::size_t most) {
  while (rows.ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20), most)) {
  }
}

// The rows of a table read on a thread of their own are those read at
// once, taken in whole batches or a few rows at a time.
TEST_P(ProviderContract, ReadingOnAThreadEqualsReadingAtOnce) {
  const auto atOnce = Engine().Connect()->OpenTable(Engine().ManyRowsTable());
  for (const std::size_t most : {std::size_t{7}, SIZE_MAX}) {
    SCOPED_TRACE(most);
    const auto connection = Engine().Connect();
    connection->SetReadInSteps(std::chrono::milliseconds(0));
    const std::unique_ptr<Recordset> rows = connection->OpenTable(Engine().ManyRowsTable());
    ASSERT_TRUE(rows->Reading());
    ASSERT_TRUE(rows->ReadInBackground());
    TakeInEveryRow(*rows, most);
    EXPECT_FALSE(rows->Partial());
    EXPECT_FALSE(rows->ReadsInBackground());
    ExpectSameRows(*rows, *atOnce);
  }
}

// Stopping keeps exactly the rows taken in, the first of the table, and a
// refresh then reads every row again, on a new thread.
TEST_P(ProviderContract, StoppingTheReadingThreadKeepsTheRowsTakenIn) {
  const auto atOnce = Engine().Connect()->OpenTable(Engine().ManyRowsTable());
  const auto connection = Engine().Connect();
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  const std::unique_ptr<Recordset> rows = connection->OpenTable(Engine().ManyRowsTable());
  ASSERT_TRUE(rows->ReadInBackground());
  const std::size_t first = rows->RowCount();
  ASSERT_TRUE(rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20), 100));
  const std::size_t taken = rows->RowCount();
  EXPECT_GT(taken, first);
  EXPECT_LE(taken, first + 100);
  rows->StopReading();
  EXPECT_FALSE(rows->Reading());
  EXPECT_FALSE(rows->ReadsInBackground());
  EXPECT_TRUE(rows->Partial());
  ASSERT_EQ(rows->RowCount(), taken);
  for (std::size_t r = 0; r < taken; ++r) {
    for (std::size_t c = 0; c < atOnce->Columns().size(); ++c) {
      ASSERT_TRUE(SameValue(rows->GetValue(r, c), atOnce->GetValue(r, c))) << "row " << r;
    }
  }

  rows->Requery(std::nullopt);
  ASSERT_TRUE(rows->ReadInBackground());
  TakeInEveryRow(*rows, SIZE_MAX);
  EXPECT_FALSE(rows->Partial());
  ExpectSameRows(*rows, *atOnce);
}

// A recordset may go, and its connection close, while the thread reads;
// the connection's next reading is whole.
TEST_P(ProviderContract, ARecordsetGoesWhileItsThreadReads) {
  const auto connection = Engine().Connect();
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<Recordset> rows = connection->OpenTable(Engine().ManyRowsTable());
    ASSERT_TRUE(rows->ReadInBackground());
    if (i == 1) rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20), 1);
    if (i == 2) rows->InterruptReading();
  }
  connection->SetReadInSteps(std::nullopt);
  EXPECT_EQ(connection->OpenTable(Engine().ManyRowsTable())->RowCount(),
            Engine().Connect()->OpenTable(Engine().ManyRowsTable())->RowCount());
  std::unique_ptr<Recordset> last;
  {
    const auto gone = Engine().Connect();
    gone->SetReadInSteps(std::chrono::milliseconds(0));
    last = gone->OpenTable(Engine().ManyRowsTable());
    ASSERT_TRUE(last->ReadInBackground());
  }
  TakeInEveryRow(*last, SIZE_MAX);
  EXPECT_FALSE(last->Partial());
}

// Rows the window writes while the thread reads on are written, and each
// row of the table is there once at the end: the thread may meet a written
// row again, and it is not taken in twice.
TEST_P(ProviderContract, RowsWrittenWhileTheThreadReadsAreThereOnce) {
  SKIP_WHEN_READ_ONLY();
  const auto connection = Engine().Connect();
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  const std::unique_ptr<Recordset> rows = connection->OpenTable(Engine().ManyRowsTable());
  ASSERT_TRUE(rows->ReadInBackground());
  ASSERT_TRUE(rows->ReadMore(std::chrono::steady_clock::now() + std::chrono::seconds(20), 10));
  const Value newKey{std::int64_t{kManyRows + 1}};
  rows->UpdateRow(0, ChangeOf({1}, {Value{std::string("changed")}}));
  rows->InsertRow(rows->RowCount(), ChangeOf({0, 1}, {newKey, Value{std::string("new")}}));
  TakeInEveryRow(*rows, SIZE_MAX);
  EXPECT_FALSE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), std::size_t{kManyRows + 1});
  std::size_t newRows = 0;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    if (SameValue(rows->GetValue(r, 0), newKey)) ++newRows;
  }
  EXPECT_EQ(newRows, 1u);
  std::set<std::string> keys;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) keys.insert(ToText(rows->GetValue(r, 0)));
  EXPECT_EQ(keys.size(), rows->RowCount());
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::string("changed")});
}

// Reading again keeps the focused row, found by its key, wherever the rows
// others added or deleted meanwhile put it.
TEST_P(ProviderContract, ReadingAgainKeepsTheFocusedRowByItsKey) {
  const auto connection = Engine().Connect();
  const ExpectedRows expected = Engine().ReadRows();
  const std::unique_ptr<Recordset> rows = connection->OpenTable(expected.table);
  const std::size_t key = ColumnsNamed(*rows, expected.columns)[0];
  const Value focusedKey = expected.rows.back()[0];
  const std::optional<std::size_t> focused = RowWithKey(*rows, key, focusedKey);
  ASSERT_TRUE(focused.has_value());
  const std::size_t before = rows->RowCount();
  if (Engine().ReadOnlyReason().empty()) {
    Engine().RunElsewhere(
        "DELETE FROM things WHERE id = 1; INSERT INTO things (id, label) VALUES (0, 'new');"
        " INSERT INTO things (id, label) VALUES (5, 'newer')");
  }
  const std::optional<std::size_t> kept = rows->Requery(*focused);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(SameValue(rows->GetValue(*kept, key), focusedKey));
  EXPECT_EQ(rows->RowCount(), Engine().ReadOnlyReason().empty() ? before + 1 : before);
  if (Engine().ReadOnlyReason().empty()) {
    EXPECT_FALSE(RowWithKey(*rows, key, Value{std::int64_t{1}}).has_value());
    EXPECT_TRUE(RowWithKey(*rows, key, Value{std::int64_t{0}}).has_value());
  }
}

// ---------------------------------------------------------------------------
// Writing

// A post to a row another connection changed since it was read is refused
// with the engine's word for it; the record keeps the values it had, and
// the other connection's change stays.
TEST_P(ProviderContract, AConflictingPostIsRefusedAndKeepsItsValues) {
  SKIP_WHEN_READ_ONLY();
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable("things");
  const std::vector<std::size_t> columns = ColumnsNamed(*rows, {"id", "label", "amount"});
  const std::size_t first = RowWithKey(*rows, columns[0], Value{std::int64_t{1}}).value();
  const std::vector<Value> asRead = {rows->GetValue(first, columns[1]),
                                     rows->GetValue(first, columns[2])};
  Engine().RunElsewhere("UPDATE things SET amount = 1 WHERE id = 1");

  RowChange change;
  change.columns = {columns[1]};
  change.values = {Value{std::string("mine")}};
  EXPECT_EQ(ErrorOf([&] { rows->UpdateRow(first, change); }), kRowChanged);
  EXPECT_TRUE(SameValue(rows->GetValue(first, columns[1]), asRead[0]));
  EXPECT_TRUE(SameValue(rows->GetValue(first, columns[2]), asRead[1]));
  EXPECT_EQ(ErrorOf([&] { rows->DeleteRow(first); }), kRowChanged);
  EXPECT_EQ(rows->RowCount(), 4u);

  // The database holds the other connection's change, and nothing of ours.
  ExpectedRows now = ThingRows();
  now.rows[0][2] = Value{Decimal{100, 2}};
  ExpectRows(*Engine().Connect()->OpenTable("things"), now);
  // A row no one else changed is written as usual.
  const std::size_t second = RowWithKey(*rows, columns[0], Value{std::int64_t{2}}).value();
  rows->UpdateRow(second, change);
  EXPECT_TRUE(SameValue(rows->GetValue(second, columns[1]), Value{std::string("mine")}));
}

// Null and empty text are two values: each is written and read back as
// itself, by an update and by an insert (which the engine numbers).
TEST_P(ProviderContract, NullIsNotEmptyText) {
  SKIP_WHEN_READ_ONLY();
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable("things");
  const std::vector<std::size_t> columns = ColumnsNamed(*rows, {"id", "label"});
  const auto change = [&](const Value& label) {
    RowChange labelled;
    labelled.columns = {columns[1]};
    labelled.values = {label};
    return labelled;
  };
  const auto update = [&](std::int64_t id, const Value& label) {
    rows->UpdateRow(RowWithKey(*rows, columns[0], Value{id}).value(), change(label));
  };
  update(1, Value{std::string()});  // text to empty text
  update(2, Value{});               // empty text to Null
  update(3, Value{std::string()});  // Null to empty text
  std::vector<Value> inserted;
  for (const Value& label : {Value{std::string()}, Value{}}) {
    const Bookmark bookmark = rows->InsertRow(rows->RowCount(), change(label));
    inserted.push_back(rows->GetValue(rows->PositionOf(bookmark).value(), columns[0]));
    EXPECT_FALSE(IsNull(inserted.back()));
  }

  ExpectedRows expected;
  expected.table = "things";
  expected.columns = {"id", "label"};
  expected.rows = {{Value{std::int64_t{1}}, Value{std::string()}},
                   {Value{std::int64_t{2}}, Value{}},
                   {Value{std::int64_t{3}}, Value{std::string()}},
                   {Value{std::int64_t{4}}, ThingRows().rows[3][1]},
                   {inserted[0], Value{std::string()}},
                   {inserted[1], Value{}}};
  ExpectRows(*rows, expected);
  ExpectRows(*Engine().Connect()->OpenTable("things"), expected);
}

// ---------------------------------------------------------------------------
// Batches: several posts and deletes written in one transaction

RowWrite Update(std::size_t position, RowChange change) {
  return RowWrite{RowWrite::Kind::Update, position, std::move(change)};
}
RowWrite Insert(RowChange change) { return RowWrite{RowWrite::Kind::Insert, 0, std::move(change)}; }
RowWrite Delete(std::size_t position) { return RowWrite{RowWrite::Kind::Delete, position, {}}; }

// Every value the recordset holds, row by row.
std::vector<std::vector<Value>> Held(const Recordset& rows) {
  std::vector<std::vector<Value>> held(rows.RowCount());
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    for (std::size_t c = 0; c < rows.Columns().size(); ++c) held[r].push_back(rows.GetValue(r, c));
  }
  return held;
}

void ExpectHeld(const Recordset& rows, const std::vector<std::vector<Value>>& held) {
  ASSERT_EQ(rows.RowCount(), held.size());
  for (std::size_t r = 0; r < held.size(); ++r) {
    for (std::size_t c = 0; c < held[r].size(); ++c) {
      EXPECT_TRUE(SameValue(rows.GetValue(r, c), held[r][c]))
          << "row " << r << ", " << rows.Columns()[c].name << ": holds "
          << Shown(rows.GetValue(r, c)) << ", held " << Shown(held[r][c]);
    }
  }
}

// An update, an insert and a delete are written together: the recordset
// then holds what the database holds, the new row at the end, and another
// connection reads all three.
TEST_P(ProviderContract, ABatchWritesEveryRowAtOnce) {
  SKIP_WHEN_READ_ONLY();
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable("things");
  const std::vector<std::size_t> columns = ColumnsNamed(*rows, {"id", "label"});
  const std::size_t first = RowWithKey(*rows, columns[0], Value{std::int64_t{1}}).value();
  const std::size_t second = RowWithKey(*rows, columns[0], Value{std::int64_t{2}}).value();
  const std::vector<Bookmark> inserted = rows->ApplyBatch(
      {Update(first, ChangeOf({columns[1]}, {Value{std::string("batched")}})),
       Insert(ChangeOf({columns[1]}, {Value{std::string("new")}})), Delete(second)});

  ASSERT_EQ(inserted.size(), 1u);
  ASSERT_EQ(rows->PositionOf(inserted[0]), std::optional<std::size_t>(rows->RowCount() - 1));
  const Value newKey = rows->GetValue(rows->RowCount() - 1, columns[0]);
  EXPECT_FALSE(IsNull(newKey));
  ExpectedRows expected;
  expected.table = "things";
  expected.columns = {"id", "label"};
  expected.rows = {{Value{std::int64_t{1}}, Value{std::string("batched")}},
                   {Value{std::int64_t{3}}, Value{}},
                   {Value{std::int64_t{4}}, ThingRows().rows[3][1]},
                   {newKey, Value{std::string("new")}}};
  ExpectRows(*rows, expected);
  ExpectRows(*Engine().Connect()->OpenTable("things"), expected);
}

// A row another connection changed since it was read refuses the batch, as
// it refuses a single post, whether the batch updates or deletes it: the
// rows written before it in the batch are not kept, the recordset holds
// what it held, and the database only the other connection's change.
TEST_P(ProviderContract, ABatchWithAConflictingRowWritesNothing) {
  SKIP_WHEN_READ_ONLY();
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable("things");
  const std::vector<std::size_t> columns = ColumnsNamed(*rows, {"id", "label"});
  const std::size_t first = RowWithKey(*rows, columns[0], Value{std::int64_t{1}}).value();
  const std::size_t second = RowWithKey(*rows, columns[0], Value{std::int64_t{2}}).value();
  const std::vector<std::vector<Value>> held = Held(*rows);
  Engine().RunElsewhere("UPDATE things SET amount = 1 WHERE id = 2");

  const RowChange mine = ChangeOf({columns[1]}, {Value{std::string("mine")}});
  for (const RowWrite& conflicting : {Update(second, mine), Delete(second)}) {
    SCOPED_TRACE(conflicting.kind == RowWrite::Kind::Update ? "update" : "delete");
    EXPECT_EQ(ErrorOf([&] {
                rows->ApplyBatch({Update(first, mine), conflicting, Insert(mine)});
              }),
              kRowChanged);
    ExpectHeld(*rows, held);
  }
  ExpectedRows now = ThingRows();
  now.rows[1][2] = Value{Decimal{100, 2}};
  ExpectRows(*Engine().Connect()->OpenTable("things"), now);
}

// A batch whose last row the database refuses (a column that takes no
// Null) writes nothing, raises the database's own error, and leaves the
// recordset able to write the batch once it is put right.
TEST_P(ProviderContract, ABatchRefusedInItsLastRowWritesNothing) {
  SKIP_WHEN_READ_ONLY();
  Engine().RunElsewhere("INSERT INTO lines (id, note) VALUES (1, 'first')");
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable("lines");
  const std::vector<std::size_t> columns = ColumnsNamed(*rows, {"id", "note"});
  ASSERT_EQ(rows->RowCount(), 1u);
  const std::vector<std::vector<Value>> held = Held(*rows);
  const auto batch = [&](const Value& lastNote) {
    return std::vector<RowWrite>{
        Update(0, ChangeOf({columns[1]}, {Value{std::string("changed")}})),
        Insert(ChangeOf({columns[0], columns[1]},
                        {Value{std::int64_t{2}}, Value{std::string("two")}})),
        Insert(ChangeOf({columns[0], columns[1]}, {Value{std::int64_t{3}}, lastNote}))};
  };

  const std::string error = ErrorOf([&] { rows->ApplyBatch(batch(Value{})); });
  EXPECT_NE(error, "no error");
  EXPECT_NE(error, kRowChanged);
  ExpectHeld(*rows, held);
  ExpectedRows before;
  before.table = "lines";
  before.columns = {"id", "note"};
  before.rows = {{Value{std::int64_t{1}}, Value{std::string("first")}}};
  ExpectRows(*Engine().Connect()->OpenTable("lines"), before);

  rows->ApplyBatch(batch(Value{std::string("three")}));
  ExpectedRows after = before;
  after.rows = {{Value{std::int64_t{1}}, Value{std::string("changed")}},
                {Value{std::int64_t{2}}, Value{std::string("two")}},
                {Value{std::int64_t{3}}, Value{std::string("three")}}};
  ExpectRows(*rows, after);
  ExpectRows(*Engine().Connect()->OpenTable("lines"), after);
}

// An engine that only reads refuses a batch with its reason, as it refuses
// a single write, and the recordset keeps its rows.
TEST_P(ProviderContract, ABatchIsRefusedByAnEngineThatOnlyReads) {
  if (Engine().ReadOnlyReason().empty()) GTEST_SKIP() << GetParam().name << " writes";
  const auto connection = Engine().Connect();
  const std::unique_ptr<Recordset> rows = connection->OpenTable(Engine().ReadRows().table);
  const std::string reason = rows->ReadOnlyReason();
  EXPECT_FALSE(reason.empty());
  ASSERT_GE(rows->RowCount(), 2u);
  const std::vector<std::vector<Value>> held = Held(*rows);
  const RowChange change = ChangeOf({1}, {rows->GetValue(1, 1)});
  EXPECT_EQ(ErrorOf([&] {
              rows->ApplyBatch({Update(0, change), Insert(change), Delete(1)});
            }),
            reason);
  ExpectHeld(*rows, held);
}

// ---------------------------------------------------------------------------
// Describing

// The description is the table as it was made: its columns with their
// types, nullability and flags, its key and its references.
TEST_P(ProviderContract, TheDescriptionIsTheTableAsMade) {
  const auto connection = Engine().Connect();
  const TableDescription described = connection->DescribeTable(Engine().DescribedTable());
  const TableDescription expected = Engine().ExpectedDescription();
  ASSERT_EQ(described.columns.size(), expected.columns.size());
  for (std::size_t c = 0; c < expected.columns.size(); ++c) {
    const DescribedColumn& is = described.columns[c];
    const DescribedColumn& was = expected.columns[c];
    SCOPED_TRACE(was.name);
    EXPECT_EQ(is.name, was.name);
    EXPECT_EQ(is.declaredType, was.declaredType);
    EXPECT_EQ(FieldTypeName(is.fieldType), FieldTypeName(was.fieldType));
    EXPECT_EQ(is.nullable, was.nullable);
    EXPECT_EQ(is.generated, was.generated);
    EXPECT_EQ(is.autoIncrement, was.autoIncrement);
    EXPECT_EQ(is.readOnly, was.readOnly);
    EXPECT_EQ(is.defaultValue, was.defaultValue);
  }
  EXPECT_EQ(described.primaryKey, expected.primaryKey);
  ASSERT_EQ(described.references.size(), expected.references.size());
  for (std::size_t r = 0; r < expected.references.size(); ++r) {
    EXPECT_EQ(described.references[r], expected.references[r]);
  }
  EXPECT_EQ(described.estimatedRows, expected.estimatedRows);
}

// A table is described with the columns and field types it opens with
// (a hidden row identifier aside), and one that is not there is an error.
TEST_P(ProviderContract, ATableIsDescribedAsItOpens) {
  const auto connection = Engine().Connect();
  for (const std::string& table :
       {Engine().DescribedTable(), Engine().ReadRows().table, Engine().ManyRowsTable()}) {
    SCOPED_TRACE(table);
    const TableDescription described = connection->DescribeTable(table);
    std::vector<std::string> opened;
    const std::unique_ptr<Recordset> rows = connection->OpenTable(table);
    for (const ColumnInfo& column : rows->Columns()) {
      if (column.rowIdentifier) continue;
      opened.push_back(column.name + " " + std::string(FieldTypeName(column.type)));
    }
    std::vector<std::string> listed;
    for (const DescribedColumn& column : described.columns) {
      listed.push_back(column.name + " " + std::string(FieldTypeName(column.fieldType)));
    }
    EXPECT_EQ(listed, opened);
  }
  EXPECT_THROW(connection->DescribeTable("no_such_table"), ProviderError);
  EXPECT_THROW(connection->DescribeTable(std::string("things\0x", 8)), ProviderError);
}

}  // namespace
}  // namespace rowdesk::testing
