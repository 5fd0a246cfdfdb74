// PgTestServer: a running PostgreSQL server for tests, made by
// scripts/pg-test-server.sh (which says how it is set up: trusted over its
// Unix socket, TLS only over TCP, role rowdesk_pw that always needs its
// password, role rowdesk_reader trusted).
//
//   auto& server = rowdesk::testing::PgTestServer::Shared();
//   const std::string db = server.CreateDatabase();
//   server.Exec(db, "CREATE TABLE t (id int PRIMARY KEY); INSERT INTO t VALUES (1);");
//   ... open server.SocketConnectionString(db) with the provider ...
//
// The shared server is the one ctest's pg_server fixture started (its
// environment file named by ROWDESK_PG_TEST_ENV); a test program run by hand
// starts one of its own, stopped when the program ends. Each test makes its
// own database, so tests never see each other's tables. A test that stops and
// starts the server makes a private one instead (StartPrivate).
//
// Every failure (the script, a connection, a statement) raises
// std::runtime_error with the server's or the script's own words.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rowdesk::testing {

class PgTestServer {
 public:
  // Rows as the server writes their values in text; a NULL is nullopt.
  using Rows = std::vector<std::vector<std::optional<std::string>>>;

  // The server the tests of this program share: the fixture's, else one
  // started on first use and stopped at exit. A start that failed is not
  // tried again: every later call raises the same error.
  static PgTestServer& Shared();
  // A server of the caller's own, stopped and removed with the object.
  static std::unique_ptr<PgTestServer> StartPrivate();

  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // Stops the server (fast shutdown: open connections are ended) and keeps
  // its folder; Start runs it again on the same folder, port and socket.
  // Start on a running server and Stop on a stopped one do nothing.
  void Stop();
  void Start();

  // Makes an empty database of a name no other call returns (in any
  // process), owned by postgres, and returns the name. It lasts as long as
  // the server.
  std::string CreateDatabase();

  // Runs `sql` (one or more statements, in one implicit transaction unless
  // they say otherwise) in database `db` as `user`, over the socket.
  void Exec(const std::string& db, const std::string& sql, const std::string& user = "postgres");
  // Runs one query and returns its rows (none for a statement without any).
  Rows Query(const std::string& db, const std::string& sql, const std::string& user = "postgres");

  // "Provider=PostgreSQL;Host=<socket folder>;Port=..;Database=..;User ID=.."
  std::string SocketConnectionString(const std::string& db,
                                     const std::string& user = "postgres") const;
  // "postgresql://user@localhost:port/db?host=<socket folder, percent-encoded>":
  // libpq connects over the socket that host= names.
  std::string Uri(const std::string& db, const std::string& user = "postgres") const;
  // A connection over TCP to localhost with `sslmode` and the server's
  // certificate as the root to verify it against.
  std::string TlsConnectionString(const std::string& db, const std::string& user,
                                  const std::string& sslmode) const;

  // The password of role rowdesk_pw.
  std::string Password() const;
  int Port() const { return port_; }
  const std::string& SocketDir() const { return socketDir_; }
  const std::string& CertFile() const { return certFile_; }
  // The server's folder (removed when an owned server is stopped for good).
  const std::string& Dir() const { return dir_; }

 private:
  // Reads the environment file a start of the script wrote; `owned`: this
  // object stops the server and removes the file when it goes.
  PgTestServer(std::string envFile, bool owned);
  static std::unique_ptr<PgTestServer> StartOwned();

  std::string envFile_;
  bool owned_ = false;
  std::string dir_;
  std::string socketDir_;
  std::string certFile_;
  std::string passwordFile_;
  int port_ = 0;
};

}  // namespace rowdesk::testing
