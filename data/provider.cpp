#include "data/provider.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/mdb/mdb_password.h"
#include "data/mdb/mdb_provider.h"
#include "data/postgres/pg_provider.h"
#include "data/secret.h"
#include "data/sqlite/sqlite_provider.h"

namespace rowdesk {

namespace {

bool SameNameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::unique_ptr<ProviderConnection> OpenSqlite(const std::string& dataSource,
                                               const ConnectionString& /*connectionString*/,
                                               const PasswordRequest& /*request*/, OpenMode mode) {
  return std::make_unique<SqliteConnection>(dataSource, mode);
}

// The keys that may give an .mdb file's database password, first one wins.
constexpr std::array<std::string_view, 2> kMdbPasswordKeys{"Password", "PWD"};

// Opens the file with the database password the connection string gives;
// without a password key, a file that has a password asks `request` for it.
// The copy of the password is wiped once compared.
std::unique_ptr<ProviderConnection> OpenMdb(const std::string& dataSource,
                                            const ConnectionString& connectionString,
                                            const PasswordRequest& request, OpenMode /*mode*/) {
  std::string password;
  bool given = false;
  for (std::string_view key : kMdbPasswordKeys) {
    if (auto value = connectionString.Get(key)) {
      password = *value;
      WipeText(*value);
      given = true;
      break;
    }
  }
  try {
    auto connection =
        std::make_unique<MdbConnection>(dataSource, password, given ? PasswordRequest() : request);
    WipeText(password);
    return connection;
  } catch (...) {
    WipeText(password);
    throw;
  }
}

// A server is named by the connection string's own keys (Host, Database,
// ...), not by a data source file.
std::unique_ptr<ProviderConnection> OpenPostgreSql(const std::string& /*dataSource*/,
                                                   const ConnectionString& connectionString,
                                                   const PasswordRequest& request,
                                                   OpenMode /*mode*/) {
  return std::make_unique<PgConnection>(connectionString, request);
}

// One provider: the names Provider= may give it, how it opens a data source,
// and how it recognises a file by its first bytes (null for a server, which
// is never a file).
struct ProviderEntry {
  std::array<std::string_view, 2> names;
  std::unique_ptr<ProviderConnection> (*open)(const std::string& dataSource,
                                              const ConnectionString& connectionString,
                                              const PasswordRequest& request, OpenMode mode);
  bool (*recognises)(std::string_view firstBytes);
};

constexpr std::array kProviders{
    ProviderEntry{{"SQLite", "SQLite3"}, &OpenSqlite, &SqliteConnection::RecognisesHeader},
    ProviderEntry{{"MDB", "ACCDB"}, &OpenMdb, &MdbConnection::RecognisesHeader},
    ProviderEntry{{"PostgreSQL", "Postgres"}, &OpenPostgreSql, nullptr},
};

// The longest file header any provider looks at.
constexpr std::size_t kHeaderBytes = 100;

// The connection string keys that may name the database file, first one wins.
constexpr std::array<std::string_view, 4> kDataSourceKeys{"Data Source", "DataSource", "Database",
                                                          "FileName"};

std::string DataSourceOf(const ConnectionString& connectionString) {
  for (std::string_view key : kDataSourceKeys) {
    if (auto value = connectionString.Get(key); value && !value->empty()) return *value;
  }
  throw DatabaseError("The connection string names no database file (Data Source=)");
}

// The provider whose recogniser accepts the file's first bytes. A missing
// file raises ProviderError, a file no provider knows DatabaseError.
const ProviderEntry& ProviderForFile(const std::string& dataSource) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(dataSource), error);
  if (fs::path resolved = fs::weakly_canonical(absolute, error); !error) absolute = resolved;
  const std::string shown = absolute.string();

  std::ifstream file(absolute, std::ios::binary);
  if (!file) {
    if (!fs::exists(absolute, error)) {
      throw ProviderError(ProviderErrorText("Could not find file '" + shown + "'", 0));
    }
    throw ProviderError(ProviderErrorText("Could not read file '" + shown + "'", 0));
  }
  std::string head(kHeaderBytes, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  for (const ProviderEntry& entry : kProviders) {
    if (entry.recognises != nullptr && entry.recognises(head)) return entry;
  }
  throw DatabaseError("No provider recognises the file '" + shown +
                      "'; name one with Provider= in the connection string");
}

}  // namespace

// Provider= (compared without regard to case) chooses the provider; without
// it, or when it is empty, the data source file's first bytes do.
std::unique_ptr<ProviderConnection> OpenProvider(const ConnectionString& connectionString,
                                                 const PasswordRequest& request, OpenMode mode) {
  const ProviderEntry* provider = nullptr;
  const std::optional<std::string> providerName = connectionString.Get("Provider");
  if (providerName && !providerName->empty()) {
    for (const ProviderEntry& entry : kProviders) {
      for (std::string_view name : entry.names) {
        if (!name.empty() && SameNameNoCase(name, *providerName)) provider = &entry;
      }
    }
    if (provider == nullptr) {
      throw DatabaseError("Provider '" + *providerName +
                          "' cannot be found. It may not be properly installed");
    }
  }
  if (provider != nullptr && provider->recognises == nullptr) {
    return provider->open({}, connectionString, request, mode);
  }
  const std::string dataSource = DataSourceOf(connectionString);
  if (provider == nullptr) provider = &ProviderForFile(dataSource);
  return provider->open(dataSource, connectionString, request, mode);
}

bool GivesDatabasePassword(const ConnectionString& connectionString) {
  for (std::string_view key : kMdbPasswordKeys) {
    if (connectionString.Get(key)) return true;
  }
  return false;
}

}  // namespace rowdesk
