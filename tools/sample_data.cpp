#include "tools/sample_data.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "data/exception.h"

namespace rowdesk {

namespace {

constexpr std::string_view kCreateTable =
    "CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT, 村名 VARCHAR(50) NOT NULL, "
    "期初 MONEY, 期末 MONEY)";
constexpr std::string_view kInsert = "INSERT INTO test (村名, 期初, 期末) VALUES (?1, ?2, ?3)";

// Generated names: an optional direction or size, a surname, 家 or a second
// syllable, and the kind of place.
constexpr std::array<std::string_view, 10> kPrefixes{"东", "西", "南", "北", "上",
                                                     "下", "大", "小", "新", "老"};
constexpr std::array<std::string_view, 32> kSurnames{
    "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱", "胡", "郭",
    "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾"};
constexpr std::array<std::string_view, 16> kMiddles{"家", "家", "家", "家", "柳", "桥", "河", "石",
                                                    "松", "桃", "杏", "枣", "水", "山", "湖", "坡"};
constexpr std::array<std::string_view, 16> kKinds{"村", "庄", "坝", "湾", "沟", "营", "屯", "堡",
                                                  "寨", "岭", "坪", "塘", "铺", "集", "店", "洼"};

// A well-mixed 64-bit value of a 64-bit one (the splitmix64 finaliser), so
// that record i can be made without making records 0..i-1.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinaliser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

[[noreturn]] void Fail(sqlite3* db, std::string_view doing) {
  throw ProviderError(ProviderErrorText(std::string(doing) + ": " + sqlite3_errmsg(db), 0));
}

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

// Writes the table and its records into the open, empty database.
void Fill(sqlite3* db, std::optional<std::int64_t> rows) {
  // A new file nobody else uses yet: no need to wait for the disk per page.
  Execute(db, "PRAGMA synchronous=OFF");
  Execute(db, "BEGIN");
  Execute(db, std::string(kCreateTable).c_str());
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, kInsert.data(), static_cast<int>(kInsert.size()), &raw, nullptr) !=
      SQLITE_OK) {
    Fail(db, "Preparing the insert");
  }
  std::unique_ptr<sqlite3_stmt, StatementFinaliser> insert(raw);
  auto put = [&](const SampleRecord& record) {
    sqlite3_bind_text(raw, 1, record.village.data(), static_cast<int>(record.village.size()),
                      SQLITE_STATIC);
    // Cents / 100 is the double nearest to the decimal amount, as SQLite
    // stores 12345.67 typed into a MONEY column.
    sqlite3_bind_double(raw, 2, static_cast<double>(record.openingCents) / 100.0);
    sqlite3_bind_double(raw, 3, static_cast<double>(record.closingCents) / 100.0);
    if (sqlite3_step(raw) != SQLITE_DONE) Fail(db, "Inserting a record");
    sqlite3_reset(raw);
  };
  if (rows) {
    for (std::int64_t i = 0; i < *rows; ++i) {
      put(GeneratedSampleRecord(static_cast<std::uint64_t>(i)));
    }
  } else {
    for (const SampleRecord& record : FixedSampleRecords()) put(record);
  }
  insert.reset();
  Execute(db, "COMMIT");
}

}  // namespace

const std::vector<SampleRecord>& FixedSampleRecords() {
  static const std::vector<SampleRecord> records{
      {"张家村", 1234567, 1358024},   {"李家庄", 987650, 1023400},
      {"王家坝", 2345678, 2210050},   {"赵家湾", 564320, 612000},
      {"刘家沟", 3150000, 3287515},   {"陈家营", 78912, 80150},
      {"杨柳村", 1520033, 1498760},   {"黄家屯", 432100, 455500},
      {"周家堡", 2890045, 3012300},   {"吴家寨", 671250, 702375},
      {"徐家岭", 1099999, 1100000},   {"孙家坪", 250075, 248990},
      {"马家塘", 1876543, 1923456},   {"朱家铺", 345600, 367850},
      {"胡家集", 5120080, 5398765},   {"郭家店", 99850, 105020},
      {"何家洼", 1430000, 1387654},   {"高家庄", 2678900, 2755510},
      {"林家村", 789012, 812345},     {"罗家坝", 1567890, 1602030},
      {"东张家村", 456780, 490010},   {"西李家庄", 3333333, 3456789},
      {"南王家湾", 120000, 135050},   {"北赵家沟", 2468024, 2501357},
      {"大柳树村", 1357913, 1402468}, {"小河沿村", 864200, 879915},
      {"新石桥村", 1975310, 2048620}, {"老槐树庄", 642975, 610000},
      {"上水磨村", 1111111, 1234567}, {"下河湾村", 2020202, 2121212},
  };
  return records;
}

SampleRecord GeneratedSampleRecord(std::uint64_t index) {
  const std::uint64_t a = Mix(index);
  const std::uint64_t b = Mix(a);
  SampleRecord record;
  if (a % 4 == 0) record.village += kPrefixes[(a >> 8) % kPrefixes.size()];
  record.village += kSurnames[(a >> 16) % kSurnames.size()];
  record.village += kMiddles[(a >> 24) % kMiddles.size()];
  record.village += kKinds[(a >> 32) % kKinds.size()];
  // Opening amounts from 1,000.00 to 999,999.99; the closing amount moves
  // by up to ±20 %.
  record.openingCents = 100'000 + static_cast<std::int64_t>(b % 99'900'000);
  const std::int64_t change =
      static_cast<std::int64_t>((b >> 32) % 40'001) - 20'000;  // hundredths of a per cent
  record.closingCents = record.openingCents + record.openingCents * change / 100'000;
  return record;
}

void CreateSampleDatabase(const std::string& path, std::optional<std::int64_t> rows) {
  namespace fs = std::filesystem;
  if (rows && *rows < 0) throw DatabaseError("The number of rows cannot be negative");
  // "x": created here or not at all, so an existing file is never touched,
  // even one that appears between a check and the creation.
  std::FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) {
    const int error = errno;
    if (error == EEXIST) {
      throw DatabaseError("File '" + path + "' already exists; it is not overwritten");
    }
    throw DatabaseError("Could not create file '" + path + "': " + std::strerror(error));
  }
  std::fclose(file);

  const std::string absolute = fs::absolute(fs::path(path)).string();
  try {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(absolute.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (rc != SQLITE_OK) {
      throw ProviderError(ProviderErrorText(
          "Could not open '" + absolute + "': " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
          static_cast<unsigned>(rc)));
    }
    Fill(raw, rows);
  } catch (...) {
    // The file is ours: made above, so it may be removed.
    std::error_code ignored;
    fs::remove(absolute, ignored);
    fs::remove(absolute + "-journal", ignored);
    throw;
  }
}

}  // namespace rowdesk
