// Database passwords of .mdb files: copies of the sample files (version 3
// and version 4), made in a temporary folder, get a password written into
// their header page; such a copy opens only with the same password, the
// error names neither password, a file without one opens whatever the
// connection string gives, and the reader process never sees a password.
#include "data/mdb/mdb_password.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "data/component.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/mdb/mdb_provider.h"
#include "data/password_request.h"
#include "data/provider.h"
#include "data/table.h"
#include "tests/data/mdb_password_support.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/error_of.h"

namespace rowdesk {
namespace {

using mdb::CheckDatabasePassword;
using mdb::DecodeDatabasePassword;
using mdb::PasswordCheck;
using testing::ErrorOf;
using testing::HaveMdbFixtures;
using testing::MdbFixture;
using testing::ReadBytes;
using testing::TempDir;
using testing::WithMdbPassword;
using testing::WriteBytes;

// A sample file of each version, with a table to read.
struct Sample {
  const char* file;
  const char* table;
};
constexpr Sample kSamples[] = {{"nwind.mdb", "Shippers"}, {"DateTestDatabase.mdb", "DateTest"}};

std::string Decoded(const std::string& header) {
  std::string text = "unchanged";
  if (!DecodeDatabasePassword(header, text)) return "<damaged>";
  return text;
}

class MdbPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMdbFixtures()) GTEST_SKIP() << "no sample files in " << testing::MdbFixturesDir();
  }

  // A copy of the sample with the password, in the test's folder.
  std::string Protected(const Sample& sample, const std::u16string& password) {
    const std::string path = dir_.File(std::string("locked-") + sample.file);
    WriteBytes(path, WithMdbPassword(ReadBytes(MdbFixture(sample.file)), password));
    return path;
  }

  // The number of rows of the sample's table in the file as it is.
  static std::size_t RowsOf(const Sample& sample) {
    return MdbConnection(MdbFixture(sample.file)).OpenTable(sample.table)->RowCount();
  }

  TempDir dir_;
};

// The sample files carry no password: their field decodes to nothing, the
// version 4 file's field being exactly its creation-date mask.
TEST_F(MdbPasswordTest, TheSampleFilesHaveNoPassword) {
  for (const char* file : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
    const std::string header = ReadBytes(MdbFixture(file)).substr(0, mdb::kPasswordHeaderBytes);
    EXPECT_EQ(Decoded(header), "") << file;
    EXPECT_EQ(CheckDatabasePassword(header, ""), PasswordCheck::kNoPassword) << file;
    EXPECT_EQ(CheckDatabasePassword(header, "anything"), PasswordCheck::kNoPassword) << file;
  }
}

// The version 3 field is the password XORed with the key stream that the
// format's public notes list for an unprotected file (86 FB EC 37 ...):
// written here byte by byte, without the test's encoder.
TEST_F(MdbPasswordTest, AVersion3FieldDecodesWithTheKnownKeyStream) {
  std::string header = ReadBytes(MdbFixture("nwind.mdb")).substr(0, mdb::kPasswordHeaderBytes);
  const unsigned char known[] = {0x86, 0xFB, 0xEC, 0x37, 0x5D, 0x44, 0x9C, 0xFA, 0xC6, 0x5E,
                                 0x28, 0xE6, 0x13, 0xB6, 0x8A, 0x60, 0x54, 0x94, 0x7B, 0x36};
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(static_cast<unsigned char>(header[0x42 + k]), known[k]) << "unprotected, byte " << k;
  }
  const std::string password = "abc";
  for (std::size_t k = 0; k < password.size(); ++k) {
    header[0x42 + k] = static_cast<char>(password[k] ^ known[k]);
  }
  EXPECT_EQ(Decoded(header), "abc");
  // The encoder agrees, byte for byte.
  const std::string encoded = WithMdbPassword(ReadBytes(MdbFixture("nwind.mdb")), u"abc");
  EXPECT_EQ(encoded.substr(0x42, 20), header.substr(0x42, 20));
}

// The encoder and the decoder agree on passwords of every length and on
// characters beyond ASCII, and the encoder changes nothing but the field.
TEST_F(MdbPasswordTest, TheEncoderAndTheDecoderAgree) {
  struct Case {
    std::u16string password;
    std::string utf8;
    bool version3Too;
  };
  const Case cases[] = {
      {u"a", "a", true},
      {u"Sesame-42", "Sesame-42", true},
      {u"MiXeD cAsE", "MiXeD cAsE", true},
      {u"twenty-characters-!!", "twenty-characters-!!", true},
      {u"P\u00e4ssw\u00f6rd", "P\xc3\xa4ssw\xc3\xb6rd", true},
      {u"\u5bc6\u7801\u03a9", "\xe5\xaf\x86\xe7\xa0\x81\xce\xa9", false},
  };
  for (const Sample& sample : kSamples) {
    const std::string original = ReadBytes(MdbFixture(sample.file));
    const bool version3 = original[0x14] == 0;
    for (const Case& c : cases) {
      if (version3 && !c.version3Too) continue;
      SCOPED_TRACE(std::string(sample.file) + " " + c.utf8);
      const std::string encoded = WithMdbPassword(original, c.password);
      EXPECT_EQ(Decoded(encoded.substr(0, mdb::kPasswordHeaderBytes)), c.utf8);
      EXPECT_EQ(CheckDatabasePassword(encoded, c.utf8), PasswordCheck::kMatches);
      const std::size_t fieldEnd = 0x42 + (version3 ? 20 : 40);
      EXPECT_EQ(encoded.substr(0, 0x42), original.substr(0, 0x42));
      EXPECT_TRUE(encoded.substr(fieldEnd) == original.substr(fieldEnd));
    }
  }
}

// Passwords are compared exactly: case, length and every character count.
TEST_F(MdbPasswordTest, OnlyTheSamePasswordMatches) {
  for (const Sample& sample : kSamples) {
    const std::string header =
        WithMdbPassword(ReadBytes(MdbFixture(sample.file)), u"Sesame-42").substr(0, 0x98);
    for (const std::string& given :
         {std::string(), std::string("sesame-42"), std::string("SESAME-42"),
          std::string("Sesame-4"), std::string("Sesame-421"), std::string("Sesame-43"),
          std::string("Sesame-42 "), std::string(" Sesame-42"), std::string("esame-42"),
          std::string("Sesame-42\0", 10)}) {
      EXPECT_EQ(CheckDatabasePassword(header, given), PasswordCheck::kWrong)
          << sample.file << " '" << given << "'";
    }
    EXPECT_EQ(CheckDatabasePassword(header, "Sesame-42"), PasswordCheck::kMatches) << sample.file;
  }
  EXPECT_TRUE(mdb::SameSecret("", ""));
  EXPECT_TRUE(mdb::SameSecret("x", "x"));
  EXPECT_FALSE(mdb::SameSecret("", "x"));
  EXPECT_FALSE(mdb::SameSecret("x", ""));
  EXPECT_FALSE(mdb::SameSecret("xy", "x"));
  EXPECT_FALSE(mdb::SameSecret("x", "xx"));
  EXPECT_FALSE(mdb::SameSecret(std::string("a\0", 2), "a"));
}

// Through the connection string, as rowdesk opens files: every key that
// may carry the password (its name in any case), the right password opening
// and reading the table, a wrong or missing one failing with the same clear
// error, which shows neither password.
TEST_F(MdbPasswordTest, AProtectedFileOpensOnlyWithItsPassword) {
  const std::string secret = "Sesame-42";
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.file);
    const std::string path = Protected(sample, u"Sesame-42");
    const std::size_t rows = RowsOf(sample);
    const std::string base = "Data Source=" + path + ";";
    for (const char* key : {"Password", "password", "PASSWORD", "PWD", "pwd"}) {
      const auto connection = OpenProvider(ConnectionString::Parse(base + key + "=" + secret));
      EXPECT_EQ(connection->OpenTable(sample.table)->RowCount(), rows) << key;
    }
    const std::string refused = "ProviderError: Not a valid password for file '" + path + "'";
    for (const std::string& text :
         {base, base + "Password=", base + "PWD=sesame-42", base + "Password=Sesame-4",
          base + "Password=Wrong;User ID=Admin", base + "Database Password=Sesame-42",
          "Provider=MDB;" + base + "PWD='Sesame-42 '", base + "Pass=Sesame-42"}) {
      const std::string error = ErrorOf([&] { OpenProvider(ConnectionString::Parse(text)); });
      EXPECT_EQ(error, refused) << text;
      EXPECT_EQ(error.find("esame"), std::string::npos) << error;
      EXPECT_EQ(error.find("Wrong"), std::string::npos) << error;
    }
    // The first of the keys wins when several are given.
    EXPECT_EQ(ErrorOf([&] {
                OpenProvider(ConnectionString::Parse(base + "PWD=Sesame-42;Password=other"));
              }),
              refused);
    EXPECT_EQ(ErrorOf([&] {
                OpenProvider(ConnectionString::Parse(base + "PWD=other;Password=Sesame-42"));
              }),
              "no error");
  }
}

// A file without a password opens whatever password the string gives.
TEST_F(MdbPasswordTest, AFileWithoutAPasswordOpensWithAnyOrNone) {
  for (const Sample& sample : kSamples) {
    const std::string base = std::string("Data Source=") + MdbFixture(sample.file);
    for (const std::string& extra :
         {std::string(), std::string(";Password="), std::string(";PWD=whatever"),
          std::string(";Password=Sesame-42")}) {
      EXPECT_EQ(ErrorOf([&] {
                  OpenProvider(ConnectionString::Parse(base + extra))->OpenTable(sample.table);
                }),
                "no error")
          << sample.file << extra;
    }
  }
}

// Through the connection and the table: a wrong password leaves the
// connection closed with the clear error; the right one opens it, reads the
// table, and the connection keeps no copy of the password.
TEST_F(MdbPasswordTest, TheConnectionOpensWithTheRightPasswordAndForgetsIt) {
  const std::string secret = "Sw0rdf1sh-secret";
  const Sample& sample = kSamples[1];
  const std::string path = Protected(sample, u"Sw0rdf1sh-secret");
  for (const std::string& given : {std::string("Sw0rdf1sh-Secret"), std::string()}) {
    Connection connection;
    connection.SetName("con1");
    connection.SetConnectionString("Provider=MDB;Data Source=" + path + ";Password=" + given);
    const std::string error = ErrorOf([&] { connection.Open(); });
    EXPECT_EQ(error, "DatabaseError: Not a valid password for file '" + path + "'");
    EXPECT_FALSE(connection.Connected());
  }
  Connection connection;
  connection.SetName("con1");
  connection.SetConnectionString("Provider=MDB;Data Source=" + path + ";Password=" + secret);
  connection.Open();
  ASSERT_TRUE(connection.Connected());
  EXPECT_EQ(connection.ConnectionString().find(secret), std::string::npos)
      << connection.ConnectionString();
  Table table;
  table.SetName("tbl1");
  table.SetConnection(&connection);
  table.SetTableName(sample.table);
  table.Open();
  EXPECT_EQ(static_cast<std::size_t>(table.RecordCount()), RowsOf(sample));
}

// The reader process gets the file and the table on its command line and
// an empty environment: never the password.
TEST_F(MdbPasswordTest, TheReaderNeverSeesThePassword) {
  const std::string path = Protected(kSamples[1], u"Sw0rdf1sh-secret");
  const std::string seen = dir_.File("seen.txt");
  const std::string spy = dir_.File("spy.sh");
  WriteBytes(spy, "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; env; } > '" + seen + "'\nexit 3\n");
  std::filesystem::permissions(spy, std::filesystem::perms::owner_all);

  MdbConnection connection(path, "Sw0rdf1sh-secret");
  connection.SetReaderProgram(spy);
  EXPECT_EQ(ErrorOf([&] { connection.OpenTable("DateTest"); }),
            "ProviderError: Could not read table 'DateTest' of file '" + path +
                "': the reader failed (exit code 3)");
  const std::string arguments = ReadBytes(seen);
  EXPECT_NE(arguments.find(path + "\nDateTest\n"), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("Sw0rdf1sh"), std::string::npos) << arguments;
}

// Damaged headers never crash the check: a header cut anywhere short of
// the field (or, in version 4, of the creation date) is damaged, a version 4
// creation date that is not a number or too large to make the mask is
// damaged, and each gives a clear error when the file is opened.
TEST_F(MdbPasswordTest, DamagedHeadersGiveAClearErrorNeverACrash) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.file);
    const std::string file = WithMdbPassword(ReadBytes(MdbFixture(sample.file)), u"Sesame-42");
    const bool version3 = file[0x14] == 0;
    const std::size_t needed = version3 ? 0x42 + 20 : 0x72 + 8;
    for (std::size_t size = 0; size <= mdb::kPasswordHeaderBytes; ++size) {
      const std::string header = file.substr(0, size);
      const PasswordCheck check = CheckDatabasePassword(header, "Sesame-42");
      if (size < needed) {
        EXPECT_EQ(check, PasswordCheck::kDamaged) << size;
      } else {
        EXPECT_EQ(check, PasswordCheck::kMatches) << size;
      }
    }
    // A copy cut short ends in a clear error that shows no password.
    for (std::size_t size : {std::size_t{0x50}, std::size_t{0x60}, std::size_t{0x98}}) {
      const std::string path = dir_.File("short.mdb");
      WriteBytes(path, file.substr(0, size));
      const std::string error = ErrorOf([&] {
        OpenProvider(ConnectionString::Parse("Provider=MDB;Data Source=" + path + ";PWD=x"));
      });
      EXPECT_EQ(error,
                "ProviderError: File '" + path + "' is damaged: it is too short to hold a database")
          << size;
    }
  }

  const std::string file4 = WithMdbPassword(ReadBytes(MdbFixture("DateTestDatabase.mdb")), u"pw");
  for (double date : {std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), -1e300, 3e9}) {
    std::string damaged = file4;
    std::string plain(8, '\0');
    std::memcpy(plain.data(), &date, sizeof date);
    testing::SetMdbPlainHeaderBytes(damaged, 0x72, plain);
    EXPECT_EQ(CheckDatabasePassword(damaged, "pw"), PasswordCheck::kDamaged) << date;
    const std::string path = dir_.File("bad-date.mdb");
    WriteBytes(path, damaged);
    EXPECT_EQ(ErrorOf([&] { MdbConnection connection(path, "pw"); }),
              "ProviderError: File '" + path + "' is damaged: its header page cannot be read")
        << date;
  }
}

// Without a password key in the connection string, a protected file asks
// the request, once and with its absolute path, and the answer decides as a
// key would; no answer fails as a wrong password does. A key (even an empty
// one) or a file without a password never asks. No error names a password.
TEST_F(MdbPasswordTest, APasswordRequestAnswersWhenTheConnectionStringGivesNone) {
  const Sample& sample = kSamples[0];
  const std::string locked = Protected(sample, u"Sesame-42");
  struct Case {
    std::string connectionString;
    std::optional<std::string> answer;
    int asks;
    bool opens;
  };
  const std::string base = "Data Source=" + locked;
  const Case cases[] = {
      {base, "Sesame-42", 1, true},
      {"Provider=MDB;" + base, "Sesame-42", 1, true},
      {base, "sesame-42", 1, false},
      {base, "", 1, false},
      {base, std::nullopt, 1, false},
      {base + ";Password=Sesame-42", "Wrong", 0, true},
      {base + ";PWD=", "Sesame-42", 0, false},
      {base + ";Password=Wrong", "Sesame-42", 0, false},
      {std::string("Data Source=") + MdbFixture(sample.file), "Wrong", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString + " / " + c.answer.value_or("<no answer>"));
    int asks = 0;
    std::string askedFor;
    const PasswordRequest request = [&](const std::string& file) -> std::optional<Secret> {
      ++asks;
      askedFor = file;
      if (!c.answer) return std::nullopt;
      return Secret(*c.answer);
    };
    const std::string error = ErrorOf([&] {
      OpenProvider(ConnectionString::Parse(c.connectionString), request)->OpenTable(sample.table);
    });
    EXPECT_EQ(asks, c.asks);
    if (c.asks > 0) {
      EXPECT_EQ(askedFor, locked);
    }
    if (c.opens) {
      EXPECT_EQ(error, "no error");
    } else {
      EXPECT_EQ(error, "ProviderError: Not a valid password for file '" + locked + "'");
    }
    EXPECT_EQ(error.find("esame"), std::string::npos) << error;
  }
}

// Through the connection: its load notification asks the context's request,
// a later open asks no one, and the connection string never takes in the
// answer.
TEST_F(MdbPasswordTest, TheConnectionAsksOnlyInItsLoadNotification) {
  const Sample& sample = kSamples[1];
  const std::string locked = Protected(sample, u"Sesame-42");
  for (const char* answer : {"Sesame-42", "wrong"}) {
    SCOPED_TRACE(answer);
    Connection connection;
    connection.SetName("con1");
    connection.SetProperty("ConnectionString", "Data Source=" + locked);
    connection.SetProperty("Connected", true);
    int asks = 0;
    std::string reported;
    LoadContext context;
    context.requestPassword = [&](const std::string&) -> std::optional<Secret> {
      ++asks;
      return Secret(answer);
    };
    context.handleException = [&] {
      try {
        throw;
      } catch (const std::exception& e) {
        reported = e.what();
      }
    };
    connection.Loaded(context);
    EXPECT_EQ(asks, 1);
    const bool right = std::string_view(answer) == "Sesame-42";
    EXPECT_EQ(connection.Connected(), right);
    EXPECT_EQ(reported, right ? "" : "Not a valid password for file '" + locked + "'");
    EXPECT_EQ(connection.ConnectionString().find(answer), std::string::npos);
    if (!right) {
      // The table's second try: no one is asked, and it fails the same way.
      EXPECT_EQ(ErrorOf([&] { connection.Open(); }),
                "DatabaseError: Not a valid password for file '" + locked + "'");
      EXPECT_EQ(asks, 1);
    }
  }
}

}  // namespace
}  // namespace rowdesk
