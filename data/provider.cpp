#include "data/provider.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "data/connection_string.h"
#include "data/engine.h"
#include "data/exception.h"
#include "data/names.h"

namespace rowdesk {

namespace {

// The keys that may give a database password.
constexpr std::array<std::string_view, 2> kPasswordKeys{"Password", "PWD"};

// The longest file header any engine looks at.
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

// The engine that recognises the file's first bytes. A missing file raises
// ProviderError, a file no engine knows DatabaseError.
const Engine& EngineForFile(const std::string& dataSource) {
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
  for (const Engine* engine : Engines()) {
    if (engine->RecognisesFile(head)) return *engine;
  }
  throw DatabaseError("No provider recognises the file '" + shown +
                      "'; name one with Provider= in the connection string");
}

}  // namespace

const Engine* EngineNamedIn(const ConnectionString& connectionString) {
  const std::optional<std::string> providerName = connectionString.Get("Provider");
  if (!providerName || providerName->empty()) return nullptr;
  const Engine* named = nullptr;
  for (const Engine* engine : Engines()) {
    for (std::string_view name : engine->ProviderNames()) {
      if (!name.empty() && SameNameIgnoringCase(name, *providerName)) named = engine;
    }
  }
  return named;
}

// Provider= (compared without regard to case) chooses the engine; without
// it, or when it is empty, the data source file's first bytes do.
std::unique_ptr<ProviderConnection> OpenProvider(const ConnectionString& connectionString,
                                                 const PasswordRequest& request, OpenMode mode) {
  const Engine* engine = EngineNamedIn(connectionString);
  if (engine == nullptr) {
    const std::optional<std::string> providerName = connectionString.Get("Provider");
    if (providerName && !providerName->empty()) {
      throw DatabaseError("Provider '" + *providerName +
                          "' cannot be found. It may not be properly installed");
    }
  }
  if (engine != nullptr && engine->OnServer()) {
    return engine->Open({}, connectionString, request, mode);
  }
  const std::string dataSource = DataSourceOf(connectionString);
  if (engine == nullptr) engine = &EngineForFile(dataSource);
  return engine->Open(dataSource, connectionString, request, mode);
}

bool GivesDatabasePassword(const ConnectionString& connectionString) {
  for (std::string_view key : kPasswordKeys) {
    if (connectionString.Get(key)) return true;
  }
  return false;
}

}  // namespace rowdesk
