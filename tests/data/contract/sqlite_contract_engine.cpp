// The contract (contract_engine.h) on an SQLite file.
#include <string>

#include "data/connection_string.h"
#include "tests/data/contract/contract_engine.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk::testing {
namespace {

// things puts one row of edge values in each column type: empty text and blob, all NULLs, extreme
// reals, a leap day, and text with non-ASCII letters, a newline and both kinds of quote. many gets
// 3000 rows from a recursive CTE. lines refers to parents by a two-column key listed as (pa, pb),
// in the order of (a, b).
constexpr const char* kTablesSql = R"sql(
CREATE TABLE things (id INTEGER PRIMARY KEY, label TEXT, amount DECIMAL(10,2), ratio REAL,
                     day DATE, flag BOOLEAN, data BLOB);
INSERT INTO things VALUES
  (1, 'plain', 12.5, 0.5, '2024-02-29', 1, x'00ff'),
  (2, '', -7.75, -2.5e-300, '1899-12-30', 0, x''),
  (3, NULL, NULL, NULL, NULL, NULL, NULL),
  (4, '张家村 – ü' || char(10) || '"q", ''r''', 99999999.99, 1e300, '9999-12-31', 1, x'2c0d0a');
CREATE TABLE many (n INTEGER PRIMARY KEY, word TEXT);
WITH RECURSIVE counted(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM counted WHERE n < 3000)
INSERT INTO many SELECT n, 'word ' || n FROM counted;
CREATE TABLE parents (a INTEGER NOT NULL, b TEXT NOT NULL, PRIMARY KEY (a, b));
CREATE TABLE lines (id INTEGER PRIMARY KEY, pb TEXT, pa INTEGER,
                    note VARCHAR(20) NOT NULL DEFAULT 'none',
                    FOREIGN KEY (pa, pb) REFERENCES parents (a, b));
)sql";

// Each engine gets its own SQLite file in a temporary directory. CreateTables writes the fixture
// there, and RunElsewhere sends other SQL to the same file.
class SqliteEngine : public ContractEngine {
 public:
  // The whole multi-statement script runs in one call against the file.
  void CreateTables() override { RunSql(path_, kTablesSql); }
  std::unique_ptr<ProviderConnection> Connect() override {
    return OpenProvider(ConnectionString::Parse("Data Source=" + ConnectionString::Quote(path_)));
  }
  // The SQL goes straight to the file by its path, not through the ProviderConnection that Connect
  // returns.
  void RunElsewhere(const std::string& sql) override { RunSql(path_, sql); }

  // SQLite keeps no names for foreign keys, and counts no rows before
  // ANALYZE.
  TableDescription ExpectedDescription() const override {
    TableDescription lines;
    // id, an INTEGER PRIMARY KEY, is expected as ftAutoInc. The default of note is kept as SQL
    // text, quotes included.
    lines.columns = {
        {"id", "INTEGER", FieldType::ftAutoInc, false, false, true, true, std::nullopt},
        {"pb", "TEXT", FieldType::ftWideString, true, false, false, false, std::nullopt},
        {"pa", "INTEGER", FieldType::ftInteger, true, false, false, false, std::nullopt},
        {"note", "VARCHAR(20)", FieldType::ftWideString, false, false, false, false, "'none'"},
    };
    lines.primaryKey = {"id"};
    // The name is empty because SQLite keeps none for foreign keys. The columns pair in declared
    // order, pa with a and pb with b.
    lines.references = {{"", {"pa", "pb"}, "parents", {"a", "b"}}};
    return lines;
  }

 private:
  // dir_ must stay declared before path_: members are initialised in declaration order, and path_
  // is built from dir_.File.
  TempDir dir_;
  std::string path_ = dir_.File("contract.sqlite");
};

// Adds this engine to the shared ProviderContract suite under the name "SQLite", making a fresh
// engine with its own file each time.
INSTANTIATE_TEST_SUITE_P(Engines, ProviderContract,
                         ::testing::Values(EngineParam{
                             "SQLite", [] { return std::make_unique<SqliteEngine>(); }}),
                         EngineName);

}  // namespace
}  // namespace rowdesk::testing
