// CSV export: each kind of value's field, the rows of a view as it shows
// them (sorted, filtered, grouped with a collapsed group, columns moved and
// hidden), a table streamed from an SQLite file as it is read, and the file
// left whole or not at all: a cancel, a missing folder, a file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/connection.h"
#include "data/connection_string.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/provider.h"
#include "data/table.h"
#include "grid/csv_export.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/memory_dataset.h"
#include "tests/grid/village_view.h"
#include "tests/support/csv_reader.h"

namespace rowdesk {
namespace {

using testing::ShownCsv;
using testing::TempDir;
using Lines = std::vector<std::vector<std::string>>;

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  // Names are sorted so the comparisons below do not depend on directory order. The tests use this
  // list to prove that no temporary or partial file is left beside the target.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --- Fields ---

TEST(CsvField, EachKindOfValueWritesItsPlainTextQuotedOnlyWhenItMustBe) {
  struct Case {
    Value value;
    std::string field;
  };
  // Null writes nothing while an empty string writes "", so a reader can tell them apart. Only a
  // comma, a double quote, LF or CR forces quotes, and quotes inside are doubled. Blanks, tabs,
  // semicolons and single quotes stay bare. Decimals keep their scale (Decimal{-5, 3} is -0.005),
  // times add six fractional digits only when microseconds are set, and bytes are upper-case hex.
  const std::vector<Case> cases = {
      {Value{}, ""},
      {Value{std::string()}, "\"\""},
      {Value{std::string("plain text")}, "plain text"},
      {Value{std::string(" blanks kept ")}, " blanks kept "},
      {Value{std::string("a,b")}, "\"a,b\""},
      {Value{std::string("say \"hi\"")}, "\"say \"\"hi\"\"\""},
      {Value{std::string("two\nlines")}, "\"two\nlines\""},
      {Value{std::string("cr\ronly")}, "\"cr\ronly\""},
      {Value{std::string("张家村 – ü")}, "张家村 – ü"},
      {Value{std::string("'quote' ; tab\t")}, "'quote' ; tab\t"},
      {Value{true}, "True"},
      {Value{false}, "False"},
      {Value{std::int64_t{0}}, "0"},
      {Value{std::int64_t{-9223372036854775807 - 1}}, "-9223372036854775808"},
      {Value{0.1}, "0.1"},
      {Value{-2.5e-300}, "-2.5e-300"},
      {Value{Decimal{1250, 2}}, "12.50"},
      {Value{Decimal{-5, 3}}, "-0.005"},
      {Value{Decimal{120000, 4}}, "12.0000"},
      {Value{Decimal{7, 0}}, "7"},
      {Value{Date::FromYmd(2024, 2, 29)}, "2024-02-29"},
      {Value{Date::FromYmd(1899, 12, 30)}, "1899-12-30"},
      {Value{Time{(13 * 3600 + 5 * 60 + 9) * 1000000LL}}, "13:05:09"},
      {Value{Time{(13 * 3600 + 5 * 60 + 9) * 1000000LL + 250}}, "13:05:09.000250"},
      {Value{*DateTime::Parse("2024-02-29T23:59:58")}, "2024-02-29 23:59:58"},
      {Value{*DateTime::Parse("1969-12-31 00:00:01.5")}, "1969-12-31 00:00:01.500000"},
      // Years before Christ as PostgreSQL reads them back; years past 9999
      // with all their digits.
      {Value{Date::FromYmd(-43, 3, 15)}, "0044-03-15 BC"},
      {Value{Date::FromYmd(0, 1, 1)}, "0001-01-01 BC"},
      {Value{*DateTime::Parse("0044-03-15 10:00:00 BC")}, "0044-03-15 10:00:00 BC"},
      {Value{Date::FromYmd(12345, 1, 1)}, "12345-01-01"},
      {Value{DateTime{std::numeric_limits<std::int64_t>::max()}}, "294247-01-10 04:00:54.775807"},
      {Value{Bytes{0x00, 0xAB, 0x2C, 0x22}}, "00AB2C22"},
      {Value{Bytes{}}, "\"\""},
  };
  for (const Case& c : cases) {
    std::string field;
    // The value path is the reference. For example, Date::FromYmd(0, 1, 1) must come out as
    // 0001-01-01 BC, and the largest DateTime count as 294247-01-10 04:00:54.775807.
    AppendCsvValue(field, c.value);
    EXPECT_EQ(field, c.field) << "value " << ToText(c.value);

    // The column's own path writes the same field, whether the value is of
    // the column's kind or kept aside in a column of another kind.
    for (const ValueKind kind : {ValueKind::Text, ValueKind::Integer}) {
      // own is the ValueKind matching the variant index: 1 bool, 2 integer, 3 float, 4 decimal, 6
      // date, 7 time, 8 date-time, 9 bytes. Other indexes, Null among them, keep the loop's kind.
      ValueKind own = kind;
      switch (c.value.index()) {
        case 1:
          own = ValueKind::Bool;
          break;
        case 2:
          own = ValueKind::Integer;
          break;
        case 3:
          own = ValueKind::Float;
          break;
        case 4:
          own = ValueKind::Decimal;
          break;
        case 6:
          own = ValueKind::Date;
          break;
        case 7:
          own = ValueKind::Time;
          break;
        case 8:
          own = ValueKind::DateTime;
          break;
        case 9:
          own = ValueKind::Bytes;
          break;
        default:
          break;
      }
      // The column takes the decimal's own scale, so Decimal{1250, 2} stays 12.50 when written
      // from the column; every other value uses scale 0.
      const int scale = c.value.index() == 4 ? std::get<Decimal>(c.value).scale : 0;
      // In the Text pass the column has the value's own kind. In the Integer pass every
      // non-integer value lands in an Integer column, so the column must keep it aside and still
      // write the same field.
      ValueColumn column(kind == ValueKind::Text ? own : kind, scale);
      column.Append(c.value);
      std::string fromColumn;
      AppendCsvValue(fromColumn, column, 0);
      EXPECT_EQ(fromColumn, c.field) << "value " << ToText(c.value) << " in a column";
    }
  }
}

// Dates, times and date-times beyond the usual ranges: the column writes
// what the value's own text says.
TEST(CsvField, ValuesOutOfTheUsualRangesWriteTheirOwnText) {
  // These are days far before year 1 and past 9999, a time of 25 hours, a time one microsecond
  // below zero, infinity, a negative NaN and the smallest subnormal double. The expected text is
  // whatever the value path writes, so the only demands are that it is not empty and that the
  // column agrees.
  const std::vector<Value> values = {
      Value{Date{-800000}},
      Value{Date::FromYmd(9999, 12, 31)},
      Value{Date{3000000}},
      Value{Time{25LL * 3600 * 1000000}},
      Value{Time{-1}},
      Value{DateTime{-800000LL * 86400 * 1000000 + 1}},
      Value{DateTime{3000000LL * 86400 * 1000000}},
      Value{*DateTime::Parse("9999-12-31 23:59:59.999999")},
      Value{std::numeric_limits<double>::infinity()},
      Value{-std::numeric_limits<double>::quiet_NaN()},
      Value{5e-324},
  };
  for (const Value& value : values) {
    std::string expected;
    AppendCsvValue(expected, value);
    ASSERT_FALSE(expected.empty());
    ValueColumn column(value.index() == 3   ? ValueKind::Float
                       : value.index() == 6 ? ValueKind::Date
                       : value.index() == 7 ? ValueKind::Time
                                            : ValueKind::DateTime);
    column.Append(value);
    // The value must be stored as the column's own kind, not set aside, so the comparison really
    // goes through the column's typed writer for these extremes.
    ASSERT_EQ(column.TagAt(0), ValueColumn::Tag::Normal);
    std::string written;
    AppendCsvValue(written, column, 0);
    EXPECT_EQ(written, expected);
  }
}

// --- A view's rows ---

std::vector<std::vector<Value>> Villages() {
  using testing::VillageRow;
  // These rows exercise quoting and sorting: ID 2 has a comma and quotes, ID 7 has a CR LF, IDs 1
  // and 4 share a name for grouping, and IDs 2 and 7 share 2000.5 in 期初.
  std::vector<std::vector<Value>> rows = {
      VillageRow(1, "张家村", "100", "1"),
      VillageRow(2, "Lee, \"Big\" Farm", "2000.5", "2"),
      VillageRow(3, "王家坝", "1500", "1"),
      VillageRow(4, "张家村", "50", "2"),
      VillageRow(5, "", "700", "1"),
      VillageRow(6, "", "300", "2"),
      VillageRow(7, "two\r\nlines", "2000.5", "1"),
      VillageRow(8, "赵家湾", "10", "2"),
  };
  rows[4][1] = Value{};  // ID 5 has no name; ID 6 an empty one
  return rows;
}

struct ExportedView : testing::VillageView {
  TempDir dir;

  ExportedView()
      : VillageView(
            std::make_unique<testing::LiveMemoryDataSet>(testing::VillageColumns(), Villages())) {}
  // Exports to out.csv and reads it back.
  Lines Export() {
    // As the expectations show, ShownCsv turns an unquoted empty field into <null> and a quoted ""
    // into an empty string, so Null and empty stay distinct after the round trip.
    const std::string path = dir.File("out.csv");
    EXPECT_TRUE(ExportViewToCsv(view, path));
    return ShownCsv(testing::ReadBytes(path));
  }
};

TEST(CsvViewExport, TheRowsAsTheViewShowsThem) {
  ExportedView t;
  const std::string path = t.dir.File("out.csv");
  // The unchanged view writes every record in stored order with field names as the header. 期初 and
  // 期末 are written with four places, so 100 becomes 100.0000.
  ASSERT_TRUE(ExportViewToCsv(t.view, path));
  // The bytes themselves once: header, CR LF ends, quoting, Null and "".
  EXPECT_EQ(testing::ReadBytes(path),
            "ID,村名,期初,期末\r\n"
            "1,张家村,100.0000,1.0000\r\n"
            "2,\"Lee, \"\"Big\"\" Farm\",2000.5000,2.0000\r\n"
            "3,王家坝,1500.0000,1.0000\r\n"
            "4,张家村,50.0000,2.0000\r\n"
            "5,,700.0000,1.0000\r\n"
            "6,\"\",300.0000,2.0000\r\n"
            "7,\"two\r\nlines\",2000.5000,1.0000\r\n"
            "8,赵家湾,10.0000,2.0000\r\n");
  EXPECT_EQ(FilesIn(t.dir.Path()), std::vector<std::string>{"out.csv"});

  // Sorted by 期初 descending then ID, filtered to 期末 = 1 or ID 8, the
  // name column moved first, 期末 hidden and captioned columns renamed.
  t.view.HeaderClicked(2, SortClick::Plain);
  // The second plain click on 期初 turns its ascending sort into descending. The shift click on ID
  // adds ID as a second key rather than replacing the sort.
  t.view.HeaderClicked(2, SortClick::Plain);
  t.view.HeaderClicked(0, SortClick::Shift);
  FilterGroup filter;
  filter.join = FilterJoin::Or;
  // Column 3 is 期末, and the Decimal 1 of scale 0 matches the stored 1.0000. With the Or join the
  // rows kept are IDs 1, 3, 5, 7 and 8, which sort by 期初 descending to 7, 3, 5, 1, 8.
  filter.items.push_back(FilterItem{3, FilterOperator::Equal, Value{Decimal{1, 0}}, {}});
  filter.items.push_back(FilterItem{0, FilterOperator::Equal, Value{std::int64_t{8}}, {}});
  t.view.SetFilter(filter);
  t.view.MoveColumn(1, 0);
  // t.columns keeps its creation order, so after the move index 3 is still 期末 and index 2 is still
  // 期初. The new caption holds a comma, so its header field is written quoted.
  t.columns[3]->SetVisible(false);
  t.columns[2]->SetCaption("Opening, cents/100");
  EXPECT_EQ(t.Export(), (Lines{{"村名", "ID", "Opening, cents/100"},
                               {"two\r\nlines", "7", "2000.5000"},
                               {"王家坝", "3", "1500.0000"},
                               {"<null>", "5", "700.0000"},
                               {"张家村", "1", "100.0000"},
                               {"赵家湾", "8", "10.0000"}}));
}

TEST(CsvViewExport, GroupRowsAreLeftOutAndCollapsedGroupsKeepTheirRecords) {
  ExportedView t;
  t.view.GroupByColumn(3, -1);  // 期末: 1.0000 and 2.0000
  t.view.GroupByColumn(1, -1);  // then 村名
  GridDataController& c = t.view.DataController();
  // Collapse the outer group of 期末 = 2 and the inner group 张家村 of 期末 = 1.
  int outerTwo = -1, innerZhang = -1;
  // The 1.0000 group comes first, so its rows are scanned before the outer 2.0000 row is found.
  // Requiring outerTwo to be still unset therefore picks the 张家村 group under 期末 = 1, not the one
  // under 2.
  for (int row = 0; row < c.RowCount(); ++row) {
    if (c.KindOfRow(row) != RowKind::Group) continue;
    if (c.GroupLevelOfRow(row) == 0 && ToText(c.GroupValueOfRow(row)) == "2.0000") outerTwo = row;
    if (c.GroupLevelOfRow(row) == 1 && ToText(c.GroupValueOfRow(row)) == "张家村" && outerTwo < 0) {
      innerZhang = row;
    }
  }
  ASSERT_GE(outerTwo, 0);
  ASSERT_GE(innerZhang, 0);
  // Collapsing hides rows in the view, but the export still writes each record of a collapsed
  // group. Within each 期末 group the names come Null or empty first, then the Latin names, then the
  // Chinese ones.
  c.SetRowExpanded(outerTwo, false);
  c.SetRowExpanded(innerZhang, false);
  // Grouped columns are written too, in the view's column order.
  EXPECT_EQ(t.Export(), (Lines{{"ID", "村名", "期初", "期末"},
                               {"5", "<null>", "700.0000", "1.0000"},
                               {"7", "two\r\nlines", "2000.5000", "1.0000"},
                               {"1", "张家村", "100.0000", "1.0000"},
                               {"3", "王家坝", "1500.0000", "1.0000"},
                               {"6", "", "300.0000", "2.0000"},
                               {"2", "Lee, \"Big\" Farm", "2000.5000", "2.0000"},
                               {"4", "张家村", "50.0000", "2.0000"},
                               {"8", "赵家湾", "10.0000", "2.0000"}}));
}

TEST(CsvViewExport, TheNewRowOfARecordBeingInsertedIsNotWritten) {
  ExportedView t;
  // The dataset is reopened after SetModifiable so that it opens editable and InsertRecord can add
  // its new row, which the export must skip.
  t.data->SetModifiable(true);
  t.data->Close();
  t.data->Open();
  t.view.DataController().InsertRecord();
  ASSERT_GE(t.view.DataController().NewRow(), 0);
  const Lines lines = t.Export();
  EXPECT_EQ(lines.size(), 9u);  // the header and the eight stored records
}

// --- The file whole or not at all ---

TEST(CsvFileSafety, ACancelOrAFailureLeavesNoFileAndTheOldOneUntouched) {
  ExportedView t;
  const std::string path = t.dir.File("out.csv");
  // The old content lets the checks below prove that a cancelled or failed export leaves an
  // existing target as it was.
  testing::WriteBytes(path, "what was there");

  // Cancelled at the first report.
  std::vector<double> told;
  // The callback is first called with 0.0 before any row is written. Returning false cancels the
  // export, ExportViewToCsv returns false, and neither the target nor any temporary file is left
  // changed.
  EXPECT_FALSE(ExportViewToCsv(t.view, path, [&told](double fraction) {
    told.push_back(fraction);
    return false;
  }));
  EXPECT_EQ(told, std::vector<double>{0.0});
  EXPECT_EQ(testing::ReadBytes(path), "what was there");
  EXPECT_EQ(FilesIn(t.dir.Path()), std::vector<std::string>{"out.csv"});

  // A folder that does not exist; a folder in the target's place.
  struct Case {
    std::string target;
    std::string reason;
  };
  // The reasons are the system's error texts for ENOENT and EISDIR. Each message must name both
  // the target path and that reason.
  const std::vector<Case> cases = {
      {t.dir.File("missing/out.csv"), "No such file or directory"},
      {t.dir.Path().string(), "Is a directory"},
      {t.dir.Path().string() + "/", "Is a directory"},
  };
  for (const Case& c : cases) {
    try {
      ExportViewToCsv(t.view, c.target);
      ADD_FAILURE() << c.target << " was written";
    } catch (const WriteError& error) {
      EXPECT_NE(error.Message().find(c.target), std::string::npos) << error.Message();
      EXPECT_NE(error.Message().find(c.reason), std::string::npos) << error.Message();
    }
  }
  EXPECT_EQ(FilesIn(t.dir.Path()), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(testing::ReadBytes(path), "what was there");
}

// The window's export of a table of a SQLite file: the database and the
// files SQLite keeps beside it are never written, even through a link; a
// link elsewhere is followed and stays a link; a FIFO is written, not
// replaced.
TEST(CsvFileSafety, TheViewsDatabaseFilesAreRefusedAndLinksAndPipesKept) {
  TempDir dir;
  const std::string db = dir.File("shop.sqlite");
  // WAL mode makes SQLite keep shop.sqlite-wal and shop.sqlite-shm beside the database while it is
  // open, so those real files are among the refused targets.
  testing::RunSql(db,
                  "PRAGMA journal_mode=WAL; CREATE TABLE test(ID INTEGER PRIMARY KEY, "
                  "村名 TEXT, 期初 MONEY); INSERT INTO test VALUES (1, 'a', 1.5);");
  Connection connection;
  connection.SetConnectionString("Data Source=" + db);
  Table table;
  table.SetConnection(&connection);
  table.SetTableName("test");
  DataSource source;
  source.SetDataSet(&table);
  GridTableView view;
  view.SetLocale(QLocale::c());
  std::vector<std::unique_ptr<GridColumn>> columns;
  for (const char* name : {"ID", "村名", "期初"}) {
    columns.push_back(std::make_unique<GridColumn>());
    columns.back()->SetFieldName(name);
    view.AddColumn(columns.back().get());
  }
  view.DataController().SetDataSource(&source);
  table.Open();
  const std::string database = testing::ReadBytes(db);

  // The link's relative target resolves inside dir, so log-link points at the WAL file and must be
  // refused like the file itself.
  ASSERT_EQ(::symlink("shop.sqlite-wal", dir.File("log-link").c_str()), 0);
  // The -journal name is refused even though WAL mode does not create it, and the check after the
  // loop shows that no refused export created it either.
  for (const std::string& target : std::vector<std::string>{db, db + "-wal", db + "-journal",
                                                            db + "-shm", dir.File("log-link")}) {
    SCOPED_TRACE(target);
    try {
      ExportViewToCsv(view, target);
      ADD_FAILURE() << "written";
    } catch (const WriteError& error) {
      EXPECT_NE(error.Message().find("the export needs another file"), std::string::npos)
          << error.Message();
    }
  }
  EXPECT_EQ(testing::ReadBytes(db), database);
  EXPECT_FALSE(std::filesystem::exists(db + "-journal"));

  const std::string expected = "ID,村名,期初\r\n1,a,1.5000\r\n";
  // A link to a file in another folder is not refused. The export writes out/rows.csv through the
  // link, and rows-link stays a symbolic link afterwards.
  ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("out/rows.csv", dir.File("rows-link").c_str()), 0);
  ASSERT_TRUE(ExportViewToCsv(view, dir.File("rows-link")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("rows-link")));
  EXPECT_EQ(testing::ReadBytes(dir.File("out/rows.csv")), expected);

  const std::string fifo = dir.File("rows.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader opens it, so the reader starts on its own
  // thread before the export and is joined after it.
  std::thread reader([&] { received = testing::ReadBytes(fifo); });
  ASSERT_TRUE(ExportViewToCsv(view, fifo));
  reader.join();
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  table.Close();
}

TEST(CsvFileSafety, AWriteThatFailsHalfWayLeavesNoPartOfTheFile) {
  // Many rows, and a limit on the size of files this process writes: the
  // write fails half-way as on a full disk.
  std::vector<std::vector<Value>> rows = testing::GeneratedRows(50000);
  // 50000 generated rows make a file far larger than the 256 KiB limit set below, so the write
  // fails part-way.
  testing::LiveMemoryDataSet data(testing::VillageColumns(), std::move(rows));
  DataSource source;
  GridTableView view;
  std::vector<std::unique_ptr<GridColumn>> columns;
  for (const char* name : {"ID", "村名", "期初", "期末"}) {
    columns.push_back(std::make_unique<GridColumn>());
    columns.back()->SetFieldName(name);
    view.AddColumn(columns.back().get());
  }
  source.SetDataSet(&data);
  view.DataController().SetDataSource(&source);
  data.Open();

  TempDir dir;
  const std::string path = dir.File("big.csv");
  testing::WriteBytes(path, "old");
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit limited = before;
  limited.rlim_cur = 256 * 1024;
  // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE fails with EFBIG instead of ending the
  // process, and the export must report that failure.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    ExportViewToCsv(view, path);
  } catch (const WriteError& error) {
    message = error.Message();
  }
  // The limit and the handler are restored before any check, so a failing expectation cannot leave
  // them in force for the second export.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "Cannot write the file \"" + path + "\": File too large");
  EXPECT_EQ(testing::ReadBytes(path), "old");
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"big.csv"});

  // Without the limit the same export is whole, and progress rose to 1.
  std::vector<double> told;
  ASSERT_TRUE(ExportViewToCsv(view, path, [&told](double fraction) {
    told.push_back(fraction);
    return true;
  }));
  // With this many rows the callback is called at least ten times, never decreasing, from 0.0 to
  // exactly 1.0.
  ASSERT_GE(told.size(), 10u);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.front(), 0.0);
  EXPECT_EQ(told.back(), 1.0);
  const Lines lines = ShownCsv(testing::ReadBytes(path));
  ASSERT_EQ(lines.size(), 50001u);
  // Index 0 is the header, so index 50000 is the last record.
  EXPECT_EQ(lines[50000], (std::vector<std::string>{"50000", "村134", "500.1150", "4.9963"}));
}

// --- A table streamed from its database ---

TEST(CsvRecordsetExport, ATableReadInStepsIsWrittenWholeInItsOrder) {
  TempDir dir;
  const std::string db = dir.File("t.sqlite");
  // Worked values: amount is i / 4.0, so row 1 is 0.25 and row 3 is 0.75. day adds i % 366 days to
  // 2024-01-01, so row 1 is 2024-01-02. data is Null when i % 3 is 0, so row 3 shows <null>, and
  // row 1 writes the bytes 00 ff as 00FF.
  testing::RunSql(
      db,
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount DECIMAL(10,2), "
      "day DATE, data BLOB);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)"
      " INSERT INTO t SELECT i, 'row ' || i, i / 4.0, date('2024-01-01', '+' || (i % 366) "
      "|| ' days'), CASE WHEN i % 3 = 0 THEN NULL ELSE x'00ff' END FROM n;");
  const auto connection = OpenProvider(ConnectionString::Parse("Data Source=" + db));
  connection->SetReadInSteps(std::chrono::milliseconds(0));
  std::unique_ptr<Recordset> rows = connection->OpenTable("t");
  // Reading() is still true when the export starts, so the export must take rows as they arrive
  // and still write all 30000.
  ASSERT_TRUE(rows->Reading());  // the rows arrive while the file is written

  const std::string path = dir.File("t.csv");
  std::vector<double> told;
  ASSERT_TRUE(ExportRecordsetToCsv(*rows, path, [&told](double fraction) {
    told.push_back(fraction);
    return true;
  }));
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), 1.0);
  const Lines lines = ShownCsv(testing::ReadBytes(path));
  ASSERT_EQ(lines.size(), 30001u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"id", "name", "amount", "day", "data"}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{"1", "row 1", "0.25", "2024-01-02", "00FF"}));
  EXPECT_EQ(lines[3], (std::vector<std::string>{"3", "row 3", "0.75", "2024-01-04", "<null>"}));
  // Each id appears in order from 1 to 30000, so no step of the reading was lost or repeated.
  for (std::size_t i = 1; i <= 30000; ++i) {
    ASSERT_EQ(lines[i][0], std::to_string(i));
  }

  // Cancelled half-way: reading stops and nothing is left.
  const std::unique_ptr<Recordset> again = connection->OpenTable("t");
  // The callback returns true on its first two calls and false on the third, which cancels
  // mid-way. Reading then stops, and only t.csv and the database remain in the folder.
  int calls = 0;
  EXPECT_FALSE(ExportRecordsetToCsv(*again, dir.File("cancelled.csv"),
                                    [&calls](double) { return ++calls < 3; }));
  EXPECT_FALSE(again->Reading());
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"t.csv", "t.sqlite"}));
}

}  // namespace
}  // namespace rowdesk
