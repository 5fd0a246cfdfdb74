// Engine: one database engine, a library of its own in a folder of data/
// (data/sqlite/, data/mdb/, data/postgres/). It is what the rest of the
// program asks about a database without knowing which engine holds it:
// whether Provider= names it, whether a file is one of its databases, how
// the window names a database on a server, and how to open one. Nothing
// outside an engine's folder includes the engine's headers or its client
// library's; the program reaches every engine through Engines().
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/password_request.h"
#include "data/provider.h"

namespace rowdesk {

class ConnectionString;

class Engine {
 public:
  virtual ~Engine() = default;

  // The names Provider= gives the engine, compared without regard to case.
  virtual std::span<const std::string_view> ProviderNames() const = 0;
  // Whether the engine's databases are on a server, named by the connection
  // string's own keys (Host, Database, ...); otherwise each is a file.
  virtual bool OnServer() const = 0;
  // Whether a file that starts with these bytes is one of the engine's
  // databases; never for an engine on a server.
  virtual bool RecognisesFile(std::string_view firstBytes) const = 0;
  // Opens the database: the file `dataSource` (empty for a server) with what
  // the connection string gives, asking `request` for a password the string
  // does not give. Raises ProviderError when it cannot be opened.
  virtual std::unique_ptr<ProviderConnection> Open(const std::string& dataSource,
                                                   const ConnectionString& connectionString,
                                                   const PasswordRequest& request,
                                                   OpenMode mode) const = 0;

  // What the window calls a database on the engine's server (UTF-8 text
  // that never holds a password); empty for an engine of files, whose
  // databases are named by their file.
  virtual std::string DatabaseLabel(const ConnectionString& connectionString) const;
  // Whether the connection string gives the database's password in any form
  // the engine takes; by default a Password= or PWD= entry
  // (GivesDatabasePassword).
  virtual bool GivesPassword(const ConnectionString& connectionString) const;
  // The connection string for a command-line argument that names one of the
  // engine's databases in a form of its own (a server's URI); nullopt for
  // any other argument.
  virtual std::optional<std::string> ArgumentConnectionString(std::string_view argument) const;

  // Initialises the engine's client library for the whole run; false when
  // it cannot be. StopLibrary undoes a StartLibrary that succeeded.
  virtual bool StartLibrary() const { return true; }
  virtual void StopLibrary() const {}
};

// The engines of this build, in the order in which they try to recognise a
// file. Defined by the program's list of engines (data/engines.cpp, the
// rowdesk_engines target), which every program that opens a database links.
std::span<const Engine* const> Engines();

// The engine that the connection string's Provider= names (compared as
// OpenProvider compares it); null without Provider=, with an empty one or
// with a name no engine has.
const Engine* EngineNamedIn(const ConnectionString& connectionString);

// The connection string for a command-line argument that an engine takes as
// a database of its own (Engine::ArgumentConnectionString); nullopt when no
// engine does.
std::optional<std::string> ArgumentConnectionString(std::string_view argument);

// Starts the client library of every engine, in order; false, with every
// library it started stopped again, when one cannot be started.
bool StartEngineLibraries();
// Stops every engine's library, in the reverse order; only after
// StartEngineLibraries succeeded and every connection is closed.
void StopEngineLibraries();

}  // namespace rowdesk
