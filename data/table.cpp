/*
 * Builds a data set over one named table of a connection's database. OpenRecordset opens the
 * connection if it is closed, takes its load scheduler, and asks the provider to open the table by
 * name. The setters fill in the connection, the table name and a pending Active flag while a
 * description is read, and Loaded opens the table afterwards.
 */
#include "data/table.h"

#include "data/connection.h"
#include "data/exception.h"

namespace rowdesk {

Table::~Table() { Close(); }

std::unique_ptr<Recordset> Table::OpenRecordset() {
  if (connection_ == nullptr) {
    throw DatabaseError(WithComponentName(Name(), "Missing Connection or ConnectionString"));
  }
  // The connection opens on demand, before its scheduler and provider are used.
  if (!connection_->Connected()) connection_->Open();
  SetLoadScheduler(connection_->GetLoadScheduler());
  if (tableName_.empty()) throw DatabaseError(WithComponentName(Name(), "CommandText not set"));
  std::unique_ptr<Recordset> recordset = connection_->Provider()->OpenTable(tableName_);
  // A null recordset from the provider is turned into an error.
  if (!recordset) {
    throw DatabaseError(WithComponentName(Name(), "CommandText does not return a result set"));
  }
  return recordset;
}

std::vector<DatabaseFile> Table::DatabaseFiles() const {
  if (connection_ == nullptr || connection_->Provider() == nullptr) return {};
  return connection_->Provider()->Files();
}

void Table::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "Active") {
    activePending_ = BoolOf(property, value);
  } else if (property == "TableName") {
    tableName_ = StringOf(property, value);
  } else if (property == "CursorType") {
    IdentifierOf(property, value);  // every table is read as a static client-side set
  } else if (property == "Left" || property == "Top") {
    IntegerOf(property, value);  // a place on the design surface; no effect while running
  } else {
    UnknownProperty(property);
  }
}

void Table::SetReference(std::string_view property, Component* target) {
  if (property != "Connection") UnknownProperty(property);
  connection_ = ReferenceOf<Connection>(property, target);
}

void Table::Loaded(const LoadContext& context) {
  // Active is only recorded in SetProperty and applied here, so Open sees the connection and the
  // name whatever order the description gives them in.
  if (!activePending_) return;
  try {
    Open();
  } catch (...) {
    // Any failure of Open goes to the context's handler instead of leaving Loaded.
    context.handleException();
  }
}

}  // namespace rowdesk
