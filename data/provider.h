// The provider interface: one small class per database engine, in its own
// folder (data/sqlite/, ...). A provider opens a database and reads a table
// into a client-side static Recordset.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/database_file.h"
#include "data/password_request.h"
#include "data/recordset.h"
#include "data/table_description.h"

namespace rowdesk {

class ConnectionString;
class LockWait;

// How a database is opened: for reading and writing (the window's tables),
// or for reading alone (commands that only read): then the engine changes
// nothing in the database's files, not even to tidy up what another program
// left behind.
enum class OpenMode { ReadWrite, ReadOnly };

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
  // What the table is (data/table_description.h), found as OpenTable finds
  // it, from the database's catalog alone: its rows are neither read nor
  // counted. Raises ProviderError when there is no such table or the
  // catalog cannot be read.
  virtual TableDescription DescribeTable(const std::string& tableName) = 0;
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
  // The files of the database, whether or not each exists now; a program
  // that writes files of its own (an export) must never write one of them.
  // Empty for a database on a server.
  virtual std::vector<DatabaseFile> Files() const { return {}; }
};

// Opens a database through the provider that the connection string's
// Provider= names (or, without one, the provider that recognises the file).
// Raises DatabaseError for an unknown provider and ProviderError when the
// provider cannot open the database. A database that needs a password the
// string does not give (no password key at all) asks `request` for it, when
// set. `mode` ReadOnly opens it for reading alone where the engine writes
// on its own (SQLite); the others never write a database on opening it.
std::unique_ptr<ProviderConnection> OpenProvider(const ConnectionString& connectionString,
                                                 const PasswordRequest& request = {},
                                                 OpenMode mode = OpenMode::ReadWrite);

// Whether the connection string gives a database password: a Password= or
// PWD= entry (the key in any case), even an empty one.
bool GivesDatabasePassword(const ConnectionString& connectionString);

}  // namespace rowdesk
