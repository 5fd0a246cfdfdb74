#include "grid/load_pump.h"

#include <algorithm>

#include "data/dataset.h"

namespace rowdesk {

LoadPump::LoadPump(TimerSource& timers, std::chrono::milliseconds step,
                   std::chrono::milliseconds publishEvery)
    : step_(step), publishEvery_(publishEvery), timer_(timers.MakeTimer([this] { Step(); })) {}

LoadPump::~LoadPump() {
  // Data sets outliving the pump read the rest of their rows without it.
  const std::vector<DataSet*> left = dataSets_;
  dataSets_.clear();
  for (DataSet* dataSet : left) dataSet->ForgetLoadScheduler(*this);
}

void LoadPump::Schedule(DataSet& dataSet) {
  if (std::find(dataSets_.begin(), dataSets_.end(), &dataSet) == dataSets_.end()) {
    dataSets_.push_back(&dataSet);
  }
  startTimer();
}

void LoadPump::startTimer() {
  const bool now = std::any_of(dataSets_.begin(), dataSets_.end(), [](DataSet* dataSet) {
    return !dataSet->LoadsInBackground() || dataSet->LoadWaiting();
  });
  timer_->Start(now ? 0 : static_cast<int>(publishEvery_.count()));
}

void LoadPump::Unschedule(DataSet& dataSet) noexcept {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), &dataSet), dataSets_.end());
  if (dataSets_.empty()) timer_->Stop();
}

void LoadPump::Step() {
  // A step may run the message loop (a box), which may close a data set:
  // each is looked for again before its step.
  const std::vector<DataSet*> scheduled = dataSets_;
  for (DataSet* dataSet : scheduled) {
    if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) continue;
    bool more = false;
    const auto now = std::chrono::steady_clock::now();
    try {
      more = dataSet->LoadMore(dataSet->LoadsInBackground() ? now : now + step_, mostRowsPerStep_);
    } catch (...) {
      Unschedule(*dataSet);
      throw;
    }
    if (!more) Unschedule(*dataSet);
  }
  if (!dataSets_.empty()) startTimer();
}

}  // namespace rowdesk
