/*
 * Opens a database for reading alone for the script commands and prints its table names. The
 * password reaches the provider through a callback that hands it over at most once. ListTables
 * turns any Exception into a message on the error stream and exit code 1.
 */
#include "app/list_tables.h"

#include <exception>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"

namespace rowdesk {

std::unique_ptr<ProviderConnection> OpenForScript(const ConnectionString& connectionString,
                                                  std::optional<Secret>& password) {
  // Moving the secret out and resetting the optional makes a second request get nullopt. A
  // password never asked for stays in `password` and is wiped below.
  const PasswordRequest fromOptions = [&password](const std::string&) -> std::optional<Secret> {
    if (!password) return std::nullopt;
    std::optional<Secret> given = std::move(password);
    password.reset();
    return given;
  };
  try {
    auto connection = OpenProvider(connectionString, fromOptions, OpenMode::ReadOnly);
    if (password) password->Wipe();
    return connection;
  } catch (...) {
    if (password) password->Wipe();
    throw;
  }
}

int ListTables(const std::string& connectionString, std::optional<Secret> password, std::FILE* out,
               std::FILE* err) {
  try {
    const auto connection = OpenForScript(ConnectionString::Parse(connectionString), password);
    for (const TableListing& table : connection->ListTables()) {
      std::fputs(table.name.c_str(), out);
      std::fputc('\n', out);
    }
    std::fflush(out);
    return 0;
  } catch (const Exception& e) {
    // If ConnectionString::Parse throws, OpenForScript never ran and never wiped the password, so
    // it is wiped here.
    if (password) password->Wipe();
    std::fprintf(err, "rowdesk: %s\n", e.Message().c_str());
    return 1;
  }
}

}  // namespace rowdesk
