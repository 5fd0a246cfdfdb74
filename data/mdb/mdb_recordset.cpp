#include "data/mdb/mdb_recordset.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "data/exception.h"
#include "data/mdb/mdb_wire.h"

namespace rowdesk::mdb {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Raise(const std::string& text) {
  throw ProviderError(ProviderErrorText(text, 0));
}

// A reader built with AddressSanitizer (as the whole build is then) reserves
// terabytes of address space for its shadow memory, so no limit of address
// space fits it; its processor time is still limited.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Rows are reserved for up to this many, whatever the table says.
constexpr std::uint32_t kMostReserved = std::uint32_t{1} << 22;

}  // namespace

ReaderLimits ReaderLimitsFor(const TableSource& source, std::size_t fileSize) {
  ReaderLimits limits;
  // The reader sends what it has at least every 100 ms while it finds rows;
  // only walking pages without live rows keeps it silent, at hundreds of
  // megabytes a second. A reader that already got stuck in this file may
  // well get stuck again in another of its tables: those get a shorter wait.
  using std::chrono::milliseconds;
  const milliseconds walk(static_cast<milliseconds::rep>(fileSize / (std::size_t{50} << 10)));
  limits.silence = std::min(source.silenceLimit, kSilence + walk);
  if (*source.stuck) limits.silence = std::min(limits.silence, kSilenceAfterStuck);
  // Nothing in a table's stream is larger than its file many times over:
  // more means a reader gone wrong.
  limits.maxOutput = fileSize * 64 + (std::size_t{1} << 24);
  // A reader holds at most a table's complex entries and one long value,
  // each smaller than the file; and it reads a file of 100 MB in about a
  // second.
  if (!kAddressSanitizer) limits.maxMemory = (std::size_t{768} << 20) + 3 * fileSize;
  limits.maxCpu = std::chrono::seconds(10 + fileSize / (std::size_t{10} << 20));
  return limits;
}

namespace {

ReaderLimits LimitsOf(const TableSource& source) {
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(source.path, error);
  if (error) Raise(source.context + "the file can no longer be read");
  return ReaderLimitsFor(source, static_cast<std::size_t>(fileSize));
}

}  // namespace

// ---------------------------------------------------------------------------
// TableRun

TableRun::TableRun(const TableSource& source)
    : source_(source),
      process_(source.program, {source.path, source.table}, LimitsOf(source)),
      parser_(source.context) {
  if (!process_.Run().started) RaiseForRun(source_, process_.Run());
}

void TableRun::ReadHeader() {
  while (!parser_.ParseHeader()) Receive(Clock::time_point::max());
}

// An interruption is noticed at each row, and when the reader sends more
// or the step's deadline comes.
bool TableRun::ReadStep(Recordset& rows, const ScanStep& step) {
  const std::size_t before = rows.RowCount();
  for (unsigned count = 1;; ++count) {
    if (Interrupted()) return true;
    switch (parser_.ParseRow(rows)) {
      case StreamParser::Step::kRow:
        if (rows.RowCount() - before >= step.mostRows) return true;
        if (count % 64 == 0 && Clock::now() >= step.deadline) return true;
        break;
      case StreamParser::Step::kEnd:
        // The reader ends right after its last record.
        while (process_.Read(received_, Clock::time_point::max()) != ReaderProcess::Got::kEnded) {
        }
        return false;
      case StreamParser::Step::kMore:
        if (!Receive(step.deadline)) return true;
        break;
    }
  }
}

bool TableRun::Receive(Clock::time_point deadline) {
  received_.clear();
  switch (process_.Read(received_, deadline)) {
    case ReaderProcess::Got::kData:
      parser_.Feed(received_);
      return true;
    case ReaderProcess::Got::kNothing:
      return false;
    case ReaderProcess::Got::kEnded:
      break;
  }
  const ReaderRun& run = process_.Run();
  // A reader that ended by itself, well or after sending its own error,
  // leaves the rest to its stream.
  const bool byItself = run.exited && (run.exitCode == 0 || run.exitCode == kExitFailed);
  if (!byItself) RaiseForRun(source_, run);
  parser_.Close();
  return true;
}

void RaiseForRun(const TableSource& source, const ReaderRun& run) {
  const std::string& context = source.context;
  if (!run.started) {
    Raise(context + "the reader (" + source.program +
          ") cannot be started: " + std::strerror(run.startError));
  }
  if (run.timedOut) {
    *source.stuck = true;
    Raise(context + "the file is damaged (the reader stopped answering and was ended)");
  }
  if (run.tooLarge) {
    Raise(context + "the file is damaged (the reader sent more than the file can hold)");
  }
  if (run.signal == SIGXCPU || run.signal == SIGKILL) {
    // SIGKILL not ours: the system's, at the hard limit of processor time.
    *source.stuck = true;
    Raise(context + "the file is damaged (the reader went over its limit of processor time)");
  }
  if (run.signal != 0) {
    const char* name = sigdescr_np(run.signal);
    Raise(context + "the file is damaged or encrypted (the reader ended with " +
          (name != nullptr ? std::string(name) : "signal " + std::to_string(run.signal)) + ")");
  }
  Raise(context + "the reader failed (exit code " + std::to_string(run.exitCode) + ")");
}

// ---------------------------------------------------------------------------
// MdbRecordset

namespace {

std::unique_ptr<TableRun> StartRun(const TableSource& source) {
  auto run = std::make_unique<TableRun>(source);
  run->ReadHeader();
  return run;
}

// Rows of an Access file are never changed: the reason names the file
// (without its folder). They come in the file's order at every reading.
TableAccess AccessOf(const TableSource& source) {
  TableAccess access;
  access.tableName = source.table;
  const std::string file = std::filesystem::path(source.path).filename().string();
  access.readOnlyReason =
      "The Access file '" + file + "' is open for reading only: rowdesk never changes Access files";
  access.sameOrderEveryReading = true;
  return access;
}

bool SameColumns(const std::vector<ColumnInfo>& a, const std::vector<ColumnInfo>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(), [](const ColumnInfo& x, const ColumnInfo& y) {
        return x.name == y.name && x.type == y.type && x.size == y.size &&
               x.precision == y.precision && x.scale == y.scale && x.attachments == y.attachments;
      });
}

}  // namespace

MdbRecordset::MdbRecordset(TableSource source) : MdbRecordset(source, StartRun(source)) {}

MdbRecordset::MdbRecordset(TableSource source, std::unique_ptr<TableRun> run)
    : Recordset(run->Columns(), AccessOf(source)),
      source_(std::move(source)),
      firstRun_(std::move(run)) {
  rowsHint_ = firstRun_->RowsHint();
}

double MdbRecordset::ReadFraction() const {
  if (rowsHint_ == 0) return -1.0;
  return std::min(1.0, static_cast<double>(RowCount()) / static_cast<double>(rowsHint_));
}

std::unique_ptr<RowScan> MdbRecordset::StartScan(const ScanStart& start) {
  std::unique_ptr<TableRun> run = std::move(firstRun_);
  if (!run) {
    run = StartRun(source_);
    if (!SameColumns(run->Columns(), Columns())) {
      Raise("The columns of '" + source_.table + "' changed since it was opened; open it again");
    }
  }
  rowsHint_ = run->RowsHint();
  if (!start.inSteps) run->SetExpectedRows(std::min(rowsHint_, kMostReserved));
  return run;
}

}  // namespace rowdesk::mdb
