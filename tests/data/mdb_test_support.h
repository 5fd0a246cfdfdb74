// Test support for the .mdb/.accdb provider: where the sample files are (in
// the shared folder beside the repository, never copied into it), and the
// independent reader mdbtools run at test time (mdb-tables, mdb-export).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rowdesk::testing {

// The folder of the sample files: mdb in the folder that ROWDESK_FIXTURES
// names, else in the one the build found (ROWDESK_FIXTURES_DIR).
inline std::filesystem::path MdbFixturesDir() {
  if (const char* fixtures = std::getenv("ROWDESK_FIXTURES"); fixtures != nullptr && *fixtures) {
    return std::filesystem::path(fixtures) / "mdb";
  }
  return std::filesystem::path(ROWDESK_FIXTURES_DIR) / "mdb";
}

inline std::string MdbFixture(const std::string& name) {
  return (MdbFixturesDir() / name).string();
}

// The sample files, each with its tables as found by mdb-tables.
inline const std::vector<std::string>& MdbFixtureFiles() {
  static const std::vector<std::string> files{"nwind.mdb",
                                              "DateTestDatabase.mdb",
                                              "ASampleDatabase.accdb",
                                              "delColTestV2010.accdb",
                                              "overflowTestV2003.mdb",
                                              "calcFieldTestV2010.accdb",
                                              "complexDataTestV2007.accdb",
                                              "testIndexCodesV1997.mdb"};
  return files;
}

inline bool HaveMdbFixtures() {
  for (const std::string& file : MdbFixtureFiles()) {
    if (!std::filesystem::exists(MdbFixture(file))) return false;
  }
  return true;
}

// A word for the shell, in single quotes.
inline std::string ShellWord(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// What the command line prints to standard output, or nullopt when it fails.
inline std::optional<std::string> CommandOutput(const std::string& commandLine) {
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

inline bool HaveMdbTools() {
  return CommandOutput("command -v mdb-export >/dev/null && command -v mdb-tables >/dev/null")
      .has_value();
}

// The user tables of a file, as mdb-tables lists them.
inline std::vector<std::string> MdbTablesOf(const std::string& file) {
  std::vector<std::string> tables;
  const auto output = CommandOutput("mdb-tables -1 " + ShellWord(file));
  if (!output) return tables;
  std::size_t start = 0;
  while (start < output->size()) {
    std::size_t end = output->find('\n', start);
    if (end == std::string::npos) end = output->size();
    if (end > start) tables.push_back(output->substr(start, end - start));
    start = end + 1;
  }
  return tables;
}

// One table as mdb-export writes it: rows of cells, nullopt for Null. Dates
// as "YYYY-MM-DD HH:MM:SS", binary values in upper-case hexadecimal, truth
// values as 0 and 1, the rest as mdb-export formats it. Cells and rows are
// separated by marks of several bytes, with no quoting, so that text
// holding commas, quotes, line breaks and control characters (one sample
// file holds every character) comes through as it is.
using ExportedRows = std::vector<std::vector<std::optional<std::string>>>;

inline std::optional<ExportedRows> MdbExport(const std::string& file, const std::string& table) {
  const std::string command =
      "mdb-export -H -Q -d $'\\x1f|C|' -R $'\\x1e|R|' -0 $'\\x02' -b hex"
      " -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " +
      ShellWord(file) + " " + ShellWord(table);
  const auto output = CommandOutput("bash -c " + ShellWord(command));
  if (!output) return std::nullopt;
  ExportedRows rows;
  std::size_t start = 0;
  static constexpr std::string_view kRowMark{"\x1e|R|"}, kCellMark{"\x1f|C|"};
  while (start < output->size()) {
    std::size_t end = output->find(kRowMark, start);
    if (end == std::string::npos) end = output->size();
    const std::string line = output->substr(start, end - start);
    std::vector<std::optional<std::string>> cells;
    std::size_t cellStart = 0;
    for (;;) {
      std::size_t cellEnd = line.find(kCellMark, cellStart);
      const bool last = cellEnd == std::string::npos;
      if (last) cellEnd = line.size();
      const std::string cell = line.substr(cellStart, cellEnd - cellStart);
      if (cell == "\x02") {
        cells.emplace_back(std::nullopt);
      } else {
        cells.emplace_back(cell);
      }
      if (last) break;
      cellStart = cellEnd + kCellMark.size();
    }
    rows.push_back(std::move(cells));
    start = end + kRowMark.size();
  }
  return rows;
}

}  // namespace rowdesk::testing
