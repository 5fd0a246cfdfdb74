// rowdesk --describe as a script runs it: the real executable without a
// display, what it prints for a table of each kind, and its exit codes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "tests/app/rowdesk_process.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::Finished;
using testing::RunToEnd;

// Tables whose names need every escape, a composite key and foreign keys
// of one and two columns, one naming no columns (the key of its table).
constexpr const char* kShopSql = R"sql(
CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'someone');
CREATE TABLE "odd	name" ("a\b" INTEGER, "line
break" TEXT, "c,d" INT, PRIMARY KEY ("c,d", "a\b"));
CREATE TABLE orders (
  no INTEGER PRIMARY KEY, customer INT REFERENCES customers, "when" DATETIME NOT NULL,
  total DECIMAL(10,2), doubled INT GENERATED ALWAYS AS (total * 2), oc, oa,
  FOREIGN KEY (oc, oa) REFERENCES "odd	name");
CREATE VIEW recent AS SELECT no, total FROM orders;
CREATE TABLE lines (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID;
CREATE VIRTUAL TABLE notes USING fts5(body, tag UNINDEXED);
INSERT INTO orders (customer, "when", total) VALUES (1, '2024-01-01', 1), (1, '2024-01-02', 2),
  (2, '2024-01-03', 3);
ANALYZE;
)sql";

// The fixture gives one table of each kind: an ordinary table whose INTEGER PRIMARY KEY is its
// key, a table with a composite key and names that need escaping, a view, a full-text virtual
// table and a WITHOUT ROWID table. Only orders gets rows, and only its rows line shows a count
// (3); every other table prints unknown.
TEST(DescribeProcess, PrintsTheColumnsKeyReferencesAndRowsOfASqliteTable) {
  QTemporaryDir dir;
  const QString path = dir.filePath("shop.sqlite");
  // The database is created inside the temporary directory, which is removed with everything in it
  // when dir goes out of scope.
  testing::RunSql(path.toStdString(), kShopSql);
  struct Case {
    const char* table;
    const char* expected;
  };
  const Case cases[] = {
      {"orders",
       "column\tno\tINTEGER\tftAutoInc\tnot null\tauto-increment,read-only\n"
       "column\tcustomer\tINT\tftInteger\tnull\t\n"
       "column\twhen\tDATETIME\tftDateTime\tnot null\t\n"
       "column\ttotal\tDECIMAL(10,2)\tftBCD\tnull\t\n"
       "column\tdoubled\tINT\tftInteger\tnull\tgenerated,read-only\n"
       "column\toc\t\tftWideString\tnull\t\n"
       "column\toa\t\tftWideString\tnull\t\n"
       "key\tno\n"
       "reference\t\tcustomer\tcustomers\tid\n"
       "reference\t\toc,oa\todd\\tname\tc\\,d,a\\\\b\n"
       "rows\t3\n"},
      {"odd\tname",
       "column\ta\\\\b\tINTEGER\tftInteger\tnull\t\n"
       "column\tline\\nbreak\tTEXT\tftWideString\tnull\t\n"
       "column\tc,d\tINT\tftInteger\tnull\t\n"
       "key\tc,d\ta\\\\b\n"
       "rows\tunknown\n"},
      {"main.RECENT",
       "column\tno\tINTEGER\tftInteger\tnull\t\n"
       "column\ttotal\tDECIMAL(10,2)\tftBCD\tnull\t\n"
       "rows\tunknown\n"},
      // A virtual table's hidden columns are no columns of its rows.
      {"notes",
       "column\tbody\t\tftWideString\tnull\t\n"
       "column\ttag\t\tftWideString\tnull\t\n"
       "rows\tunknown\n"},
      {"lines",
       "column\tk\tTEXT\tftWideString\tnot null\t\n"
       "column\tv\tBLOB\tftBlob\tnull\t\n"
       "key\tk\n"
       "rows\tunknown\n"},
  };
  // SCOPED_TRACE adds the table name to any failure inside the loop, so a mismatch shows which
  // case broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // Each case starts a fresh process with the path and table as separate arguments, so a table
    // name holding a tab reaches the program unsplit. "main.RECENT" checks that a schema-qualified
    // name in another letter case still finds the view.
    const Finished run = RunToEnd({"--describe", path, QString::fromUtf8(c.table)});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(), c.expected);
    // A successful describe writes nothing to stderr; the error text is streamed on failure only
    // to explain it.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  }
}

// nwind.mdb's Orders: the file's own types, its auto-number key, and its
// relationships to Customers, Employees and Shippers (by their names); the
// row count is the one the table's definition keeps.
TEST(DescribeProcess, PrintsTheRelationshipsOfAnMdbTable) {
  // The test is skipped, not failed, when the sample files are absent.
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "the .mdb samples are not here";
  const QString nwind = QString::fromStdString(testing::MdbFixture("nwind.mdb"));
  // The lower-case "orders" finds the table Orders, so the name lookup in the .mdb ignores case.
  const Finished orders = RunToEnd({"--describe", nwind, "orders"});
  EXPECT_EQ(orders.code, 0) << orders.err.toStdString();
  // Type names are the file's own (Long Integer, Text(5), Currency). Every column is read-only,
  // and references carry the relationship's name. The 830 is the count stored in the table
  // definition, not a count of the rows read.
  EXPECT_EQ(orders.out.toStdString(),
            "column\tOrderID\tLong Integer\tftAutoInc\tnot null\tauto-increment,read-only\n"
            "column\tCustomerID\tText(5)\tftWideString\tnull\tread-only\n"
            "column\tEmployeeID\tLong Integer\tftInteger\tnull\tread-only\n"
            "column\tOrderDate\tDate/Time\tftDateTime\tnull\tread-only\n"
            "column\tRequiredDate\tDate/Time\tftDateTime\tnull\tread-only\n"
            "column\tShippedDate\tDate/Time\tftDateTime\tnull\tread-only\n"
            "column\tShipVia\tLong Integer\tftInteger\tnull\tread-only\n"
            "column\tFreight\tCurrency\tftBCD\tnull\tread-only\n"
            "column\tShipName\tText(40)\tftWideString\tnull\tread-only\n"
            "column\tShipAddress\tText(60)\tftWideString\tnull\tread-only\n"
            "column\tShipCity\tText(15)\tftWideString\tnull\tread-only\n"
            "column\tShipRegion\tText(15)\tftWideString\tnull\tread-only\n"
            "column\tShipPostalCode\tText(10)\tftWideString\tnull\tread-only\n"
            "column\tShipCountry\tText(15)\tftWideString\tnull\tread-only\n"
            "key\tOrderID\n"
            "reference\tCustomersOrders\tCustomerID\tCustomers\tCustomerID\n"
            "reference\tEmployeesOrders\tEmployeeID\tEmployees\tEmployeeID\n"
            "reference\tShippersOrders\tShipVia\tShippers\tShipperID\n"
            "rows\t830\n");

  // A key of two columns; a column the file requires is not nullable.
  const Finished details = RunToEnd({"--describe", nwind, "Order Details"});
  // Names with spaces, such as Order Details and OrdersOrder Details, are printed as they are,
  // because only tab, newline, carriage return, backslash and, in lists, comma are escaped.
  EXPECT_EQ(details.code, 0) << details.err.toStdString();
  EXPECT_EQ(details.out.toStdString(),
            "column\tOrderID\tLong Integer\tftInteger\tnot null\tread-only\n"
            "column\tProductID\tLong Integer\tftInteger\tnot null\tread-only\n"
            "column\tUnitPrice\tCurrency\tftBCD\tnot null\tread-only\n"
            "column\tQuantity\tInteger\tftSmallint\tnot null\tread-only\n"
            "column\tDiscount\tSingle\tftFloat\tnot null\tread-only\n"
            "key\tOrderID\tProductID\n"
            "reference\tOrdersOrder Details\tOrderID\tOrders\tOrderID\n"
            "reference\tProductsOrder Details\tProductID\tProducts\tProductID\n"
            "rows\t2155\n");

  // A calculated column is generated; a file without relationships has none.
  const Finished calculated =
      RunToEnd({"--describe",
                QString::fromStdString(testing::MdbFixture("calcFieldTestV2010.accdb")), "Table1"});
  EXPECT_EQ(calculated.code, 0) << calculated.err.toStdString();
  // Only the calculated column's line is checked, by a fragment, so the other columns of Table1
  // may be anything.
  EXPECT_TRUE(
      calculated.out.contains("\tCalculated Text(254)\tftWideString\tnull\t"
                              "generated,read-only\n"))
      << calculated.out.toStdString();
  // With no relationships in the file, no reference line is printed at all.
  EXPECT_FALSE(calculated.out.contains("reference\t")) << calculated.out.toStdString();

  // An unknown table gives exit code 1 and empty stdout, and the message quotes both the table
  // name and the full file path.
  const Finished missing = RunToEnd({"--describe", nwind, "nope"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.out.isEmpty());
  EXPECT_EQ(missing.err.toStdString(), "rowdesk: Could not read table 'nope' of file '" +
                                           testing::MdbFixture("nwind.mdb") +
                                           "': there is no such table\n");
}

// A table or database that cannot be read ends with code 1 and the
// reason, a command line without a table with code 2; nothing is created.
TEST(DescribeProcess, AMissingTableOrDatabaseIsAnErrorAndNothingIsCreated) {
  // The shop database holds a single table t, used below to show that describing changes no bytes
  // and leaves no extra files.
  QTemporaryDir dir;
  const QString path = dir.filePath("shop.sqlite");
  testing::RunSql(path.toStdString(), "CREATE TABLE t (a);");
  // The bytes are taken before any run, so the check at the end can show that no describe wrote to
  // the database.
  const std::string before = testing::ReadBytes(path.toStdString());

  const Finished noTable = RunToEnd({"--describe", path, "nope"});
  EXPECT_EQ(noTable.code, 1);
  EXPECT_TRUE(noTable.out.isEmpty());
  // The SQLite wording differs from the .mdb one above, so each backend's message is pinned
  // separately.
  EXPECT_EQ(noTable.err.toStdString(), "rowdesk: no such table: nope\n");

  // Describing a file that does not exist must fail rather than create an empty database at that
  // path.
  const Finished noDatabase = RunToEnd({"--describe", dir.filePath("none.sqlite"), "t"});
  EXPECT_EQ(noDatabase.code, 1);
  EXPECT_TRUE(noDatabase.err.startsWith("rowdesk: Could not find file"))
      << noDatabase.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.sqlite")));

  // A command line with no table is a usage error, code 2, and not the code 1 of a failed read.
  const Finished unnamed = RunToEnd({"--describe", path});
  EXPECT_EQ(unnamed.code, 2);
  EXPECT_TRUE(unnamed.out.isEmpty());
  EXPECT_TRUE(unnamed.err.contains("--describe needs a table")) << unnamed.err.toStdString();

  // Neither a changed database nor any other file in the directory (such as a journal) may remain
  // after the three runs.
  EXPECT_EQ(testing::ReadBytes(path.toStdString()), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shop.sqlite"});
}

}  // namespace
}  // namespace rowdesk
