// The contract (contract_engine.h) on the .mdb reader, which only reads:
// nwind.mdb's tables stand for the ones the other engines make.
#include <string>

#include "data/connection_string.h"
#include "tests/data/contract/contract_engine.h"
#include "tests/data/mdb_test_support.h"

namespace rowdesk::testing {
namespace {

// Runs the provider contract against nwind.mdb as it stands. CreateTables has nothing to build,
// and any SQL the contract wants run beside the connection is recorded as a failure, because the
// file is opened for reading only.
class MdbEngine : public ContractEngine {
 public:
  std::string Unavailable() const override {
    // An empty string means the engine can run. Otherwise the text says why it cannot, which is
    // the case when HaveMdbFixtures finds no sample files.
    return HaveMdbFixtures() ? std::string() : "the .mdb samples are not here";
  }
  // Nothing to make: the fixture file already holds every table the contract reads.
  void CreateTables() override {}
  std::unique_ptr<ProviderConnection> Connect() override {
    // The fixture path is quoted so it stays one Data Source value even if it holds characters the
    // connection string treats as separators.
    return OpenProvider(
        ConnectionString::Parse("Data Source=" + ConnectionString::Quote(MdbFixture("nwind.mdb"))));
  }
  std::string ReadOnlyReason() const override {
    return "the .mdb and .accdb files are opened for reading only";
  }
  void RunElsewhere(const std::string& sql) override {
    // ADD_FAILURE records a nonfatal gtest failure carrying the SQL, and the test goes on running.
    ADD_FAILURE() << "an .mdb file is never written: " << sql;
  }

  // Two orders as nwind.mdb holds them: a whole number, text (with a comma
  // and a quote), a date, an amount of currency, and a Null.
  ExpectedRows ReadRows() const override {
    const auto text = [](const char* t) { return Value{std::string(t)}; };
    // Builds a date-time at the start of the given day; value() unwraps the result of
    // DateTime::At.
    const auto day = [](int y, int m, int d) {
      return Value{DateTime::At(Date::FromYmd(y, m, d)).value()};
    };
    ExpectedRows expected;
    expected.table = "Orders";
    expected.columns = {"OrderID", "CustomerID", "EmployeeID",  "OrderDate",
                        "Freight", "ShipName",   "ShipAddress", "ShipRegion"};
    // Decimal{127500, 4} and Decimal{101900, 4} carry four decimal places, the scale a Currency
    // column reads at. The second order has no ShipRegion, hence the empty Value.
    expected.rows = {
        {Value{std::int64_t{10330}}, text("LILAS"), Value{std::int64_t{3}}, day(1994, 11, 16),
         Value{Decimal{127500, 4}}, text("LILA-Supermercado"),
         text("Carrera 52 con Ave. Bolívar #65-98 Llano Largo"), text("Lara")},
        {Value{std::int64_t{10331}}, text("BONAP"), Value{std::int64_t{9}}, day(1994, 11, 16),
         Value{Decimal{101900, 4}}, text("Bon app'"), text("12, rue des Bouchers"), Value{}},
    };
    // Not complete: these two rows are a part of Orders, not all of it.
    expected.complete = false;
    return expected;
  }
  // No table can be made here, so Orders also serves as the table with many rows.
  std::string ManyRowsTable() const override { return "Orders"; }
  // Order Details is the table whose reported description must match ExpectedDescription.
  std::string DescribedTable() const override { return "Order Details"; }

  // Every column is read-only; the relationships are named by the file.
  TableDescription ExpectedDescription() const override {
    const auto column = [](const char* name, const char* type, FieldType fieldType) {
      // The flags and the empty default are the same for every column; three defaults are filled
      // in by index below.
      return DescribedColumn{name, type, fieldType, false, false, false, true, std::nullopt};
    };
    TableDescription details;
    details.columns = {
        column("OrderID", "Long Integer", FieldType::ftInteger),
        column("ProductID", "Long Integer", FieldType::ftInteger),
        column("UnitPrice", "Currency", FieldType::ftBCD),
        column("Quantity", "Integer", FieldType::ftSmallint),
        column("Discount", "Single", FieldType::ftFloat),
    };
    // The defaults are set by index into columns: 2 is UnitPrice, 3 is Quantity and 4 is Discount.
    // Reordering the list above moves them onto other columns.
    details.columns[2].defaultValue = "0";
    details.columns[3].defaultValue = "1";
    details.columns[4].defaultValue = "0";
    details.primaryKey = {"OrderID", "ProductID"};
    // Each reference gives the relationship's name as the file stores it, the local columns, the
    // table referred to and that table's columns.
    details.references = {{"OrdersOrder Details", {"OrderID"}, "Orders", {"OrderID"}},
                          {"ProductsOrder Details", {"ProductID"}, "Products", {"ProductID"}}};
    // The row count the description is expected to give for Order Details.
    details.estimatedRows = 2155;
    return details;
  }
};

// Adds this engine once to the shared ProviderContract suite, under the name "Mdb". The lambda
// makes a new MdbEngine each time the suite asks for one.
INSTANTIATE_TEST_SUITE_P(Engines, ProviderContract,
                         ::testing::Values(EngineParam{
                             "Mdb", [] { return std::make_unique<MdbEngine>(); }}),
                         EngineName);

}  // namespace
}  // namespace rowdesk::testing
