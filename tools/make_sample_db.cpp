// make_sample_db PATH [ROWS]: creates the sample SQLite database at PATH
// with the table `test` of village records — the fixed sample of thirty, or
// ROWS generated records. An existing file is never overwritten, and an
// argument that looks like an option never becomes a file's name (write
// "./-name" or "-- -name" for such a file).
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

constexpr const char* kUsageText =
    "usage: make_sample_db [--] PATH [ROWS]\n"
    "  Creates a new SQLite database at PATH with the table test (ID, 村名, 期初, 期末):\n"
    "  thirty sample village records, or ROWS generated ones. PATH must not exist.\n";

int Usage(std::FILE* to, int code) {
  std::fputs(kUsageText, to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(stdout, 0);
  }
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    first = 2;
  } else if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    std::fprintf(stderr, "make_sample_db: unknown option '%s'\n", argv[1]);
    return Usage(stderr, kUsage);
  }
  const int given = argc - first;
  if (given < 1 || given > 2 || argv[first][0] == '\0') return Usage(stderr, kUsage);
  const std::string path = argv[first];
  std::optional<std::int64_t> rows;
  if (given == 2) {
    std::int64_t count = 0;
    const char* text = argv[first + 1];
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, count);
    if (error != std::errc() || last != end || count < 0) {
      std::fprintf(stderr, "make_sample_db: ROWS must be a whole number of 0 or more, not '%s'\n",
                   text);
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
