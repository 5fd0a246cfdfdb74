// Table: a data set over one table of a connection's database.
#pragma once

#include <string>

#include "data/dataset.h"

namespace rowdesk {

class Connection;

class Table : public DataSet {
 public:
  Table() = default;
  ~Table() override;
  std::string_view ClassName() const override { return "Table"; }

  Connection* GetConnection() const { return connection_; }
  void SetConnection(Connection* connection) { connection_ = connection; }
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name) { tableName_ = std::move(name); }
  // The files of the connection's open database.
  std::vector<DatabaseFile> DatabaseFiles() const override;

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;
  void Loaded(const LoadContext& context) override;

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override;

 private:
  Connection* connection_ = nullptr;
  std::string tableName_;
  bool activePending_ = false;  // Active true read from the description
};

}  // namespace rowdesk
