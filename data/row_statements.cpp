/*
 * Builds the SQL text for reading, updating, inserting and deleting one row, from the table's
 * quoted names and select list, with each value as a dialect parameter. Parameters are numbered
 * from 1. Update binds the assigned columns first, then the key. whereKey is given the number its
 * first key parameter takes, so each statement's numbering runs on without gaps.
 */
#include "data/row_statements.h"

namespace rowdesk {

std::string RowStatements::SelectAll() const {
  return "SELECT " + table_.selectList + " FROM " + table_.quotedTable;
}

std::string RowStatements::SelectByKey() const { return SelectAll() + whereKey(1); }

std::string RowStatements::Update(const std::vector<std::size_t>& columns) const {
  std::string sql = "UPDATE " + table_.quotedTable + " SET ";
  int index = 0;
  for (std::size_t column : columns) {
    if (index > 0) sql += ", ";
    // The pre-increment numbers the set parameters 1, 2, …, so after the loop index equals the
    // column count: two columns give p1 and p2, and the key starts at p3.
    sql += table_.columnSql[column] + " = " + dialect_.Parameter(++index);
  }
  return sql + whereKey(index + 1);
}

std::string RowStatements::Insert(const std::vector<std::size_t>& columns) const {
  std::string sql = "INSERT INTO " + table_.quotedTable;
  // With no columns assigned, no parenthesised lists are written.
  if (columns.empty()) return sql + " DEFAULT VALUES";
  std::string names;
  std::string parameters;
  int index = 0;
  for (std::size_t column : columns) {
    if (index > 0) {
      names += ", ";
      parameters += ", ";
    }
    names += table_.columnSql[column];
    parameters += dialect_.Parameter(++index);
  }
  return sql + " (" + names + ") VALUES (" + parameters + ")";
}

std::string RowStatements::Delete() const {
  return "DELETE FROM " + table_.quotedTable + whereKey(1);
}

std::string RowStatements::ReturningKey() const {
  std::string sql = " RETURNING ";
  for (std::size_t k = 0; k < table_.keyColumns.size(); ++k) {
    if (k > 0) sql += ", ";
    sql += table_.columnSql[table_.keyColumns[k]];
  }
  return sql;
}

std::string RowStatements::ReturningRow() const { return " RETURNING " + table_.selectList; }

std::string RowStatements::whereKey(int first) const {
  std::string sql = " WHERE ";
  for (std::size_t k = 0; k < table_.keyColumns.size(); ++k) {
    if (k > 0) sql += " AND ";
    // Key column k takes parameter first + k; from first = 3 with two key columns, that gives p3
    // and p4.
    sql += table_.columnSql[table_.keyColumns[k]] + " = " +
           dialect_.Parameter(first + static_cast<int>(k));
  }
  return sql;
}

}  // namespace rowdesk
