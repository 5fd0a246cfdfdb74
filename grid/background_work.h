// BackgroundWork: the life of one piece of a view's work on a thread of its
// own (an ArrangeJob: rows arranged, or a value list's ranks worked out),
// from its start to its result taken on the message loop. While the work
// runs, the data set whose records it reads reads no further rows
// (DataSet::HoldLoading); that hold is let go exactly once, however the work
// ends: its result taken, stopped (the data set closing, the records
// changing, new work started in its place) or this object destroyed.
// Qt Core only: the news that the work has ended reaches the owner through
// a QObject living on the thread that made this object (the message
// loop's), and every function is called on that thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "grid/row_arrangement.h"

class QObject;

namespace rowdesk {

class ArrangeJob;
class DataSet;

class BackgroundWork {
 public:
  // `ended` is called on the message loop when the running work has ended
  // (made its result or failed), to take its result (Take). It is called
  // for that work only: never for work stopped or replaced before the call,
  // and never once this object is gone.
  explicit BackgroundWork(std::function<void()> ended);
  // Stops the running work, as Stop does.
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  // Stops the running work, if any, then starts arranging `input` on a
  // thread of its own, holding `dataSet`'s loading (null: no data set)
  // until the work is stopped or its result taken. The input must stay as
  // it is until then: its owner stops the work before changing it.
  void Start(ArrangeInput input, DataSet* dataSet);
  // Stops the running work, if any, and waits for its thread: from then on
  // nothing reads its input, the data set's loading is let go and `ended`
  // is not called for it. Returns whether there was work.
  bool Stop();
  // Whether there is work: started, neither stopped nor taken yet (it may
  // have ended, its news on the way).
  bool Running() const { return job_ != nullptr; }
  // Whether that work has ended: its result can be taken.
  bool Ended() const;
  // Takes the result of work that has ended: the data set's loading is let
  // go and the work forgotten, and then its rows are given, or its error
  // rethrown. Only while Ended().
  ArrangedRows Take();
  // How long the running work has been at work; zero when none runs.
  std::chrono::steady_clock::duration Age() const;

 private:
  // Whether the caller is on the thread that made this object.
  bool OnOwnersThread() const;
  // Lets go of the data set's loading, when held.
  void ReleaseHold();

  std::function<void()> ended_;
  // The running work, or null. Invariant: held_ is null while there is
  // none; while there is, it is the data set whose loading the work holds
  // (or null).
  std::unique_ptr<ArrangeJob> job_;
  DataSet* held_ = nullptr;
  // Counts the work started: news of an end that names an older count is
  // of work stopped meanwhile.
  std::uint64_t started_ = 0;
  // Lives on the thread that made this object; the work's news of its end
  // is delivered through it, and dropped once it is gone.
  std::unique_ptr<QObject> mailbox_;
};

}  // namespace rowdesk
