// The PostgreSQL test server the provider's tests stand on: the server it
// names is PostgreSQL 15, each test's database is its own, the password role
// and TLS are enforced as the tests will assume, the connection strings it
// writes reach it, and a private server stops and starts again.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/connection_string.h"
#include "data/postgres/pg_parameters.h"
#include "tests/support/pg_test_server.h"

namespace rowdesk::testing {
namespace {

// A libpq connection, closed with the object.
using Conn = std::unique_ptr<PGconn, void (*)(PGconn*)>;

Conn Connect(const std::vector<std::pair<std::string, std::string>>& keywords) {
  std::vector<const char*> names;
  std::vector<const char*> values;
  for (const auto& [name, value] : keywords) {
    names.push_back(name.c_str());
    values.push_back(value.c_str());
  }
  names.push_back("connect_timeout");
  values.push_back("10");
  names.push_back(nullptr);
  values.push_back(nullptr);
  return Conn(PQconnectdbParams(names.data(), values.data(), 0), PQfinish);
}

// Connects with the libpq keywords a connection string of rowdesk's maps to.
Conn ConnectWith(const std::string& connectionString, std::optional<std::string> password = {}) {
  auto keywords = PgParametersFrom(ConnectionString::Parse(connectionString)).keywords;
  if (password) keywords.emplace_back("password", *password);
  return Connect(keywords);
}

// The one value `sql` returns over `conn`, or the error's text.
std::string ValueOf(PGconn* conn, const std::string& sql) {
  PGresult* result = PQexec(conn, sql.c_str());
  std::string value;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
    value = PQgetvalue(result, 0, 0);
  } else {
    value = "error: ";
    value += PQerrorMessage(conn);
  }
  PQclear(result);
  return value;
}

TEST(PgTestServerTest, SharedServerIsPostgreSql15InUtc) {
  auto& server = PgTestServer::Shared();
  const auto rows = server.Query("postgres", "SELECT version(), current_setting('TimeZone')");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0][0].has_value());
  EXPECT_NE(rows[0][0]->find("PostgreSQL 15"), std::string::npos) << *rows[0][0];
  EXPECT_EQ(rows[0][1], "UTC");
  // A NULL comes back as no value, not as empty text.
  EXPECT_EQ(server.Query("postgres", "SELECT NULL::text, ''")[0],
            (std::vector<std::optional<std::string>>{std::nullopt, ""}));
}

TEST(PgTestServerTest, EachDatabaseIsItsOwn) {
  auto& server = PgTestServer::Shared();
  const std::string first = server.CreateDatabase();
  const std::string second = server.CreateDatabase();
  ASSERT_NE(first, second);
  server.Exec(first, "CREATE TABLE things (id int PRIMARY KEY); INSERT INTO things VALUES (7);");
  EXPECT_EQ(server.Query(first, "SELECT current_database(), id FROM things")[0],
            (std::vector<std::optional<std::string>>{first, "7"}));
  EXPECT_EQ(server.Query(second, "SELECT count(*) FROM pg_tables WHERE tablename = 'things'"),
            PgTestServer::Rows{{"0"}});
  // A failing statement raises with the server's words.
  try {
    server.Exec(second, "SELECT * FROM things");
    ADD_FAILURE() << "no error for a missing table";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("\"things\" does not exist"), std::string::npos)
        << e.what();
  }
}

// Role rowdesk_pw is let in with its password only, over the socket and over
// TLS alike; rowdesk_reader is trusted.
TEST(PgTestServerTest, PasswordRoleNeedsItsPassword) {
  auto& server = PgTestServer::Shared();
  const std::string db = server.CreateDatabase();
  struct Case {
    std::string connectionString;
    std::optional<std::string> password;
    std::string expectedUser;  // empty: refused
  };
  const std::string socket = server.SocketConnectionString(db, "rowdesk_pw");
  const std::string tls = server.TlsConnectionString(db, "rowdesk_pw", "verify-full");
  const std::vector<Case> cases = {
      {socket, std::nullopt, ""},
      {socket, "wrong", ""},
      {socket, server.Password(), "rowdesk_pw"},
      {tls, std::nullopt, ""},
      {tls, "wrong", ""},
      {tls, server.Password(), "rowdesk_pw"},
      {server.SocketConnectionString(db, "rowdesk_reader"), std::nullopt, "rowdesk_reader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.connectionString + " password " + c.password.value_or("(none)"));
    auto conn = ConnectWith(c.connectionString, c.password);
    if (c.expectedUser.empty()) {
      EXPECT_EQ(PQstatus(conn.get()), CONNECTION_BAD);
      EXPECT_NE(std::string(PQerrorMessage(conn.get())).find("password"), std::string::npos)
          << PQerrorMessage(conn.get());
    } else {
      ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
      EXPECT_EQ(ValueOf(conn.get(), "SELECT current_user"), c.expectedUser);
    }
  }
  // The harness itself offers the password.
  EXPECT_EQ(server.Query(db, "SELECT current_user", "rowdesk_pw"),
            PgTestServer::Rows{{"rowdesk_pw"}});
}

// Over TCP only TLS is let in, and the certificate holds for localhost.
TEST(PgTestServerTest, TcpNeedsTlsAndTheCertificateVerifies) {
  auto& server = PgTestServer::Shared();
  const std::string db = server.CreateDatabase();

  auto plain = ConnectWith(server.TlsConnectionString(db, "postgres", "disable"));
  EXPECT_EQ(PQstatus(plain.get()), CONNECTION_BAD);
  EXPECT_NE(std::string(PQerrorMessage(plain.get())).find("no encryption"), std::string::npos)
      << PQerrorMessage(plain.get());

  auto verified = ConnectWith(server.TlsConnectionString(db, "postgres", "verify-full"));
  ASSERT_EQ(PQstatus(verified.get()), CONNECTION_OK) << PQerrorMessage(verified.get());
  EXPECT_EQ(ValueOf(verified.get(), "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"),
            "t");
  EXPECT_EQ(ValueOf(verified.get(), "SELECT current_database()"), db);

  // The server's certificate is the only root it verifies against: another
  // server's certificate does not vouch for it.
  auto other = PgTestServer::StartPrivate();
  auto wrongRoot = Connect({{"host", "localhost"},
                            {"port", std::to_string(server.Port())},
                            {"dbname", db},
                            {"user", "postgres"},
                            {"sslmode", "verify-full"},
                            {"sslrootcert", other->CertFile()}});
  EXPECT_EQ(PQstatus(wrongRoot.get()), CONNECTION_BAD);
  EXPECT_NE(std::string(PQerrorMessage(wrongRoot.get())).find("certificate verify failed"),
            std::string::npos)
      << PQerrorMessage(wrongRoot.get());
}

// The URI and the socket connection string reach the database they name.
TEST(PgTestServerTest, UriAndSocketConnectionStringReachTheDatabase) {
  auto& server = PgTestServer::Shared();
  const std::string db = server.CreateDatabase();
  EXPECT_NE(server.Uri(db).find("host=%2Ftmp%2F"), std::string::npos) << server.Uri(db);

  Conn byUri(PQconnectdb(server.Uri(db, "rowdesk_reader").c_str()), PQfinish);
  ASSERT_EQ(PQstatus(byUri.get()), CONNECTION_OK) << PQerrorMessage(byUri.get());
  EXPECT_EQ(ValueOf(byUri.get(), "SELECT current_database() || ' ' || current_user"),
            db + " rowdesk_reader");
  // Over the socket: no TCP address.
  EXPECT_EQ(ValueOf(byUri.get(), "SELECT coalesce(inet_client_addr()::text, 'socket')"), "socket");

  auto byString = ConnectWith(server.SocketConnectionString(db));
  ASSERT_EQ(PQstatus(byString.get()), CONNECTION_OK) << PQerrorMessage(byString.get());
  EXPECT_EQ(ValueOf(byString.get(), "SELECT current_database() || ' ' || current_user"),
            db + " postgres");
}

TEST(PgTestServerTest, PrivateServerStopsAndStartsAgainWithItsData) {
  auto server = PgTestServer::StartPrivate();
  const std::string db = server->CreateDatabase();
  server->Exec(db, "CREATE TABLE kept (name text); INSERT INTO kept VALUES ('before');");
  auto open = ConnectWith(server->SocketConnectionString(db));
  ASSERT_EQ(PQstatus(open.get()), CONNECTION_OK) << PQerrorMessage(open.get());

  server->Stop();
  EXPECT_THROW(server->Query(db, "SELECT 1"), std::runtime_error);
  EXPECT_EQ(ValueOf(open.get(), "SELECT 1").rfind("error: ", 0), 0u);
  server->Stop();  // already stopped: nothing to do

  const int port = server->Port();
  server->Start();
  server->Start();  // already running: nothing to do
  EXPECT_EQ(server->Port(), port);
  EXPECT_EQ(server->Query(db, "SELECT name FROM kept"), PgTestServer::Rows{{"before"}});

  // Gone for good with the object: no folder left behind.
  const std::string dir = server->Dir();
  ASSERT_TRUE(std::filesystem::exists(dir));
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace rowdesk::testing
