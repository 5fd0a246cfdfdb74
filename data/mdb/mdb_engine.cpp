#include "data/mdb/mdb_engine.h"

#include <array>

#include "data/connection_string.h"
#include "data/mdb/mdb_provider.h"
#include "data/secret.h"

namespace rowdesk {

namespace {

constexpr std::array<std::string_view, 2> kNames{"MDB", "ACCDB"};

// The keys that may give an .mdb file's database password, first one wins.
constexpr std::array<std::string_view, 2> kMdbPasswordKeys{"Password", "PWD"};

class MdbFiles final : public Engine {
 public:
  std::span<const std::string_view> ProviderNames() const override { return kNames; }
  bool OnServer() const override { return false; }
  bool RecognisesFile(std::string_view firstBytes) const override {
    return MdbConnection::RecognisesHeader(firstBytes);
  }
  // Opens the file with the database password the connection string gives;
  // without a password key, a file that has a password asks `request` for
  // it. The copy of the password is wiped once compared.
  std::unique_ptr<ProviderConnection> Open(const std::string& dataSource,
                                           const ConnectionString& connectionString,
                                           const PasswordRequest& request,
                                           OpenMode /*mode*/) const override {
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
      auto connection = std::make_unique<MdbConnection>(dataSource, password,
                                                        given ? PasswordRequest() : request);
      WipeText(password);
      return connection;
    } catch (...) {
      WipeText(password);
      throw;
    }
  }
};

}  // namespace

const Engine& MdbEngine() {
  static const MdbFiles engine;
  return engine;
}

}  // namespace rowdesk
