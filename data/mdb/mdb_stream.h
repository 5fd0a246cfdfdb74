// The reader's stream (data/mdb/mdb_wire.h) turned into columns and rows as
// it arrives: bytes are fed in as they come, and the header and each row
// are parsed once all of their bytes are there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/mdb/mdb_values.h"
#include "data/recordset.h"
#include "data/table_description.h"

namespace rowdesk::mdb {

class StreamParser {
 public:
  // `context` starts the text of every error raised.
  explicit StreamParser(std::string context);
  ~StreamParser();
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;

  // Appends bytes of the stream.
  void Feed(std::string_view bytes);
  // No more bytes will come: a stream that stops short is an error now.
  void Close() { closed_ = true; }

  // Parses the header once all of it is there: false while it is not yet.
  // Raises ProviderError for an error the reader sent in its place, or for
  // a header that is malformed (or cut short, once closed).
  bool ParseHeader();
  // The table's columns and its number of rows as the file records it
  // (for progress; the rows read may differ), once the header is parsed.
  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  std::uint32_t RowsHint() const { return rowsHint_; }
  // The columns as the header describes them, and the file's format
  // version, once the header is parsed.
  const std::vector<StoredColumn>& StoredColumns() const { return stored_; }
  std::uint32_t FormatVersion() const;
  // The bytes fed and not yet parsed.
  std::string_view Unparsed() const { return std::string_view(buffer_).substr(consumed_); }

  enum class Step {
    kRow,   // a row was appended to the recordset
    kEnd,   // the stream ended as it should, every row read
    kMore,  // more bytes are needed
  };
  // Parses the next row into `into`, whose columns are Columns(), once all
  // of it is there. Raises ProviderError for an error the reader sent, for
  // a damaged value and for a malformed stream (or one cut short, once
  // closed); the row being read is then not kept.
  Step ParseRow(Recordset& into);

 private:
  struct Table;

  std::string context_;
  std::string buffer_;
  std::size_t consumed_ = 0;  // bytes of buffer_ parsed
  bool closed_ = false;
  std::unique_ptr<Table> table_;  // set once the header is parsed
  std::vector<ColumnInfo> columns_;
  std::vector<StoredColumn> stored_;
  std::uint32_t rowsHint_ = 0;
  std::uint32_t rows_ = 0;
};

// Turns a whole stream into a recordset. Raises ProviderError, its text
// after `context`, for an error the reader sent or for a stream that is cut
// short or malformed.
std::unique_ptr<Recordset> RecordsetFromStream(std::string_view stream, const std::string& context);

// The description of a stream of the reader's --describe mode: the
// header's columns with the facts that follow it, the primary key, the
// relationships in which the table refers to others (by name), and the
// number of rows the table's definition records. Raises ProviderError as
// RecordsetFromStream does.
TableDescription DescriptionFromStream(std::string_view stream, const std::string& context);

// The table names of a stream of the reader's --tables mode. Raises
// ProviderError as RecordsetFromStream does.
std::vector<std::string> TableNamesFromStream(std::string_view stream, const std::string& context);

}  // namespace rowdesk::mdb
