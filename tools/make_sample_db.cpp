// make_sample_db PATH [ROWS]: creates the sample SQLite database at PATH
// with the table `test` of village records — the fixed sample of thirty, or
// ROWS generated records. An existing file is never overwritten.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "data/exception.h"
#include "tools/sample_data.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fprintf(
      stderr,
      "usage: make_sample_db PATH [ROWS]\n"
      "  Creates a new SQLite database at PATH with the table test (ID, 村名, 期初, 期末):\n"
      "  thirty sample village records, or ROWS generated ones. PATH must not exist.\n");
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0') return Usage();
  const std::string path = argv[1];
  std::optional<std::int64_t> rows;
  if (argc == 3) {
    std::int64_t count = 0;
    const char* end = argv[2] + std::strlen(argv[2]);
    const auto [last, error] = std::from_chars(argv[2], end, count);
    if (error != std::errc() || last != end || count < 0) {
      std::fprintf(stderr, "make_sample_db: ROWS must be a whole number of 0 or more, not '%s'\n",
                   argv[2]);
      return kUsage;
    }
    rows = count;
  }
  try {
    rowdesk::CreateSampleDatabase(path, rows);
  } catch (const rowdesk::Exception& e) {
    std::fprintf(stderr, "make_sample_db: %s\n", e.what());
    return kFailed;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_db: %s\n", e.what());
    return kFailed;
  }
  std::printf("Created %s with %lld records in table test\n", path.c_str(),
              static_cast<long long>(
                  rows ? *rows : static_cast<std::int64_t>(rowdesk::FixedSampleRecords().size())));
  return 0;
}
