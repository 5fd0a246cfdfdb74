// The .mdb/.accdb provider as the rest of rowdesk meets it: chosen by the
// file's header or by Provider=MDB, opened read-only through the table,
// passwords kept out of errors and out of the connection afterwards, and
// clear errors for files it cannot read and for a reader that crashes or
// hangs.
#include "data/mdb/mdb_provider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "data/attachments.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/field.h"
#include "data/mdb/mdb_stream.h"
#include "data/mdb/mdb_wire.h"
#include "data/provider.h"
#include "data/table.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/error_of.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;
using testing::HaveMdbFixtures;
using testing::MdbFixture;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class MdbProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMdbFixtures()) GTEST_SKIP() << "no sample files in " << testing::MdbFixturesDir();
  }
  // A copy of a sample file in the test's folder, to change.
  std::string Copy(const std::string& name) {
    const std::string path = dir_.File(name);
    WriteBytes(path, ReadBytes(MdbFixture(name)));
    return path;
  }
  TempDir dir_;
};

TEST_F(MdbProviderTest, TheFilesHeaderChoosesTheProviderWhateverItsName) {
  // Named like a SQLite file, opened as what it holds.
  const std::string path = dir_.File("db1.sqlite");
  WriteBytes(path, ReadBytes(MdbFixture("DateTestDatabase.mdb")));
  auto connection = OpenProvider(ConnectionString::Parse("Data Source=" + path));
  ASSERT_NE(dynamic_cast<MdbConnection*>(connection.get()), nullptr);
  EXPECT_EQ(connection->OpenTable("DateTest")->RowCount(), 6u);

  for (const char* name : {"nwind.mdb", "ASampleDatabase.accdb"}) {
    auto byHeader =
        OpenProvider(ConnectionString::Parse(std::string("Data Source=") + MdbFixture(name)));
    EXPECT_NE(dynamic_cast<MdbConnection*>(byHeader.get()), nullptr) << name;
  }
}

TEST_F(MdbProviderTest, ProviderMdbNamesItWithoutRegardToCase) {
  for (const char* provider : {"MDB", "mdb", "ACCDB"}) {
    auto connection = OpenProvider(ConnectionString::Parse(
        std::string("Provider=") + provider + ";Data Source=" + MdbFixture("nwind.mdb")));
    EXPECT_NE(dynamic_cast<MdbConnection*>(connection.get()), nullptr) << provider;
  }
  // Named for a file that is no such database: a clear error, not a guess.
  const std::string text = dir_.File("notes.mdb");
  WriteBytes(text, std::string(8192, 'x'));
  EXPECT_EQ(
      ErrorOf([&] { OpenProvider(ConnectionString::Parse("Provider=MDB;Data Source=" + text)); }),
      "ProviderError: File '" + text + "' is not an .mdb or .accdb database");
}

TEST_F(MdbProviderTest, FilesItCannotOpenGiveClearErrors) {
  const std::string missing = dir_.File("missing.mdb");
  EXPECT_EQ(ErrorOf([&] { MdbConnection connection(missing); }),
            "ProviderError: Could not find file '" + missing + "'");

  // An unknown version of the format (the version byte at 0x14).
  std::string bytes = ReadBytes(MdbFixture("DateTestDatabase.mdb"));
  bytes[0x14] = 0x2a;
  const std::string future = dir_.File("future.accdb");
  WriteBytes(future, bytes);
  EXPECT_EQ(ErrorOf([&] { MdbConnection connection(future); }),
            "ProviderError: File '" + future +
                "' is of an unknown version of the .mdb/.accdb format (42)");

  // Only the header is left.
  const std::string shortFile = dir_.File("short.mdb");
  WriteBytes(shortFile, ReadBytes(MdbFixture("DateTestDatabase.mdb")).substr(0, 600));
  EXPECT_EQ(
      ErrorOf([&] { MdbConnection connection(shortFile); }),
      "ProviderError: File '" + shortFile + "' is damaged: it is too short to hold a database");

  MdbConnection nwind(MdbFixture("nwind.mdb"));
  EXPECT_EQ(ErrorOf([&] { nwind.OpenTable("test"); }),
            "ProviderError: Could not read table 'test' of file '" + MdbFixture("nwind.mdb") +
                "': there is no such table");
}

// Through the connection and the table, as the window opens them: the table
// opens, and every change is refused as on any read-only dataset, with the
// reason its rows give: the file is only read.
TEST_F(MdbProviderTest, TheTableOpensReadOnly) {
  Connection connection;
  connection.SetName("con1");
  connection.SetConnectionString("Provider=MDB;Data Source=" + MdbFixture("nwind.mdb") +
                                 ";Persist Security Info=False");
  Table table;
  table.SetName("tbl1");
  table.SetConnection(&connection);
  table.SetTableName("Products");
  connection.Open();
  table.Open();
  EXPECT_EQ(table.RecordCount(), 77);
  EXPECT_FALSE(table.CanModify());
  const std::string reason =
      "The Access file 'nwind.mdb' is open for reading only: rowdesk never changes Access files";
  EXPECT_EQ(table.GetRecordset()->ReadOnlyReason(), reason);
  for (auto operation : {&DataSet::Edit, &DataSet::Insert, &DataSet::Append, &DataSet::Delete}) {
    EXPECT_EQ(ErrorOf([&] { (table.*operation)(); }),
              "DatabaseError: tbl1: Cannot modify a read-only dataset.\n" + reason);
    EXPECT_EQ(table.State(), DataSetState::dsBrowse);
  }
  EXPECT_EQ(table.RecordCount(), 77);
  // The auto-number is a read-only auto-increment field; the others are
  // read-only as well, the file being only read.
  const Field* id = table.FieldByName("ProductID");
  EXPECT_EQ(id->DataType(), FieldType::ftAutoInc);
  EXPECT_TRUE(id->ReadOnly());
  const Field* price = table.FieldByName("UnitPrice");
  EXPECT_EQ(price->DataType(), FieldType::ftBCD);
  EXPECT_TRUE(price->Currency());
  EXPECT_EQ(table.FieldByName("ProductName")->Size(), 40);
  table.First();
  EXPECT_EQ(table.FieldByName("ProductName")->GetValue(), Value{std::string("Chai")});
  EXPECT_EQ(table.FieldByName("UnitPrice")->GetValue(), Value{(Decimal{180000, 4})});
}

// A password is used for the open and then forgotten: it shows in no error,
// and an open connection keeps no copy of it. (A connection that failed to
// open keeps its string as given, to try again with it.)
TEST_F(MdbProviderTest, PasswordsAreNeitherShownNorKept) {
  std::string bytes = ReadBytes(MdbFixture("DateTestDatabase.mdb"));
  bytes[0x14] = 0x33;  // unreadable: an unknown version
  const std::string locked = dir_.File("locked.mdb");
  WriteBytes(locked, bytes);
  const std::string secret = "Sw0rdf1sh-secret";
  for (const char* key : {"Database Password", "Password", "PWD"}) {
    SCOPED_TRACE(key);
    for (const std::string& file : {locked, MdbFixture("DateTestDatabase.mdb")}) {
      Connection connection;
      connection.SetName("con1");
      connection.SetConnectionString("Provider=MDB;Data Source=" + file + ";" + key + "=" + secret +
                                     ";Persist Security Info=False");
      const std::string error = ErrorOf([&] {
        connection.Open();
        Table table;
        table.SetName("tbl1");
        table.SetConnection(&connection);
        table.SetTableName("no such table");
        table.Open();
      });
      EXPECT_NE(error, "no error");
      EXPECT_EQ(error.find(secret), std::string::npos) << error;
      EXPECT_EQ(connection.Connected(), file != locked);
      if (connection.Connected()) {
        EXPECT_EQ(connection.ConnectionString().find(secret), std::string::npos)
            << connection.ConnectionString();
      }
    }
  }
}

TEST_F(MdbProviderTest, TheFileIsNeverChanged) {
  const std::string path = Copy("nwind.mdb");
  const std::string before = ReadBytes(path);
  struct stat statBefore {};
  ASSERT_EQ(stat(path.c_str(), &statBefore), 0);
  {
    MdbConnection connection(path);
    for (const char* table : {"Employees", "Orders", "Order Details", "Categories"}) {
      connection.OpenTable(table);
    }
  }
  struct stat statAfter {};
  ASSERT_EQ(stat(path.c_str(), &statAfter), 0);
  EXPECT_TRUE(ReadBytes(path) == before);
  EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
  EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);

  // A file that may not be written opens all the same.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const std::string readOnly = testing::RunWherePermissionsHold([&] {
    const auto rows = MdbConnection(path).OpenTable("Shippers")->RowCount();
    return rows == 3 ? std::string() : "read " + std::to_string(rows) + " rows";
  });
  EXPECT_EQ(readOnly, "");
}

// A reader of our own making that misbehaves: a crash and a hang each end
// in a clear error, and the hang within the limit.
TEST_F(MdbProviderTest, AReaderThatCrashesOrHangsEndsInAClearError) {
  const std::string crash = dir_.File("crash.sh");
  WriteBytes(crash, "#!/bin/sh\nkill -SEGV $$\n");
  const std::string hang = dir_.File("hang.sh");
  WriteBytes(hang, "#!/bin/sh\nexec sleep 30\n");
  const std::string chatter = dir_.File("chatter.sh");
  WriteBytes(chatter, "#!/bin/sh\nexec cat /dev/zero\n");
  for (const std::string& script : {crash, hang, chatter}) {
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  MdbConnection connection(MdbFixture("DateTestDatabase.mdb"));
  const std::string context = "ProviderError: Could not read table 'DateTest' of file '" +
                              MdbFixture("DateTestDatabase.mdb") + "': ";
  connection.SetReaderProgram(crash);
  EXPECT_EQ(
      ErrorOf([&] { connection.OpenTable("DateTest"); }),
      context + "the file is damaged or encrypted (the reader ended with Segmentation fault)");

  connection.SetReaderProgram(hang);
  connection.SetReaderSilenceLimit(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf([&] { connection.OpenTable("DateTest"); }),
            context + "the file is damaged (the reader stopped answering and was ended)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  connection.SetReaderProgram(dir_.File("not-there"));
  EXPECT_EQ(ErrorOf([&] { connection.OpenTable("DateTest"); }),
            context + "the reader (" + dir_.File("not-there") +
                ") cannot be started: No such file or directory");
}

// ---------------------------------------------------------------------------
// The reader's stream

class Stream {
 public:
  Stream() { bytes_.append(mdb::kMagic); }
  Stream& Header(std::uint32_t version, std::uint32_t codePage, std::uint32_t columns) {
    return U8(mdb::kHeader).U32(version).U32(codePage).U32(0).U32(columns);
  }
  Stream& U8(std::uint8_t v) { return Raw(&v, 1); }
  Stream& U32(std::uint32_t v) { return Raw(&v, 4); }
  Stream& I32(std::int32_t v) { return Raw(&v, 4); }
  Stream& Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  Stream& Column(std::string_view name, std::int32_t type, std::int32_t size = 0,
                 std::int32_t precision = 0, std::int32_t scale = 0, std::uint8_t flags = 0) {
    return Text(name).I32(type).I32(size).I32(precision).I32(scale).U8(flags);
  }
  // A complex column: its type, then the type of its entries' values.
  Stream& ComplexColumn(std::string_view name, std::int32_t kind, std::int32_t itemType = 0,
                        std::int32_t itemSize = 0) {
    Column(name, kind, 4);
    if (kind != mdb::kAttachment) I32(itemType).I32(itemSize).I32(0).I32(0);
    return *this;
  }
  Stream& List(std::uint32_t count) { return U8(mdb::kList).U32(count); }
  Stream& Null() { return U8(mdb::kNull); }
  Stream& Stored(std::string_view bytes) { return U8(mdb::kBytes).Text(bytes); }
  Stream& DecimalText(std::string_view text) { return U8(mdb::kValueText).Text(text); }
  template <class T>
  Stream& Number(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return Stored(bytes);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  Stream& Raw(const void* data, std::size_t size) {
    bytes_.append(static_cast<const char*>(data), size);
    return *this;
  }
  std::string bytes_;
};

// A version 4 table with one column of each kind the sample files lack, in
// two rows.
Stream TwoRows() {
  Stream s;
  s.Header(mdb::kVersion4, 1252, 6);
  s.Column("Amount", mdb::kDecimal, 17, 28, 6);
  s.Column("Count", mdb::kDecimal, 17, 9, 0);
  s.Column("Id", mdb::kReplicationId, 16);
  s.Column("Flag", mdb::kBoolean, 1);
  s.Column("Ratio", mdb::kDouble, 8);
  s.Column("Attachments", 0x12, 4);
  s.U8(mdb::kRow)
      .DecimalText("-123456789012.345678")
      .DecimalText("123456789")
      .Stored(std::string("\x78\x56\x34\x12\x34\x12\x78\x56\x9A\xBC\xDE\xF0\x01\x23\x45\x67", 16))
      .Stored(std::string(1, '\x01'))
      .Number(0.1)
      .Stored("xxxx");
  s.U8(mdb::kRow)
      // More digits than a decimal value holds: kept as exact text.
      .DecimalText("1234567890123456789012.345678")
      .Null()
      .Null()
      .Stored(std::string(1, '\x00'))
      .Null()
      .Null();
  s.U8(mdb::kEnd).U32(2);
  return s;
}

TEST(MdbStreamTest, ValuesOfEveryKindReadExactly) {
  const auto recordset = mdb::RecordsetFromStream(TwoRows().Bytes(), "ctx: ");
  ASSERT_EQ(recordset->RowCount(), 2u);
  const auto& columns = recordset->Columns();
  EXPECT_EQ(columns[0].type, FieldType::ftFMTBcd);
  EXPECT_EQ(columns[1].type, FieldType::ftInteger);
  EXPECT_EQ(columns[2].type, FieldType::ftGuid);
  EXPECT_EQ(columns[5].type, FieldType::ftUnknown);
  EXPECT_EQ(recordset->GetValue(0, 0), Value{(Decimal{-123456789012345678LL, 6})});
  EXPECT_EQ(recordset->GetValue(0, 1), Value{std::int64_t{123456789}});
  EXPECT_EQ(recordset->GetValue(0, 2),
            Value{std::string("{12345678-1234-5678-9ABC-DEF001234567}")});
  EXPECT_EQ(recordset->GetValue(0, 3), Value{true});
  EXPECT_EQ(recordset->GetValue(0, 4), Value{0.1});
  EXPECT_TRUE(IsNull(recordset->GetValue(0, 5)));
  EXPECT_EQ(recordset->GetValue(1, 0), Value{std::string("1234567890123456789012.345678")});
  EXPECT_TRUE(IsNull(recordset->GetValue(1, 1)));
  EXPECT_EQ(recordset->GetValue(1, 3), Value{false});
}

// Every format version reads, whatever its number: the .accdb versions
// from Access 2010 on (3 and later) are no error records.
TEST(MdbStreamTest, EveryFormatVersionReads) {
  for (std::uint32_t version = 0; version <= mdb::kLastAceVersion; ++version) {
    Stream s;
    s.Header(version, 1252, 1).Column("n", mdb::kLongInteger, 4);
    s.U8(mdb::kRow).Number(std::int32_t{3}).U8(mdb::kEnd).U32(1);
    const auto recordset = mdb::RecordsetFromStream(s.Bytes(), "ctx: ");
    ASSERT_EQ(recordset->RowCount(), 1u) << version;
    EXPECT_EQ(recordset->GetValue(0, 0), Value{std::int64_t{3}}) << version;
  }
}

// Access 2016's Large Number and Access 2019's Date/Time Extended, which no
// sample file holds: the first reads as the integer it is, the second as
// the text it is stored as, without the zero bytes that pad it.
TEST(MdbStreamTest, TheNewerNumberAndDateTypesRead) {
  const std::string extended = "0000000000000738886:0000000000500000000001";
  Stream s;
  s.Header(6, 1252, 2).Column("Big", mdb::kBigInt, 8).Column("When", mdb::kDateTimeExtended, 42);
  s.U8(mdb::kRow).Number(std::int64_t{-9007199254740993}).Stored(extended + std::string(3, '\0'));
  s.U8(mdb::kRow).Null().Null();
  s.U8(mdb::kEnd).U32(2);
  const auto recordset = mdb::RecordsetFromStream(s.Bytes(), "ctx: ");
  EXPECT_EQ(recordset->Columns()[0].type, FieldType::ftLargeint);
  EXPECT_EQ(recordset->Columns()[1].type, FieldType::ftWideString);
  EXPECT_EQ(recordset->GetValue(0, 0), Value{std::int64_t{-9007199254740993}});
  EXPECT_EQ(recordset->GetValue(0, 1), Value{extended});
  EXPECT_TRUE(IsNull(recordset->GetValue(1, 0)));
  EXPECT_TRUE(IsNull(recordset->GetValue(1, 1)));
}

std::string Utf16(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string StoredDays(double days) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &days, 8);
  return bytes;
}

TEST(MdbStreamTest, ComplexColumnsReadAsTextAndAsFiles) {
  Stream s;
  s.Header(mdb::kVersion4, 1252, 3);
  s.ComplexColumn("Colours", mdb::kMultiValue, mdb::kText, 510);
  s.ComplexColumn("Files", mdb::kAttachment);
  s.ComplexColumn("History", mdb::kVersionHistory, mdb::kMemo);
  std::string file = "hello";
  std::string stored(8, '\0');
  stored[4] = 5 + 12;
  stored += std::string("\x0c\0\0\0\0\0\0\0\0\0\0\0", 12) + file;
  s.U8(mdb::kRow);
  s.List(2).Stored(Utf16("red")).Stored(Utf16("blue"));
  s.List(4).Stored(Utf16("a.txt")).Stored(stored).Stored(Utf16("b.txt")).Null();
  // Versions are listed oldest first, whatever order they are stored in.
  s.List(4)
      .Stored(StoredDays(44532.5))
      .Stored(Utf16("second"))
      .Stored(StoredDays(44532.25))
      .Stored(Utf16("first"));
  s.U8(mdb::kRow).List(0).List(0).List(0);
  s.U8(mdb::kEnd).U32(2);

  const auto recordset = mdb::RecordsetFromStream(s.Bytes(), "ctx: ");
  const auto& columns = recordset->Columns();
  EXPECT_EQ(columns[0].type, FieldType::ftWideMemo);
  EXPECT_EQ(columns[1].type, FieldType::ftBlob);
  EXPECT_TRUE(columns[1].attachments);
  EXPECT_EQ(recordset->GetValue(0, 0), Value{std::string("red, blue")});
  const auto files = UnpackAttachments(std::get<Bytes>(recordset->GetValue(0, 1)));
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].name, "a.txt");
  EXPECT_EQ((*files)[0].data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ((*files)[1].name, "b.txt");
  EXPECT_TRUE((*files)[1].data.empty());
  EXPECT_EQ(recordset->GetValue(0, 2),
            Value{std::string("2021-12-02 06:00:00: first\n2021-12-02 12:00:00: second")});
  EXPECT_EQ(recordset->GetValue(1, 0), Value{std::string()});
  EXPECT_EQ(AttachmentNames(std::get<Bytes>(recordset->GetValue(1, 1))), "");
  EXPECT_EQ(recordset->GetValue(1, 2), Value{std::string()});
}

TEST(MdbStreamTest, AStreamCutShortAnywhereIsAnErrorNeverACrash) {
  const std::string whole = TwoRows().Bytes();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::string error = ErrorOf(
        [&] { mdb::RecordsetFromStream(std::string_view(whole).substr(0, size), "ctx: "); });
    EXPECT_EQ(error.rfind("ProviderError: ctx: the reader's output is ", 0), 0u)
        << size << ": " << error;
  }
}

TEST(MdbStreamTest, TheReadersOwnErrorsAndDamagedValuesAreReported) {
  Stream early;
  early.U8(mdb::kError).Text("the file is damaged or encrypted (its header cannot be read)");
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(early.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the file is damaged or encrypted (its header cannot be read)");

  // In place of a value, in the middle of a row.
  Stream midRow;
  midRow.Header(mdb::kVersion4, 1252, 2).Column("n", mdb::kLongInteger, 4).Column("m", mdb::kMemo);
  midRow.U8(mdb::kRow).Number(std::int32_t{7});
  midRow.U8(mdb::kError).Text("the file is damaged (a long value of column 'm' cannot be read)");
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(midRow.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the file is damaged (a long value of column 'm' cannot be read)");

  Stream badFile;
  badFile.Header(mdb::kVersion4, 1252, 1).ComplexColumn("f", mdb::kAttachment);
  badFile.U8(mdb::kRow).List(2).Stored(Utf16("a.txt")).Stored("not an attached file");
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(badFile.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the file is damaged (the data of the attached file 'a.txt' "
            "cannot be read)");

  Stream late;
  late.Header(mdb::kVersion4, 1252, 1).Column("n", mdb::kLongInteger, 4);
  late.U8(mdb::kRow).Number(std::int32_t{7});
  late.U8(mdb::kError).Text("the file is damaged (a row lies outside its page)");
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(late.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the file is damaged (a row lies outside its page)");

  Stream wrongSize;
  wrongSize.Header(mdb::kVersion4, 1252, 1).Column("n", mdb::kLongInteger, 4);
  wrongSize.U8(mdb::kRow).Number(std::int16_t{7}).U8(mdb::kEnd).U32(1);
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(wrongSize.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the file is damaged: a value of column 'n' has 2 bytes instead "
            "of 4");

  Stream badCount;
  badCount.Header(mdb::kVersion4, 1252, 0).U8(mdb::kRow).U8(mdb::kEnd).U32(5);
  EXPECT_EQ(ErrorOf([&] { mdb::RecordsetFromStream(badCount.Bytes(), "ctx: "); }),
            "ProviderError: ctx: the reader's output is inconsistent (row count)");
}

// ---------------------------------------------------------------------------
// Reading in steps

std::vector<std::vector<std::string>> AllValues(const Recordset& recordset) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 0; row < recordset.RowCount(); ++row) {
    std::vector<std::string> values;
    for (std::size_t c = 0; c < recordset.Columns().size(); ++c) {
      values.push_back(ToText(recordset.GetValue(row, c)));
    }
    rows.push_back(std::move(values));
  }
  return rows;
}

bool ReadToTheEnd(Recordset& recordset) {
  for (int steps = 0; steps < 100000; ++steps) {
    if (!recordset.ReadMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) {
      return true;
    }
  }
  return false;
}

// Read in steps, a table ends up with the rows read all at once; stopped,
// it keeps its rows as the first part of the table, and a refresh reads
// them all again.
TEST_F(MdbProviderTest, TablesReadInStepsEndWithTheRowsReadAtOnce) {
  MdbConnection whole(MdbFixture("nwind.mdb"));
  const auto expected = AllValues(*whole.OpenTable("Order Details"));
  ASSERT_EQ(expected.size(), 2155u);

  MdbConnection connection(MdbFixture("nwind.mdb"));
  connection.SetReadInSteps(std::chrono::milliseconds(0));
  auto recordset = connection.OpenTable("Order Details");
  EXPECT_TRUE(recordset->Reading());
  EXPECT_LT(recordset->RowCount(), 2155u);
  double fraction = recordset->ReadFraction();
  EXPECT_GE(fraction, 0.0);
  ASSERT_TRUE(ReadToTheEnd(*recordset));
  EXPECT_FALSE(recordset->Partial());
  EXPECT_GE(recordset->ReadFraction(), fraction);
  EXPECT_EQ(AllValues(*recordset), expected);

  auto stopped = connection.OpenTable("Order Details");
  stopped->StopReading();
  EXPECT_TRUE(stopped->Partial());
  EXPECT_LT(stopped->RowCount(), 2155u);
  stopped->Requery(std::nullopt);
  ASSERT_TRUE(ReadToTheEnd(*stopped));
  EXPECT_FALSE(stopped->Partial());
  EXPECT_EQ(AllValues(*stopped), expected);
}

// A step bounded by rows reads exactly that many; an interrupted reading
// reads no more and keeps its rows until it is stopped, and a refresh then
// runs the reader again and reads the whole table.
TEST_F(MdbProviderTest, AStepReadsAtMostTheRowsAskedForAndAnInterruptedReadingNoMore) {
  MdbConnection whole(MdbFixture("nwind.mdb"));
  const auto expected = AllValues(*whole.OpenTable("Order Details"));

  MdbConnection connection(MdbFixture("nwind.mdb"));
  connection.SetReadInSteps(std::chrono::milliseconds(0));
  auto recordset = connection.OpenTable("Order Details");
  ASSERT_LT(recordset->RowCount(), expected.size() - 200);
  for (const std::size_t most : {std::size_t{1}, std::size_t{10}, std::size_t{100}}) {
    const std::size_t before = recordset->RowCount();
    ASSERT_TRUE(recordset->ReadMore(std::chrono::steady_clock::time_point::max(), most));
    EXPECT_EQ(recordset->RowCount() - before, most);
  }
  const auto read = AllValues(*recordset);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin()));

  recordset->InterruptReading();
  EXPECT_TRUE(recordset->ReadMore(std::chrono::steady_clock::time_point::max()));
  EXPECT_EQ(recordset->RowCount(), read.size());
  EXPECT_TRUE(recordset->Reading());
  recordset->StopReading();
  EXPECT_TRUE(recordset->Partial());
  EXPECT_EQ(recordset->RowCount(), read.size());

  recordset->Requery(std::nullopt);
  ASSERT_TRUE(ReadToTheEnd(*recordset));
  EXPECT_FALSE(recordset->Partial());
  EXPECT_EQ(AllValues(*recordset), expected);
}

// A reader that sends its first rows and then nothing: it is ended once
// the time spent waiting for it passes the limit; time in which no one
// waits for it does not count. The rows read stay, as the first part.
TEST_F(MdbProviderTest, AReaderThatFallsSilentMidwayIsEndedAndItsRowsKept) {
  Stream s;
  s.Header(mdb::kVersion4, 1252, 1).Column("n", mdb::kLongInteger, 4);
  s.U8(mdb::kRow).Number(std::int32_t{1}).U8(mdb::kRow).Number(std::int32_t{2});
  const std::string stream = dir_.File("stream.bin");
  WriteBytes(stream, s.Bytes());
  const std::string stalls = dir_.File("stalls.sh");
  WriteBytes(stalls, "#!/bin/sh\ncat '" + stream + "'\nexec sleep 60\n");
  std::filesystem::permissions(stalls, std::filesystem::perms::owner_all);

  MdbConnection connection(MdbFixture("DateTestDatabase.mdb"));
  connection.SetReaderProgram(stalls);
  connection.SetReaderSilenceLimit(std::chrono::milliseconds(400));
  connection.SetReadInSteps(std::chrono::milliseconds(50));
  auto recordset = connection.OpenTable("DateTest");
  ASSERT_TRUE(recordset->Reading());
  EXPECT_EQ(recordset->RowCount(), 2u);
  // Not waited for: not silence.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(recordset->ReadMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
  const std::string error = ErrorOf([&] { ReadToTheEnd(*recordset); });
  EXPECT_NE(error.find("the reader stopped answering and was ended"), std::string::npos) << error;
  EXPECT_FALSE(recordset->Reading());
  EXPECT_TRUE(recordset->Partial());
  EXPECT_EQ(recordset->RowCount(), 2u);
}

}  // namespace
}  // namespace rowdesk
