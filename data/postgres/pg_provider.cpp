/*
 * Opens tables of a PostgreSQL database and describes them, all through the session's main
 * connection (session_->Main()). A table name is first resolved to its relation's oid by
 * ResolveTable. The catalog queries below then run against that oid. OpenTable maps each catalog
 * column through pg::MapColumn to build the SELECT list, the cell formats and the ColumnInfo list,
 * and decides whether the rows may be changed. It then hands these to a PgRecordset that shares
 * the session. DescribeTable reads the declared columns, primary key, foreign keys and row
 * estimate without reading rows, and ListTables lists the relations the user may select from.
 */
#include "data/postgres/pg_provider.h"

#include <cstdlib>
#include <utility>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/postgres/pg_recordset.h"
#include "data/postgres/pg_session.h"
#include "data/sql_dialect.h"
#include "data/table_name.h"

namespace rowdesk {

using pg::Execute;
using pg::Parameters;
using pg::Result;

namespace {

// The text of a cell of a text result; empty for Null.
std::string TextAt(const PGresult* result, int row, int column) {
  return PQgetisnull(result, row, column) ? std::string() : PQgetvalue(result, row, column);
}

// Booleans in a text result arrive as "t" or "f"; a Null gives the empty text, so it counts as
// false.
bool TrueAt(const PGresult* result, int row, int column) {
  return TextAt(result, row, column) == "t";
}

// The relation's oid, as text, when `sql` finds exactly one.
std::optional<std::string> OneRelation(PGconn* connection, const char* sql,
                                       const Parameters& parameters) {
  const Result found = Execute(connection, sql, parameters);
  // No row, more than one row (an ambiguous name) and a Null oid (to_regclass of an unknown name)
  // all give nullopt, so the caller moves on to its next way of finding the relation.
  if (PQntuples(found.get()) != 1 || PQgetisnull(found.get(), 0, 0)) return std::nullopt;
  return TextAt(found.get(), 0, 0);
}

// The relations OpenTable may open.
constexpr const char* kReadableKinds = "c.relkind IN ('r', 'v', 'm', 'p', 'f')";

// Tries four readings of the name in order, each needing exactly one match: the exact relname on
// the search path, then schema and name parsed from a qualified name, then PostgreSQL's own
// reading, then any case on the search path. For example "Orders" naming a table orders fails the
// first step, has no schema for the second, and is found by to_regclass, which folds the unquoted
// name to lower case.
std::optional<std::string> ResolveTable(PGconn* connection, const std::string& tableName) {
  const std::string visible = std::string("SELECT c.oid FROM pg_class c WHERE ") + kReadableKinds +
                              " AND c.relname = $1 AND pg_table_is_visible(c.oid)";
  // Matches a name stored with capitals or spaces (created quoted) exactly as given.
  if (auto oid = OneRelation(connection, visible.c_str(), {tableName})) return oid;
  if (std::optional<QualifiedTableName> parsed = ParseQualifiedTableName(tableName)) {
    // Only a name with a schema part gets this step.
    if (!parsed->schema.empty()) {
      const std::string inSchema =
          std::string(
              "SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
              " WHERE ") +
          kReadableKinds + " AND c.relname = $1 AND n.nspname = $2";
      if (auto oid = OneRelation(connection, inSchema.c_str(), {parsed->name, parsed->schema})) {
        return oid;
      }
    }
  }
  // PostgreSQL's own reading of a name (unquoted parts in lower case); a text
  // it cannot read as a name finds nothing.
  try {
    if (auto oid = OneRelation(connection, "SELECT to_regclass($1)::oid", {tableName})) return oid;
  } catch (const ProviderError&) {
  }
  // Last resort: two visible relations whose names differ only in case match twice, and so find
  // nothing.
  const std::string anyCase = std::string("SELECT c.oid FROM pg_class c WHERE ") + kReadableKinds +
                              " AND lower(c.relname) = lower($1) AND pg_table_is_visible(c.oid)";
  return OneRelation(connection, anyCase.c_str(), {tableName});
}

// For a domain column the type oid, kind and category come from its base type, while the modifier
// comes from the domain. A column is serial when its default text starts with nextval(, and
// writable when the user may update or insert it. The column order must match CatalogColumnAt.
constexpr const char* kColumnsSql =
    "SELECT a.attname, COALESCE(NULLIF(t.typbasetype, 0), a.atttypid),"
    " CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,"
    " b.typtype, b.typcategory, a.attgenerated <> '', a.attidentity = 'a',"
    " a.attidentity = 'd' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
    " has_column_privilege(a.attrelid, a.attnum, 'UPDATE')"
    "   OR has_column_privilege(a.attrelid, a.attnum, 'INSERT')"
    " FROM pg_attribute a"
    " JOIN pg_type t ON t.oid = a.atttypid"
    " JOIN pg_type b ON b.oid = COALESCE(NULLIF(t.typbasetype, 0), a.atttypid)"
    " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
    " WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

// A column of a result of kColumnsSql (or of a query that starts with its
// columns).
pg::CatalogColumn CatalogColumnAt(const PGresult* result, int row) {
  pg::CatalogColumn column;
  column.name = TextAt(result, row, 0);
  // An oid can exceed INT_MAX, so it is read unsigned; the modifier is -1 when the type has none.
  column.type = static_cast<std::uint32_t>(std::strtoul(PQgetvalue(result, row, 1), nullptr, 10));
  column.typeModifier = std::atoi(PQgetvalue(result, row, 2));
  // A Null here would give the terminating '\0' as the kind.
  column.typeKind = TextAt(result, row, 3).c_str()[0];
  column.category = TextAt(result, row, 4).c_str()[0];
  column.generated = TrueAt(result, row, 5);
  column.identityAlways = TrueAt(result, row, 6);
  column.serial = TrueAt(result, row, 7);
  column.writable = TrueAt(result, row, 8);
  return column;
}

// kColumnsSql's columns, then each column's declared type as PostgreSQL
// writes it (a domain by its name), whether it refuses Null (itself or by
// its domain), and its default (not the expression of a generated column).
constexpr const char* kDescribedColumnsSql =
    "SELECT a.attname, COALESCE(NULLIF(t.typbasetype, 0), a.atttypid),"
    " CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END,"
    " b.typtype, b.typcategory, a.attgenerated <> '', a.attidentity = 'a',"
    " a.attidentity = 'd' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
    " has_column_privilege(a.attrelid, a.attnum, 'UPDATE')"
    "   OR has_column_privilege(a.attrelid, a.attnum, 'INSERT'),"
    " format_type(a.atttypid, a.atttypmod), a.attnotnull OR t.typnotnull,"
    " CASE WHEN a.attgenerated = '' THEN pg_get_expr(d.adbin, d.adrelid) END"
    " FROM pg_attribute a"
    " JOIN pg_type t ON t.oid = a.atttypid"
    " JOIN pg_type b ON b.oid = COALESCE(NULLIF(t.typbasetype, 0), a.atttypid)"
    " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
    " WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

// The foreign keys, a row for each pair of columns, in the order of each
// key. The table referred to is named as ListTables names it. A key that
// refers to a partitioned table has a copy for each of its partitions,
// made by the server and left out here.
constexpr const char* kReferencesSql =
    "SELECT c.oid, c.conname, a.attname,"
    " CASE WHEN pg_table_is_visible(r.oid) THEN r.relname::text"
    " ELSE quote_ident(n.nspname) || '.' || quote_ident(r.relname) END,"
    " fa.attname"
    " FROM pg_constraint c"
    " CROSS JOIN LATERAL unnest(c.conkey, c.confkey) WITH ORDINALITY AS k(own, their, place)"
    " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.own"
    " JOIN pg_attribute fa ON fa.attrelid = c.confrelid AND fa.attnum = k.their"
    " JOIN pg_class r ON r.oid = c.confrelid JOIN pg_namespace n ON n.oid = r.relnamespace"
    " WHERE c.conrelid = $1 AND c.contype = 'f'"
    " AND NOT EXISTS (SELECT 1 FROM pg_constraint p"
    "   WHERE p.oid = c.conparentid AND p.conrelid = c.conrelid)"
    " ORDER BY c.conname, c.oid, k.place";

// The primary key's column names in the key's own order; no rows when the table has no primary
// key.
constexpr const char* kKeySql =
    "SELECT a.attname FROM pg_index i"
    " CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, place)"
    " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
    " WHERE i.indrelid = $1 AND i.indisprimary ORDER BY k.place";

// Field 3 is true when the user may insert, update any column, or delete. Field 4 tells whether
// the session is read-only. Field 5 tells whether the search path finds the relation by its bare
// name.
constexpr const char* kRelationSql =
    "SELECT n.nspname, c.relname, c.reltuples,"
    " has_table_privilege(c.oid, 'INSERT') OR has_any_column_privilege(c.oid, 'UPDATE')"
    "   OR has_table_privilege(c.oid, 'DELETE'),"
    " current_setting('transaction_read_only') = 'on',"
    " pg_table_is_visible(c.oid)"
    " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = $1";

}  // namespace

// The session is shared with each recordset opened here, so it outlives this connection while they
// hold it.
PgConnection::PgConnection(const ConnectionString& connectionString, const PasswordRequest& request)
    : session_(std::make_shared<pg::Session>(PgParametersFrom(connectionString), request)) {
  // The main connection is asked for once at construction, before any table is opened.
  session_->Main();
}

PgConnection::~PgConnection() = default;

// nullopt makes OpenTable read every row before it returns.
void PgConnection::SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) {
  firstRowsTime_ = firstRowsTime;
}

std::unique_ptr<Recordset> PgConnection::OpenTable(const std::string& tableName) {
  // Refused before any query, as PostgreSQL text cannot hold a NUL.
  if (tableName.find('\0') != std::string::npos) {
    throw ProviderError("The table name contains a NUL character");
  }
  PGconn* connection = session_->Main();
  const std::optional<std::string> oid = ResolveTable(connection, tableName);
  if (!oid) throw ProviderError("relation \"" + tableName + "\" does not exist");

  TableAccess access;
  std::vector<pg::CellFormat> formats;
  access.tableName = tableName;
  const Result relation = Execute(connection, kRelationSql, {*oid});
  // The relation may be dropped between resolving its oid and this query.
  if (PQntuples(relation.get()) != 1) {
    throw ProviderError("relation \"" + tableName + "\" does not exist");
  }
  // Schema-qualified, so that later statements reach this relation whatever the search path.
  access.quotedTable = QuotedIdentifier(TextAt(relation.get(), 0, 0)) + "." +
                       QuotedIdentifier(TextAt(relation.get(), 0, 1));
  // reltuples is a float in the catalog and may be -1 for a relation never analysed.
  const double estimatedRows = std::strtod(TextAt(relation.get(), 0, 2).c_str(), nullptr);
  const bool mayWrite = TrueAt(relation.get(), 0, 3);
  const bool serverReadOnly = TrueAt(relation.get(), 0, 4);

  std::vector<ColumnInfo> columns;
  const Result described = Execute(connection, kColumnsSql, {*oid});
  // selectList, columnSql, formats and columns grow together, entry i of each being the same
  // column. A zoned timestamp adds two fields to selectList but one entry to each of the others.
  for (int r = 0; r < PQntuples(described.get()); ++r) {
    const pg::CatalogColumn column = CatalogColumnAt(described.get(), r);
    const std::string quoted = QuotedIdentifier(column.name);
    pg::MappedColumn mapped = pg::MapColumn(column, quoted);
    if (!access.selectList.empty()) access.selectList += ", ";
    access.selectList += mapped.selectSql;
    access.columnSql.push_back(quoted);
    formats.push_back(mapped.format);
    columns.push_back(std::move(mapped.info));
  }
  // A relation whose columns have all been dropped has nothing to show.
  if (columns.empty()) {
    throw ProviderError("'" + tableName + "' has no columns to show");
  }

  const Result key = Execute(connection, kKeySql, {*oid});
  for (int r = 0; r < PQntuples(key.get()); ++r) {
    const std::string name = TextAt(key.get(), r, 0);
    // keyColumns hold indexes into columns, in the key's order.
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name == name) access.keyColumns.push_back(c);
    }
  }
  // Only the first reason that applies is kept: a read-only session, then a missing primary key,
  // then missing rights.
  if (serverReadOnly) {
    access.readOnlyReason = "The server accepts only reading in this session";
  } else if (access.keyColumns.empty()) {
    access.readOnlyReason =
        "'" + tableName + "' has no primary key, so its rows cannot be found again to be changed";
  } else if (!mayWrite) {
    access.readOnlyReason =
        "You may only read '" + tableName + "': you have no right to change its rows";
  }

  auto recordset = std::make_unique<pg::PgRecordset>(
      session_, std::move(columns), std::move(access), std::move(formats), estimatedRows);
  // The name alone where the search path finds it, else with its schema.
  recordset->SetTableName(TrueAt(relation.get(), 0, 5)
                              ? TextAt(relation.get(), 0, 1)
                              : TextAt(relation.get(), 0, 0) + "." + TextAt(relation.get(), 0, 1));
  // With a time set, StartReading is given the moment the first rows are due, and reading goes on
  // in steps.
  if (firstRowsTime_) {
    recordset->StartReading(std::chrono::steady_clock::now() + *firstRowsTime_);
  } else {
    recordset->ReadAll();
  }
  return recordset;
}

// The description from the catalog alone. The estimate of the rows
// (reltuples) is the one ANALYZE or VACUUM last left: unknown for a relation
// never analysed, and for views and foreign tables, which keep none.
TableDescription PgConnection::DescribeTable(const std::string& tableName) {
  if (tableName.find('\0') != std::string::npos) {
    throw ProviderError("The table name contains a NUL character");
  }
  PGconn* connection = session_->Main();
  const std::optional<std::string> oid = ResolveTable(connection, tableName);
  if (!oid) throw ProviderError("relation \"" + tableName + "\" does not exist");

  TableDescription description;
  const Result described = Execute(connection, kDescribedColumnsSql, {*oid});
  for (int r = 0; r < PQntuples(described.get()); ++r) {
    // Each column is mapped as OpenTable would map it, so the field type and read-only flag agree
    // with the recordset.
    const pg::CatalogColumn catalog = CatalogColumnAt(described.get(), r);
    const pg::MappedColumn mapped = pg::MapColumn(catalog, QuotedIdentifier(catalog.name));
    DescribedColumn column;
    column.name = catalog.name;
    column.declaredType = TextAt(described.get(), r, 9);
    column.fieldType = mapped.info.type;
    column.nullable = !TrueAt(described.get(), r, 10);
    column.generated = catalog.generated;
    // Both GENERATED ALWAYS identity and a by-default identity or sequence default count as
    // auto-increment.
    column.autoIncrement = catalog.identityAlways || catalog.serial;
    column.readOnly = !mapped.info.updatable;
    // The query gives Null for a generated column and for a column without a default, leaving
    // defaultValue unset.
    if (!PQgetisnull(described.get(), r, 11)) column.defaultValue = TextAt(described.get(), r, 11);
    description.columns.push_back(std::move(column));
  }

  const Result key = Execute(connection, kKeySql, {*oid});
  for (int r = 0; r < PQntuples(key.get()); ++r) {
    description.primaryKey.push_back(TextAt(key.get(), r, 0));
  }

  const Result references = Execute(connection, kReferencesSql, {*oid});
  // Rows come sorted by name, oid and place, so one key's rows are adjacent. A new reference
  // starts whenever the oid changes. A key on (x, y) referring to t(a, b) gives two rows and one
  // reference with columns [x, y] and referencedColumns [a, b].
  std::string current;
  for (int r = 0; r < PQntuples(references.get()); ++r) {
    if (r == 0 || TextAt(references.get(), r, 0) != current) {
      current = TextAt(references.get(), r, 0);
      TableReference reference;
      reference.name = TextAt(references.get(), r, 1);
      reference.referencedTable = TextAt(references.get(), r, 3);
      description.references.push_back(std::move(reference));
    }
    description.references.back().columns.push_back(TextAt(references.get(), r, 2));
    description.references.back().referencedColumns.push_back(TextAt(references.get(), r, 4));
  }

  // Only tables, materialised views and partitioned tables have an estimate; otherwise the query
  // gives Null and estimatedRows stays unset. On older servers, reltuples and relpages both 0
  // means never analysed and also gives Null.
  const Result estimate = Execute(connection,
                                  // Before version 14 a relation never analysed had 0, not -1.
                                  "SELECT CASE WHEN relkind IN ('r', 'm', 'p') AND reltuples >= 0"
                                  " AND (current_setting('server_version_num')::int >= 140000"
                                  "   OR reltuples > 0 OR relpages > 0)"
                                  " THEN round(reltuples)::bigint END FROM pg_class WHERE oid = $1",
                                  {*oid});
  if (PQntuples(estimate.get()) == 1 && !PQgetisnull(estimate.get(), 0, 0)) {
    description.estimatedRows = std::strtoull(PQgetvalue(estimate.get(), 0, 0), nullptr, 10);
  }
  return description;
}

// Relations the user may select from, without the system schemas, TOAST schemas and partitions
// (their parent is listed). Each is named as ResolveTable finds it, flagged when it is a view or
// materialised view, and sorted ignoring case, with exact text breaking ties.
std::vector<TableListing> PgConnection::ListTables() {
  const Result list =
      Execute(session_->Main(),
              "SELECT shown, listed_view FROM (SELECT"
              " CASE WHEN pg_table_is_visible(c.oid) THEN c.relname::text"
              " ELSE quote_ident(n.nspname) || '.' || quote_ident(c.relname) END AS shown,"
              " c.relkind IN ('v', 'm') AS listed_view"
              " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
              " WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')"
              " AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
              " AND n.nspname NOT LIKE 'pg\\_toast%' AND NOT c.relispartition"
              " AND has_table_privilege(c.oid, 'SELECT')"
              ") listed ORDER BY lower(shown), shown");
  std::vector<TableListing> tables;
  for (int r = 0; r < PQntuples(list.get()); ++r) {
    tables.push_back({TextAt(list.get(), r, 0), TrueAt(list.get(), r, 1)});
  }
  return tables;
}

}  // namespace rowdesk
