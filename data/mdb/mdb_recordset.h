// MdbRecordset: one table of an .mdb/.accdb file, read through the reader
// process as its output arrives: every row at open, or the first rows at
// open and the rest in steps (Recordset::ReadMore). Its rows cannot be
// changed; a refresh runs the reader again, and keeps the focused row at its
// position (rows of the file have no other identity).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/mdb/mdb_reader_process.h"
#include "data/mdb/mdb_stream.h"
#include "data/recordset.h"
#include "data/row_scan.h"

namespace rowdesk::mdb {

// The longest wait for a reader that sends nothing (a little more for a
// large file, whose pages without live rows it may walk silently), and the
// wait once a reader got stuck in the same file.
inline constexpr std::chrono::milliseconds kSilence{4000};
inline constexpr std::chrono::milliseconds kSilenceAfterStuck{2000};

// What a run of the reader over one table needs.
struct TableSource {
  std::string program;  // the reader
  std::string path;     // the file
  std::string table;
  std::chrono::milliseconds silenceLimit{20000};  // at most this, whatever the file
  // Shared by the tables of one file: set once a reader got stuck in it.
  std::shared_ptr<bool> stuck = std::make_shared<bool>(false);
  std::string context;  // starts every error's text
};

// The limits a reader of a file of `fileSize` bytes runs under.
ReaderLimits ReaderLimitsFor(const TableSource& source, std::size_t fileSize);

// Raises ProviderError for a run of the reader that did not end by itself
// (or ended with a failure other than its own error record): it could not
// start, got stuck, sent too much, crashed or went over its limits.
[[noreturn]] void RaiseForRun(const TableSource& source, const ReaderRun& run);

// One run of the reader over a table, parsed as it arrives: the scan of an
// Access table.
class TableRun final : public RowScan {
 public:
  // Starts the reader. Raises ProviderError when it cannot be started.
  explicit TableRun(const TableSource& source);

  // Waits for the stream's header. Raises ProviderError when the table
  // cannot be read.
  void ReadHeader();
  const std::vector<ColumnInfo>& Columns() const { return parser_.Columns(); }
  std::uint32_t RowsHint() const { return parser_.RowsHint(); }

  // Reads rows into `rows` until `step` says or the end; true while rows
  // remain. Raises ProviderError when they cannot be read.
  bool ReadStep(Recordset& rows, const ScanStep& step) override;

 private:
  // Feeds what the reader sends until `deadline`: false when nothing came.
  bool Receive(std::chrono::steady_clock::time_point deadline);

  TableSource source_;
  ReaderProcess process_;
  StreamParser parser_;
  std::string received_;
};

class MdbRecordset : public Recordset {
 public:
  // Runs the reader until the table's columns are known; the first reading
  // (ReadAll, StartReading) reads on from there. Raises ProviderError when
  // the table cannot be read.
  explicit MdbRecordset(TableSource source);

  // The rows read against the number the table's definition records.
  double ReadFraction() const override;

 protected:
  // Runs the reader (again, for a refresh, refused when the table's columns
  // changed since). Reading all at once raises with no rows kept.
  std::unique_ptr<RowScan> StartScan(const ScanStart& start) override;

 private:
  MdbRecordset(TableSource source, std::unique_ptr<TableRun> run);

  TableSource source_;
  std::unique_ptr<TableRun> firstRun_;  // the run that told the columns, until read
  std::uint32_t rowsHint_ = 0;
};

}  // namespace rowdesk::mdb
