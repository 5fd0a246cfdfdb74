// RowScan: one pass of an engine over its table's rows, which appends them to
// a recordset's columns a step at a time. The engine starts it
// (Recordset::StartScan); the recordset reads through it, all at once or in
// steps, and drops it at the end or to stop reading. A scan keeps all it
// reads by within itself, so that its steps need nothing of the recordset
// but the columns they fill.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rowdesk {

class Recordset;

// Which rows a step keeps.
class RowFilter {
 public:
  // Whether to keep the row just appended to `rows`: its values are the last
  // of every column, and the row is not finished yet.
  virtual bool Keep(const Recordset& rows) const = 0;

 protected:
  ~RowFilter() = default;
};

// How far one step reads.
struct ScanStep {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // The most rows taken from the table in this step.
  std::size_t mostRows = SIZE_MAX;
  // Null: every row is kept.
  const RowFilter* keep = nullptr;
};

class RowScan {
 public:
  RowScan() = default;
  virtual ~RowScan() = default;
  RowScan(const RowScan&) = delete;
  RowScan& operator=(const RowScan&) = delete;

  // The rows the table is expected to hold, for sizing the columns ahead;
  // 0 when that is not known. The engine sets it when it starts the scan.
  std::size_t ExpectedRows() const { return expectedRows_; }
  void SetExpectedRows(std::size_t rows) { expectedRows_ = rows; }
  // Whether rows written through the recordset while the scan runs may
  // arrive again: true for a scan over the live table, false for one that
  // reads a snapshot. Only such a scan is given a filter.
  virtual bool MeetsRowsWrittenMeanwhile() const { return false; }

  // Appends rows to `rows` (whose columns are the recordset's), each one
  // finished, until `step` says or the end; returns whether rows remain.
  // Raises ProviderError when the rows cannot be read: the row being read
  // is then not kept, the rows before it are.
  virtual bool ReadStep(Recordset& rows, const ScanStep& step) = 0;

  // Stops the scan; it may be called from any thread, also while a step
  // runs. That step and every later one return soon, with rows remaining.
  void Interrupt() {
    interrupted_.store(true, std::memory_order_relaxed);
    Wake();
  }
  // Whether Interrupt was called: every step from then on returns at once.
  bool Interrupted() const { return interrupted_.load(std::memory_order_relaxed); }

 protected:
  // Ends a wait of a running step (for the server, for a process) early.
  // Called from any thread; the default does nothing, and a step then
  // notices the interruption at its next row.
  virtual void Wake() {}

 private:
  std::atomic<bool> interrupted_{false};
  std::size_t expectedRows_ = 0;
};

}  // namespace rowdesk
