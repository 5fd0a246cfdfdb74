// Every value of every table of the sample .mdb/.accdb files, as the
// provider reads it, against mdbtools' mdb-export run at test time. Where the
// two disagree, the value the file holds was worked out from its stored
// bytes (and confirmed with a second independent reader) and is kept in
// mdb_golden_values.tsv: a disagreement must be listed there with exactly the
// provider's value, and every value listed there must still be read so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data/exception.h"
#include "data/mdb/mdb_provider.h"
#include "tests/data/mdb_test_support.h"

namespace rowdesk {
namespace {

using testing::HaveMdbFixtures;
using testing::HaveMdbTools;
using testing::MdbExport;
using testing::MdbFixture;
using testing::MdbFixtureFiles;
using testing::MdbTablesOf;

std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// A value in mdb-export's notation (see MdbExport).
std::string ExportText(const Value& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "1" : "0";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<Decimal>(&value)) return d->ToString();
  if (const auto* t = std::get_if<DateTime>(&value)) return t->ToString();
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* bytes = std::get_if<Bytes>(&value)) return Hex(*bytes);
  return ToText(value);
}

// Whether the provider's value and mdb-export's text are the same value.
// mdb-export writes floating-point numbers to single precision, so they
// match when they are the same single.
bool SameValue(const Value& ours, const std::string& theirs) {
  if (const auto* d = std::get_if<double>(&ours)) {
    char* end = nullptr;
    const double parsed = std::strtod(theirs.c_str(), &end);
    if (end == theirs.c_str() || *end != '\0') return false;
    return static_cast<float>(*d) == static_cast<float>(parsed);
  }
  return ExportText(ours) == theirs;
}

// The golden values: "file\ttable\trow\tcolumn\tvalue" by line, '#' starts a
// comment line. The key is everything but the value.
std::map<std::string, std::string> GoldenValues() {
  std::map<std::string, std::string> golden;
  std::ifstream in(std::filesystem::path(ROWDESK_SOURCE_DIR) / "tests" / "data" / "mdb_golden_values.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t last = line.rfind('\t');
    if (last == std::string::npos) continue;
    golden[line.substr(0, last)] = line.substr(last + 1);
  }
  return golden;
}

std::string Key(const std::string& file, const std::string& table, std::size_t row,
                const std::string& column) {
  return file + "\t" + table + "\t" + std::to_string(row) + "\t" + column;
}

class MdbFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMdbFixtures()) GTEST_SKIP() << "no sample files in " << testing::MdbFixturesDir();
    if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools (mdb-export) is not installed";
  }
};

TEST_F(MdbFixtureTest, EveryValueOfEveryTableMatchesTheIndependentReaderOrTheGoldenFile) {
  const std::map<std::string, std::string> golden = GoldenValues();
  ASSERT_FALSE(golden.empty()) << "mdb_golden_values.tsv is missing";
  std::set<std::string> goldenSeen;
  std::size_t tables = 0, values = 0;

  for (const std::string& file : MdbFixtureFiles()) {
    const std::vector<std::string> tableNames = MdbTablesOf(MdbFixture(file));
    ASSERT_FALSE(tableNames.empty()) << file;
    MdbConnection connection(MdbFixture(file));
    for (const std::string& table : tableNames) {
      SCOPED_TRACE(file + " / " + table);
      const auto exported = MdbExport(MdbFixture(file), table);
      ASSERT_TRUE(exported.has_value());
      const std::unique_ptr<Recordset> recordset = connection.OpenTable(table);
      const std::vector<ColumnInfo>& columns = recordset->Columns();
      ASSERT_EQ(recordset->RowCount(), exported->size());
      ++tables;
      for (std::size_t row = 0; row < exported->size(); ++row) {
        ASSERT_EQ((*exported)[row].size(), columns.size()) << "row " << row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
          const Value ours = recordset->GetValue(row, c);
          const std::optional<std::string>& theirs = (*exported)[row][c];
          const std::string key = Key(file, table, row, columns[c].name);
          ++values;
          if (const auto found = golden.find(key); found != golden.end()) {
            goldenSeen.insert(key);
            EXPECT_EQ(ExportText(ours), found->second) << key;
            continue;
          }
          if (!theirs) {
            EXPECT_TRUE(IsNull(ours)) << key << ": Null there, " << ExportText(ours) << " here";
          } else {
            EXPECT_FALSE(IsNull(ours)) << key << ": '" << *theirs << "' there, Null here";
            EXPECT_TRUE(SameValue(ours, *theirs))
                << key << ": '" << *theirs << "' there, '" << ExportText(ours) << "' here";
          }
        }
      }
    }
  }
  for (const auto& [key, value] : golden) {
    EXPECT_TRUE(goldenSeen.count(key)) << "golden value not found in the files: " << key;
  }
  EXPECT_EQ(tables, 11u);
  std::cout << "[          ] compared " << values << " values of " << tables << " tables\n";
}

// The column types the sample files hold, as the fields will have them.
TEST_F(MdbFixtureTest, ColumnsMapOntoTheirFieldTypes) {
  struct Case {
    const char* file;
    const char* table;
    const char* column;
    FieldType type;
    int size;
    bool currency;
  };
  const Case cases[] = {
      {"nwind.mdb", "Employees", "EmployeeID", FieldType::ftAutoInc, 0, false},
      {"nwind.mdb", "Employees", "LastName", FieldType::ftWideString, 20, false},
      {"nwind.mdb", "Employees", "Photo", FieldType::ftBlob, 0, false},
      {"nwind.mdb", "Employees", "Notes", FieldType::ftWideMemo, 0, false},
      {"nwind.mdb", "Employees", "ReportsTo", FieldType::ftInteger, 0, false},
      {"nwind.mdb", "Employees", "BirthDate", FieldType::ftDateTime, 0, false},
      {"nwind.mdb", "Products", "UnitPrice", FieldType::ftBCD, 0, true},
      {"nwind.mdb", "Products", "UnitsInStock", FieldType::ftSmallint, 0, false},
      {"nwind.mdb", "Products", "Discontinued", FieldType::ftBoolean, 0, false},
      {"nwind.mdb", "Order Details", "Discount", FieldType::ftFloat, 0, false},
      {"DateTestDatabase.mdb", "DateTest", "ShortTextCol", FieldType::ftWideString, 255, false},
      {"DateTestDatabase.mdb", "DateTest", "LongTextCol", FieldType::ftWideMemo, 0, false},
      {"ASampleDatabase.accdb", "Asset Items", "Tax Scale", FieldType::ftWideString, 1, false},
      {"ASampleDatabase.accdb", "Asset Items", "Cost", FieldType::ftBCD, 0, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.file) + " / " + test.table + " / " + test.column);
    MdbConnection connection(MdbFixture(test.file));
    const auto recordset = connection.OpenTable(test.table);
    const ColumnInfo* found = nullptr;
    for (const ColumnInfo& column : recordset->Columns()) {
      if (column.name == test.column) found = &column;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(FieldTypeName(found->type), FieldTypeName(test.type));
    EXPECT_EQ(found->size, test.size);
    EXPECT_EQ(found->currency, test.currency);
    if (test.currency) {
      EXPECT_EQ(found->precision, 19);
      EXPECT_EQ(found->scale, 4);
    }
    EXPECT_EQ(found->autoIncrement, test.type == FieldType::ftAutoInc);
  }
}

// Table names are found without regard to case, as the files compare them;
// names of other scripts (the German table of nwind) are found too.
TEST_F(MdbFixtureTest, TablesAreFoundByNameWithoutRegardToCase) {
  MdbConnection connection(MdbFixture("nwind.mdb"));
  EXPECT_EQ(connection.OpenTable("order details")->RowCount(), 2155u);
  EXPECT_EQ(connection.OpenTable("Umsätze")->RowCount(), 830u);
  EXPECT_EQ(connection.FormatVersion(), 0u);
  EXPECT_EQ(MdbConnection(MdbFixture("DateTestDatabase.mdb")).FormatVersion(), 1u);
  EXPECT_GE(MdbConnection(MdbFixture("ASampleDatabase.accdb")).FormatVersion(), 2u);
}

}  // namespace
}  // namespace rowdesk
