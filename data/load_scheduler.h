// LoadScheduler: what reads a table's remaining rows while the program goes
// on. A connection given one opens its tables with only their first rows
// read; each data set with rows left to read is handed to the scheduler,
// which calls DataSet::LoadMore, a short step at a time, until it says that
// no rows remain.
#pragma once

#include <chrono>

namespace rowdesk {

class DataSet;

class LoadScheduler {
 public:
  // `dataSet` has rows left to read: call its LoadMore from now on, until
  // it returns false. Scheduling a data set twice schedules it once.
  virtual void Schedule(DataSet& dataSet) = 0;
  // `dataSet` has none left (it closed, stopped reading, or goes away):
  // forget it.
  virtual void Unschedule(DataSet& dataSet) noexcept = 0;
  // How long an open may spend reading a table's first rows.
  virtual std::chrono::milliseconds FirstRowsTime() const = 0;

 protected:
  ~LoadScheduler() = default;
};

}  // namespace rowdesk
