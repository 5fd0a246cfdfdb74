/*
 * Starts or attaches to a PostgreSQL server for tests and gives tests ways to reach it. A shell
 * script does the starting and stopping and writes KEY=VALUE lines into an environment file; the
 * constructor reads the server's folder, socket folder, certificate, password file and port from
 * that file. Shared() builds one server per process, either from the file named in
 * ROWDESK_PG_TEST_ENV (not owned, never stopped here) or by running the script (owned, stopped
 * when destroyed). Exec and Query open a libpq connection over the socket for each call, and the
 * string builders turn the same settings into connection texts and URIs.
 */
#include "tests/support/pg_test_server.h"

#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "data/connection_string.h"

extern char** environ;

namespace rowdesk::testing {
namespace {

const char kScript[] = ROWDESK_SOURCE_DIR "/scripts/pg-test-server.sh";

// Runs the script with `command` on `envFile` and returns when it has ended;
// raises when it could not run or did not succeed. Its output goes where the
// test's goes.
void RunScript(const std::string& command, const std::string& envFile) {
  // posix_spawnp takes mutable char* arguments, so each one is copied into a string that outlives
  // the call.
  std::string bash = "bash";
  std::string script = kScript;
  std::string commandArg = command;
  std::string envArg = envFile;
  char* argv[] = {bash.data(), script.data(), commandArg.data(), envArg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp reports failure by returning an error number, not through errno, so that number
  // is what strerror describes.
  const int spawned = posix_spawnp(&pid, "bash", nullptr, nullptr, argv, environ);
  if (spawned != 0) {
    std::string message = "could not run bash for pg-test-server.sh: ";
    message += std::strerror(spawned);
    throw std::runtime_error(message);
  }
  int status = 0;
  // A signal can interrupt waitpid with EINTR; the wait is retried then, so the child is never
  // left unreaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("could not wait for pg-test-server.sh");
  }
  // Death by a signal or any nonzero exit code counts as failure; the message gives the raw wait
  // status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string message = "pg-test-server.sh ";
    message += command;
    message += " ";
    message += envFile;
    message += " failed (its output is above), status ";
    message += std::to_string(status);
    throw std::runtime_error(message);
  }
}

std::string Trimmed(std::string text) {
  // Only trailing LF, CR and spaces are dropped, so "secret\r\n" becomes "secret" and leading
  // blanks are kept.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// A string that may stand in a URI: every byte but the unreserved ones
// percent-encoded.
std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only letters, digits and - . _ ~ pass through; "/tmp/a b" becomes "%2Ftmp%2Fa%20b".
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      encoded += c;
    } else {
      encoded += '%';
      // Each other byte becomes two uppercase hex digits, high nibble first.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

// A connection over the server's socket, closed with the object.
class Connection {
 public:
  Connection(const PgTestServer& server, const std::string& db, const std::string& user) {
    const std::string port = std::to_string(server.Port());
    const std::string password = server.Password();
    // The password is offered to every role; only rowdesk_pw is asked for it.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "connect_timeout",
                              nullptr};
    // libpq treats a host that is a folder path as the folder of a Unix socket. The c_str pointers
    // stay valid because port and password live until the connect call returns; the timeout is in
    // seconds.
    const char* values[] = {server.SocketDir().c_str(), port.c_str(), db.c_str(), user.c_str(),
                            password.c_str(),           "10",         nullptr};
    // With expand_dbname at 0, db is used only as a database name and never parsed as a connection
    // string.
    conn_ = PQconnectdbParams(keywords, values, 0);
    if (conn_ == nullptr) throw std::runtime_error("libpq could not allocate a connection");
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string message = "could not connect to database ";
      message += db;
      message += " as ";
      message += user;
      message += ": ";
      message += Trimmed(PQerrorMessage(conn_));
      // The constructor throws here, so the destructor will not run; the connection must be freed
      // before the throw.
      PQfinish(conn_);
      throw std::runtime_error(message);
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The result of `sql`, which must have succeeded.
  std::unique_ptr<PGresult, void (*)(PGresult*)> Run(const std::string& sql) {
    // PQclear as the deleter frees the result even when the status check below throws.
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(conn_, sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // An empty query counts as success, as do commands and queries that return rows.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
      std::string message = "the server refused \"";
      message += sql;
      message += "\": ";
      message += Trimmed(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
      throw std::runtime_error(message);
    }
    return result;
  }

 private:
  PGconn* conn_ = nullptr;
};

// The server the whole program shares, or why it could not be had.
struct SharedServer {
  // Either server is set or failure says why it could not be had.
  std::unique_ptr<PgTestServer> server;
  std::string failure;
};

}  // namespace

// Lines without '=' and unknown keys are skipped, and a later line for the same key wins. A port
// that atoi cannot read becomes 0, so it is rejected like a missing one.
PgTestServer::PgTestServer(std::string envFile, bool owned)
    : envFile_(std::move(envFile)), owned_(owned) {
  std::ifstream in(envFile_);
  if (!in) throw std::runtime_error("cannot read the test server's environment file " + envFile_);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "ROWDESK_PG_DIR") dir_ = value;
    if (key == "ROWDESK_PG_SOCKET") socketDir_ = value;
    if (key == "ROWDESK_PG_CERT") certFile_ = value;
    if (key == "ROWDESK_PG_PASSWORD_FILE") passwordFile_ = value;
    if (key == "ROWDESK_PG_PORT") port_ = std::atoi(value.c_str());
  }
  if (dir_.empty() || socketDir_.empty() || certFile_.empty() || passwordFile_.empty() ||
      port_ <= 0) {
    // An owned server's file is left for the destructor it never gets: stop it here.
    if (owned_) {
      try {
        RunScript("stop", envFile_);
      } catch (const std::exception&) {
      }
    }
    throw std::runtime_error("the test server's environment file " + envFile_ +
                             " lacks a folder, socket, certificate, password file or port");
  }
}

PgTestServer::~PgTestServer() {
  if (!owned_) return;
  try {
    RunScript("stop", envFile_);
  } catch (const std::exception&) {
    // The script's own output has said what went wrong; a destructor may not throw.
  }
}

std::unique_ptr<PgTestServer> PgTestServer::StartOwned() {
  // mkstemp replaces the XXXXXX and makes the file empty. The descriptor is closed at once because
  // the script writes the file by its name.
  char name[] = "/tmp/rowdesk-pg-env.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot make a file for the test server's environment");
  close(fd);
  try {
    RunScript("start", name);
  } catch (...) {
    // A failed start leaves no PgTestServer to clean up, so the file is removed here before
    // rethrowing.
    std::remove(name);
    throw;
  }
  return std::unique_ptr<PgTestServer>(new PgTestServer(name, true));
}

PgTestServer& PgTestServer::Shared() {
  // Made once; destroyed (and, when owned, stopped) at exit.
  static SharedServer shared = [] {
    SharedServer made;
    try {
      const char* envFile = std::getenv("ROWDESK_PG_TEST_ENV");
      if (envFile != nullptr && *envFile != '\0') {
        made.server.reset(new PgTestServer(envFile, false));
      } else {
        made.server = StartOwned();
      }
    } catch (const std::exception& e) {
      made.failure = e.what();
    }
    return made;
  }();
  if (!shared.server) throw std::runtime_error("no PostgreSQL test server: " + shared.failure);
  return *shared.server;
}

std::unique_ptr<PgTestServer> PgTestServer::StartPrivate() { return StartOwned(); }

void PgTestServer::Stop() { RunScript("down", envFile_); }

void PgTestServer::Start() { RunScript("up", envFile_); }

std::string PgTestServer::CreateDatabase() {
  // The pid, a counter and 24 random bits keep names apart across runs and processes: pid 4242,
  // first call and low salt bits abc123 give "t_4242_1_abc123".
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  std::ostringstream name;
  name << "t_" << getpid() << "_" << ++counter << "_" << std::hex << (salt & 0xFFFFFF);
  // template0: never busy with another connection, as template1 may be.
  const std::string made = name.str();
  std::string sql = "CREATE DATABASE ";
  // The name holds only lowercase letters, digits and underscores, so it can go into the SQL
  // unquoted.
  sql += made;
  sql += " TEMPLATE template0";
  // The statement runs on a connection to the postgres database, since the new database does not
  // exist yet.
  Exec("postgres", sql);
  return made;
}

void PgTestServer::Exec(const std::string& db, const std::string& sql, const std::string& user) {
  // The temporary connection closes as soon as the statement has run; each Exec connects anew.
  Connection(*this, db, user).Run(sql);
}

PgTestServer::Rows PgTestServer::Query(const std::string& db, const std::string& sql,
                                       const std::string& user) {
  Connection connection(*this, db, user);
  const auto result = connection.Run(sql);
  Rows rows;
  const int rowCount = PQntuples(result.get());
  const int columnCount = PQnfields(result.get());
  for (int row = 0; row < rowCount; ++row) {
    auto& values = rows.emplace_back();
    for (int column = 0; column < columnCount; ++column) {
      // A SQL null becomes a default-constructed element, while every other value is stored as the
      // text libpq returns.
      if (PQgetisnull(result.get(), row, column)) {
        values.emplace_back();
      } else {
        values.emplace_back(PQgetvalue(result.get(), row, column));
      }
    }
  }
  return rows;
}

std::string PgTestServer::SocketConnectionString(const std::string& db,
                                                 const std::string& user) const {
  std::string text = "Provider=PostgreSQL;Host=";
  // Quote wraps the text values; the port is plain digits and goes in as it is.
  text += ConnectionString::Quote(socketDir_);
  text += ";Port=";
  text += std::to_string(port_);
  text += ";Database=";
  text += ConnectionString::Quote(db);
  text += ";User ID=";
  text += ConnectionString::Quote(user);
  return text;
}

std::string PgTestServer::Uri(const std::string& db, const std::string& user) const {
  std::string uri = "postgresql://";
  uri += PercentEncoded(user);
  uri += "@localhost:";
  uri += std::to_string(port_);
  uri += "/";
  uri += PercentEncoded(db);
  uri += "?host=";
  // The socket folder holds slashes, so it is percent-encoded like the user and database.
  uri += PercentEncoded(socketDir_);
  return uri;
}

std::string PgTestServer::TlsConnectionString(const std::string& db, const std::string& user,
                                              const std::string& sslmode) const {
  // This string goes over TCP to localhost, not the socket, and names the server's certificate as
  // the root to check against.
  std::string text = "Provider=PostgreSQL;Host=localhost;Port=";
  text += std::to_string(port_);
  text += ";Database=";
  text += ConnectionString::Quote(db);
  text += ";User ID=";
  text += ConnectionString::Quote(user);
  text += ";sslmode=";
  text += ConnectionString::Quote(sslmode);
  text += ";sslrootcert=";
  text += ConnectionString::Quote(certFile_);
  return text;
}

std::string PgTestServer::Password() const {
  // The file is read again on each call, and only its first line counts. An empty file fails
  // getline and throws, while an empty first line yields "".
  std::ifstream in(passwordFile_);
  std::string password;
  if (!in || !std::getline(in, password)) {
    throw std::runtime_error("cannot read the test server's password file " + passwordFile_);
  }
  return Trimmed(password);
}

}  // namespace rowdesk::testing
