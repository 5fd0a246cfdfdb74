// DataSource: links a data set to its data-aware clients and relays the data
// set's notifications to them.
#pragma once

#include <vector>

#include "data/component.h"
#include "data/data_link.h"

namespace rowdesk {

class DataSet;

class DataSource : public Component {
 public:
  DataSource() = default;
  ~DataSource() override;
  std::string_view ClassName() const override { return "DataSource"; }

  DataSet* GetDataSet() const { return dataSet_; }
  void SetDataSet(DataSet* dataSet);
  bool AutoEdit() const { return autoEdit_; }
  bool Enabled() const { return enabled_; }

  void AddLink(DataLink* link);
  void RemoveLink(DataLink* link);

  // Called by the data set.
  void Relay(DataEvent event, std::int64_t info, Field* field);
  void DataSetDestroyed(DataSet* dataSet);

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;

 private:
  DataSet* dataSet_ = nullptr;
  bool autoEdit_ = true;
  bool enabled_ = true;
  std::vector<DataLink*> links_;
};

}  // namespace rowdesk
