// MdbConnection: the provider for .mdb (format versions 3 and 4) and .accdb
// files, read-only. Tables are read through libmdb in a process of its own
// (rowdesk-mdb-reader, see data/mdb/mdb_wire.h): libmdb trusts the file it
// reads, and a damaged file must end in an error, never in a crash or a hang
// of rowdesk. The reader's output is turned into values here, from the
// stored bytes, so that dates, currency, floating-point numbers and text
// read exactly. The file is opened for reading only and never changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/mdb/mdb_recordset.h"
#include "data/password_request.h"
#include "data/provider.h"
#include "data/recordset.h"

namespace rowdesk {

class MdbConnection : public ProviderConnection {
 public:
  // Checks that `path` (a relative path is taken from the current directory)
  // is a file of a known version of the format, that `password` is the
  // file's database password when it has one, and that the reader program
  // is there. Raises ProviderError when the file is missing, too short, not
  // of this format or of an unknown version, when its header is damaged,
  // when the password is not the file's ("Not a valid password"; neither
  // password is ever part of the text), or when the reader is missing. The
  // password is only compared, never kept; the reader never sees it.
  // When the file has a password, `password` is empty and `request` is set,
  // the password is asked for through `request` instead; no answer fails as
  // a wrong password does.
  explicit MdbConnection(const std::string& path, std::string_view password = {},
                         const PasswordRequest& request = {});

  // Whether a file that starts with these bytes is of the .mdb/.accdb format
  // (of any version: an unknown version is refused when it is opened, with
  // a clear message).
  static bool RecognisesHeader(std::string_view firstBytes);

  // The absolute path of the file, and its format version (0: version 3,
  // 1: version 4, 2 and later: the .accdb versions).
  const std::string& Path() const { return path_; }
  std::uint32_t FormatVersion() const { return formatVersion_; }

  // The reader to use, and how long it may stay silent (tests).
  void SetReaderProgram(std::string program) { readerProgram_ = std::move(program); }
  void SetReaderSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

  // Reads the table (its name compared without regard to case) into a
  // recordset that cannot be modified: every row, or, when reading in
  // steps, the first rows with the rest left to Recordset::ReadMore. Raises
  // ProviderError when the table does not exist or cannot be read, the file
  // being damaged or encrypted.
  //
  // The reader runs under limits of memory and processor time that grow
  // with the file; one that stays silent longer than mdb::kSilence (and a
  // little more for a large file, at most the silence limit) is ended. Once
  // a reader got stuck in this file, the next ones wait at most
  // mdb::kSilenceAfterStuck, so that a damaged file does not cost the full
  // wait for each of its tables.
  std::unique_ptr<Recordset> OpenTable(const std::string& tableName) override;
  // The file's user tables (its system tables and the hidden tables of
  // complex columns left out).
  std::vector<TableListing> ListTables() override;
  // The table's columns, primary key, relationships to the tables it refers
  // to (from the file's MSysRelationships) and the number of rows its
  // definition records, read by the reader without the rows.
  TableDescription DescribeTable(const std::string& tableName) override;
  void SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) override {
    firstRowsTime_ = firstRowsTime;
  }
  // The file itself.
  std::vector<DatabaseFile> Files() const override { return {{path_, "the database itself"}}; }

 private:
  // The reader's run for one table of this file; raises for a name no
  // table can have.
  mdb::TableSource SourceOf(const std::string& tableName) const;

  std::string path_;
  std::uint32_t formatVersion_ = 0;
  std::string readerProgram_;
  std::chrono::milliseconds silenceLimit_{20000};
  std::shared_ptr<bool> stuck_ = std::make_shared<bool>(false);
  std::optional<std::chrono::milliseconds> firstRowsTime_;  // set: tables are read in steps
};

}  // namespace rowdesk
