// rowdesk-mdb-reader FILE TABLE: reads one table of an .mdb/.accdb file
// (rowdesk-mdb-reader --tables FILE names the file's user tables, and
// rowdesk-mdb-reader --describe FILE TABLE describes one without its rows)
// through libmdb and writes it to standard output in the stream of
// data/mdb/mdb_wire.h. The provider starts it as a process of its own for
// every table it opens, so that libmdb, which trusts the file it reads, can
// at worst end this process on a damaged file; the provider then reports the
// file as damaged. The file is opened for reading only.
//
// Every value goes out as its stored bytes; long values (memo, OLE) are
// followed from page to page here, with their declared length and the file's
// page count as limits, so that a damaged chain of pages ends instead of
// looping. A calculated column sends its stored results, and a complex
// column (attachments, multiple values, version history) the entries that
// its own hidden table holds for each row.
// glib first: libmdb's header includes it inside extern "C", where its C++
// parts cannot be declared.
#include <glib.h>
#include <mdbtools.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/mdb/mdb_wire.h"

namespace {

namespace wire = rowdesk::mdb;

// Output to standard output in large blocks. A failed write (the provider
// went away) ends the process.
class Output {
 public:
  Output() { buffer_.reserve(kBlock); }
  ~Output() { Flush(); }

  void Bytes(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > kBlock) Flush();
    if (size > kBlock) {
      WriteAll(bytes, size);
      return;
    }
    buffer_.append(bytes, size);
  }
  void U8(std::uint8_t value) { Bytes(&value, 1); }
  void U32(std::uint32_t value) { Bytes(&value, 4); }
  void I32(std::int32_t value) { Bytes(&value, 4); }
  void Text(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Flush() {
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    lastFlush_ = std::chrono::steady_clock::now();
  }
  // Sends what is there when the last send is 100 ms ago, so that the
  // provider hears from a reader that is making progress.
  void FlushWhenDue() {
    if (!buffer_.empty() && std::chrono::steady_clock::now() - lastFlush_ > kInterval) Flush();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  static constexpr std::chrono::milliseconds kInterval{100};

  static void WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(STDOUT_FILENO, data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) _exit(wire::kExitFailed);
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  std::string buffer_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

[[noreturn]] void Fail(Output& out, std::string_view message) {
  out.U8(wire::kError);
  out.Text(message);
  out.Flush();
  std::fflush(stderr);
  _exit(wire::kExitFailed);
}

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The whole content of a long value (memo or OLE) whose 12-byte head is
// `head` and whose row holds `rowBytes` bytes for it in all. The head gives
// the length (low 30 bits) and where the data is: in the row itself (bit 31),
// in one row of another page (bit 30), or in a chain of rows each starting
// with the page and row of the next (neither bit). Returns false when the
// pages do not hold what the head promises.
bool ReadLongValue(MdbHandle* mdb, const unsigned char* head, std::size_t rowBytes,
                   std::size_t pageCount, std::string& value) {
  value.clear();
  constexpr std::size_t kHead = 12;
  if (rowBytes < kHead) return rowBytes == 0;
  const std::uint32_t word = Le32(head);
  const std::size_t length = word & 0x3fffffffU;
  if (word & 0x80000000U) {
    if (rowBytes - kHead < length) return false;
    value.assign(reinterpret_cast<const char*>(head + kHead), length);
    return true;
  }
  std::uint32_t pageRow = Le32(head + 4);
  const bool single = (word & 0x40000000U) != 0;
  // Each row of a chain holds at least a byte of data, and no chain visits
  // more rows than the file has (a page holds at most 256 rows).
  for (std::size_t visits = 0; value.size() < length; ++visits) {
    if (pageRow == 0 || visits > pageCount * 256) return false;
    if ((pageRow >> 8) >= pageCount) return false;
    void* page = nullptr;
    int offset = 0;
    std::size_t size = 0;
    if (mdb_find_pg_row(mdb, static_cast<int>(pageRow), &page, &offset, &size) != 0) return false;
    offset &= 0x1fff;
    if (offset < 0 ||
        static_cast<std::size_t>(offset) + size > static_cast<std::size_t>(mdb->fmt->pg_size)) {
      return false;
    }
    const unsigned char* row = static_cast<const unsigned char*>(page) + offset;
    if (single) {
      if (size < length) return false;
      value.assign(reinterpret_cast<const char*>(row), length);
      return true;
    }
    if (size <= 4) return false;
    pageRow = Le32(row);
    const std::size_t part = std::min(size - 4, length - value.size());
    value.append(reinterpret_cast<const char*>(row + 4), part);
  }
  return true;
}

std::uint64_t Le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

// A decimal column's precision and scale. libmdb keeps each in the other's
// member: a Decimal(18, 6) has col_prec 6 and col_scale 18 (and its own
// text of the values, mdb_numeric_to_string, takes them so).
int Precision(const MdbColumn* column) { return column->col_scale; }
int Scale(const MdbColumn* column) { return column->col_prec; }

MdbColumn* ColumnAt(MdbTableDef* table, unsigned i) {
  return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
}

std::string ColumnName(const MdbColumn* column) {
  return std::string(column->name, strnlen(column->name, sizeof column->name));
}

// The catalog entry of a table, by name (without regard to case, as the
// file compares names) or by its id (the page of its definition).
MdbCatalogEntry* FindTable(MdbHandle* mdb, const char* name) {
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name) == 0) {
      return entry;
    }
  }
  return nullptr;
}

MdbCatalogEntry* FindTable(MdbHandle* mdb, std::uint32_t id) {
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && (entry->table_pg & 0x00ffffffU) == id) return entry;
  }
  return nullptr;
}

MdbTableDef* OpenTable(Output& out, MdbCatalogEntry* entry) {
  MdbTableDef* table = mdb_read_table(entry);
  if (table == nullptr) Fail(out, "the file is damaged (the table's definition cannot be read)");
  if (mdb_read_columns(table) == nullptr)
    Fail(out, "the file is damaged (the table's columns cannot be read)");
  if (table->num_cols > MDB_MAX_COLS)
    Fail(out, "the file is damaged (the table has more columns than a table can have)");
  return table;
}

// The live rows of a table, each split into its columns. libmdb finds each
// live row (skipping deleted ones and following rows moved to other pages)
// and splits it; the values are then taken from the page as stored.
class Rows {
 public:
  Rows(Output& out, MdbTableDef* table, std::size_t pageCount)
      : out_(out),
        table_(table),
        mdb_(table->entry->mdb),
        pageCount_(pageCount),
        fields_(MDB_MAX_COLS),
        byColumn_(table->num_cols) {
    mdb_rewind_table(table);
  }

  // The next row; false at the end. Afterwards Field(c) is the value of
  // column c, or nullptr where the row holds none.
  bool Next() {
    if (!mdb_fetch_row(table_)) return false;
    int start = 0;
    std::size_t size = 0;
    if (table_->cur_row == 0 ||
        mdb_find_row(mdb_, static_cast<int>(table_->cur_row) - 1, &start, &size) != 0) {
      Fail(out_, "the file is damaged (a row cannot be found again)");
    }
    start &= 0x1fff;
    const bool jet3 = IS_JET3(mdb_);
    if (start < 0 || size < (jet3 ? 1U : 2U) ||
        static_cast<std::size_t>(start) + size > static_cast<std::size_t>(mdb_->fmt->pg_size)) {
      Fail(out_, "the file is damaged (a row lies outside its page)");
    }
    // A row keeps the columns the table had when it was written: more
    // (columns deleted since) or fewer (columns added since, Null in it).
    const unsigned char* row = mdb_->pg_buf + start;
    const unsigned rowColumns = jet3 ? row[0] : static_cast<unsigned>(row[0] | row[1] << 8);
    if (mdb_crack_row(table_, start, size, fields_.data()) < 0) {
      Fail(out_, "the file is damaged (a row cannot be split into its columns)");
    }
    for (unsigned c = 0; c < table_->num_cols; ++c) {
      const MdbField& field = fields_[c];
      const int position = ColumnAt(table_, c)->col_num;
      const bool inRow = position >= 0 && static_cast<unsigned>(position) < rowColumns;
      byColumn_[c] = (inRow && field.colnum == static_cast<int>(c)) ? &field : nullptr;
    }
    return true;
  }

  const MdbField* Field(unsigned column) const { return byColumn_[column]; }

  // The stored bytes of a value that is not Null, long values (memo, OLE,
  // or those of `type`) joined whole.
  std::string_view Stored(unsigned column, const MdbField& field, std::int32_t type = 0) {
    const std::size_t size = field.siz < 0 ? 0 : static_cast<std::size_t>(field.siz);
    if (field.start < 0 || static_cast<std::size_t>(field.start) + size >
                               static_cast<std::size_t>(mdb_->fmt->pg_size)) {
      Fail(out_, "the file is damaged (a value lies outside its page)");
    }
    const unsigned char* stored = mdb_->pg_buf + field.start;
    const MdbColumn* meta = ColumnAt(table_, column);
    if (type == 0) type = meta->col_type;
    if (type == wire::kMemo || type == wire::kOle) {
      if (!ReadLongValue(mdb_, stored, size, pageCount_, longValue_)) {
        Fail(out_, "the file is damaged (a long value of column '" + ColumnName(meta) +
                       "' cannot be read)");
      }
      return longValue_;
    }
    return {reinterpret_cast<const char*>(stored), size};
  }

  MdbHandle* Handle() const { return mdb_; }

 private:
  Output& out_;
  MdbTableDef* table_;
  MdbHandle* mdb_;
  std::size_t pageCount_;
  std::vector<MdbField> fields_;
  std::vector<const MdbField*> byColumn_;
  std::string longValue_;
};

// A calculated column's stored value: 16 bytes, the result's length (u32),
// the result, and padding. nullopt when the bytes do not hold that.
std::optional<std::string_view> CalculatedResult(std::string_view stored) {
  constexpr std::size_t kHead = 20;
  if (stored.size() < kHead) return std::nullopt;
  const std::size_t length = Le32(reinterpret_cast<const unsigned char*>(stored.data()) + 16);
  if (length > stored.size() - kHead) return std::nullopt;
  return stored.substr(kHead, length);
}

// A decimal result of a calculation, 16 bytes: two reserved, the scale, the
// sign (0x80 for negative), then the 96-bit magnitude as a high 32-bit word
// and a low 64-bit word, little-endian. Its exact text, or nullopt.
std::optional<std::string> CalculatedDecimalText(std::string_view result) {
  if (result.size() != 16) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(result.data());
  const unsigned scale = bytes[2];
  if (scale > 28) return std::nullopt;
  std::uint32_t words[3] = {Le32(bytes + 4), static_cast<std::uint32_t>(Le64(bytes + 8) >> 32),
                            static_cast<std::uint32_t>(Le64(bytes + 8))};
  std::string digits;
  while (words[0] != 0 || words[1] != 0 || words[2] != 0) {
    std::uint64_t remainder = 0;
    for (std::uint32_t& word : words) {
      const std::uint64_t current = remainder << 32 | word;
      word = static_cast<std::uint32_t>(current / 10);
      remainder = current % 10;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + remainder));
  }
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  if (scale > 0) digits.insert(digits.size() - scale, 1, '.');
  if ((bytes[3] & 0x80) != 0 && digits.find_first_not_of("0.") != std::string::npos) {
    digits.insert(0, 1, '-');
  }
  return digits;
}

// The stored type a calculated column's results have (its ResultType
// property), or 0 for a column that is not calculated.
std::int32_t CalculatedType(const MdbColumn* column) {
  const char* expression = mdb_col_get_prop(column, "Expression");
  const char* resultType = mdb_col_get_prop(column, "ResultType");
  if (expression == nullptr || *expression == '\0' || resultType == nullptr) return 0;
  const long type = std::strtol(resultType, nullptr, 10);
  return type > 0 && type < wire::kComplex ? static_cast<std::int32_t>(type) : 0;
}

// A value in the stream's notation, appended to `out`.
void AppendValue(std::string& out, std::uint8_t tag, std::string_view bytes) {
  out += static_cast<char>(tag);
  if (tag == wire::kNull) return;
  const auto size = static_cast<std::uint32_t>(bytes.size());
  out.append(reinterpret_cast<const char*>(&size), 4);
  out.append(bytes);
}

// A complex column's entries, by the key its rows store: for each key the
// number of values listed and those values in the stream's notation.
struct ComplexColumn {
  std::int32_t kind = 0;  // wire::kMultiValue, kAttachment or kVersionHistory
  std::int32_t itemType = 0, itemSize = 0, itemPrecision = 0, itemScale = 0;
  struct Entries {
    std::uint32_t count = 0;
    std::string values;
  };
  std::unordered_map<std::uint32_t, Entries> byKey;
};

int FindColumn(MdbTableDef* table, const std::string& name) {
  for (unsigned i = 0; i < table->num_cols; ++i) {
    if (g_ascii_strcasecmp(ColumnAt(table, i)->name, name.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The entries of complex column `column` of the table with id `tableId`,
// from the file's list of complex columns and the column's own hidden table.
// nullopt when the file does not describe them in the way this reads.
std::optional<ComplexColumn> ReadComplexColumn(Output& out, MdbHandle* mdb, std::uint32_t tableId,
                                               const MdbColumn* column, std::size_t pageCount) {
  MdbCatalogEntry* listEntry = FindTable(mdb, "MSysComplexColumns");
  if (listEntry == nullptr) return std::nullopt;
  MdbTableDef* list = OpenTable(out, listEntry);
  std::vector<char> name(MDB_BIND_SIZE), flat(MDB_BIND_SIZE), conceptual(MDB_BIND_SIZE),
      type(MDB_BIND_SIZE);
  if (mdb_bind_column_by_name(list, const_cast<gchar*>("ColumnName"), name.data(), nullptr) < 0 ||
      mdb_bind_column_by_name(list, const_cast<gchar*>("FlatTableID"), flat.data(), nullptr) < 0 ||
      mdb_bind_column_by_name(list, const_cast<gchar*>("ConceptualTableID"), conceptual.data(),
                              nullptr) < 0 ||
      mdb_bind_column_by_name(list, const_cast<gchar*>("ComplexTypeObjectID"), type.data(),
                              nullptr) < 0) {
    mdb_free_tabledef(list);
    return std::nullopt;
  }
  long flatId = -1, typeId = -1;
  mdb_rewind_table(list);
  while (mdb_fetch_row(list)) {
    if (std::strtoul(conceptual.data(), nullptr, 10) == tableId &&
        g_ascii_strcasecmp(name.data(), column->name) == 0) {
      flatId = std::strtol(flat.data(), nullptr, 10);
      typeId = std::strtol(type.data(), nullptr, 10);
      break;
    }
  }
  mdb_free_tabledef(list);
  MdbCatalogEntry* flatEntry =
      flatId > 0 ? FindTable(mdb, static_cast<std::uint32_t>(flatId)) : nullptr;
  MdbCatalogEntry* typeEntry =
      typeId > 0 ? FindTable(mdb, static_cast<std::uint32_t>(typeId)) : nullptr;
  if (flatEntry == nullptr || typeEntry == nullptr) return std::nullopt;

  ComplexColumn complex;
  const std::string_view typeName = typeEntry->object_name;
  if (typeName.starts_with("MSysComplexType_Attachment")) {
    complex.kind = wire::kAttachment;
  } else if (typeName.starts_with("MSysComplexTypeVH_")) {
    complex.kind = wire::kVersionHistory;
  } else {
    complex.kind = wire::kMultiValue;
  }

  MdbTableDef* table = OpenTable(out, flatEntry);
  // The hidden table's column "_<column name>" holds the key its row
  // belongs to; which columns hold the entries depends on the kind.
  const int key = FindColumn(table, std::string("_") + column->name);
  std::vector<int> listed;
  int item = -1;
  if (complex.kind == wire::kAttachment) {
    listed = {FindColumn(table, "FileName"), FindColumn(table, "FileData")};
  } else if (complex.kind == wire::kMultiValue) {
    item = FindColumn(table, "Value");
    listed = {item};
  } else {
    int date = -1;
    for (unsigned i = 0; i < table->num_cols; ++i) {
      const int type = ColumnAt(table, i)->col_type;
      if (type == wire::kDateTime && date < 0) date = static_cast<int>(i);
      if ((type == wire::kMemo || type == wire::kText) && item < 0) item = static_cast<int>(i);
    }
    listed = {date, item};
  }
  const bool found = key >= 0 &&
                     ColumnAt(table, static_cast<unsigned>(key))->col_type == wire::kLongInteger &&
                     std::find(listed.begin(), listed.end(), -1) == listed.end();
  if (!found) {
    mdb_free_tabledef(table);
    return std::nullopt;
  }
  if (item >= 0) {
    const MdbColumn* meta = ColumnAt(table, static_cast<unsigned>(item));
    complex.itemType = meta->col_type;
    complex.itemSize = meta->col_size;
    complex.itemPrecision = Precision(meta);
    complex.itemScale = Scale(meta);
  }
  Rows rows(out, table, pageCount);
  while (rows.Next()) {
    const MdbField* keyField = rows.Field(static_cast<unsigned>(key));
    if (keyField == nullptr || keyField->is_null) continue;
    const std::string_view keyBytes = rows.Stored(static_cast<unsigned>(key), *keyField);
    if (keyBytes.size() != 4)
      Fail(out, "the file is damaged (a complex column's key is not a number)");
    ComplexColumn::Entries& entries =
        complex.byKey[Le32(reinterpret_cast<const unsigned char*>(keyBytes.data()))];
    for (const int c : listed) {
      const MdbField* field = rows.Field(static_cast<unsigned>(c));
      if (field == nullptr || field->is_null) {
        AppendValue(entries.values, wire::kNull, {});
      } else {
        AppendValue(entries.values, wire::kBytes, rows.Stored(static_cast<unsigned>(c), *field));
      }
      ++entries.count;
    }
  }
  mdb_free_tabledef(table);
  return complex;
}

// What is sent for one column of the table.
struct ColumnPlan {
  std::int32_t type = 0;            // the stored type sent
  std::int32_t calculatedType = 0;  // the type of a calculated column's results, else 0
  std::optional<ComplexColumn> complex;
};

// Sends the table's header record (see data/mdb/mdb_wire.h) and returns
// what is sent for each column.
std::vector<ColumnPlan> SendHeader(Output& out, MdbHandle* mdb, MdbCatalogEntry* entry,
                                   MdbTableDef* table, std::size_t pageCount) {
  std::vector<ColumnPlan> plans(table->num_cols);
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const MdbColumn* column = ColumnAt(table, i);
    ColumnPlan& plan = plans[i];
    plan.type = column->col_type;
    if (column->col_type == wire::kComplex) {
      plan.complex = ReadComplexColumn(out, mdb, entry->table_pg & 0x00ffffffU, column, pageCount);
      if (plan.complex) plan.type = plan.complex->kind;
    } else if ((plan.calculatedType = CalculatedType(column)) != 0) {
      plan.type = plan.calculatedType;
    }
  }

  out.U8(wire::kHeader);
  out.U32(mdb->f->jet_version);
  out.U32(mdb->f->code_page);
  out.U32(table->num_rows);
  out.U32(table->num_cols);
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const MdbColumn* column = ColumnAt(table, i);
    const ColumnPlan& plan = plans[i];
    out.Text(ColumnName(column));
    out.I32(plan.type);
    const bool calculatedDecimal = plan.calculatedType == wire::kDecimal;
    out.I32(column->col_size);
    out.I32(calculatedDecimal ? 28 : Precision(column));
    out.I32(calculatedDecimal ? 0 : Scale(column));
    std::uint8_t flags = 0;
    if (column->col_type == wire::kLongInteger && column->is_long_auto) {
      flags |= wire::kColumnAutoNumber;
    }
    if (column->col_type == wire::kReplicationId && column->is_uuid_auto) {
      flags |= wire::kColumnAutoGuid;
    }
    if (plan.calculatedType != 0) flags |= wire::kColumnCalculated;
    out.U8(flags);
    if (plan.type == wire::kMultiValue || plan.type == wire::kVersionHistory) {
      out.I32(plan.complex->itemType);
      out.I32(plan.complex->itemSize);
      out.I32(plan.complex->itemPrecision);
      out.I32(plan.complex->itemScale);
    }
  }
  return plans;
}

}  // namespace

// The user tables of the file, by name.
[[noreturn]] void ListTables(Output& out, MdbHandle* mdb) {
  std::uint32_t count = 0;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry)) continue;
    out.U8(wire::kTable);
    out.Text(std::string_view(entry->object_name,
                              strnlen(entry->object_name, sizeof entry->object_name)));
    ++count;
  }
  out.U8(wire::kEnd);
  out.U32(count);
  out.Flush();
  std::fflush(stderr);
  _exit(0);
}

// Whether a property's text says yes.
bool PropertySaysYes(const char* text) {
  return text != nullptr && (g_ascii_strcasecmp(text, "yes") == 0 ||
                             g_ascii_strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0);
}

// The table's relationships to the tables it refers to, from the file's
// MSysRelationships: each relationship's name, the table referred to, and
// its pairs of columns (own, theirs) in the relationship's order. None when
// the file keeps no relationships, or not in the way this reads them.
struct Relationship {
  std::string name;
  std::string table;
  std::vector<std::pair<long, std::pair<std::string, std::string>>> pairs;  // (place, columns)
};

std::vector<Relationship> ReadRelationships(Output& out, MdbHandle* mdb, const char* tableName) {
  std::vector<Relationship> relationships;
  MdbCatalogEntry* entry = FindTable(mdb, "MSysRelationships");
  if (entry == nullptr) return relationships;
  MdbTableDef* list = OpenTable(out, entry);
  std::vector<char> name(MDB_BIND_SIZE), place(MDB_BIND_SIZE), object(MDB_BIND_SIZE),
      column(MDB_BIND_SIZE), referenced(MDB_BIND_SIZE), referencedColumn(MDB_BIND_SIZE);
  const std::pair<const char*, char*> bindings[] = {
      {"szRelationship", name.data()},
      {"icolumn", place.data()},
      {"szObject", object.data()},
      {"szColumn", column.data()},
      {"szReferencedObject", referenced.data()},
      {"szReferencedColumn", referencedColumn.data()},
  };
  for (const auto& [columnName, buffer] : bindings) {
    if (mdb_bind_column_by_name(list, const_cast<gchar*>(columnName), buffer, nullptr) < 0) {
      mdb_free_tabledef(list);
      return relationships;
    }
  }
  mdb_rewind_table(list);
  while (mdb_fetch_row(list)) {
    if (g_ascii_strcasecmp(object.data(), tableName) != 0) continue;
    auto found = std::find_if(relationships.begin(), relationships.end(),
                              [&name](const Relationship& r) { return r.name == name.data(); });
    if (found == relationships.end()) {
      relationships.push_back({name.data(), referenced.data(), {}});
      found = relationships.end() - 1;
    }
    found->pairs.push_back(
        {std::strtol(place.data(), nullptr, 10), {column.data(), referencedColumn.data()}});
  }
  mdb_free_tabledef(list);
  for (Relationship& relationship : relationships) {
    std::stable_sort(relationship.pairs.begin(), relationship.pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return relationships;
}

// The rest of a description, after the table's header: each column's
// facts, the primary key and the relationships (see data/mdb/mdb_wire.h).
[[noreturn]] void Describe(Output& out, MdbHandle* mdb, MdbTableDef* table) {
  out.U8(wire::kDescription);
  for (unsigned i = 0; i < table->num_cols; ++i) {
    const MdbColumn* column = ColumnAt(table, i);
    std::uint8_t facts = 0;
    if (PropertySaysYes(mdb_col_get_prop(column, "Required"))) facts |= wire::kFactRequired;
    const char* defaultValue = mdb_col_get_prop(column, "DefaultValue");
    if (defaultValue != nullptr && *defaultValue != '\0') facts |= wire::kFactDefault;
    out.U8(facts);
    if ((facts & wire::kFactDefault) != 0) out.Text(defaultValue);
  }

  // The primary key is the index of type 1; it names its columns by their
  // number in the row (col_num) plus one.
  std::vector<std::uint32_t> key;
  mdb_read_indices(table);
  for (unsigned i = 0; table->indices != nullptr && i < table->indices->len; ++i) {
    const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, i));
    if (index->index_type != 1) continue;
    for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
      unsigned found = table->num_cols;
      for (unsigned c = 0; c < table->num_cols; ++c) {
        if (ColumnAt(table, c)->col_num + 1 == index->key_col_num[k]) found = c;
      }
      if (found == table->num_cols) {
        Fail(out, "the file is damaged (the primary key names a column the table lacks)");
      }
      key.push_back(found);
    }
    break;
  }
  out.U32(static_cast<std::uint32_t>(key.size()));
  for (const std::uint32_t column : key) out.U32(column);

  const std::vector<Relationship> relationships = ReadRelationships(out, mdb, table->name);
  out.U32(static_cast<std::uint32_t>(relationships.size()));
  for (const Relationship& relationship : relationships) {
    out.Text(relationship.name);
    out.Text(relationship.table);
    out.U32(static_cast<std::uint32_t>(relationship.pairs.size()));
    for (const auto& [place, columns] : relationship.pairs) {
      out.Text(columns.first);
      out.Text(columns.second);
    }
  }
  out.U8(wire::kEnd);
  out.U32(static_cast<std::uint32_t>(relationships.size()));
  out.Flush();
  std::fflush(stderr);
  _exit(0);
}

int main(int argc, char** argv) {
  const bool listing = argc == 3 && std::string_view(argv[1]) == "--tables";
  const bool describing = argc == 4 && std::string_view(argv[1]) == "--describe";
  if (argc != 3 && !describing) {
    std::fputs("usage: rowdesk-mdb-reader FILE TABLE | --tables FILE | --describe FILE TABLE\n",
               stderr);
    return wire::kExitUsage;
  }
  const char* path = (listing || describing) ? argv[2] : argv[1];
  const char* tableName = describing ? argv[3] : argv[2];
  // No core files for a damaged database, and no reader left behind when
  // rowdesk ends, however it ends (it passes its process id, so that a
  // reader whose rowdesk is already gone ends at once).
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (const char* parent = std::getenv("ROWDESK_PARENT_PID");
      parent != nullptr && std::strtol(parent, nullptr, 10) != static_cast<long>(getppid())) {
    _exit(wire::kExitFailed);
  }

  Output out;
  out.Bytes(wire::kMagic.data(), wire::kMagic.size());

  MdbHandle* mdb = mdb_open(path, MDB_NOFLAGS);
  if (mdb == nullptr) Fail(out, "the file is damaged or encrypted (its header cannot be read)");
  if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr)
    Fail(out, "the file is damaged or encrypted (its catalog cannot be read)");
  if (listing) ListTables(out, mdb);

  MdbCatalogEntry* entry = FindTable(mdb, tableName);
  if (entry == nullptr) Fail(out, "there is no such table");
  MdbTableDef* table = OpenTable(out, entry);

  struct stat info {};
  const std::size_t pageCount =
      (fstat(fileno(mdb->f->stream), &info) == 0 && mdb->fmt->pg_size > 0)
          ? static_cast<std::size_t>(info.st_size) / static_cast<std::size_t>(mdb->fmt->pg_size)
          : 0;

  const std::vector<ColumnPlan> plans = SendHeader(out, mdb, entry, table, pageCount);
  if (describing) Describe(out, mdb, table);

  Rows rows(out, table, pageCount);
  std::string value;
  std::uint32_t rowCount = 0;
  while (rows.Next()) {
    out.U8(wire::kRow);
    for (unsigned c = 0; c < table->num_cols; ++c) {
      const MdbColumn* column = ColumnAt(table, c);
      const ColumnPlan& plan = plans[c];
      const MdbField* field = rows.Field(c);
      if (column->col_type == wire::kBoolean) {
        // A truth value lives in the row's null mask: a set bit is true.
        const std::uint8_t truth = (field != nullptr && !field->is_null) ? 1 : 0;
        out.U8(wire::kBytes);
        out.U32(1);
        out.U8(truth);
        continue;
      }
      if (field == nullptr || field->is_null) {
        out.U8(wire::kNull);
        continue;
      }
      const std::string_view stored = rows.Stored(c, *field, plan.type);
      if (plan.complex) {
        if (stored.size() != 4) {
          Fail(out, "the file is damaged (a value of column '" + ColumnName(column) +
                        "' is not a key of its entries)");
        }
        const auto found =
            plan.complex->byKey.find(Le32(reinterpret_cast<const unsigned char*>(stored.data())));
        out.U8(wire::kList);
        out.U32(found == plan.complex->byKey.end() ? 0 : found->second.count);
        if (found != plan.complex->byKey.end()) {
          out.Bytes(found->second.values.data(), found->second.values.size());
        }
        continue;
      }
      if (plan.calculatedType != 0) {
        const std::optional<std::string_view> result = CalculatedResult(stored);
        std::optional<std::string> text;
        if (result && plan.calculatedType == wire::kDecimal) text = CalculatedDecimalText(*result);
        if (!result || (plan.calculatedType == wire::kDecimal && !text)) {
          Fail(out, "the file is damaged (a calculated value of column '" + ColumnName(column) +
                        "' cannot be read)");
        }
        if (text) {
          out.U8(wire::kValueText);
          out.Text(*text);
        } else if (result->empty() && plan.calculatedType != wire::kText &&
                   plan.calculatedType != wire::kMemo) {
          out.U8(wire::kNull);
        } else {
          out.U8(wire::kBytes);
          out.Text(*result);
        }
        continue;
      }
      if (column->col_type == wire::kDecimal) {
        char* text = mdb_numeric_to_string(mdb, field->start, column->col_scale, column->col_prec);
        out.U8(wire::kValueText);
        out.Text(text != nullptr ? text : "");
        g_free(text);
        continue;
      }
      out.U8(wire::kBytes);
      out.Text(stored);
    }
    ++rowCount;
    out.FlushWhenDue();
  }
  out.U8(wire::kEnd);
  out.U32(rowCount);
  out.Flush();
  // The process ends here; the operating system releases what libmdb holds.
  std::fflush(stderr);
  _exit(0);
}
