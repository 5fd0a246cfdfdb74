/*
 * Runs one scan on a worker thread. run fills a batch for at most kBatchTime or kBatchRows and
 * moves it to `ready_` under `mutex_`, then waits on `taken_` while kMostWaitingRows or more rows
 * are still untaken. Take drains `ready_` and wakes the worker; GiveBack recycles emptied batches
 * through `spare_`. `arrived_` wakes a waiting Take when a batch arrives or the thread ends. Stop
 * sets `stopping_`, interrupts the scan and joins, so once it returns no other thread touches the
 * scan.
 */
#include "data/reading_thread.h"

#include <utility>

namespace rowdesk {

ReadingThread::ReadingThread(RowScan& scan, const std::vector<ColumnInfo>& columns)
    : scan_(scan), columns_(columns), thread_([this] { run(); }) {}

ReadingThread::~ReadingThread() { Stop(); }

std::unique_ptr<Recordset> ReadingThread::emptyBatch() {
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<Recordset> batch = std::move(spare_.back());
      spare_.pop_back();
      return batch;
    }
  }
  return std::make_unique<Recordset>(columns_);
}

// Each step is short (kBatchTime at most), so that an engine whose steps
// hold its connection's lock lets the window's writes in between.
void ReadingThread::run() {
  for (;;) {
    std::unique_ptr<Recordset> batch = emptyBatch();
    bool more = true;
    std::exception_ptr error;
    try {
      const auto until = std::chrono::steady_clock::now() + kBatchTime;
      while (more && batch->RowCount() < kBatchRows && !scan_.Interrupted() &&
             std::chrono::steady_clock::now() < until) {
        more = scan_.ReadStep(*batch, ScanStep{until, kBatchRows - batch->RowCount()});
      }
    } catch (...) {
      // A step that threw may have appended some of a row's column values; dropping them keeps
      // every column the same length.
      batch->DiscardUnfinishedRow();
      error = std::current_exception();
      more = false;
    }

    std::unique_lock lock(mutex_);
    if (batch->RowCount() > 0) {
      readyRows_ += batch->RowCount();
      ready_.push_back(std::move(batch));
    } else {
      // An empty batch is kept for reuse, so Take only ever hands over batches that hold rows.
      spare_.push_back(std::move(batch));
    }
    if (!more) {
      done_ = true;
      error_ = error;
    }
    if (!more || scan_.Interrupted()) ended_ = true;
    arrived_.notify_all();
    if (ended_) return;
    taken_.wait(lock, [this] { return stopping_ || readyRows_ < kMostWaitingRows; });
    if (stopping_) {
      ended_ = true;
      arrived_.notify_all();
      return;
    }
  }
}

ReadingThread::Taken ReadingThread::Take(std::chrono::steady_clock::time_point deadline) {
  Taken taken;
  std::unique_lock lock(mutex_);
  // A deadline already past, which takeIn passes while batches still wait, returns at once with
  // whatever is ready.
  arrived_.wait_until(lock, deadline, [this] { return !ready_.empty() || ended_; });
  taken.batches = std::move(ready_);
  ready_.clear();
  readyRows_ = 0;
  taken.done = done_;
  taken.ended = ended_;
  taken.error = error_;
  lock.unlock();
  taken_.notify_all();
  return taken;
}

void ReadingThread::GiveBack(std::unique_ptr<Recordset> batch) {
  batch->ClearRows();
  const std::lock_guard lock(mutex_);
  // A few spare batches are enough to keep the thread going.
  if (spare_.size() < 4) spare_.push_back(std::move(batch));
}

void ReadingThread::Stop() noexcept {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  scan_.Interrupt();
  taken_.notify_all();
  thread_.join();
  const std::lock_guard lock(mutex_);
  ready_.clear();
  readyRows_ = 0;
}

}  // namespace rowdesk
