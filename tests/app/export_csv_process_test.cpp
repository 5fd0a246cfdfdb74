// rowdesk --export-csv as a script runs it: the real executable without a
// display, its exit code and messages, and the file it writes read back
// value by value against the database (SQLite through its own C API; the
// .mdb/.accdb samples through the provider in this process).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "data/connection_string.h"
#include "data/provider.h"
#include "data/recordset.h"
#include "grid/csv_export.h"
#include "tests/app/rowdesk_process.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/csv_reader.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::CsvField;
using testing::CsvRecord;
using testing::ReadCsv;

using testing::Finished;

// Runs rowdesk without a display; `limitFileBytes` > 0 limits the size of
// the files it writes, as a full disk would.
Finished RunRowdesk(const QStringList& arguments, rlim_t limitFileBytes = 0) {
  if (limitFileBytes == 0) return testing::RunToEnd(arguments, 60000);
  return testing::RunToEnd(arguments, 60000, [limitFileBytes] {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limitFileBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  });
}

std::vector<CsvRecord> ReadExport(const std::string& path) {
  try {
    return ReadCsv(testing::ReadBytes(path));
  } catch (const std::exception& error) {
    ADD_FAILURE() << path << ": " << error.what();
    return {};
  }
}

std::string Hex(const void* data, int size) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// A table with a column of each kind and values that test the format:
// Null beside empty text, commas, quotes, line breaks, Unicode, decimals,
// dates, times, date-times written with "T" or a blank, binary data.
constexpr const char* kThingsSql = R"sql(
CREATE TABLE things (
  id INTEGER PRIMARY KEY, label TEXT, note VARCHAR(200), price DECIMAL(10,2), ratio REAL,
  day DATE, at DATETIME, clock TIME, flag BOOLEAN, data BLOB);
INSERT INTO things VALUES
  (1, 'plain', 'a note', 12.5, 0.1, '2024-02-29', '2024-02-29 23:59:58', '13:05:09', 1, x'00ff10'),
  (2, '', NULL, -7.75, -2.5e-300, '1899-12-30', '2000-01-01T00:00:00', '00:00:00', 0, x''),
  (3, NULL, '', 100, 1e300, NULL, NULL, NULL, NULL, NULL),
  (4, 'comma, here', 'say "hi"', 0, 3.0, '1970-01-01', '1969-12-31 12:00:00', '23:59:59', 1, x'2c22'),
  (5, 'two
lines', 'cr' || char(13) || 'lf' || char(10) || 'end', 1234567.89, 123456.789, '9999-12-31',
   '2038-01-19 03:14:08', '12:00:00', 0, zeroblob(3)),
  (6, '张家村 – ü', ',', -0.01, 0, '2001-09-09', '2001-09-09 01:46:40', '01:02:03', 1, x'ff'),
  (7, ' lead and trail ', '"', 99999999.99, -1, '2024-01-01', '2024-01-01 00:00:00', '10:20:30',
   0, x'0d0a');
)sql";

// What the export must write for a value of the database, by the column's
// declared type: the value's plain text, or <null>.
struct Expected {
  std::string text;
  bool null = false;
};

Expected ExpectedField(sqlite3_stmt* row, int column) {
  const std::string declared = sqlite3_column_decltype(row, column);
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return {"", true};
  auto text = [&] {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
  };
  if (declared == "BLOB") {
    return {Hex(sqlite3_column_blob(row, column), sqlite3_column_bytes(row, column))};
  }
  if (declared == "BOOLEAN") return {sqlite3_column_int(row, column) != 0 ? "True" : "False"};
  if (declared == "DECIMAL(10,2)") {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", sqlite3_column_double(row, column));
    return {buffer};
  }
  if (declared == "DATETIME") {
    std::string at = text();
    if (at.size() > 10 && at[10] == 'T') at[10] = ' ';
    return {at};
  }
  // INTEGER, TEXT, VARCHAR, DATE and TIME: the stored text itself; REAL is
  // compared as a number by the caller.
  return {text()};
}

TEST(ExportCsvProcess, WritesEveryValueOfASqliteTableAsTheDatabaseHoldsIt) {
  testing::TempDir dir;
  const std::string db = dir.File("things.sqlite");
  testing::RunSql(db, kThingsSql);
  const std::string out = dir.File("things.csv");

  const Finished run = RunRowdesk(
      {"--export-csv", QString::fromStdString(out), QString::fromStdString(db), "things"});
  ASSERT_EQ(run.status, QProcess::NormalExit);
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty());
  EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

  const std::string bytes = testing::ReadBytes(out);
  EXPECT_EQ(bytes.substr(0, 58), "id,label,note,price,ratio,day,at,clock,flag,data\r\n1,plain,");
  EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");  // no byte order mark
  EXPECT_NE(bytes.find("\r\n2,\"\",,-7.75,-2.5e-300,1899-12-30,2000-01-01 00:00:00,00:00:00,"
                       "False,\"\"\r\n"),
            std::string::npos);
  EXPECT_NE(bytes.find("\r\n3,,\"\",100.00,"), std::string::npos);

  const std::vector<CsvRecord> records = ReadExport(out);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* row = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT * FROM things", -1, &row, nullptr), SQLITE_OK);
  const int columns = sqlite3_column_count(row);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records[0].size(), static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) EXPECT_EQ(records[0][c].text, sqlite3_column_name(row, c));

  std::size_t line = 0;
  while (sqlite3_step(row) == SQLITE_ROW) {
    ++line;
    ASSERT_LT(line, records.size());
    const CsvRecord& record = records[line];
    ASSERT_EQ(record.size(), static_cast<std::size_t>(columns)) << "line " << line;
    for (int c = 0; c < columns; ++c) {
      SCOPED_TRACE("line " + std::to_string(line) + ", column " + sqlite3_column_name(row, c));
      const CsvField& field = record[static_cast<std::size_t>(c)];
      const Expected expected = ExpectedField(row, c);
      if (expected.null) {
        EXPECT_FALSE(field.quoted);
        EXPECT_EQ(field.text, "");
        continue;
      }
      // A value is never an empty unquoted field: that is Null.
      EXPECT_TRUE(field.quoted || !field.text.empty());
      if (std::string(sqlite3_column_decltype(row, c)) == "REAL") {
        double read = 0;
        const auto [end, ec] =
            std::from_chars(field.text.data(), field.text.data() + field.text.size(), read);
        EXPECT_TRUE(ec == std::errc() && end == field.text.data() + field.text.size())
            << field.text;
        EXPECT_EQ(read, sqlite3_column_double(row, c));  // the very same double
        continue;
      }
      EXPECT_EQ(field.text, expected.text);
    }
  }
  EXPECT_EQ(line, 7u);
  EXPECT_EQ(records.size(), 8u);
  sqlite3_finalize(row);
  sqlite3_close(handle);
}

TEST(ExportCsvProcess, WithoutATableTheSampleTableTestIsExported) {
  testing::TempDir dir;
  const std::string db = dir.File("db1.sqlite");
  CreateSampleDatabase(db);
  const std::string out = dir.File("test.csv");
  const Finished run =
      RunRowdesk({QString::fromStdString(db), "--export-csv", QString::fromStdString(out)});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  const std::vector<CsvRecord> records = ReadExport(out);
  ASSERT_EQ(records.size(), FixedSampleRecords().size() + 1);
  EXPECT_EQ(records[0][0].text, "ID");
  EXPECT_EQ(records[0][1].text, "村名");
  for (std::size_t i = 0; i < FixedSampleRecords().size(); ++i) {
    const SampleRecord& sample = FixedSampleRecords()[i];
    EXPECT_EQ(records[i + 1][0].text, std::to_string(i + 1));
    EXPECT_EQ(records[i + 1][1].text, sample.village);
    // MONEY: four decimals.
    EXPECT_EQ(records[i + 1][2].text, (Decimal{sample.openingCents * 100, 4}.ToString()));
    EXPECT_EQ(records[i + 1][3].text, (Decimal{sample.closingCents * 100, 4}.ToString()));
  }
}

// A failure says why on the standard error output, ends with code 1 (2 for
// a line that cannot be used), and leaves the file that was there as it was.
TEST(ExportCsvProcess, AFailureSaysWhyAndLeavesNoFileBehind) {
  testing::TempDir dir;
  const std::string db = dir.File("db1.sqlite");
  CreateSampleDatabase(db, 20000);
  const std::string out = dir.File("old.csv");
  testing::WriteBytes(out, "kept\r\n");
  const QString dbArg = QString::fromStdString(db);
  const QString outArg = QString::fromStdString(out);

  struct Case {
    QStringList arguments;
    rlim_t limit;
    int code;
    std::string error;  // the start of the standard error output
  };
  const std::vector<Case> cases = {
      {{"--export-csv", outArg, dbArg, "missing"}, 0, 1, "rowdesk: "},
      {{"--export-csv", outArg, QString::fromStdString(dir.File("none.sqlite"))},
       0,
       1,
       "rowdesk: Could not find file"},
      {{"--export-csv", QString::fromStdString(dir.File("no/such/folder.csv")), dbArg},
       0,
       1,
       "rowdesk: Cannot write the file \"" + dir.File("no/such/folder.csv") +
           "\": No such file or directory\n"},
      {{"--export-csv", outArg, dbArg},
       64 * 1024,
       1,
       "rowdesk: Cannot write the file \"" + out + "\": File too large\n"},
      {{"--export-csv", dbArg, dbArg}, 0, 1, "rowdesk: " + db + " is the database itself"},
      {{"--export-csv", outArg}, 0, 2, "rowdesk: --export-csv needs a database"},
      {{dbArg, "--export-csv"}, 0, 2, "rowdesk: Missing value after '--export-csv'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Finished run = RunRowdesk(c.arguments, c.limit);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.toStdString().substr(0, c.error.size()), c.error) << run.err.toStdString();
    EXPECT_EQ(testing::ReadBytes(out), "kept\r\n");
    EXPECT_EQ(
        QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::Files | QDir::Hidden),
        (QStringList{"db1.sqlite", "old.csv"}));
  }
  // The database is whole: it still opens with its 20000 records.
  EXPECT_EQ(RunRowdesk({"--export-csv", outArg, dbArg}).code, 0);
  EXPECT_EQ(ReadExport(out).size(), 20001u);
}

// SIGINT (or SIGTERM, SIGHUP) during an export ends it with code 130 and
// removes the part written.
TEST(ExportCsvProcess, AnInterruptedExportLeavesNoFile) {
  testing::TempDir dir;
  const std::string db = dir.File("big.sqlite");
  CreateSampleDatabase(db, 600000);
  const QString folder = QString::fromStdString(dir.Path().string());
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    QProcess process;
    process.start(ROWDESK_BINARY, {"--export-csv", QString::fromStdString(dir.File("big.csv")),
                                   QString::fromStdString(db)});
    ASSERT_TRUE(process.waitForStarted());
    // Wait for the part being written, then interrupt.
    QElapsedTimer waited;
    waited.start();
    bool writing = false;
    while (!writing && waited.elapsed() < 20000 && process.state() == QProcess::Running) {
      for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        writing = writing || name.startsWith(".big.csv.");
      }
      if (!writing) QThread::usleep(200);
    }
    ASSERT_TRUE(writing) << "no part file was seen";
    ::kill(static_cast<pid_t>(process.processId()), signal);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              "rowdesk: the export was interrupted; no file was written\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"big.sqlite"});
  }
}

// A table of an .mdb/.accdb file: every value as the provider reads it.
TEST(ExportCsvProcess, WritesATableOfAnAccessFile) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "the .mdb/.accdb samples are not there";
  testing::TempDir dir;
  struct Case {
    const char* file;
    const char* table;
  };
  for (const Case c : {Case{"nwind.mdb", "Customers"}, Case{"nwind.mdb", "Employees"},
                       Case{"DateTestDatabase.mdb", "DateTest"}}) {
    SCOPED_TRACE(std::string(c.file) + " " + c.table);
    const std::string source = testing::MdbFixture(c.file);
    const std::string out = dir.File(std::string(c.table) + ".csv");
    const Finished run = RunRowdesk(
        {"--export-csv", QString::fromStdString(out), QString::fromStdString(source), c.table});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const std::vector<CsvRecord> records = ReadExport(out);

    const auto connection = OpenProvider(ConnectionString::Parse("Data Source=" + source));
    const std::unique_ptr<Recordset> rows = connection->OpenTable(c.table);
    ASSERT_EQ(records.size(), rows->RowCount() + 1);
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rows->Columns().size(); ++i) {
      const ColumnInfo& column = rows->Columns()[i];
      if (column.rowIdentifier || column.type == FieldType::ftUnknown) continue;
      EXPECT_EQ(records[0][shown.size()].text, column.name);
      shown.push_back(i);
    }
    for (std::size_t r = 0; r < rows->RowCount(); ++r) {
      ASSERT_EQ(records[r + 1].size(), shown.size());
      for (std::size_t k = 0; k < shown.size(); ++k) {
        const Value value = rows->GetValue(r, shown[k]);
        const CsvField& field = records[r + 1][k];
        if (IsNull(value)) {
          EXPECT_TRUE(field.text.empty() && !field.quoted) << "row " << r << " column " << k;
        } else {
          EXPECT_EQ(field.text, ToText(value)) << "row " << r << " column " << k;
        }
      }
    }
  }
}

// --- Where the rows go: a replaced file, or a target that cannot be replaced

// What a file is now: its kind, and where a link leads.
std::string KindOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "missing";
  if (S_ISLNK(status.st_mode)) return "link";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISCHR(status.st_mode)) return "device";
  if (S_ISSOCK(status.st_mode)) return "socket";
  if (S_ISREG(status.st_mode)) return "file";
  return "other";
}

// The export of the sample table, as --export-csv writes it to a file.
std::string SampleExport(const testing::TempDir& dir, const std::string& db) {
  const std::string out = dir.File("reference.csv");
  const Finished run =
      RunRowdesk({"--export-csv", QString::fromStdString(out), QString::fromStdString(db)});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  std::string bytes = testing::ReadBytes(out);
  std::remove(out.c_str());
  return bytes;
}

// Standard output, a pipe and a device take the rows as they come; none of
// them is replaced by a file.
TEST(ExportCsvProcess, StandardOutputAPipeAndADeviceAreWrittenNotReplaced) {
  testing::TempDir dir;
  const std::string db = dir.File("db1.sqlite");
  CreateSampleDatabase(db);
  const std::string expected = SampleExport(dir, db);
  ASSERT_FALSE(expected.empty());

  // "-": standard output.
  {
    QProcess process;
    process.setProcessEnvironment(testing::RowdeskEnvironment(false));
    process.start(ROWDESK_BINARY, {"--export-csv", "-", QString::fromStdString(db)});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), expected);
    EXPECT_EQ(KindOf(dir.File("-")), "missing");
  }

  // A FIFO: its reader gets every byte, and it stays a FIFO.
  {
    const std::string fifo = dir.File("rows.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
      std::FILE* in = std::fopen(fifo.c_str(), "rb");
      if (in == nullptr) return;
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        received.append(buffer, n);
      }
      std::fclose(in);
    });
    const Finished run =
        RunRowdesk({"--export-csv", QString::fromStdString(fifo), QString::fromStdString(db)});
    reader.join();
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(received, expected);
    EXPECT_EQ(KindOf(fifo), "fifo");
  }

  // A character device: a null device of the test's own where the test may
  // make one (as root), else the system's, reached through a link.
  {
    std::string device = dir.File("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    }
    const Finished run =
        RunRowdesk({"--export-csv", QString::fromStdString(device), QString::fromStdString(db)});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(KindOf(device) == "device" || KindOf(device) == "link") << KindOf(device);
    EXPECT_EQ(KindOf("/dev/null"), "device");
    struct stat status {};
    ASSERT_EQ(::stat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
  }
}

// A link is followed: the file it leads to is replaced (or made), and the
// link stays a link. A socket is refused and left as it is.
TEST(ExportCsvProcess, ALinkLeadsToTheFileWrittenAndASocketIsRefused) {
  testing::TempDir dir;
  const std::string db = dir.File("db1.sqlite");
  CreateSampleDatabase(db);
  const std::string expected = SampleExport(dir, db);

  ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0700), 0);
  const std::string target = dir.File("elsewhere/target.csv");
  testing::WriteBytes(target, "old\r\n");
  ASSERT_EQ(::symlink("elsewhere/target.csv", dir.File("link.csv").c_str()), 0);
  ASSERT_EQ(::symlink("elsewhere/new.csv", dir.File("dangling.csv").c_str()), 0);
  ASSERT_EQ(::symlink("link.csv", dir.File("link-to-link.csv").c_str()), 0);

  for (const char* link : {"link.csv", "link-to-link.csv"}) {
    SCOPED_TRACE(link);
    testing::WriteBytes(target, "old\r\n");
    const Finished run = RunRowdesk(
        {"--export-csv", QString::fromStdString(dir.File(link)), QString::fromStdString(db)});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(KindOf(dir.File(link)), "link");
    EXPECT_EQ(testing::ReadBytes(target), expected);
  }
  const Finished dangling =
      RunRowdesk({"--export-csv", QString::fromStdString(dir.File("dangling.csv")),
                  QString::fromStdString(db)});
  EXPECT_EQ(dangling.code, 0) << dangling.err.toStdString();
  EXPECT_EQ(KindOf(dir.File("dangling.csv")), "link");
  EXPECT_EQ(testing::ReadBytes(dir.File("elsewhere/new.csv")), expected);
  // No part file is left in either folder.
  EXPECT_EQ(QDir(QString::fromStdString(dir.File("elsewhere")))
                .entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{"new.csv", "target.csv"}));

  // A socket cannot be written as a file is.
  const std::string socketPath = dir.File("socket");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const Finished refused =
      RunRowdesk({"--export-csv", QString::fromStdString(socketPath), QString::fromStdString(db)});
  ::close(listening);
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err.toStdString(), "rowdesk: Cannot write the file \"" + socketPath +
                                           "\": it is not a regular file, a device or a pipe\n");
  EXPECT_EQ(KindOf(socketPath), "socket");
}

// A database left with committed rows in its write-ahead log, as a writer
// that crashed leaves it: made by a child process that commits and ends
// without closing the database.
void LeaveACommitInTheLog(const std::string& db) {
  testing::RunSql(db,
                  "PRAGMA journal_mode=WAL; CREATE TABLE t(id INTEGER PRIMARY KEY, label TEXT);"
                  "INSERT INTO t VALUES (1, 'in the file');");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* handle = nullptr;
    if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) ::_exit(1);
    const int rc = sqlite3_exec(
        handle, "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES (2, 'only in the log');",
        nullptr, nullptr, nullptr);
    ::_exit(rc == SQLITE_OK ? 0 : 1);  // never closed: the log stays
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(testing::ReadBytes(db + "-wal").size(), 0u);
}

// The commands that only read change nothing in the database's files: the
// log another program left is read (its committed row is there) and left
// as it is, never folded into the database file.
TEST(ExportCsvProcess, ReadingCommandsLeaveTheDatabaseAndItsLogAsTheyAre) {
  testing::TempDir dir;
  const std::string db = dir.File("w.sqlite");
  LeaveACommitInTheLog(db);
  const std::string file = testing::ReadBytes(db);
  const std::string log = testing::ReadBytes(db + "-wal");

  const Finished listed = RunRowdesk({"--list-tables", QString::fromStdString(db)});
  EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
  EXPECT_EQ(listed.out.toStdString(), "t\n");
  const std::string out = dir.File("t.csv");
  const Finished exported =
      RunRowdesk({"--export-csv", QString::fromStdString(out), QString::fromStdString(db), "t"});
  EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
  EXPECT_EQ(testing::ReadBytes(out), "id,label\r\n1,in the file\r\n2,only in the log\r\n");

  EXPECT_EQ(testing::ReadBytes(db), file);
  EXPECT_EQ(testing::ReadBytes(db + "-wal"), log);
}

// The files SQLite keeps beside a database are the database's as much as
// the file itself: an export never writes one, whether it exists or not,
// and a commit waiting in the log is kept. (The index is SQLite's to change
// as readers come and go; it is never replaced by a file.)
TEST(ExportCsvProcess, TheDatabasesJournalLogAndIndexAreRefused) {
  testing::TempDir dir;
  const std::string db = dir.File("w.sqlite");
  LeaveACommitInTheLog(db);
  const std::string log = testing::ReadBytes(db + "-wal");
  ASSERT_EQ(::symlink("w.sqlite-wal", dir.File("to-the-log").c_str()), 0);
  ASSERT_EQ(::link((db + "-wal").c_str(), dir.File("same-log").c_str()), 0);

  struct Case {
    std::string target;
    std::string role;
  };
  const std::vector<Case> cases = {
      {db + "-wal", "the database's write-ahead log"},
      {db + "-shm", "the index of the database's write-ahead log"},
      {db + "-journal", "the database's rollback journal"},
      {dir.File("to-the-log"), "the database's write-ahead log"},
      {dir.File("same-log"), "the database's write-ahead log"},
      {db, "the database itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Finished run = RunRowdesk(
        {"--export-csv", QString::fromStdString(c.target), QString::fromStdString(db), "t"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.toStdString(),
              "rowdesk: " + c.target + " is " + c.role + "; the export needs another file\n");
  }
  EXPECT_EQ(KindOf(db + "-journal"), "missing");
  EXPECT_EQ(testing::ReadBytes(db + "-wal"), log);
  EXPECT_EQ(KindOf(db + "-shm"), "file");
  // The commit in the log is still there for every reader.
  EXPECT_EQ(testing::QueryText(db, "SELECT group_concat(label, '|') FROM t"),
            "in the file|only in the log\n");
}

// Runs rowdesk without a display on arguments of any bytes (QProcess
// would pass them through text) and returns its exit code and standard
// output; -1 when it did not end normally.
std::pair<int, std::string> RunWithBytes(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {-1, {}};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv{const_cast<char*>(ROWDESK_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(ROWDESK_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {-1, out};
  return {WEXITSTATUS(status), out};
}

// A table whose name is not UTF-8 is listed with its very bytes, for a
// script to hand back, and those bytes open and describe it (its names
// again with their very bytes).
TEST(ExportCsvProcess, ATableWhoseNameIsNotUtf8IsListedExportedAndDescribedByItsBytes) {
  testing::TempDir dir;
  const std::string db = dir.File("odd\xfe.sqlite");
  testing::RunSql(db,
                  "CREATE TABLE \"t\xff\" (a); INSERT INTO \"t\xff\" VALUES ('x');"
                  "CREATE TABLE \"t\xfe\" (\"b\xfe\" INT PRIMARY KEY, c REFERENCES \"t\xff\");");
  const auto [listed, names] = RunWithBytes({"--list-tables", db});
  EXPECT_EQ(listed, 0);
  EXPECT_EQ(names, "t\xfe\nt\xff\n");
  const std::string out = dir.File("t\xff.csv");
  const auto [exported, printed] = RunWithBytes({"--export-csv", out, db, "t\xff"});
  EXPECT_EQ(exported, 0);
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(testing::ReadBytes(out), "a\r\nx\r\n");
  const auto [described, description] = RunWithBytes({"--describe", db, "t\xfe"});
  EXPECT_EQ(described, 0);
  EXPECT_EQ(description,
            "column\tb\xfe\tINT\tftInteger\tnull\t\n"
            "column\tc\t\tftWideString\tnull\t\n"
            "key\tb\xfe\n"
            "reference\t\tc\tt\xff\t\n"
            "rows\tunknown\n");
}

}  // namespace
}  // namespace rowdesk
