#include "data/postgres/pg_parameters.h"

#include <libpq-fe.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/names.h"
#include "data/secret.h"

namespace rowdesk {

namespace {

struct KeyName {
  std::string_view key;
  std::string_view keyword;  // empty: not passed on
};

// The names people write and the libpq keyword each stands for. Keys not
// listed here are libpq keywords already and pass through as they are.
constexpr std::array<KeyName, 15> kKeyNames{{
    {"Host", "host"},
    {"Data Source", "host"},
    {"Server", "host"},
    {"Port", "port"},
    {"Database", "dbname"},
    {"Initial Catalog", "dbname"},
    {"User ID", "user"},
    {"Username", "user"},
    {"User", "user"},
    {"UID", "user"},
    {"SSL Mode", "sslmode"},
    {"SslMode", "sslmode"},
    {"Provider", ""},
    {"Persist Security Info", ""},
    {"URI", "dbname"},
}};

constexpr std::array<std::string_view, 2> kPasswordKeys{"Password", "PWD"};

// `uri` with its scheme in lower case, as libpq recognises it.
std::string WithLowerCaseScheme(std::string uri) {
  for (char& c : uri) {
    if (c == ':') break;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return uri;
}

// libpq's rule for a dbname it expands: a URI (its scheme exactly so, in
// lower case) or a keyword=value string.
bool IsConnectionText(std::string_view value) {
  return value.starts_with("postgresql://") || value.starts_with("postgres://") ||
         value.find('=') != std::string_view::npos;
}

// The first entry of a comma-separated list (libpq's several hosts).
std::string FirstOfList(const std::string& list) { return list.substr(0, list.find(',')); }

// Frees what PQconninfoParse returned, its values overwritten first: one of
// them may be a password.
struct ConninfoFree {
  void operator()(PQconninfoOption* options) const {
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
      if (option->val != nullptr) explicit_bzero(option->val, std::strlen(option->val));
    }
    PQconninfoFree(options);
  }
};

}  // namespace

std::optional<std::string> PgParameters::Get(std::string_view keyword) const {
  for (const auto& [name, value] : keywords) {
    if (name == keyword) return value;
  }
  return std::nullopt;
}

bool IsPgUri(std::string_view text) {
  for (std::string_view scheme :
       {std::string_view("postgresql://"), std::string_view("postgres://")}) {
    if (text.size() >= scheme.size() && SameNameIgnoringCase(text.substr(0, scheme.size()), scheme))
      return true;
  }
  return false;
}

PgParameters PgParametersFrom(const ConnectionString& connectionString) {
  PgParameters parameters;
  // The key that gave each keyword, to name both when two give the same one.
  std::vector<std::string> givenBy;
  for (const auto& [key, value] : connectionString.Entries()) {
    bool password = false;
    for (std::string_view name : kPasswordKeys)
      password = password || SameNameIgnoringCase(key, name);
    if (password) {
      if (parameters.password)
        throw DatabaseError("The connection string gives the password twice");
      parameters.password.emplace(value);
      continue;
    }
    std::string keyword;
    bool known = false;
    for (const KeyName& name : kKeyNames) {
      if (!SameNameIgnoringCase(key, name.key)) continue;
      keyword = std::string(name.keyword);
      known = true;
      break;
    }
    if (known && keyword.empty()) continue;
    if (!known) keyword = key;
    const bool uri = SameNameIgnoringCase(key, "URI") && IsPgUri(value);
    for (std::size_t i = 0; i < parameters.keywords.size(); ++i) {
      if (parameters.keywords[i].first != keyword) continue;
      std::string message = "The connection string gives ";
      message += keyword;
      message += " twice (as ";
      message += givenBy[i];
      message += " and as ";
      message += key;
      message += ")";
      throw DatabaseError(message);
    }
    parameters.keywords.emplace_back(keyword, uri ? WithLowerCaseScheme(value) : value);
    givenBy.push_back(key);
  }
  return parameters;
}

// Follows libpq's reading of PQconnectdbParams' keywords with the dbname
// expanded: a keyword with an empty value gives nothing, later ones win, and
// the first dbname, when it is connection text, gives every value its text
// sets in its place.
PgTarget ReadPgTarget(const PgParameters& parameters) {
  PgTarget target;
  target.givesPassword = parameters.password.has_value();
  std::map<std::string, std::string, std::less<>> values;
  bool dbnameSeen = false;
  for (const auto& [keyword, value] : parameters.keywords) {
    if (keyword == "dbname" && !dbnameSeen) {
      dbnameSeen = true;
      if (IsConnectionText(value)) {
        char* error = nullptr;
        const std::unique_ptr<PQconninfoOption, ConninfoFree> options(
            PQconninfoParse(value.c_str(), &error));
        if (error != nullptr) {
          // libpq's message may quote the whole text, password and all.
          explicit_bzero(error, std::strlen(error));
          PQfreemem(error);
        }
        if (!options) {
          target = PgTarget{};
          target.readable = false;
          target.givesPassword =
              parameters.password.has_value() || WithoutUriPasswords(value) != value;
          return target;
        }
        for (PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
          if (option->val == nullptr) continue;
          if (std::strcmp(option->keyword, "password") == 0) {
            target.givesPassword = target.givesPassword || option->val[0] != '\0';
            continue;
          }
          values[option->keyword] = option->val;
        }
        continue;
      }
    }
    if (!value.empty()) values[keyword] = value;
  }
  const auto valueOf = [&values](std::string_view keyword) {
    const auto found = values.find(keyword);
    return found != values.end() ? found->second : std::string();
  };
  target.user = valueOf("user");
  target.host = FirstOfList(valueOf("host"));
  if (target.host.empty()) target.host = FirstOfList(valueOf("hostaddr"));
  target.port = FirstOfList(valueOf("port"));
  target.dbname = valueOf("dbname");
  // A name that looks like a URI holding a password (libpq does not read a
  // URI in capitals, nor one inside the expanded string) was meant as one.
  if (WithoutUriPasswords(target.dbname) != target.dbname) target.givesPassword = true;
  // The passphrase of the client's TLS key is a secret as much as the
  // password is.
  if (!valueOf("sslpassword").empty()) target.givesPassword = true;
  return target;
}

}  // namespace rowdesk
