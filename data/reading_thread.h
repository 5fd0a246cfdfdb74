// ReadingThread: reads the rest of a table through its engine's scan on a
// thread of its own, into batches of rows beside the recordset's, so that
// reading never waits for the thread that shows the rows and that thread
// never waits for the database. The recordset's own thread takes the
// batches in (Recordset::ReadMore), copies their rows after its own and
// gives the batches back to be filled again.
//
// The thread touches nothing but the scan and its batches: the recordset's
// rows, which the window reads and writes meanwhile, are only ever changed
// by the recordset's own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/recordset.h"
#include "data/row_scan.h"

namespace rowdesk {

class Recordset;

class ReadingThread {
 public:
  // Rows of one batch, at most; a batch is handed over once it holds them
  // or once it has been filled for kBatchTime, whichever comes first.
  static constexpr std::size_t kBatchRows = 4096;
  static constexpr std::chrono::milliseconds kBatchTime{4};
  // Rows read and not yet taken, at most: beyond them the thread waits (the
  // window holds its loading while it arranges the rows, say), so that what
  // waits costs a bounded amount of memory.
  static constexpr std::size_t kMostWaitingRows = std::size_t{1} << 20;

  // Starts reading `scan`, which must outlive this object, into batches of
  // `columns`' shape.
  ReadingThread(RowScan& scan, const std::vector<ColumnInfo>& columns);
  // Stops the thread (Stop).
  ~ReadingThread();
  ReadingThread(const ReadingThread&) = delete;
  ReadingThread& operator=(const ReadingThread&) = delete;

  // What Take hands over: the batches read since the last Take, in their
  // order, each with at least one row.
  struct Taken {
    std::vector<std::unique_ptr<Recordset>> batches;
    // The scan came to its end (the table's end, or an error): no batch
    // follows these.
    bool done = false;
    // The thread ended, done or not (the scan was interrupted): nothing more
    // is read.
    bool ended = false;
    // Why the scan ended early; the rows before the failure are in `batches`.
    std::exception_ptr error;
  };
  // Takes the batches read so far; when there are none and the thread reads
  // on, waits for one, until `deadline` at most.
  Taken Take(std::chrono::steady_clock::time_point deadline);
  // A batch whose rows were taken in, to be filled again.
  void GiveBack(std::unique_ptr<Recordset> batch);

  // Interrupts the scan and waits for the thread to end (a step notices
  // within a few rows, or as soon as its engine's wait is woken). Batches
  // not taken are dropped. Once stopped, the scan reads no more.
  void Stop() noexcept;

 private:
  void run();
  std::unique_ptr<Recordset> emptyBatch();

  RowScan& scan_;
  const std::vector<ColumnInfo> columns_;

  std::mutex mutex_;
  std::condition_variable arrived_;  // a batch was handed over, or the thread ended
  std::condition_variable taken_;    // batches were taken, or the thread is to stop
  std::vector<std::unique_ptr<Recordset>> ready_;
  std::vector<std::unique_ptr<Recordset>> spare_;
  std::size_t readyRows_ = 0;
  bool stopping_ = false;
  bool done_ = false;
  bool ended_ = false;
  std::exception_ptr error_;

  std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace rowdesk
