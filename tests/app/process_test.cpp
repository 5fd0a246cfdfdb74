// The rowdesk executable itself: its command line, and the end of a session
// by SIGTERM or SIGHUP, which must run the normal shutdown and exit with 0.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "tests/app/rowdesk_process.h"
#include "tests/data/mdb_password_support.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::Finished;
using testing::RunToEnd;

TEST(ProcessTest, VersionPrintsTheProjectVersionWithoutADisplay) {
  const Finished run = RunToEnd({"--version"});
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "rowdesk " ROWDESK_VERSION "\n");
  EXPECT_EQ(run.out, "rowdesk 1.0.0.0\n");
  EXPECT_EQ(RunToEnd({"-v"}).out, run.out);
}

TEST(ProcessTest, HelpPrintsTheUsageWithoutADisplay) {
  const Finished run = RunToEnd({"--help"});
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.startsWith("Usage: rowdesk [options] [database [table]]\n"))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("--version"));
  EXPECT_TRUE(run.err.isEmpty());
}

// --list-tables names a database's tables and views for scripts, one a
// line, without a display; a database it cannot open ends with code 1 and
// the reason, and a missing database with code 2.
TEST(ProcessTest, ListTablesPrintsTheNamesWithoutADisplay) {
  QTemporaryDir dir;
  const QString path = dir.filePath("shop.sqlite");
  testing::RunSql(
      path.toStdString(),
      "CREATE TABLE customers (id INTEGER PRIMARY KEY); CREATE TABLE \"Order Lines\" (a);"
      "CREATE VIEW recent AS SELECT * FROM customers;");
  const Finished sqlite = RunToEnd({"--list-tables", path});
  EXPECT_EQ(sqlite.code, 0) << sqlite.err.toStdString();
  EXPECT_EQ(sqlite.out, "customers\nOrder Lines\nrecent\n");

  if (testing::HaveMdbFixtures()) {
    const Finished mdb =
        RunToEnd({"--list-tables",
                  QString::fromStdString(testing::MdbFixture("complexDataTestV2007.accdb"))});
    EXPECT_EQ(mdb.code, 0) << mdb.err.toStdString();
    EXPECT_EQ(mdb.out, "Table1\n");
  }

  const Finished missing = RunToEnd({"--list-tables", dir.filePath("none.sqlite")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.out.isEmpty());
  EXPECT_TRUE(missing.err.startsWith("rowdesk: Could not find file")) << missing.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.sqlite")));

  const Finished noDatabase = RunToEnd({"--list-tables"});
  EXPECT_EQ(noDatabase.code, 2);
  EXPECT_TRUE(noDatabase.err.contains("--list-tables needs a database"))
      << noDatabase.err.toStdString();
}

TEST(ProcessTest, AnUnknownOptionIsRefusedWithCodeTwo) {
  QProcess process;
  process.setProcessEnvironment(testing::RowdeskEnvironment(true));
  process.start(ROWDESK_BINARY, {"--frobnicate"});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("frobnicate"));
}

// A PostgreSQL password on the command line ends rowdesk before anything
// opens, with code 2 and an error that does not repeat it.
TEST(ProcessTest, APostgresPasswordOnTheCommandLineIsRefusedWithCodeTwo) {
  for (const QStringList& arguments :
       {QStringList{"postgresql://alice:Sesame-42@db.example.com/shop", "orders"},
        QStringList{"--list-tables", "postgres://db.example.com/shop?password=Sesame-42"},
        QStringList{"--export-csv", "out.csv", "Provider=PostgreSQL;Host=h;PWD=Sesame-42"},
        // libpq ends the user part at '@', not at '?'.
        QStringList{"--list-tables", "postgresql://alice:p?w-Sesame-42@127.0.0.1:5432/db"},
        // libpq expands a keyword=value string given as the database.
        QStringList{
            "Provider=PostgreSQL;Database='host=127.0.0.1 dbname=db user=alice password=Sesame-42'",
            "t"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    QProcess process;
    process.setProcessEnvironment(testing::RowdeskEnvironment(true));
    process.start(ROWDESK_BINARY, arguments);
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("rowdesk: the password is not taken from the command line"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("Sesame")) << err.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists("out.csv"));
}

// A URI given where a file or a table is taken (a scheme mistyped, say) is
// never repeated with its password: not in the reason a database cannot be
// opened, nor in a usage error.
TEST(ProcessTest, AMistypedUriIsRepeatedWithoutItsPassword) {
  QTemporaryDir dir;
  const QString sqlite = dir.filePath("shop.sqlite");
  testing::RunSql(sqlite.toStdString(), "CREATE TABLE orders (id INTEGER PRIMARY KEY);");
  struct Case {
    QStringList arguments;
    int code;
    const char* shown;  // the argument as the message repeats it
  };
  const Case cases[] = {
      {{"--list-tables", "postgresq://alice:Sesame-42@h/db"}, 1, "postgresq:/alice@h/db"},
      {{"--export-csv", dir.filePath("out.csv"), "postgresq://alice:Sesame-42@h/db"},
       1,
       "postgresq:/alice@h/db"},
      {{"--export-csv", dir.filePath("out.csv"), sqlite, "postgresql://alice:Sesame-42@h/x"},
       1,
       "postgresql://alice@h/x"},
      {{"--list-tables", "--password-file", "postgresq://alice:Sesame-42@h/pw", sqlite},
       2,
       "postgresq://alice@h/pw"},
      {{"--list-tables", "--postgresql://alice:Sesame-42@h/db", sqlite},
       2,
       "postgresql://alice@h/db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const Finished run = RunToEnd(c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Sesame")) << run.err.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.csv")));
}

// Whether the process `pid` holds the file `path` open.
bool HoldsOpen(qint64 pid, const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (QFile::symLinkTarget(fds.filePath(fd)) == target) return true;
  }
  return false;
}

class SessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(SessionEndTest, EndsTheRunNormallyWithCodeZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString database = dir.filePath("db1.sqlite");
  CreateSampleDatabase(database.toStdString());

  QProcess process;
  process.setProcessEnvironment(testing::RowdeskEnvironment(true));
  if (GetParam() == SIGTERM) {
    // The description's own data source: db1.sqlite in the working directory.
    process.setWorkingDirectory(dir.path());
    process.start(ROWDESK_BINARY, QStringList{});
  } else {
    // The database named on the command line.
    process.setWorkingDirectory(QDir::rootPath());
    process.start(ROWDESK_BINARY, {database});
  }
  ASSERT_TRUE(process.waitForStarted(10000));

  // Once the database is open the window is built; give the loop a moment.
  QElapsedTimer clock;
  clock.start();
  while (!HoldsOpen(process.processId(), database) && clock.elapsed() < 15000) QTest::qWait(20);
  ASSERT_TRUE(HoldsOpen(process.processId(), database)) << "rowdesk never opened its database";
  QTest::qWait(300);
  ASSERT_EQ(process.state(), QProcess::Running);

  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), GetParam()), 0);
  ASSERT_TRUE(process.waitForFinished(15000)) << "rowdesk did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// The database password for scripts, through the real executable: a copy of
// it runs beside a stand-in reader program (the provider starts the reader
// found beside the executable first), which notes its arguments; the reader
// is started only once the password check has let the file open. The
// stand-in notes every start's arguments, then "--"; it lists no tables, so
// the file's table "test" is the one opened.
class PasswordProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
    ASSERT_TRUE(dir_.isValid());
    program_ = dir_.filePath("rowdesk");
    ASSERT_TRUE(QFile::copy(ROWDESK_BINARY, program_));
    ASSERT_TRUE(QFile::setPermissions(program_, QFile::permissions(ROWDESK_BINARY)));
    WriteFile("rowdesk-mdb-reader", "#!/bin/sh\nprintf '%s\\n' \"$@\" -- >> '" +
                                        dir_.filePath("reader-args.txt").toUtf8() + "'\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(dir_.filePath("rowdesk-mdb-reader"),
                                      QFile::ReadOwner | QFile::ExeOwner));
    QFile sample(QString::fromStdString(testing::MdbFixture("DateTestDatabase.mdb")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const std::string locked =
        testing::WithMdbPassword(std::string(bytes.constData(), bytes.size()), u"Sesame-42");
    WriteFile("locked.mdb", QByteArray(locked.data(), static_cast<qsizetype>(locked.size())));
  }

  void WriteFile(const char* name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // Starts the copy with `arguments` in the test's folder, `input` on its
  // standard input.
  void Start(QProcess& process, const QStringList& arguments, const QByteArray& input) {
    QProcessEnvironment env = testing::RowdeskEnvironment(true);
    // The toolkit's run-time folder: one of the test's own, so that it has
    // nothing to say on the standard error output.
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir_.path());
    process.start(program_, arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
    process.write(input);
    process.closeWriteChannel();
  }

  QTemporaryDir dir_;
  QString program_;
};

TEST_F(PasswordProcessTest, APasswordFromAFileOrTheStandardInputOpensTheFile) {
  WriteFile("pw.txt", "Sesame-42\nnot this line\n");
  struct Case {
    QStringList arguments;
    QByteArray input;
  };
  const Case cases[] = {
      {{"--password-file", "pw.txt", "locked.mdb"}, {}},
      {{"locked.mdb", "--password-stdin"}, "Sesame-42\n"},
      {{"--password-stdin", "Provider=MDB;Data Source=locked.mdb"}, "Sesame-42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QFile::remove(dir_.filePath("reader-args.txt"));
    QProcess process;
    Start(process, c.arguments, c.input);
    QElapsedTimer clock;
    clock.start();
    const auto seenArguments = [this] {
      QFile seen(dir_.filePath("reader-args.txt"));
      return seen.open(QIODevice::ReadOnly) ? seen.readAll() : QByteArray();
    };
    while (!seenArguments().contains("locked.mdb\ntest\n--\n") && clock.elapsed() < 15000) {
      QTest::qWait(20);
    }
    EXPECT_TRUE(QFile::exists(dir_.filePath("reader-args.txt")))
        << "the file never passed the password check";
    QTest::qWait(100);
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(15000)) << "rowdesk did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The tables were listed first, then the table opened.
    const QByteArray arguments = seenArguments();
    EXPECT_TRUE(arguments.contains("--tables\n")) << arguments.toStdString();
    EXPECT_TRUE(arguments.endsWith("locked.mdb\ntest\n--\n")) << arguments.toStdString();
    EXPECT_FALSE(arguments.contains("Sesame")) << arguments.toStdString();
    EXPECT_FALSE(process.readAllStandardError().contains("Sesame"));
  }
}

TEST_F(PasswordProcessTest, PasswordInputThatCannotBeUsedEndsWithCodeTwo) {
  WriteFile("pw.txt", "Sesame-42\n");
  WriteFile("empty.txt", "");
  struct Case {
    QStringList arguments;
    QByteArray input;
    QString error;  // the whole standard error output
  };
  const QString help = "Try 'rowdesk --help'.\n";
  const Case cases[] = {
      {{"--password-file", "missing.txt", "locked.mdb"},
       {},
       "rowdesk: cannot open the password file 'missing.txt': No such file or directory\n"},
      {{"--password-file", "empty.txt", "locked.mdb"},
       {},
       "rowdesk: the password file 'empty.txt' holds no password\n"},
      {{"--password-stdin", "locked.mdb"}, {}, "rowdesk: the standard input holds no password\n"},
      {{"--password-file", "pw.txt", "--password-stdin", "locked.mdb"},
       "Sesame-42\n",
       "rowdesk: --password-file and --password-stdin cannot be used together\n" + help},
      {{"--password-stdin", "Data Source=locked.mdb;PWD=Sesame-42"},
       "Sesame-42\n",
       "rowdesk: the connection string already gives a password (Password= or PWD=); it cannot "
       "be used with --password-stdin\n" +
           help},
      {{"--password-file", "pw.txt"},
       {},
       "rowdesk: --password-file needs a database on the command line\n" + help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess process;
    Start(process, c.arguments, c.input);
    ASSERT_TRUE(process.waitForFinished(20000)) << "rowdesk did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()), c.error);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFile::exists(dir_.filePath("reader-args.txt")));
  }
}

}  // namespace
}  // namespace rowdesk
