// Sample databases: the table `test` of village records, either the fixed
// set of thirty records or any number of generated ones, for trying the
// program, for tests and for benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rowdesk {

// One record of the sample table; amounts in cents (hundredths).
struct SampleRecord {
  std::string village;
  std::int64_t openingCents = 0;
  std::int64_t closingCents = 0;
};

// The fixed sample, in ID order (IDs 1, 2, ...).
const std::vector<SampleRecord>& FixedSampleRecords();

// Generated record number `index` (0-based; its ID is index + 1). The same
// index always gives the same record, so a test can check any row.
SampleRecord GeneratedSampleRecord(std::uint64_t index);

// Creates a new SQLite database file at path with
//   CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT,
//                      村名 VARCHAR(50) NOT NULL, 期初 MONEY, 期末 MONEY)
// holding the fixed sample, or `rows` generated records when given. Never
// overwrites: an existing path raises DatabaseError and is left as it is.
// Other failures raise ProviderError and remove the partly made file.
void CreateSampleDatabase(const std::string& path, std::optional<std::int64_t> rows = std::nullopt);

}  // namespace rowdesk
