// The provider interface: one small class per database engine, in its own
// folder (data/sqlite/, ...). A provider opens a database and reads a table
// into a client-side static Recordset.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/password_request.h"
#include "data/recordset.h"

namespace rowdesk {

class ConnectionString;
class LockWait;

// A table or view of a database, as ProviderConnection::ListTables names it.
struct TableListing {
  std::string name;
  bool view = false;
};

class ProviderConnection {
 public:
  virtual ~ProviderConnection() = default;
  // Opens the table as a static recordset with every row read. Raises
  // ProviderError when it cannot be read.
  virtual std::unique_ptr<Recordset> OpenTable(const std::string& tableName) = 0;
  // The tables and views that OpenTable opens, ordered by name (without
  // regard to case), the database's own tables left out. Raises
  // ProviderError when the database cannot be read.
  virtual std::vector<TableListing> ListTables() = 0;
  // Who is told while a write waits for another program's lock (null: no
  // one; the write waits silently up to its timeout). Engines without such
  // locks ignore it. The LockWait must outlive the connection's recordsets.
  virtual void SetLockWait(LockWait* lockWait) { (void)lockWait; }
  // Tables opened from now on read their first rows for at most
  // `firstRowsTime` and leave the rest to Recordset::ReadMore; nullopt (the
  // default) reads every row at open. Engines that cannot read in steps
  // ignore it and read every row.
  virtual void SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) {
    (void)firstRowsTime;
  }
};

// Opens a database through the provider that the connection string's
// Provider= names (or, without one, the provider that recognises the file).
// Raises DatabaseError for an unknown provider and ProviderError when the
// provider cannot open the database. A database that needs a password the
// string does not give (no password key at all) asks `request` for it, when
// set.
std::unique_ptr<ProviderConnection> OpenProvider(const ConnectionString& connectionString,
                                                 const PasswordRequest& request = {});

// Whether the connection string gives a database password: a Password= or
// PWD= entry (the key in any case), even an empty one.
bool GivesDatabasePassword(const ConnectionString& connectionString);

}  // namespace rowdesk
