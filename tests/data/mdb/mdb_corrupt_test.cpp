// Damaged copies of the sample files, made here: cut short at many places,
// and with bits flipped or bytes overwritten by many seeds, over the whole
// file and over its first pages (the header, the catalog and the table
// definitions). Opening each copy, listing its tables and reading them
// either works or raises a ProviderError; it never crashes or hangs
// rowdesk, and the copy is left as it was.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <random>

#include "data/exception.h"
#include "data/mdb/mdb_provider.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::HaveMdbFixtures;
using testing::MdbFixture;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Sample {
  const char* file;
  std::vector<std::string> tables;
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples{
      {"nwind.mdb", {"Employees", "Order Details", "Categories"}},
      {"DateTestDatabase.mdb", {"DateTest"}},
      {"ASampleDatabase.accdb", {"Asset Items"}},
      {"delColTestV2010.accdb", {"Table1"}},
      {"overflowTestV2003.mdb", {"Table1"}},
      {"calcFieldTestV2010.accdb", {"Table1"}},
      // Its complex columns read two more tables for each.
      {"complexDataTestV2007.accdb", {"Table1"}},
      {"testIndexCodesV1997.mdb", {"Table1", "Table13", "Table6"}},
  };
  return samples;
}

class MdbCorruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMdbFixtures()) GTEST_SKIP() << "no sample files in " << testing::MdbFixturesDir();
  }

  // Opens the copy, reads each table and describes it; returns how the
  // reading went: "ok" or the class of the error raised. Fails the test on
  // any other exception, on a change to the copy, and on an error text that
  // does not name the file.
  std::string Read(const std::string& bytes, const Sample& sample, const std::string& what) {
    const std::string path = dir_.File("copy.mdb");
    WriteBytes(path, bytes);
    std::string outcome = "ok";
    try {
      MdbConnection connection(path);
      connection.SetReaderSilenceLimit(std::chrono::seconds(5));
      (void)connection.ListTables();
      for (const std::string& table : sample.tables) {
        const auto recordset = connection.OpenTable(table);
        // Every value can be read back.
        for (std::size_t row = 0; row < recordset->RowCount(); ++row) {
          for (std::size_t c = 0; c < recordset->Columns().size(); ++c) {
            (void)recordset->GetValue(row, c);
          }
        }
      }
    } catch (const ProviderError& e) {
      outcome = "ProviderError";
      EXPECT_NE(e.Message().find(path), std::string::npos) << what << ": " << e.Message();
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": unexpected " << e.what();
      outcome = "other";
    }
    // Each table's description is read or refused alike (through one
    // connection, which waits less for a reader once one got stuck).
    const auto describe = [&](const std::function<void()>& step) {
      try {
        step();
      } catch (const ProviderError& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << what << ": " << e.Message();
      } catch (const std::exception& e) {
        ADD_FAILURE() << what << ", describing: unexpected " << e.what();
        outcome = "other";
      }
    };
    std::unique_ptr<MdbConnection> connection;
    describe([&] { connection = std::make_unique<MdbConnection>(path); });
    if (connection) {
      connection->SetReaderSilenceLimit(std::chrono::seconds(5));
      for (const std::string& table : sample.tables) {
        describe([&] { (void)connection->DescribeTable(table); });
      }
    }
    EXPECT_TRUE(ReadBytes(path) == bytes) << what << ": the copy was changed";
    return outcome;
  }

  TempDir dir_;
};

TEST_F(MdbCorruptTest, CopiesCutShortAreReadOrRefused) {
  for (const Sample& sample : Samples()) {
    const std::string whole = ReadBytes(MdbFixture(sample.file));
    std::mt19937 random(7);
    std::vector<std::size_t> sizes{0, 1, 20, 100, 2048, 4096, 4097, 8192, whole.size() - 1};
    for (int i = 0; i < 24; ++i) sizes.push_back(random() % whole.size());
    std::map<std::string, int> outcomes;
    for (std::size_t size : sizes) {
      ++outcomes[Read(whole.substr(0, size), sample,
                      std::string(sample.file) + " cut to " + std::to_string(size))];
    }
    // The shortest copies hold no database at all.
    EXPECT_GT(outcomes["ProviderError"], 0) << sample.file;
    EXPECT_EQ(outcomes["other"], 0) << sample.file;
  }
}

TEST_F(MdbCorruptTest, CopiesWithFlippedBitsAreReadOrRefused) {
  for (const Sample& sample : Samples()) {
    const std::string whole = ReadBytes(MdbFixture(sample.file));
    std::map<std::string, int> outcomes;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      std::mt19937 random(seed);
      std::string bytes = whole;
      // Half of the seeds aim at the first 64 pages, where the catalog and
      // the table definitions are; the others at the whole file.
      const std::size_t span =
          seed % 2 == 0 ? std::min<std::size_t>(whole.size(), 64 * 4096) : whole.size();
      const int flips = std::array{1, 8, 64, 512}[seed % 4];
      for (int f = 0; f < flips; ++f) {
        const std::size_t at = random() % span;
        if (seed % 3 == 0) {
          bytes[at] = static_cast<char>(random());
        } else {
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
        }
      }
      ++outcomes[Read(bytes, sample, std::string(sample.file) + " seed " + std::to_string(seed))];
    }
    EXPECT_EQ(outcomes["other"], 0) << sample.file;
  }
}

TEST_F(MdbCorruptTest, AHeaderOfAnotherFormatVersionIsRefusedWithItsVersion) {
  const std::string whole = ReadBytes(MdbFixture("ASampleDatabase.accdb"));
  for (int version : {7, 0x10, 0xff}) {
    std::string bytes = whole;
    bytes[0x14] = static_cast<char>(version);
    const std::string path = dir_.File("version.accdb");
    WriteBytes(path, bytes);
    try {
      MdbConnection connection(path);
      ADD_FAILURE() << "version " << version << " opened";
    } catch (const ProviderError& e) {
      EXPECT_NE(e.Message().find("unknown version"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("(" + std::to_string(version) + ")"), std::string::npos)
          << e.Message();
    }
  }
}

// One byte in the version 4 sample's table of tables (at 8247, on page 2)
// that makes libmdb itself dereference a null pointer while it reads the
// catalog: the reader process dies, rowdesk reports the file.
TEST_F(MdbCorruptTest, AFileThatCrashesLibmdbEndsInAnErrorNotACrash) {
  std::string bytes = ReadBytes(MdbFixture("DateTestDatabase.mdb"));
  bytes[8247] = static_cast<char>(0xDE);
  const std::string path = dir_.File("crashes-libmdb.mdb");
  WriteBytes(path, bytes);
  MdbConnection connection(path);
  try {
    connection.OpenTable("DateTest");
    ADD_FAILURE() << "the table was read";
  } catch (const ProviderError& e) {
    const std::string start = "Could not read table 'DateTest' of file '" + path + "': the ";
    EXPECT_EQ(e.Message().rfind(start, 0), 0u) << e.Message();
    // A plain build sees the signal; under AddressSanitizer the reader
    // reports the fault and exits instead.
    EXPECT_TRUE(e.Message().find("(the reader ended with Segmentation fault)") !=
                    std::string::npos ||
                e.Message().find("the reader failed (exit code 1)") != std::string::npos)
        << e.Message();
  }
  EXPECT_TRUE(ReadBytes(path) == bytes);
}

}  // namespace
}  // namespace rowdesk
