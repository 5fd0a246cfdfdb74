#include "grid/csv_export.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "data/dataset.h"
#include "data/exception.h"
#include "data/recordset.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

namespace {

// Progress is told after every this many records (and at the start and end).
constexpr std::size_t kProgressEvery = 4096;
// Bytes gathered before they go to the file.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// Links followed from the target before it is taken for a loop, as the
// system itself gives up.
constexpr int kMaxLinks = 40;

bool NeedsQuotes(std::string_view text) {
  for (const char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (bytes.empty()) {
    out += "\"\"";
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char* digit = out.data() + at;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    *digit++ = kHex[byte >> 4];
    *digit++ = kHex[byte & 15];
  }
}

template <class Number>
void AppendNumber(std::string& out, Number number) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (ec == std::errc()) out.append(buffer, end);
}

// Writes `value` as `width` digits, zero-padded; value in [0, 10^width).
char* PutDigits(char* at, std::int64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

// The text Date::ToString gives, written without it for the years 1 to
// 9999; false for others (the caller goes through it).
bool AppendDate(std::string& out, std::int32_t days) {
  int year = 0, month = 0, day = 0;
  Date{days}.ToYmd(year, month, day);
  if (year < 1 || year > 9999) return false;
  char buffer[10];
  char* at = PutDigits(buffer, year, 4);
  *at++ = '-';
  at = PutDigits(at, month, 2);
  *at++ = '-';
  PutDigits(at, day, 2);
  out.append(buffer, sizeof buffer);
  return true;
}

// The text Time::ToString gives for a time of day in [0, 24 h); false for
// others.
bool AppendTimeOfDay(std::string& out, std::int64_t micros) {
  constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;
  if (micros < 0 || micros >= kMicrosPerDay) return false;
  const std::int64_t seconds = micros / 1000000;
  const std::int64_t fraction = micros % 1000000;
  char buffer[15];
  char* at = PutDigits(buffer, seconds / 3600, 2);
  *at++ = ':';
  at = PutDigits(at, seconds / 60 % 60, 2);
  *at++ = ':';
  at = PutDigits(at, seconds % 60, 2);
  if (fraction != 0) {
    *at++ = '.';
    at = PutDigits(at, fraction, 6);
  }
  out.append(buffer, static_cast<std::size_t>(at - buffer));
  return true;
}

// The same for a date-time ("YYYY-MM-DD HH:MM:SS[.ffffff]").
bool AppendDateTime(std::string& out, const DateTime& at) {
  const std::size_t start = out.size();
  if (!AppendDate(out, at.DatePart().days)) return false;
  out += ' ';
  if (!AppendTimeOfDay(out, at.TimePart().micros)) {
    out.resize(start);
    return false;
  }
  return true;
}

// A value's text as a field; `text` is never empty for a value that is not
// Null, except text and bytes, which say so with "".
void AppendValueText(std::string& out, std::string&& text) {
  if (text.empty()) {
    out += "\"\"";
  } else {
    AppendCsvText(out, text);
  }
}

// The reason text of an errno for the messages.
std::string ReasonText(int error) {
  if (error == ENOSPC || error == EDQUOT) return "the disk is full";
  return std::strerror(error);
}

// A name for the temporary file beside `target`: hidden, and told apart
// from any other export running now.
std::string TemporaryName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string name = ".";
  name += target.filename().string();
  name += '.';
  name += std::to_string(static_cast<long>(getpid()));
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += '-';
  name += std::to_string(
      static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()));
  name += ".part";
  return (target.parent_path() / name).string();
}

// Tells `progress` the fraction; true to go on.
bool GoOn(const CsvProgress& progress, double fraction) {
  return !progress || progress(fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction));
}

}  // namespace

// --- Fields ---

void AppendCsvText(std::string& out, std::string_view text) {
  if (!NeedsQuotes(text)) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvValue(std::string& out, const Value& value) {
  if (IsNull(value)) return;
  AppendValueText(out, ToText(value));
}

void AppendCsvValue(std::string& out, const ValueColumn& column, std::size_t row) {
  switch (column.TagAt(row)) {
    case ValueColumn::Tag::Null:
      return;
    case ValueColumn::Tag::Other:
      AppendCsvValue(out, column.Get(row));
      return;
    case ValueColumn::Tag::Normal:
      break;
  }
  switch (column.Kind()) {
    case ValueKind::Integer:
      AppendNumber(out, column.IntAt(row));
      return;
    case ValueKind::Float:
      // As ToText writes a double: never empty, never in need of quotes.
      AppendNumber(out, column.RealAt(row));
      return;
    case ValueKind::Decimal:
      out += Decimal{column.IntAt(row), column.Scale()}.ToString();
      return;
    case ValueKind::Text: {
      const std::string_view text = column.TextAt(row);
      if (text.empty()) {
        out += "\"\"";
      } else {
        AppendCsvText(out, text);
      }
      return;
    }
    case ValueKind::Bytes:
      AppendHex(out, column.TextAt(row));
      return;
    case ValueKind::Bool:
      out += column.IntAt(row) != 0 ? "True" : "False";
      return;
    case ValueKind::Date:
      if (!AppendDate(out, static_cast<std::int32_t>(column.IntAt(row)))) {
        AppendCsvValue(out, column.Get(row));
      }
      return;
    case ValueKind::Time:
      if (!AppendTimeOfDay(out, column.IntAt(row))) AppendCsvValue(out, column.Get(row));
      return;
    case ValueKind::DateTime:
      if (!AppendDateTime(out, DateTime{column.IntAt(row)})) AppendCsvValue(out, column.Get(row));
      return;
  }
}

// --- The file ---

CsvFile::CsvFile(std::string target, const std::vector<DatabaseFile>& databaseFiles)
    : target_(std::move(target)) {
  if (target_.empty()) throw WriteError("Cannot write a file without a name");
  if (target_ == kStandardOutput) {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    inPlace_ = true;
    buffer_.reserve(kBufferBytes + 4096);
    return;
  }
  // A link is followed to the file it names, which is the one written (or
  // made, when the link leads nowhere yet); the link stays a link.
  std::string path = target_;
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    if (hops == kMaxLinks) Fail(ELOOP);
    std::string leadsTo(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), leadsTo.data(), leadsTo.size());
    if (length < 0) Fail(errno);
    leadsTo.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(leadsTo);
    path =
        next.is_absolute() ? leadsTo : (std::filesystem::path(path).parent_path() / next).string();
  }
  if (const DatabaseFile* own = DatabaseFileAt(databaseFiles, path)) {
    throw WriteError(target_ + " is " + own->role + "; the export needs another file");
  }
  const std::filesystem::path resolved(path);
  if (!resolved.has_filename()) Fail(EISDIR);

  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) Fail(errno);
  if (exists && S_ISDIR(existing.st_mode)) Fail(EISDIR);
  if (exists &&
      (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
    // A device or a pipe takes the bytes as they come; it cannot be
    // replaced, and a reader waits on it.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    inPlace_ = true;
    buffer_.reserve(kBufferBytes + 4096);
    return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    throw WriteError("Cannot write the file \"" + target_ +
                     "\": it is not a regular file, a device or a pipe");
  }
  // A file it replaces keeps its permissions; a new one gets the folder's
  // default (0666 less the umask, which open applies).
  const mode_t mode = exists ? existing.st_mode & 07777 : 0666;
  replaced_ = path;
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(resolved);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      const int error = errno;
      temporary_.clear();
      Fail(error);
    }
  }
  if (exists && ::fchmod(fd_, mode) != 0) {
    // The umask narrowed it; a file that cannot get its old mode back is
    // still written.
  }
  buffer_.reserve(kBufferBytes + 4096);
}

CsvFile::~CsvFile() { Discard(); }

void CsvFile::Discard() noexcept {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

void CsvFile::Fail(int error) const {
  std::string message = "Cannot write the file \"";
  message += target_;
  message += "\": ";
  message += ReasonText(error);
  throw WriteError(message);
}

void CsvFile::WriteHeader(const std::vector<std::string>& captions) {
  for (std::size_t i = 0; i < captions.size(); ++i) {
    if (i > 0) buffer_ += ',';
    if (captions[i].empty()) {
      buffer_ += "\"\"";
    } else {
      AppendCsvText(buffer_, captions[i]);
    }
  }
  EndLine();
}

void CsvFile::WriteRecord(std::span<const ValueColumn* const> columns, std::size_t row) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) buffer_ += ',';
    if (columns[i] != nullptr) AppendCsvValue(buffer_, *columns[i], row);
  }
  EndLine();
}

void CsvFile::EndLine() {
  buffer_ += "\r\n";
  if (buffer_.size() >= kBufferBytes) Flush();
}

void CsvFile::Flush() {
  if (fd_ < 0) throw WriteError("The file \"" + target_ + "\" is already closed");
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Discard();
      Fail(error);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

void CsvFile::Finish() {
  Flush();
  if (inPlace_) {
    // What was written is the reader's now; a regular file behind standard
    // output is brought to disk as a replaced one is.
    struct stat written {};
    const int error =
        ::fstat(fd_, &written) == 0 && S_ISREG(written.st_mode) && ::fsync(fd_) != 0 ? errno : 0;
    const int closeError = ownsFd_ && ::close(fd_) != 0 ? errno : 0;
    fd_ = -1;
    if (error != 0 || closeError != 0) Fail(error != 0 ? error : closeError);
    return;
  }
  int error = 0;
  if (::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0 && ::rename(temporary_.c_str(), replaced_.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    Fail(error);
  }
  temporary_.clear();
  // The rename itself to disk: the folder's entry. A failure here leaves a
  // whole file all the same.
  const std::filesystem::path folder = std::filesystem::path(replaced_).parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// --- Exports ---

bool ExportViewToCsv(const GridTableView& view, const std::string& path,
                     const CsvProgress& progress) {
  const GridDataController& controller = view.DataController();
  if (controller.GetLoadStatus().loading || controller.Arranging()) {
    throw DatabaseError("The rows cannot be exported while the table is still being read");
  }
  std::vector<std::string> captions;
  std::vector<const ValueColumn*> columns;
  for (int i = 0; i < view.ColumnCount(); ++i) {
    const GridColumn* column = view.Column(i);
    if (column == nullptr || !column->Visible()) continue;
    captions.push_back(column->DisplayCaption());
    columns.push_back(controller.ColumnValues(i));
  }
  const std::vector<std::uint32_t> records = controller.RecordsInRowOrder();

  if (!GoOn(progress, 0)) return false;
  const DataSet* data = controller.GetDataSet();
  CsvFile file(path, data != nullptr ? data->DatabaseFiles() : std::vector<DatabaseFile>{});
  file.WriteHeader(captions);
  const double total = static_cast<double>(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0 && i % kProgressEvery == 0 && !GoOn(progress, static_cast<double>(i) / total)) {
      return false;
    }
    file.WriteRecord(columns, records[i]);
  }
  file.Finish();
  GoOn(progress, 1);
  return true;
}

bool ExportRecordsetToCsv(Recordset& rows, const std::string& path, const CsvProgress& progress,
                          const std::vector<DatabaseFile>& databaseFiles) {
  std::vector<std::string> captions;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < rows.Columns().size(); ++i) {
    const ColumnInfo& column = rows.Columns()[i];
    if (column.rowIdentifier || column.type == FieldType::ftUnknown) continue;
    captions.push_back(column.name);
    kept.push_back(i);
  }

  if (!GoOn(progress, 0)) return false;
  CsvFile file(path, databaseFiles);
  file.WriteHeader(captions);
  // The rest is read on the recordset's reading thread while the rows
  // taken in are written.
  rows.ReadInBackground();
  std::vector<const ValueColumn*> columns(kept.size());
  std::size_t written = 0;
  // How far the export has come: of the rows read so far while the
  // recordset reads, scaled by how much of the table it has read.
  auto fraction = [&rows, &written] {
    const double share = static_cast<double>(written) / static_cast<double>(rows.RowCount());
    if (!rows.Reading()) return share;
    const double read = rows.ReadFraction();
    return read >= 0 ? share * read : 0.0;
  };
  for (;;) {
    // The columns grow as rows are read: their places are taken anew.
    for (std::size_t i = 0; i < kept.size(); ++i) columns[i] = &rows.ColumnData(kept[i]);
    const std::size_t available = rows.RowCount();
    for (; written < available; ++written) {
      if (written % kProgressEvery == 0 && written > 0 && !GoOn(progress, fraction())) {
        rows.StopReading();
        return false;
      }
      file.WriteRecord(columns, written);
    }
    if (!rows.Reading()) break;
    rows.ReadMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  }
  if (rows.Partial()) {
    throw DatabaseError("The table could not be read to its end");
  }
  file.Finish();
  GoOn(progress, 1);
  return true;
}

}  // namespace rowdesk
