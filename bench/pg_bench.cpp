// A PostgreSQL table of 1,000,000 rows (or ROWDESK_BENCH_ROWS), a column of
// each common kind (a timestamptz read in a zone with daylight saving time
// among them), on a server of the benchmark's own, over the local socket:
//   - open and load: the provider's OpenTable (connect, read the catalog,
//     every row into the recordset) against `psql -c "\copy test to
//     /dev/null"` on the same table, turn about in one run; the aim is a
//     ratio of at most 1.5;
//   - post and delete: the median time of one update and of one delete
//     through the recordset (each one transaction with its check); the aim
//     is at most 5 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/connection_string.h"
#include "data/provider.h"
#include "data/recordset.h"
#include "tests/support/pg_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using rowdesk::testing::PgTestServer;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::size_t Rows() {
  const char* text = std::getenv("ROWDESK_BENCH_ROWS");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 1'000'000;
}

}  // namespace

int main() {
  const std::size_t rows = Rows();
  auto server = PgTestServer::StartPrivate();
  const std::string db = server->CreateDatabase();
  std::printf("creating %zu rows...\n", rows);
  server->Exec(db,
               "CREATE TABLE test (id int PRIMARY KEY, name varchar(60), note text,"
               " amount numeric(12,2), ratio double precision, day date, at timestamp,"
               " at_zone timestamptz, flag boolean);"
               "ALTER TABLE test SET (autovacuum_enabled = false);"
               "INSERT INTO test SELECT i, 'village ' || (i % 9973),"
               " CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 'plain note ' || i END,"
               " (i::bigint * 7919 % 10000000) / 100.0, i / 7.0, date '2000-01-01' + i % 9000,"
               " timestamp '2000-01-01' + i * interval '37 seconds',"
               " timestamptz '2000-01-01 00:00+00' + i * interval '41 seconds', i % 2 = 0"
               " FROM generate_series(1, " +
                   std::to_string(rows) +
                   ") i;"
                   "");
  // Outside the transaction the statements above ran in.
  server->Exec(db, "VACUUM ANALYZE test");
  // A zone with daylight saving time, as a user's would be: each timestamptz
  // is read in it.
  server->Exec(db, "ALTER DATABASE " + db + " SET TimeZone = 'Europe/Berlin'");
  const std::string connectionString = server->SocketConnectionString(db);
  const std::string psql = "psql -X -q -h '" + server->SocketDir() + "' -p " +
                           std::to_string(server->Port()) + " -U postgres -d " + db +
                           " -c '\\copy test to /dev/null'";

  constexpr int kTurns = 5;
  std::vector<double> psqlTimes;
  std::vector<double> rowdeskTimes;
  for (int turn = 0; turn < kTurns; ++turn) {
    Clock::time_point start = Clock::now();
    if (std::system(psql.c_str()) != 0) {
      std::fprintf(stderr, "psql failed\n");
      return 1;
    }
    psqlTimes.push_back(Seconds(Clock::now() - start));

    start = Clock::now();
    auto connection = rowdesk::OpenProvider(rowdesk::ConnectionString::Parse(connectionString));
    auto table = connection->OpenTable("test");
    rowdeskTimes.push_back(Seconds(Clock::now() - start));
    if (table->RowCount() != rows) {
      std::fprintf(stderr, "read %zu rows of %zu\n", table->RowCount(), rows);
      return 1;
    }
  }
  const double psqlMedian = Median(psqlTimes);
  const double rowdeskMedian = Median(rowdeskTimes);
  std::printf(
      "open and load %zu rows: rowdesk %.3f s, psql \\copy %.3f s, ratio %.2f (aim <= 1.5)\n", rows,
      rowdeskMedian, psqlMedian, rowdeskMedian / psqlMedian);

  auto connection = rowdesk::OpenProvider(rowdesk::ConnectionString::Parse(connectionString));
  auto table = connection->OpenTable("test");
  std::mt19937 random(7);
  std::vector<double> posts;
  std::vector<double> deletes;
  constexpr int kWrites = 200;
  for (int i = 0; i < kWrites; ++i) {
    rowdesk::RowChange change;
    change.columns = {2};
    change.values = {rowdesk::Value{"posted " + std::to_string(i)}};
    const std::size_t position = random() % table->RowCount();
    Clock::time_point start = Clock::now();
    table->UpdateRow(position, change);
    posts.push_back(Seconds(Clock::now() - start) * 1000);

    start = Clock::now();
    table->DeleteRow(random() % table->RowCount());
    deletes.push_back(Seconds(Clock::now() - start) * 1000);
  }
  std::printf("post: median %.2f ms; delete: median %.2f ms (aim <= 5 ms each)\n", Median(posts),
              Median(deletes));
  return 0;
}
