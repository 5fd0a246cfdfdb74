// DataLink: what a data-aware client (the grid's data controller) receives
// from a data source.
#pragma once

#include <cstdint>

namespace rowdesk {

class DataSource;
class Field;

enum class DataEvent {
  ActiveChanged,    // the data set opened or closed
  StateChanged,     // browse / edit / insert changed
  DataSetChanged,   // the records were re-read as a whole
  DataSetScrolled,  // the current record moved; info is the distance in records
  RecordChanged,    // a field value was assigned; field is that field
  // A post or delete changed one row; info is its position in the table.
  // The current record is that row (RowUpdated, RowInserted) or the row now
  // at that position (RowDeleted; the one before when it was the last). The
  // state is dsBrowse again and is reported next with StateChanged. A client
  // that keeps no copy of the rows may treat these as DataSetChanged.
  RowUpdated,
  RowInserted,
  RowDeleted,
  // Rows were read in steps: rows joined at the end, or reading ended (see
  // DataSet::Loading, Partial); info is the record count now. Nothing else
  // changed, and the current record stayed where it was.
  RowsArrived,
  // The records' values are about to change (a write, rows arriving, a
  // refresh, the data set closing): a client reading them in the background
  // must stop first. Sent even while controls are disabled, never held.
  RowsChanging,
  LayoutChanged,    // the field list changed
  UpdateData,       // before Post: write pending editor values into the fields
};

class DataLink {
 public:
  virtual ~DataLink() = default;
  virtual void DataEventReceived(DataEvent event, std::int64_t info, Field* field) = 0;
  // The data source is going away; the link must forget it.
  virtual void DataSourceDestroyed(DataSource* source) { (void)source; }
};

}  // namespace rowdesk
