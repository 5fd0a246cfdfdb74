// TableDescription: what a table is, as its engine states it, read from the
// engine's catalog without reading the table's rows: its columns, its
// primary key, the other tables its rows refer to, and a cheap estimate of
// its number of rows. ProviderConnection::DescribeTable gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/field_type.h"

namespace rowdesk {

// A column of a described table.
struct DescribedColumn {
  std::string name;
  // The column's type as the engine states it ("VARCHAR(20)", "numeric(10,2)",
  // "Long Integer"); empty when the engine states none (SQLite allows that).
  std::string declaredType;
  // The field type the column maps onto when the table is opened
  // (ftUnknown: the column gets no field).
  FieldType fieldType = FieldType::ftUnknown;
  bool nullable = true;
  // Its values are worked out by the engine from the row's other values.
  bool generated = false;
  // Its value in a new row is numbered by the engine (an auto-number, an
  // identity, a sequence's default, SQLite's rowid).
  bool autoIncrement = false;
  // Its values cannot be written through rowdesk even where the table's rows
  // can be changed.
  bool readOnly = false;
  // The default as the engine writes it (an expression, in the engine's own
  // notation), when the catalog keeps one.
  std::optional<std::string> defaultValue;
  friend bool operator==(const DescribedColumn&, const DescribedColumn&) = default;
};

// A reference of the table's rows to the rows of another table (a foreign
// key, or an .mdb file's relationship).
struct TableReference {
  // The constraint's or relationship's name; empty when the engine has none.
  std::string name;
  // The table's own columns, in the order of the key.
  std::vector<std::string> columns;
  // The table referred to: its name as ListTables names it, with its schema
  // where the name alone would not find it.
  std::string referencedTable;
  // The columns of the table referred to, in the same order as `columns`.
  std::vector<std::string> referencedColumns;
  friend bool operator==(const TableReference&, const TableReference&) = default;
};

struct TableDescription {
  // The columns in the order the table's rows hold them.
  std::vector<DescribedColumn> columns;
  // The primary key's columns in key order; empty when it has none.
  std::vector<std::string> primaryKey;
  // Ordered by name (where names are kept), then as the engine lists them.
  std::vector<TableReference> references;
  // The number of rows as the engine's statistics hold it, without counting
  // them; nullopt when the engine keeps no such number.
  std::optional<std::uint64_t> estimatedRows;
};

}  // namespace rowdesk
