/*
 * MdbConnection checks a database file once, when it is built: it resolves the path, reads the
 * header page to check the format, version, minimum size and database password, and finds the
 * external reader program. After that, each table operation starts that reader on the resolved
 * path. Each run is described by a table source that carries the connection's silence limit and a
 * shared stuck flag. OpenTable hands the source to a recordset that reads either all rows or the
 * first rows up to a deadline. DescribeTable and ListTables run the reader themselves, check how
 * it ended, parse its output and sort the result.
 */
#include "data/mdb/mdb_provider.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "data/exception.h"
#include "data/mdb/mdb_password.h"
#include "data/mdb/mdb_reader_process.h"
#include "data/mdb/mdb_recordset.h"
#include "data/mdb/mdb_stream.h"
#include "data/mdb/mdb_wire.h"

namespace rowdesk {

namespace {

// The first bytes of every file of the format: a page of type 0, then the
// format's name; the version byte follows at kVersionOffset.
constexpr std::string_view kPageType{"\x00\x01\x00\x00", 4};
// Both names are compared over all 16 bytes, including the trailing NUL, so a longer name with the
// same prefix does not match.
constexpr std::string_view kMdbName{"Standard Jet DB\0", 16};
constexpr std::string_view kAccdbName{"Standard ACE DB\0", 16};
constexpr std::size_t kVersionOffset = 0x14;

[[noreturn]] void Raise(const std::string& text) {
  throw ProviderError(ProviderErrorText(text, 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// MdbConnection

bool MdbConnection::RecognisesHeader(std::string_view firstBytes) {
  // The version byte at offset 0x14 must be present, so at least 21 bytes are needed; shorter
  // input is refused instead of being read past its end.
  if (firstBytes.size() < kVersionOffset + 1) return false;
  if (firstBytes.substr(0, 4) != kPageType) return false;
  const std::string_view name = firstBytes.substr(4, 16);
  return name == kMdbName || name == kAccdbName;
}

MdbConnection::MdbConnection(const std::string& path, std::string_view password,
                             const PasswordRequest& request) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  // When canonicalisation fails, the absolute path is kept as it is.
  if (fs::path resolved = fs::weakly_canonical(absolute, error); !error) absolute = resolved;
  path_ = absolute.string();

  std::ifstream file(absolute, std::ios::binary);
  if (!file) {
    // Reports a missing file separately from one that exists but cannot be opened.
    if (!fs::exists(absolute, error)) Raise("Could not find file '" + path_ + "'");
    Raise("Could not read file '" + path_ + "'");
  }
  // The header page's start: the format's name and version, and the
  // database password's field.
  std::string head(mdb::kPasswordHeaderBytes, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A file shorter than the password header leaves `head` short, and RecognisesHeader then refuses
  // it.
  head.resize(static_cast<std::size_t>(file.gcount()));
  if (!RecognisesHeader(head)) {
    Raise("File '" + path_ + "' is not an .mdb or .accdb database");
  }
  formatVersion_ = static_cast<unsigned char>(head[kVersionOffset]);
  if (formatVersion_ > mdb::kLastAceVersion) {
    Raise("File '" + path_ + "' is of an unknown version of the .mdb/.accdb format (" +
          std::to_string(formatVersion_) + ")");
  }
  // Version 3 uses 2048-byte pages and every later version 4096; two pages are the minimum, so a
  // version 4 file must hold at least 8192 bytes.
  const std::uintmax_t pageSize = formatVersion_ == mdb::kVersion3 ? 2048 : 4096;
  const std::uintmax_t size = fs::file_size(absolute, error);
  if (error || size < 2 * pageSize) {
    Raise("File '" + path_ + "' is damaged: it is too short to hold a database");
  }
  mdb::PasswordCheck check = mdb::CheckDatabasePassword(head, password);
  // The request is made only when the caller gave no password; a wrong password that was passed in
  // fails without asking.
  if (check == mdb::PasswordCheck::kWrong && password.empty() && request) {
    // The answer is wiped when it goes out of scope.
    const std::optional<Secret> answer = request(path_);
    // No answer leaves the check at kWrong, so it fails as a wrong password does.
    if (answer) check = mdb::CheckDatabasePassword(head, answer->View());
  }
  switch (check) {
    case mdb::PasswordCheck::kNoPassword:
    case mdb::PasswordCheck::kMatches:
      break;
    case mdb::PasswordCheck::kWrong:
      // Raise never returns, so neither failing case falls through.
      Raise("Not a valid password for file '" + path_ + "'");
    case mdb::PasswordCheck::kDamaged:
      Raise("File '" + path_ + "' is damaged: its header page cannot be read");
  }
  readerProgram_ = mdb::FindReaderProgram();
  if (readerProgram_.empty()) {
    Raise("The reader of .mdb and .accdb files (rowdesk-mdb-reader) is not installed");
  }
}

mdb::TableSource MdbConnection::SourceOf(const std::string& tableName) const {
  if (tableName.find('\0') != std::string::npos) {
    Raise("The table name contains a NUL character");
  }
  mdb::TableSource source;
  source.program = readerProgram_;
  source.path = path_;
  source.table = tableName;
  source.silenceLimit = silenceLimit_;
  // The flag is shared through a shared_ptr, so every source made by this connection sees a reader
  // that got stuck in an earlier run.
  source.stuck = stuck_;
  source.context = "Could not read table '" + tableName + "' of file '" + path_ + "': ";
  return source;
}

std::unique_ptr<Recordset> MdbConnection::OpenTable(const std::string& tableName) {
  mdb::TableSource source = SourceOf(tableName);
  auto recordset = std::make_unique<mdb::MdbRecordset>(std::move(source));
  // In steps, reading stops at a deadline of now plus the first-rows time; for example, 500 ms
  // means the recordset holds the rows read in the first half second.
  if (firstRowsTime_) {
    recordset->StartReading(std::chrono::steady_clock::now() + *firstRowsTime_);
  } else {
    recordset->ReadAll();
  }
  return recordset;
}

// Described by the reader without its rows; the references are ordered by
// the relationships' names.
TableDescription MdbConnection::DescribeTable(const std::string& tableName) {
  mdb::TableSource source = SourceOf(tableName);
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path_, error);
  if (error) Raise(source.context + "the file can no longer be read");
  const mdb::ReaderRun run =
      mdb::RunReader(readerProgram_, {"--describe", path_, tableName},
                     mdb::ReaderLimitsFor(source, static_cast<std::size_t>(fileSize)));
  // Exit code kExitFailed is let through because the reader then leaves its error record in its
  // output, where the stream parser finds it; a crash, a kill or any other code is raised here.
  if (!run.exited || (run.exitCode != 0 && run.exitCode != mdb::kExitFailed)) {
    mdb::RaiseForRun(source, run);
  }
  TableDescription description = mdb::DescriptionFromStream(run.output, source.context);
  // The sort is stable, so references with the same name keep the reader's order.
  std::stable_sort(
      description.references.begin(), description.references.end(),
      [](const TableReference& a, const TableReference& b) { return a.name < b.name; });
  return description;
}

std::vector<TableListing> MdbConnection::ListTables() {
  // Built by hand rather than through SourceOf, because a listing has no table name to check.
  mdb::TableSource source;
  source.program = readerProgram_;
  source.path = path_;
  source.silenceLimit = silenceLimit_;
  source.stuck = stuck_;
  source.context = "Could not read the tables of file '" + path_ + "': ";
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path_, error);
  if (error) Raise(source.context + "the file can no longer be read");
  const mdb::ReaderRun run =
      mdb::RunReader(readerProgram_, {"--tables", path_},
                     mdb::ReaderLimitsFor(source, static_cast<std::size_t>(fileSize)));
  if (!run.exited || (run.exitCode != 0 && run.exitCode != mdb::kExitFailed)) {
    mdb::RaiseForRun(source, run);
  }
  std::vector<TableListing> tables;
  for (std::string& name : mdb::TableNamesFromStream(run.output, source.context)) {
    tables.push_back({std::move(name), false});
  }
  // Names are compared byte by byte after tolower, so "apple" sorts before "Banana"; the sort is
  // stable, so "Orders" and "orders" keep the reader's order.
  std::stable_sort(tables.begin(), tables.end(), [](const TableListing& a, const TableListing& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                          return std::tolower(static_cast<unsigned char>(x)) <
                                                 std::tolower(static_cast<unsigned char>(y));
                                        });
  });
  return tables;
}

}  // namespace rowdesk
