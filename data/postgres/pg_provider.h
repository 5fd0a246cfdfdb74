// PgConnection: the provider for tables on a PostgreSQL server, on libpq. It
// connects with the parameters of a connection string (data/postgres/
// pg_parameters.h) and reads a table into a static Recordset, through which
// rows are then written back one at a time, each in a transaction of its own.
// A connection and its recordsets are used by one thread at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "data/provider.h"

namespace rowdesk {

class ConnectionString;

namespace pg {
class Session;
}

class PgConnection : public ProviderConnection {
 public:
  // Connects now. A server that asks for a password the connection string
  // and libpq's own sources do not give asks `request` (once), with
  // "user@host:port/database" in place of a file name. Raises ProviderError
  // with libpq's reason when it cannot connect, DatabaseError for a
  // connection string that contradicts itself.
  PgConnection(const ConnectionString& connectionString, const PasswordRequest& request);
  ~PgConnection() override;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Opens a table, view or materialised view by name: a relation of exactly
  // that name on the search path first, else the name read as
  // [schema.]name with PostgreSQL's rules (unquoted parts in lower case),
  // else a unique match without regard to case. The rows can be changed when
  // the relation has a primary key and the user may insert, update or delete
  // its rows; otherwise the recordset is read-only and says why.
  std::unique_ptr<Recordset> OpenTable(const std::string& tableName) override;
  // The tables, views and materialised views the user may read, outside the
  // server's own schemas: by their name when the search path finds them, as
  // schema.name otherwise.
  std::vector<TableListing> ListTables() override;
  // The relation's columns (a domain's by its name, mapped as its base
  // type), primary key, foreign keys (across schemas too) and the server's
  // estimate of its rows.
  TableDescription DescribeTable(const std::string& tableName) override;
  void SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) override;

 private:
  std::shared_ptr<pg::Session> session_;
  std::optional<std::chrono::milliseconds> firstRowsTime_;
};

}  // namespace rowdesk
