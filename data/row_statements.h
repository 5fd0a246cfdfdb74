// RowStatements: the SQL that reads, changes, adds and deletes one row of a
// table found by its key, written once for every SQL engine in that engine's
// dialect. Names come quoted already (TableAccess::columnSql); values are
// always parameters, never text in the statement.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/sql_dialect.h"
#include "data/table_access.h"

namespace rowdesk {

class RowStatements {
 public:
  // `table` must outlive the statements' writer.
  RowStatements(const TableAccess& table, SqlDialect dialect) : table_(table), dialect_(dialect) {}

  // "SELECT <select list> FROM <table>": every row.
  std::string SelectAll() const;
  // SelectAll() and " WHERE k1 = p1 AND k2 = p2 ...": the row whose key is
  // bound from parameter 1 on.
  std::string SelectByKey() const;
  // "UPDATE <table> SET c = p1, ... WHERE k1 = pn ...": the values of
  // `columns` are bound first, in that order, then the key's.
  std::string Update(const std::vector<std::size_t>& columns) const;
  // "INSERT INTO <table> (c, ...) VALUES (p1, ...)", the values of `columns`
  // bound in that order; "INSERT INTO <table> DEFAULT VALUES" without any.
  std::string Insert(const std::vector<std::size_t>& columns) const;
  // "DELETE FROM <table> WHERE k1 = p1 ...".
  std::string Delete() const;
  // " RETURNING k1, k2 ...": the key of the row a statement wrote.
  std::string ReturningKey() const;
  // " RETURNING <select list>": the row a statement wrote, read as SELECT
  // reads it.
  std::string ReturningRow() const;

 private:
  // " WHERE k1 = p AND k2 = p+1 ...", the key's values from parameter
  // `first` on.
  std::string whereKey(int first) const;

  const TableAccess& table_;
  SqlDialect dialect_;
};

}  // namespace rowdesk
