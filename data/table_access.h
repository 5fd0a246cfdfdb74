// TableAccess: what a recordset needs to read its table again and to find
// one of its rows in it, the same for every engine. The provider fills it
// when it opens the table; the recordset keeps it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rowdesk {

struct TableAccess {
  std::string tableName;  // as given to OpenTable, for messages
  // The name as an SQL identifier, with its schema where needed; empty for
  // an engine that is not read through SQL.
  std::string quotedTable;
  // What a SELECT reads for every column, in the recordset's order.
  std::string selectList;
  // Per column: how SQL names it (its quoted name, or a rowid's own name).
  std::vector<std::string> columnSql;
  // The columns whose values find one row (a rowid or a primary key); empty
  // when rows cannot be found again.
  std::vector<std::size_t> keyColumns;
  // Why rows cannot be changed, for people to read, as far as the provider
  // knows that when it opens the table; empty when it knows no reason.
  std::string readOnlyReason;
  // The rows come in the same order at every reading (the order of a file
  // that rowdesk never changes): a row without a key is found again, after
  // a refresh, at its position.
  bool sameOrderEveryReading = false;
};

}  // namespace rowdesk
