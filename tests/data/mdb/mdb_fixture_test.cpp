// Every value of every table of the sample .mdb/.accdb files, as the
// provider reads it, against mdbtools' mdb-export run at test time. Where the
// two disagree, the value the file holds was worked out from its stored
// bytes (and confirmed with a second independent reader) and is kept in
// mdb_golden_values.tsv: a disagreement must be listed there with exactly the
// provider's value, and every value listed there must still be read so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "data/attachments.h"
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

// Whether text `ours` is `theirs` where mdb-export, converting from the
// file's code page, wrote '?' for the five bytes code page 1252 leaves
// undefined; rowdesk keeps each as the control character of its number.
bool SameButUndefinedBytes(const std::string& ours, const std::string& theirs) {
  std::size_t i = 0;
  for (const char c : theirs) {
    if (i < ours.size() && ours[i] == c) {
      ++i;
      continue;
    }
    // U+0081, U+008D, U+008F, U+0090 and U+009D are C2 xx in UTF-8.
    const bool undefined =
        c == '?' && i + 1 < ours.size() && ours[i] == '\xC2' &&
        std::string_view("\x81\x8D\x8F\x90\x9D").find(ours[i + 1]) != std::string_view::npos;
    if (!undefined) return false;
    i += 2;
  }
  return i == ours.size();
}

// Whether the provider's value and mdb-export's text are the same value.
// mdb-export writes floating-point numbers to single precision, so they
// match when they are the same single; with binary values in hex, it writes
// a replication ID's text in hex too, without the dash before its last group.
bool SameValue(const Value& ours, const std::string& theirs) {
  if (const auto* d = std::get_if<double>(&ours)) {
    char* end = nullptr;
    const double parsed = std::strtod(theirs.c_str(), &end);
    if (end == theirs.c_str() || *end != '\0') return false;
    return static_cast<float>(*d) == static_cast<float>(parsed);
  }
  if (const auto* text = std::get_if<std::string>(&ours)) {
    if (text->starts_with('{')) {
      std::string digits = *text;
      std::erase(digits, '-');
      Bytes exported;
      for (std::size_t i = 0; i + 1 < theirs.size(); i += 2) {
        exported.push_back(static_cast<std::uint8_t>(std::stoi(theirs.substr(i, 2), nullptr, 16)));
      }
      std::erase(exported, '-');
      if (digits == std::string(exported.begin(), exported.end())) return true;
    }
    if (SameButUndefinedBytes(*text, theirs)) return true;
  }
  return ExportText(ours) == theirs;
}

// The golden values: "file\ttable\trow\tcolumn\tvalue" by line, '#' starts a
// comment line. The key is everything but the value.
std::map<std::string, std::string> GoldenValues() {
  std::map<std::string, std::string> golden;
  std::ifstream in(std::filesystem::path(ROWDESK_SOURCE_DIR) / "tests" / "data" / "mdb" /
                   "mdb_golden_values.tsv");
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

// Columns whose values mdb-export does not read, each tested on its own
// below: calculated columns (it reads their stored results with the header
// before them) and complex ones (it shows the key of the row's entries).
bool TestedOnItsOwn(const std::string& file, const std::string& column) {
  static const std::set<std::string> calculated{
      "LastFirst",  "LastFirstLen", "MonthlySalary", "IsRich",    "AllNames",  "WeeklySalary",
      "SalaryTest", "BoolTest",     "DecimalTest",   "FloatTest", "BigNumTest"};
  static const std::set<std::string> complex{"VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880",
                                             "multi-value-data", "attach-data"};
  return (file == "calcFieldTestV2010.accdb" && calculated.count(column)) ||
         (file == "complexDataTestV2007.accdb" && complex.count(column));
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
          if (TestedOnItsOwn(file, columns[c].name)) continue;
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
  EXPECT_EQ(tables, 44u);
  std::cout << "[          ] compared " << values << " values of " << tables << " tables\n";
}

std::map<std::string, Value> RowOf(const Recordset& recordset, std::size_t row) {
  std::map<std::string, Value> values;
  for (std::size_t c = 0; c < recordset.Columns().size(); ++c) {
    values[recordset.Columns()[c].name] = recordset.GetValue(row, c);
  }
  return values;
}

double Number(const Value& value) { return std::stod(ExportText(value)); }

// A calculated column shows the result the file stores for it, after the
// header that comes before each result. The values below were read by hand
// from the stored bytes, and each is checked again here against the
// column's expression worked out on the row's own values.
TEST_F(MdbFixtureTest, CalculatedColumnsShowTheirStoredResults) {
  const auto recordset = MdbConnection(MdbFixture("calcFieldTestV2010.accdb")).OpenTable("Table1");
  const std::vector<std::string> names{"LastFirst",   "LastFirstLen", "MonthlySalary", "IsRich",
                                       "AllNames",    "WeeklySalary", "SalaryTest",    "BoolTest",
                                       "DecimalTest", "FloatTest",    "BigNumTest"};
  const std::vector<std::vector<std::string>> expected{
      {"Wayne, Bruce", "12", "83333.3333", "1", "Wayne, Bruce=Wayne, Bruce", "19230.7692307692",
       "1000000.0000", "1", "50.325000", "2583.2092", "56505085819.424791296572280180"},
      {"Simpson, Bart", "13", "-0.0833", "0", "Simpson, Bart=Simpson, Bart", "-0.0192307692307692",
       "-1.0000", "1", "-36.222200", "0.0035889593", "-0.0784734499180612994241100748"},
      {"Doe, John", "9", "0.0000", "0", "Doe, John=Doe, John", "0", "0.0000", "1", "0.012300", "0",
       "0"},
      {"User, Test", "10", "8.3333", "0", "User, Test=User, Test", "1.92307692307692", "100.0000",
       "1", "102030405060.654321", "1.27413e-10", "0.0000002787019289824216980830"},
  };
  ASSERT_EQ(recordset->RowCount(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::map<std::string, Value> v = RowOf(*recordset, row);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Value& value = v[names[i]];
      if (std::holds_alternative<double>(value)) {
        EXPECT_EQ(static_cast<float>(std::get<double>(value)), std::stof(expected[row][i]))
            << names[i];
      } else {
        EXPECT_EQ(ExportText(value), expected[row][i]) << names[i];
      }
    }
    // The expressions, worked out here.
    const std::string lastFirst = ExportText(v["LastName"]) + ", " + ExportText(v["FirstName"]);
    const double salary = Number(v["Salary"]);
    EXPECT_EQ(ExportText(v["LastFirst"]), lastFirst);
    EXPECT_EQ(Number(v["LastFirstLen"]), static_cast<double>(lastFirst.size()));
    EXPECT_NEAR(Number(v["MonthlySalary"]), salary / 12, 0.0001);
    EXPECT_EQ(v["IsRich"], Value{salary > 100000});
    EXPECT_EQ(ExportText(v["AllNames"]), lastFirst + "=" + lastFirst);
    EXPECT_NEAR(Number(v["WeeklySalary"]), salary / 52, 1e-9);
    EXPECT_EQ(ExportText(v["SalaryTest"]), ExportText(v["Salary"]));
    EXPECT_EQ(v["BoolTest"], Value{true});
    EXPECT_EQ(ExportText(v["DecimalTest"]), ExportText(v["Popularity"]));
    const double popularity = Number(v["Popularity"]);
    EXPECT_NEAR(Number(v["FloatTest"]), salary * 0.13 / popularity,
                std::fabs(salary * 0.13 / popularity) * 1e-6);
    const double big = salary * Number(v["MonthlySalary"]) / popularity * 34.12342134;
    EXPECT_NEAR(Number(v["BigNumTest"]), big, std::fabs(big) * 1e-6);
  }
}

// Complex columns: multiple values joined, the versions of a memo's history
// one a line, and attached files with their bytes. The entries below are
// those of the columns' hidden tables (as mdb-export prints them, with the
// times to the millisecond).
TEST_F(MdbFixtureTest, ComplexColumnsShowTheirEntries) {
  const auto recordset =
      MdbConnection(MdbFixture("complexDataTestV2007.accdb")).OpenTable("Table1");
  const std::string history = "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880";
  const std::string first = "this is some test data for attachment.";
  const std::string second = "this is some more test data for attachment.";
  struct Row {
    const char* multiValue;
    const char* versions;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const std::vector<Row> expected{
      {"", "", {}},
      {"value1, value4",
       "2011-09-12 21:21:02.334000: row2-memo",
       {{"test_data.txt", first}, {"test_data2.txt", second}}},
      {"value1, value2, value3, value4",
       "2011-09-12 21:21:19.126000: row3-memo\n"
       "2011-09-12 21:22:33.077000: row3-memo-revised\n"
       "2011-09-12 21:22:45.382000: row3-memo-again",
       {}},
      {"", "2011-09-12 21:22:25.758000: row4-memo", {{"test_data2.txt", second}}},
  };
  ASSERT_EQ(recordset->RowCount(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::map<std::string, Value> v = RowOf(*recordset, row);
    EXPECT_EQ(v["multi-value-data"], Value{std::string(expected[row].multiValue)});
    EXPECT_EQ(v[history], Value{std::string(expected[row].versions)});
    const auto files = UnpackAttachments(std::get<Bytes>(v["attach-data"]));
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), expected[row].files.size());
    for (std::size_t f = 0; f < files->size(); ++f) {
      EXPECT_EQ((*files)[f].name, expected[row].files[f].first);
      EXPECT_EQ(std::string((*files)[f].data.begin(), (*files)[f].data.end()),
                expected[row].files[f].second);
    }
  }
}

// Rows keep the columns their table had when they were written: more than
// it has now where columns were deleted since, fewer where columns were
// added; and rows moved to other pages are read where they now are.
TEST_F(MdbFixtureTest, RowsWrittenBeforeColumnsChangedAndRowsMovedAwayRead) {
  const auto moved = MdbConnection(MdbFixture("overflowTestV2003.mdb")).OpenTable("Table1");
  const std::vector<std::vector<const char*>> expected{
      {"row1col1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"row2col1", "row2col3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"row4col1", "row4col2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {nullptr, "row6col2", "row6col3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"row7col1", nullptr, nullptr, nullptr, nullptr, "row7col7", nullptr, nullptr, nullptr},
      {nullptr, "row3col3", nullptr, nullptr, nullptr, nullptr, nullptr, "row3col9", nullptr},
      {nullptr, "row5col2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  ASSERT_EQ(moved->RowCount(), expected.size());
  ASSERT_EQ(moved->Columns().size(), 9u);
  for (std::size_t row = 0; row < expected.size(); ++row) {
    for (std::size_t c = 0; c < 9; ++c) {
      const Value value = moved->GetValue(row, c);
      if (expected[row][c] == nullptr) {
        EXPECT_TRUE(IsNull(value)) << row << "/" << c;
      } else {
        EXPECT_EQ(value, Value{std::string(expected[row][c])}) << row << "/" << c;
      }
    }
  }

  const auto deleted = MdbConnection(MdbFixture("delColTestV2010.accdb")).OpenTable("Table1");
  ASSERT_EQ(deleted->RowCount(), 2u);
  EXPECT_EQ(deleted->GetValue(1, 0), Value{std::int64_t{3}});
  EXPECT_EQ(deleted->GetValue(1, 1), Value{std::int64_t{5}});
  EXPECT_EQ(deleted->GetValue(1, 2), Value{std::string("bar")});
  EXPECT_EQ(deleted->GetValue(1, 3), Value{std::string("bar2")});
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
      // Calculated columns take the type of their results.
      {"calcFieldTestV2010.accdb", "Table1", "LastFirst", FieldType::ftWideString, 254, false},
      {"calcFieldTestV2010.accdb", "Table1", "LastFirstLen", FieldType::ftInteger, 0, false},
      {"calcFieldTestV2010.accdb", "Table1", "MonthlySalary", FieldType::ftBCD, 0, true},
      {"calcFieldTestV2010.accdb", "Table1", "IsRich", FieldType::ftBoolean, 0, false},
      {"calcFieldTestV2010.accdb", "Table1", "AllNames", FieldType::ftWideMemo, 0, false},
      {"calcFieldTestV2010.accdb", "Table1", "FloatTest", FieldType::ftFloat, 0, false},
      {"calcFieldTestV2010.accdb", "Table1", "Popularity", FieldType::ftFMTBcd, 0, false},
      {"complexDataTestV2007.accdb", "Table1", "multi-value-data", FieldType::ftWideMemo, 0, false},
      {"complexDataTestV2007.accdb", "Table1", "attach-data", FieldType::ftBlob, 0, false},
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

// The tables a file lists are those mdb-tables lists (user tables only:
// no system tables, no hidden tables of complex columns), by name.
TEST_F(MdbFixtureTest, ListsTheUserTablesOfEachFile) {
  for (const std::string& file : MdbFixtureFiles()) {
    std::vector<std::string> expected = MdbTablesOf(MdbFixture(file));
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                          [](char x, char y) {
                                            return std::tolower(static_cast<unsigned char>(x)) <
                                                   std::tolower(static_cast<unsigned char>(y));
                                          });
    });
    std::vector<std::string> listed;
    for (const TableListing& table : MdbConnection(MdbFixture(file)).ListTables()) {
      EXPECT_FALSE(table.view);
      listed.push_back(table.name);
    }
    EXPECT_EQ(listed, expected) << file;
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
