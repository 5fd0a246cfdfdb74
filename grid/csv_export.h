// CSV export: writes records to a file of comma-separated values (RFC 4180)
// that other programs read back value for value.
//
// The file: UTF-8 without a byte order mark; a header line of the column
// captions, then one line per record; fields separated by commas; every
// line, the last included, ends in CR LF. A field is quoted only when it
// holds a comma, a quote, a CR or an LF, a quote inside being doubled.
//
// The values: their plain, locale-free text (ToText in data/value.h):
// integers and floating-point numbers as written in C (the shortest text
// that reads back as the same double), decimals with every digit of their
// scale ("12.50"), truth values True and False, dates YYYY-MM-DD, times
// HH:MM:SS[.ffffff], date-times "YYYY-MM-DD HH:MM:SS[.ffffff]" with a blank
// between date and time (the form SQLite's own date functions write and
// read), binary data as upper-case hexadecimal digits, text as it is. Null
// is an empty field; a value whose text is empty (empty text, no bytes) is
// written as two quotes (""), so a reader can tell it from Null.
//
// A file is written beside the target under a temporary name and renamed
// into place only once it is whole and on disk: an export that fails or is
// cancelled leaves no part of a file and never touches a file already at
// the target. A symbolic link is followed, and the file it leads to is the
// one replaced. A device, a pipe and standard output ("-") cannot be
// replaced: the bytes go straight to them. A database's own files (the
// database, its journal, its log) are never written. Failures raise
// WriteError with the file's name and the reason ("the disk is full", the
// system's text for others).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/database_file.h"
#include "data/value.h"
#include "data/value_column.h"

namespace rowdesk {

class GridTableView;
class Recordset;

// Told how far an export has come (0 to 1, rising); its answer false
// cancels the export. Called at the start, every few thousand records and
// at the end.
using CsvProgress = std::function<bool(double fraction)>;

// Appends `text` to `out` as one CSV field: quoted when it holds a comma,
// a quote, a CR or an LF (quotes doubled), as it is otherwise.
void AppendCsvText(std::string& out, std::string_view text);
// Appends a value as one CSV field: nothing for Null, "" for a value whose
// text is empty, else its ToText as AppendCsvText writes it.
void AppendCsvValue(std::string& out, const Value& value);
// The same for row `row` of a column, without making a Value where the
// column's storage gives the text directly.
void AppendCsvValue(std::string& out, const ValueColumn& column, std::size_t row);

// The target that names standard output.
inline constexpr const char* kStandardOutput = "-";

// A CSV file being written: a temporary file beside the target that becomes
// the target on Finish. Dropped unfinished (an error, a cancel), it removes
// the temporary file and leaves the target as it was. A target that cannot
// be replaced (standard output, a device, a pipe) is written in place.
class CsvFile {
 public:
  // Creates the temporary file in the folder of the file the target names
  // (through its links), with the permissions a new file gets there (those
  // of the file it will replace, when there is one), or opens a target to be
  // written in place. Raises WriteError when it cannot be created, when the
  // target is neither a regular file nor written in place (a folder, a
  // socket), and when it is one of `databaseFiles`.
  explicit CsvFile(std::string target, const std::vector<DatabaseFile>& databaseFiles = {});
  ~CsvFile();
  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;

  const std::string& Target() const { return target_; }
  // The temporary file's path while it exists; empty afterwards and for a
  // target written in place.
  const std::string& TemporaryPath() const { return temporary_; }
  // Whether the bytes go straight to the target, where a failure or a
  // cancel leaves those already written.
  bool InPlace() const { return inPlace_; }

  // Writes one line: the header of captions, or the fields of a record.
  void WriteHeader(const std::vector<std::string>& captions);
  // The values at `row` of each column; a null column gives an empty field.
  void WriteRecord(std::span<const ValueColumn* const> columns, std::size_t row);
  // Writes what is buffered, brings the file to disk and renames it over
  // the target. Raises WriteError (the temporary file then removed).
  void Finish();

 private:
  void Flush();
  void EndLine();
  // Raises WriteError for the target with the reason `error` (an errno).
  [[noreturn]] void Fail(int error) const;
  void Discard() noexcept;

  std::string target_;
  std::string replaced_;  // the file the target's links lead to
  std::string temporary_;
  int fd_ = -1;
  bool ownsFd_ = true;
  bool inPlace_ = false;
  std::string buffer_;
};

// Writes the rows of a view as they are shown, to `path`: filtered and
// sorted, in the view's column order, its visible columns only (grouped
// columns included, since group rows are left out and their values would
// otherwise be lost), with the columns' captions as the header. Group rows
// are left out; the records inside a collapsed group are rows of the view
// all the same and are written where the group stands. The values are the
// stored ones (the new row of a record being inserted, not yet stored, is
// left out; settle a pending change first). Refuses, with DatabaseError and
// nothing written, while the view's table is still being read or its rows
// are arranged in the background. Returns false when `progress` cancelled
// (nothing written); raises WriteError when the file cannot be written or
// is one of the files of the view's database.
bool ExportViewToCsv(const GridTableView& view, const std::string& path,
                     const CsvProgress& progress = {});

// Writes every row of a provider's recordset to `path`, its columns in
// their order (those that get no field, such as a hidden row identifier,
// left out), the column names as the header. Rows still to be read are read
// on the recordset's reading thread as the rows before them are written
// (Recordset::ReadInBackground), so a table streams from its database to
// the file. Returns false when `progress`
// cancelled (reading is stopped); raises WriteError when the file cannot be
// written, ProviderError when the rows cannot be read, and DatabaseError
// when reading ended before the last row for another reason; no file is
// written in any of these cases (but for a target written in place). The
// file must not be one of `databaseFiles`.
bool ExportRecordsetToCsv(Recordset& rows, const std::string& path,
                          const CsvProgress& progress = {},
                          const std::vector<DatabaseFile>& databaseFiles = {});

}  // namespace rowdesk
