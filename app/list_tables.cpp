#include "app/list_tables.h"

#include <exception>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"

namespace rowdesk {

int ListTables(const std::string& connectionString, std::optional<Secret> password, std::FILE* out,
               std::FILE* err) {
  try {
    const PasswordRequest fromOptions = [&password](const std::string&) -> std::optional<Secret> {
      if (!password) return std::nullopt;
      std::optional<Secret> given = std::move(password);
      password.reset();
      return given;
    };
    // Reading alone: listing changes nothing in the database's files.
    const auto connection =
        OpenProvider(ConnectionString::Parse(connectionString), fromOptions, OpenMode::ReadOnly);
    if (password) password->Wipe();
    for (const TableListing& table : connection->ListTables()) {
      std::fputs(table.name.c_str(), out);
      std::fputc('\n', out);
    }
    std::fflush(out);
    return 0;
  } catch (const Exception& e) {
    if (password) password->Wipe();
    std::fprintf(err, "rowdesk: %s\n", e.Message().c_str());
    return 1;
  }
}

}  // namespace rowdesk
