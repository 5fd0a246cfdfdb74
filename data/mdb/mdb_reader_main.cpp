// rowdesk-mdb-reader FILE TABLE: reads one table of an .mdb/.accdb file
// through libmdb and writes it to standard output in the stream of
// data/mdb/mdb_wire.h. The provider starts it as a process of its own for
// every table it opens, so that libmdb, which trusts the file it reads, can
// at worst end this process on a damaged file; the provider then reports the
// file as damaged. The file is opened for reading only.
//
// Every value goes out as its stored bytes; long values (memo, OLE) are
// followed from page to page here, with their declared length and the file's
// page count as limits, so that a damaged chain of pages ends instead of
// looping.
// glib first: libmdb's header includes it inside extern "C", where its C++
// parts cannot be declared.
#include <glib.h>
#include <mdbtools.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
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
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: rowdesk-mdb-reader FILE TABLE\n", stderr);
    return wire::kExitUsage;
  }
  // No core files for a damaged database.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  Output out;
  out.Bytes(wire::kMagic.data(), wire::kMagic.size());

  MdbHandle* mdb = mdb_open(argv[1], MDB_NOFLAGS);
  if (mdb == nullptr) Fail(out, "the file is damaged or encrypted (its header cannot be read)");
  if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr)
    Fail(out, "the file is damaged or encrypted (its catalog cannot be read)");

  // The table, by its name compared as the file compares names (without
  // regard to case), among the tables of the catalog.
  MdbCatalogEntry* entry = nullptr;
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* candidate = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (candidate->object_type == MDB_TABLE &&
        g_ascii_strcasecmp(candidate->object_name, argv[2]) == 0) {
      entry = candidate;
      break;
    }
  }
  if (entry == nullptr) Fail(out, "there is no such table");
  MdbTableDef* table = mdb_read_table(entry);
  if (table == nullptr) Fail(out, "the file is damaged (the table's definition cannot be read)");
  if (mdb_read_columns(table) == nullptr)
    Fail(out, "the file is damaged (the table's columns cannot be read)");
  if (table->num_cols > MDB_MAX_COLS)
    Fail(out, "the file is damaged (the table has more columns than a table can have)");

  struct stat info {};
  const std::size_t pageCount =
      (fstat(fileno(mdb->f->stream), &info) == 0 && mdb->fmt->pg_size > 0)
          ? static_cast<std::size_t>(info.st_size) / static_cast<std::size_t>(mdb->fmt->pg_size)
          : 0;

  out.U32(mdb->f->jet_version);
  out.U32(mdb->f->code_page);
  out.U32(table->num_cols);
  for (unsigned i = 0; i < table->num_cols; ++i) {
    auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    out.Text(std::string_view(column->name, strnlen(column->name, sizeof column->name)));
    out.I32(column->col_type);
    out.I32(column->col_size);
    out.I32(column->col_prec);
    out.I32(column->col_scale);
    std::uint8_t flags = 0;
    if (column->col_type == wire::kLongInteger && column->is_long_auto) {
      flags |= wire::kColumnAutoNumber;
    }
    if (column->col_type == wire::kReplicationId && column->is_uuid_auto) {
      flags |= wire::kColumnAutoGuid;
    }
    out.U8(flags);
  }

  // Rows: libmdb finds each live row (skipping deleted ones) and splits it
  // into its columns; the values are then taken from the page as stored.
  mdb_rewind_table(table);
  std::vector<MdbField> fields(MDB_MAX_COLS);
  std::vector<const MdbField*> byColumn(table->num_cols);
  std::string longValue;
  std::uint32_t rows = 0;
  while (mdb_fetch_row(table)) {
    int start = 0;
    std::size_t size = 0;
    if (table->cur_row == 0 ||
        mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &size) != 0) {
      Fail(out, "the file is damaged (a row cannot be found again)");
    }
    start &= 0x1fff;
    if (start < 0 ||
        static_cast<std::size_t>(start) + size > static_cast<std::size_t>(mdb->fmt->pg_size)) {
      Fail(out, "the file is damaged (a row lies outside its page)");
    }
    const int count = mdb_crack_row(table, start, size, fields.data());
    if (count < 0 || static_cast<unsigned>(count) > table->num_cols) {
      Fail(out, "the file is damaged (a row does not match its table's columns)");
    }
    std::fill(byColumn.begin(), byColumn.end(), nullptr);
    for (int f = 0; f < count; ++f) {
      const int column = fields[static_cast<std::size_t>(f)].colnum;
      if (column >= 0 && static_cast<unsigned>(column) < table->num_cols) {
        byColumn[static_cast<std::size_t>(column)] = &fields[static_cast<std::size_t>(f)];
      }
    }
    out.U8(wire::kRow);
    for (unsigned c = 0; c < table->num_cols; ++c) {
      auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
      const MdbField* field = byColumn[c];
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
      const std::size_t valueSize = field->siz < 0 ? 0 : static_cast<std::size_t>(field->siz);
      if (field->start < 0 || static_cast<std::size_t>(field->start) + valueSize >
                                  static_cast<std::size_t>(mdb->fmt->pg_size)) {
        Fail(out, "the file is damaged (a value lies outside its page)");
      }
      const unsigned char* stored = mdb->pg_buf + field->start;
      switch (column->col_type) {
        case wire::kMemo:
        case wire::kOle:
          if (!ReadLongValue(mdb, stored, valueSize, pageCount, longValue)) {
            Fail(out, std::string("the file is damaged (a long value of column '") + column->name +
                          "' cannot be read)");
          }
          out.U8(wire::kBytes);
          out.Text(longValue);
          break;
        case wire::kDecimal: {
          char* text =
              mdb_numeric_to_string(mdb, field->start, column->col_scale, column->col_prec);
          out.U8(wire::kValueText);
          out.Text(text != nullptr ? text : "");
          g_free(text);
          break;
        }
        default:
          out.U8(wire::kBytes);
          out.U32(static_cast<std::uint32_t>(valueSize));
          out.Bytes(stored, valueSize);
          break;
      }
    }
    ++rows;
  }
  out.U8(wire::kEnd);
  out.U32(rows);
  out.Flush();
  // The process ends here; the operating system releases what libmdb holds.
  std::fflush(stderr);
  _exit(0);
}
