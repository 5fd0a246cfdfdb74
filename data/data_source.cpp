#include "data/data_source.h"

#include <algorithm>

#include "data/dataset.h"

namespace rowdesk {

DataSource::~DataSource() {
  if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
  const std::vector<DataLink*> links = links_;
  for (DataLink* link : links) link->DataSourceDestroyed(this);
}

void DataSource::SetDataSet(DataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_ != nullptr) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_ != nullptr) dataSet_->AddDataSource(this);
  Relay(DataEvent::ActiveChanged, 0, nullptr);
}

void DataSource::AddLink(DataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) { std::erase(links_, link); }

void DataSource::Relay(DataEvent event, std::int64_t info, Field* field) {
  // A client reading the table's values must hear that they are about to
  // change even from a switched-off source.
  if (!enabled_ && event != DataEvent::RowsChanging) return;
  // While the data set is closed only its opening and closing go out.
  if (event != DataEvent::ActiveChanged && (dataSet_ == nullptr || !dataSet_->Active())) return;
  // A link may remove itself while it handles the event.
  const std::vector<DataLink*> links = links_;
  for (DataLink* link : links) {
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) {
      link->DataEventReceived(event, info, field);
    }
  }
}

void DataSource::DataSetDestroyed(DataSet* dataSet) {
  if (dataSet_ == dataSet) dataSet_ = nullptr;
}

void DataSource::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "AutoEdit") {
    autoEdit_ = BoolOf(property, value);
  } else if (property == "Enabled") {
    enabled_ = BoolOf(property, value);
  } else if (property == "Left" || property == "Top") {
    IntegerOf(property, value);  // a place on the design surface; no effect while running
  } else {
    UnknownProperty(property);
  }
}

void DataSource::SetReference(std::string_view property, Component* target) {
  if (property != "DataSet") UnknownProperty(property);
  SetDataSet(ReferenceOf<DataSet>(property, target));
}

}  // namespace rowdesk
