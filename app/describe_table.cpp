/*
 * Prints a table's description for --describe as lines whose fields are separated by tabs.
 * DescribeTable opens the database with OpenForScript, asks the connection to describe the table,
 * and writes the text that DescriptionText builds from the result: one line per column, then an
 * optional key line, one line per reference, and a rows line. DescriptionField escapes every name,
 * so tabs, line breaks and list commas inside names never act as separators. An Exception goes to
 * err as a single line, and the function returns 1.
 */
#include "app/describe_table.h"

#include "app/list_tables.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"

namespace rowdesk {

namespace {

// Names are escaped in list mode, so the columns "a,b" and "c" give a\,b,c, which can be split on
// the commas that are not escaped.
std::string ColumnList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ',';
    list += DescriptionField(name, true);
  }
  return list;
}

std::string Flags(const DescribedColumn& column) {
  // A column without flags gives an empty string, so its line ends in a tab followed by the line
  // break.
  std::string flags;
  auto add = [&flags](const char* flag) {
    if (!flags.empty()) flags += ',';
    flags += flag;
  };
  if (column.generated) add("generated");
  if (column.autoIncrement) add("auto-increment");
  if (column.readOnly) add("read-only");
  return flags;
}

}  // namespace

// The backslash is escaped as well, so the output can be read back: a name x\ty made of x,
// backslash and ty gives x\\ty, while x followed by a tab and y gives x\ty.
std::string DescriptionField(std::string_view name, bool inList) {
  std::string field;
  field.reserve(name.size());
  for (const char c : name) {
    switch (c) {
      case '\\':
        field += "\\\\";
        break;
      case '\t':
        field += "\\t";
        break;
      case '\n':
        field += "\\n";
        break;
      case '\r':
        field += "\\r";
        break;
      case ',':
        // Outside a list only tabs separate the fields, so a comma is left as it is there.
        field += inList ? "\\," : ",";
        break;
      default:
        field += c;
    }
  }
  return field;
}

std::string DescriptionText(const TableDescription& description) {
  std::string text;
  for (const DescribedColumn& column : description.columns) {
    text += "column\t" + DescriptionField(column.name) + '\t' +
            DescriptionField(column.declaredType) + '\t' +
            std::string(FieldTypeName(column.fieldType)) + '\t' +
            (column.nullable ? "null" : "not null") + '\t' + Flags(column) + '\n';
  }
  // A table without a primary key gets no key line at all, rather than an empty one.
  if (!description.primaryKey.empty()) {
    text += "key";
    for (const std::string& name : description.primaryKey) text += '\t' + DescriptionField(name);
    text += '\n';
  }
  for (const TableReference& reference : description.references) {
    text += "reference\t" + DescriptionField(reference.name) + '\t' +
            ColumnList(reference.columns) + '\t' + DescriptionField(reference.referencedTable) +
            '\t' + ColumnList(reference.referencedColumns) + '\n';
  }
  // The rows line is always present; an estimate the engine does not give prints as unknown.
  text += "rows\t" +
          (description.estimatedRows ? std::to_string(*description.estimatedRows) : "unknown") +
          '\n';
  return text;
}

int DescribeTable(const std::string& connectionString, const std::string& tableName,
                  std::optional<Secret> password, std::FILE* out, std::FILE* err) {
  try {
    const auto connection = OpenForScript(ConnectionString::Parse(connectionString), password);
    const std::string text = DescriptionText(connection->DescribeTable(tableName));
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    return 0;
  } catch (const Exception& e) {
    // On failure this function's copy of the password is wiped before the message is printed.
    if (password) password->Wipe();
    // Only the system's Exception type is caught here, so any other exception propagates to the
    // caller.
    std::fprintf(err, "rowdesk: %s\n", e.Message().c_str());
    return 1;
  }
}

}  // namespace rowdesk
