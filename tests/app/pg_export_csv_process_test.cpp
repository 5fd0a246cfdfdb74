// rowdesk --export-csv of a PostgreSQL table, as a script runs it: the real
// executable without a display against the tests' real server, and the file
// it writes read back by the server's own COPY.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "tests/app/rowdesk_process.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/pg_test_server.h"

namespace rowdesk {
namespace {

using testing::PgTestServer;

// Dates before Christ and the moments at the ends of PostgreSQL's ranges are
// written exactly, in the session's time zone (Kolkata's, whose offset in
// 44 BC is +05:53:28), in the forms PostgreSQL reads: the server's COPY
// reads the file back as the very same values.
TEST(PgExportCsvProcess, ValuesAtTheEndsOfTheirRangesExportExactlyAndReadBack) {
  PgTestServer& server = PgTestServer::Shared();
  const std::string db = server.CreateDatabase();
  server.Exec(db, "ALTER DATABASE " + db + " SET TimeZone = 'Asia/Kolkata'");
  server.Exec(db,
              "CREATE TABLE moments (id int PRIMARY KEY, day date, at timestamp,"
              " at_zone timestamptz);"
              "INSERT INTO moments VALUES"
              " (1, '0044-03-15 BC', '0044-03-15 10:00:00 BC', '0044-03-15 10:00:00+00 BC'),"
              " (2, '5874897-12-31', '294276-12-31 23:59:59.999999',"
              "  '294276-12-31 23:59:59.999999+00'),"
              " (3, '2024-02-29', '2024-02-29 13:45:10.5', '2024-02-29 08:15:10+00'),"
              " (4, NULL, NULL, NULL);"
              "CREATE TABLE copied (LIKE moments)");
  testing::TempDir dir;
  const std::string out = dir.File("moments.csv");

  const testing::Finished run =
      testing::RunToEnd({"--export-csv", QString::fromStdString(out),
                         QString::fromStdString(server.SocketConnectionString(db)), "moments"},
                        60000);
  ASSERT_EQ(run.status, QProcess::NormalExit);
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
  EXPECT_EQ(testing::ReadBytes(out),
            "id,day,at,at_zone\r\n"
            "1,0044-03-15 BC,0044-03-15 10:00:00 BC,0044-03-15 15:53:28 BC\r\n"
            "2,5874897-12-31,294276-12-31 23:59:59.999999,294277-01-01 05:29:59.999999+05:30\r\n"
            "3,2024-02-29,2024-02-29 13:45:10.500000,2024-02-29 13:45:10\r\n"
            "4,,,\r\n");

  server.Exec(db, "COPY copied FROM '" + out + "' (FORMAT csv, HEADER true)");
  const PgTestServer::Rows same =
      server.Query(db,
                   "SELECT count(*) FROM moments m JOIN copied c USING (id)"
                   " WHERE (m.day, m.at, m.at_zone) IS NOT DISTINCT FROM (c.day, c.at, c.at_zone)");
  ASSERT_EQ(same.size(), 1u);
  EXPECT_EQ(same[0][0].value_or("<null>"), "4");
}

}  // namespace
}  // namespace rowdesk
