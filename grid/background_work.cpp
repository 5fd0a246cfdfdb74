#include "grid/background_work.h"

#include <QObject>
#include <QThread>
#include <cassert>
#include <utility>

#include "data/dataset.h"
#include "grid/arrange_job.h"

namespace rowdesk {

BackgroundWork::BackgroundWork(std::function<void()> ended)
    : ended_(std::move(ended)), mailbox_(std::make_unique<QObject>()) {}

BackgroundWork::~BackgroundWork() {
  // The thread ends, and the data set is let go, before the mailbox the
  // work reports to goes (its undelivered news with it).
  Stop();
  assert(job_ == nullptr && held_ == nullptr);
}

bool BackgroundWork::OnOwnersThread() const {
  return QThread::currentThread() == mailbox_->thread();
}

void BackgroundWork::Start(ArrangeInput input, DataSet* dataSet) {
  assert(OnOwnersThread());
  Stop();
  assert(job_ == nullptr && held_ == nullptr);
  if (dataSet != nullptr) {
    dataSet->HoldLoading();
    held_ = dataSet;
  }
  const std::uint64_t started = ++started_;
  QObject* mailbox = mailbox_.get();
  try {
    job_ = std::make_unique<ArrangeJob>(std::move(input), [this, mailbox, started] {
      // On the work's thread: only tell the message loop. There, news of
      // work stopped or replaced since is dropped.
      QMetaObject::invokeMethod(
          mailbox,
          [this, started] {
            if (started != started_ || job_ == nullptr || !job_->Ended()) return;
            ended_();
          },
          Qt::QueuedConnection);
    });
  } catch (...) {
    // No thread: nothing holds the data set.
    ReleaseHold();
    throw;
  }
}

bool BackgroundWork::Stop() {
  assert(OnOwnersThread());
  if (job_ == nullptr) {
    assert(held_ == nullptr);
    return false;
  }
  job_->Stop();
  job_.reset();
  ReleaseHold();
  return true;
}

bool BackgroundWork::Ended() const {
  assert(OnOwnersThread());
  return job_ != nullptr && job_->Ended();
}

ArrangedRows BackgroundWork::Take() {
  assert(OnOwnersThread());
  assert(Ended());
  const std::unique_ptr<ArrangeJob> job = std::move(job_);
  job->Stop();  // the thread has ended: this only joins it
  ReleaseHold();
  return job->TakeRows();
}

std::chrono::steady_clock::duration BackgroundWork::Age() const {
  assert(OnOwnersThread());
  if (job_ == nullptr) return std::chrono::steady_clock::duration::zero();
  return std::chrono::steady_clock::now() - job_->Started();
}

void BackgroundWork::ReleaseHold() {
  // The hold is let go here only, and forgotten as it is: once per Start.
  if (DataSet* held = std::exchange(held_, nullptr); held != nullptr) held->ReleaseLoading();
}

}  // namespace rowdesk
