#include "data/mdb/mdb_provider.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "data/attachments.h"
#include "data/exception.h"
#include "data/mdb/mdb_password.h"
#include "data/mdb/mdb_reader_process.h"
#include "data/mdb/mdb_values.h"
#include "data/mdb/mdb_wire.h"

namespace rowdesk {

namespace {

// The first bytes of every file of the format: a page of type 0, then the
// format's name; the version byte follows at kVersionOffset.
constexpr std::string_view kPageType{"\x00\x01\x00\x00", 4};
constexpr std::string_view kMdbName{"Standard Jet DB\0", 16};
constexpr std::string_view kAccdbName{"Standard ACE DB\0", 16};
constexpr std::size_t kVersionOffset = 0x14;

[[noreturn]] void Raise(const std::string& text) {
  throw ProviderError(ProviderErrorText(text, 0));
}

// ---------------------------------------------------------------------------
// Reading the stream

class StreamReader {
 public:
  StreamReader(std::string_view stream, const std::string& context)
      : rest_(stream), context_(context) {}

  std::uint8_t U8() {
    Need(1);
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t value = 0;
    std::memcpy(&value, rest_.data(), 4);
    rest_.remove_prefix(4);
    return value;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::string_view Bytes(std::size_t size) {
    Need(size);
    const std::string_view bytes = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return bytes;
  }
  std::string_view Sized() { return Bytes(U32()); }
  bool AtEnd() const { return rest_.empty(); }

  [[noreturn]] void Malformed(std::string_view what) const {
    Raise(context_ + "the reader's output is " + std::string(what));
  }
  // Raises the error the reader sent, which follows.
  [[noreturn]] void Sent() {
    const std::string_view message = Sized();
    Raise(context_ + std::string(message));
  }
  [[noreturn]] void Damaged(const std::string& what) const {
    Raise(context_ + "the file is damaged (" + what + ")");
  }

 private:
  void Need(std::size_t size) const {
    if (rest_.size() < size) Malformed("cut short");
  }

  std::string_view rest_;
  const std::string& context_;
};

// How one column's values are turned into values.
enum class Decode {
  kNone,  // no field: every value is Null
  kBoolean,
  kByte,
  kInteger,
  kLongInteger,
  kCurrency,
  kSingle,
  kDouble,
  kDateTime,
  kBytes,
  kUnicodeText,
  kCodePageText,
  kGuid,
  kDecimal,
  kBigInt,
  kPlainText,  // text of single bytes as stored (a Date/Time Extended value)
  kMultiValue,
  kAttachment,
  kVersionHistory,
};

Decode DecodeFor(const mdb::StoredColumn& stored, const ColumnInfo& column, std::uint32_t version) {
  if (column.type == FieldType::ftUnknown) return Decode::kNone;
  switch (stored.type) {
    case mdb::kBoolean:
      return Decode::kBoolean;
    case mdb::kByte:
      return Decode::kByte;
    case mdb::kInteger:
      return Decode::kInteger;
    case mdb::kLongInteger:
      return Decode::kLongInteger;
    case mdb::kCurrency:
      return Decode::kCurrency;
    case mdb::kSingle:
      return Decode::kSingle;
    case mdb::kDouble:
      return Decode::kDouble;
    case mdb::kDateTime:
      return Decode::kDateTime;
    case mdb::kBinary:
    case mdb::kOle:
      return Decode::kBytes;
    case mdb::kText:
    case mdb::kMemo:
      return version == mdb::kVersion3 ? Decode::kCodePageText : Decode::kUnicodeText;
    case mdb::kReplicationId:
      return Decode::kGuid;
    case mdb::kDecimal:
      return Decode::kDecimal;
    case mdb::kBigInt:
      return Decode::kBigInt;
    case mdb::kDateTimeExtended:
      return Decode::kPlainText;
    case mdb::kMultiValue:
      return Decode::kMultiValue;
    case mdb::kAttachment:
      return Decode::kAttachment;
    case mdb::kVersionHistory:
      return Decode::kVersionHistory;
    default:
      return Decode::kNone;
  }
}

// The stored size of a fixed-size value, 0 for values of any size.
std::size_t FixedSize(Decode decode) {
  switch (decode) {
    case Decode::kBoolean:
    case Decode::kByte:
      return 1;
    case Decode::kInteger:
      return 2;
    case Decode::kLongInteger:
    case Decode::kSingle:
      return 4;
    case Decode::kCurrency:
    case Decode::kDouble:
    case Decode::kDateTime:
    case Decode::kBigInt:
      return 8;
    case Decode::kGuid:
      return 16;
    default:
      return 0;
  }
}

template <class T>
T Load(std::string_view bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// Appends one stored value to its column.
void AppendValue(ValueColumn& target, Decode decode, const ColumnInfo& column,
                 std::string_view bytes, std::uint32_t codePage) {
  switch (decode) {
    case Decode::kNone:
      target.AppendNull();
      return;
    case Decode::kBoolean:
      target.Append(Value{bytes[0] != 0});
      return;
    case Decode::kByte:
      target.AppendInt(static_cast<std::uint8_t>(bytes[0]));
      return;
    case Decode::kInteger:
      target.AppendInt(Load<std::int16_t>(bytes));
      return;
    case Decode::kLongInteger:
      target.AppendInt(Load<std::int32_t>(bytes));
      return;
    case Decode::kCurrency:
      target.AppendDecimal(mdb::CurrencyFromUnits(Load<std::int64_t>(bytes)));
      return;
    case Decode::kSingle:
      target.AppendReal(mdb::DoubleFromSingle(Load<float>(bytes)));
      return;
    case Decode::kDouble:
      target.AppendReal(Load<double>(bytes));
      return;
    case Decode::kDateTime: {
      const double days = Load<double>(bytes);
      if (const auto value = mdb::DateTimeFromDays(days)) {
        target.AppendInt(value->micros);
      } else {
        // Outside the years 1 to 9999: kept as the number it is, not lost.
        target.Append(Value{days});
      }
      return;
    }
    case Decode::kBytes:
      target.Append(Value{rowdesk::Bytes(bytes.begin(), bytes.end())});
      return;
    case Decode::kUnicodeText:
      target.AppendText(mdb::TextFromUnicode(bytes));
      return;
    case Decode::kCodePageText:
      target.AppendText(mdb::TextFromCodePage(bytes, codePage));
      return;
    case Decode::kGuid:
      target.AppendText(mdb::GuidText(bytes));
      return;
    case Decode::kDecimal: {
      const std::optional<Decimal> parsed = Decimal::Parse(bytes);
      if (parsed && column.type == FieldType::ftInteger) {
        if (const auto whole = parsed->Rescaled(0); whole && Compare(*whole, *parsed) == 0) {
          target.AppendInt(whole->units);
          return;
        }
      } else if (parsed) {
        if (const auto scaled = parsed->Rescaled(column.scale);
            scaled && Compare(*scaled, *parsed) == 0) {
          target.AppendDecimal(*scaled);
          return;
        }
        // More decimals than the column declares (a calculated result has
        // its own): kept with its own.
        target.Append(Value{*parsed});
        return;
      }
      // More digits than a decimal value holds: kept as the exact text.
      target.Append(Value{std::string(bytes)});
      return;
    }
    case Decode::kBigInt:
      target.AppendInt(Load<std::int64_t>(bytes));
      return;
    case Decode::kPlainText: {
      std::string text;
      for (const char c : bytes) {
        if (c != '\0') text += c;
      }
      target.AppendText(mdb::TextFromCodePage(text, 1252));
      return;
    }
    case Decode::kMultiValue:
    case Decode::kAttachment:
    case Decode::kVersionHistory:
      // Lists are read by ReadList.
      target.AppendNull();
      return;
  }
}

// The entries of a complex column's value (a kList of `count` values),
// read from `in` and turned into the column's value: the values joined by
// ", "; the files, packed; or the versions, one a line, the oldest first.
class ListReader {
 public:
  ListReader(Decode decode, const mdb::StoredColumn& item, std::uint32_t version,
             std::uint32_t codePage)
      : decode_(decode),
        itemInfo_(mdb::ColumnInfoFor(item, version)),
        itemDecode_(DecodeFor(item, itemInfo_, version)),
        codePage_(codePage),
        scratch_(ValueKindOf(itemInfo_), itemInfo_.scale) {}

  template <class Reader>
  Value Read(Reader& in, std::uint32_t count) {
    const std::size_t arity = decode_ == Decode::kMultiValue ? 1 : 2;
    if (count % arity != 0) in.Malformed("malformed (a list of the wrong length)");
    std::vector<std::optional<std::string_view>> values;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t tag = in.U8();
      if (tag == mdb::kError) in.Sent();
      if (tag == mdb::kNull) {
        values.emplace_back();
      } else if (tag == mdb::kBytes) {
        values.emplace_back(in.Sized());
      } else {
        in.Malformed("malformed (unknown value in a list)");
      }
    }
    switch (decode_) {
      case Decode::kAttachment:
        return Files(values, in);
      case Decode::kVersionHistory:
        return Versions(values);
      default:
        return Joined(values);
    }
  }

 private:
  std::string ItemText(std::string_view bytes) {
    const std::size_t fixed = FixedSize(itemDecode_);
    if (itemDecode_ == Decode::kNone || (fixed != 0 && bytes.size() != fixed)) return "?";
    scratch_.Clear();
    AppendValue(scratch_, itemDecode_, itemInfo_, bytes, codePage_);
    return ToText(scratch_.Get(0));
  }

  Value Joined(const std::vector<std::optional<std::string_view>>& values) {
    std::string text;
    for (const auto& value : values) {
      if (!value) continue;
      if (!text.empty()) text += ", ";
      text += ItemText(*value);
    }
    return Value{std::move(text)};
  }

  template <class Reader>
  Value Files(const std::vector<std::optional<std::string_view>>& values, Reader& in) const {
    std::vector<Attachment> files;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      Attachment file;
      if (values[i]) file.name = mdb::TextFromUnicode(*values[i]);
      if (values[i + 1]) {
        std::optional<Bytes> data = mdb::AttachmentData(*values[i + 1]);
        if (!data) in.Damaged("the data of the attached file '" + file.name + "' cannot be read");
        file.data = std::move(*data);
      }
      files.push_back(std::move(file));
    }
    return Value{PackAttachments(files)};
  }

  Value Versions(const std::vector<std::optional<std::string_view>>& values) {
    std::vector<std::pair<std::int64_t, std::string>> versions;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      std::int64_t when = std::numeric_limits<std::int64_t>::min();
      std::string stamp;
      if (values[i] && values[i]->size() == 8) {
        if (const auto moment = mdb::DateTimeFromDays(Load<double>(*values[i]))) {
          when = moment->micros;
          stamp = moment->ToString();
        }
      }
      versions.emplace_back(when, stamp + (stamp.empty() ? "" : ": ") +
                                      (values[i + 1] ? ItemText(*values[i + 1]) : std::string()));
    }
    std::stable_sort(versions.begin(), versions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& version : versions) {
      if (!text.empty()) text += '\n';
      text += version.second;
    }
    return Value{std::move(text)};
  }

  Decode decode_;
  ColumnInfo itemInfo_;
  Decode itemDecode_;
  std::uint32_t codePage_;
  ValueColumn scratch_;
};

}  // namespace

namespace mdb {

std::unique_ptr<Recordset> RecordsetFromStream(std::string_view stream,
                                               const std::string& context) {
  StreamReader in(stream, context);
  if (stream.substr(0, kMagic.size()) != kMagic) in.Malformed("not a table");
  in.Bytes(kMagic.size());
  // An error may come in place of any record (the header included) and of
  // any value.
  const std::uint8_t first = in.U8();
  if (first == kError) in.Sent();
  if (first != kHeader) in.Malformed("malformed (no header)");
  const std::uint32_t version = in.U32();
  const std::uint32_t codePage = in.U32();
  const std::uint32_t columnCount = in.U32();
  if (columnCount > 4096) in.Malformed("not a table (too many columns)");

  std::vector<StoredColumn> stored(columnCount);
  std::vector<ColumnInfo> columns;
  std::vector<Decode> decodes;
  std::vector<std::size_t> fixedSizes;
  std::vector<std::unique_ptr<ListReader>> lists(columnCount);
  columns.reserve(columnCount);
  for (std::size_t c = 0; c < columnCount; ++c) {
    StoredColumn& column = stored[c];
    column.name = std::string(in.Sized());
    column.type = in.I32();
    column.size = in.I32();
    column.precision = in.I32();
    column.scale = in.I32();
    column.flags = in.U8();
    columns.push_back(ColumnInfoFor(column, version));
    decodes.push_back(DecodeFor(column, columns.back(), version));
    fixedSizes.push_back(FixedSize(decodes.back()));
    if (IsComplex(column.type)) {
      StoredColumn item;
      if (column.type != kAttachment) {
        item.type = in.I32();
        item.size = in.I32();
        item.precision = in.I32();
        item.scale = in.I32();
      }
      lists[c] = std::make_unique<ListReader>(decodes.back(), item, version, codePage);
    }
  }

  auto recordset = std::make_unique<Recordset>(std::move(columns));
  const std::vector<ColumnInfo>& info = recordset->Columns();
  std::uint32_t rows = 0;
  for (;;) {
    const std::uint8_t record = in.U8();
    if (record == kEnd) break;
    if (record == kError) in.Sent();
    if (record != kRow) in.Malformed("malformed (unknown record)");
    for (std::size_t c = 0; c < columnCount; ++c) {
      ValueColumn& target = recordset->MutableColumn(c);
      const std::uint8_t tag = in.U8();
      if (tag == kError) in.Sent();
      if (tag == kNull) {
        target.AppendNull();
        continue;
      }
      if (tag == kList) {
        if (!lists[c]) in.Malformed("malformed (a list in a column of single values)");
        target.Append(lists[c]->Read(in, in.U32()));
        continue;
      }
      if (tag != kBytes && tag != kValueText) in.Malformed("malformed (unknown value)");
      if (lists[c]) in.Malformed("malformed (a single value in a column of lists)");
      const std::string_view bytes = in.Sized();
      if (decodes[c] != Decode::kNone && (tag == kValueText) != (decodes[c] == Decode::kDecimal)) {
        in.Malformed("malformed (a value of the wrong kind)");
      }
      if (fixedSizes[c] != 0 && bytes.size() != fixedSizes[c]) {
        Raise(context + "the file is damaged: a value of column '" + info[c].name + "' has " +
              std::to_string(bytes.size()) + " bytes instead of " + std::to_string(fixedSizes[c]));
      }
      AppendValue(target, decodes[c], info[c], bytes, codePage);
    }
    recordset->FinishRow();
    ++rows;
  }
  if (in.U32() != rows) in.Malformed("inconsistent (row count)");
  return recordset;
}

}  // namespace mdb

// ---------------------------------------------------------------------------
// MdbConnection

bool MdbConnection::RecognisesHeader(std::string_view firstBytes) {
  if (firstBytes.size() < kVersionOffset + 1) return false;
  if (firstBytes.substr(0, 4) != kPageType) return false;
  const std::string_view name = firstBytes.substr(4, 16);
  return name == kMdbName || name == kAccdbName;
}

MdbConnection::MdbConnection(const std::string& path, std::string_view password,
                             const PasswordRequest& request) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (fs::path resolved = fs::weakly_canonical(absolute, error); !error) absolute = resolved;
  path_ = absolute.string();

  std::ifstream file(absolute, std::ios::binary);
  if (!file) {
    if (!fs::exists(absolute, error)) Raise("Could not find file '" + path_ + "'");
    Raise("Could not read file '" + path_ + "'");
  }
  // The header page's start: the format's name and version, and the
  // database password's field.
  std::string head(mdb::kPasswordHeaderBytes, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  if (!RecognisesHeader(head)) {
    Raise("File '" + path_ + "' is not an .mdb or .accdb database");
  }
  formatVersion_ = static_cast<unsigned char>(head[kVersionOffset]);
  if (formatVersion_ > mdb::kLastAceVersion) {
    Raise("File '" + path_ + "' is of an unknown version of the .mdb/.accdb format (" +
          std::to_string(formatVersion_) + ")");
  }
  const std::uintmax_t pageSize = formatVersion_ == mdb::kVersion3 ? 2048 : 4096;
  const std::uintmax_t size = fs::file_size(absolute, error);
  if (error || size < 2 * pageSize) {
    Raise("File '" + path_ + "' is damaged: it is too short to hold a database");
  }
  mdb::PasswordCheck check = mdb::CheckDatabasePassword(head, password);
  if (check == mdb::PasswordCheck::kWrong && password.empty() && request) {
    // The answer is wiped when it goes out of scope.
    const std::optional<Secret> answer = request(path_);
    if (answer) check = mdb::CheckDatabasePassword(head, answer->View());
  }
  switch (check) {
    case mdb::PasswordCheck::kNoPassword:
    case mdb::PasswordCheck::kMatches:
      break;
    case mdb::PasswordCheck::kWrong:
      Raise("Not a valid password for file '" + path_ + "'");
    case mdb::PasswordCheck::kDamaged:
      Raise("File '" + path_ + "' is damaged: its header page cannot be read");
  }
  readerProgram_ = mdb::FindReaderProgram();
  if (readerProgram_.empty()) {
    Raise("The reader of .mdb and .accdb files (rowdesk-mdb-reader) is not installed");
  }
}

mdb::ReaderLimits MdbConnection::ReaderLimitsFor(std::size_t fileSize) const {
  mdb::ReaderLimits limits;
  // The reader sends what it has at least every 100 ms while it finds rows;
  // only walking pages without live rows keeps it silent, at hundreds of
  // megabytes a second. A reader that already got stuck in this file may
  // well get stuck again in another of its tables: those get a shorter wait.
  using std::chrono::milliseconds;
  const milliseconds walk(static_cast<milliseconds::rep>(fileSize / (std::size_t{50} << 10)));
  limits.silence = std::min(silenceLimit_, kSilence + walk);
  if (stuckReaders_) limits.silence = std::min(limits.silence, kSilenceAfterStuck);
  // Nothing in a table's stream is larger than its file many times over:
  // more means a reader gone wrong.
  limits.maxOutput = fileSize * 64 + (std::size_t{1} << 24);
  // A reader holds at most a table's values and its long values, each
  // smaller than the file; and it reads a file of 100 MB in about a second.
  limits.maxMemory = (std::size_t{768} << 20) + 3 * fileSize;
  limits.maxCpu = std::chrono::seconds(10 + fileSize / (std::size_t{10} << 20));
  return limits;
}

std::unique_ptr<Recordset> MdbConnection::OpenTable(const std::string& tableName) {
  if (tableName.find('\0') != std::string::npos) {
    Raise("The table name contains a NUL character");
  }
  const std::string context = "Could not read table '" + tableName + "' of file '" + path_ + "': ";
  std::error_code error;
  const std::uintmax_t fileSize = std::filesystem::file_size(path_, error);
  if (error) Raise(context + "the file can no longer be read");
  const mdb::ReaderLimits limits = ReaderLimitsFor(static_cast<std::size_t>(fileSize));

  const mdb::ReaderRun run = mdb::RunReader(readerProgram_, {path_, tableName}, limits);
  if (!run.started) {
    Raise(context + "the reader (" + readerProgram_ +
          ") cannot be started: " + std::strerror(run.startError));
  }
  if (run.timedOut) {
    stuckReaders_ = true;
    Raise(context + "the file is damaged (the reader stopped answering and was ended)");
  }
  if (run.signal == SIGXCPU || (run.signal == SIGKILL && !run.tooLarge)) {
    stuckReaders_ = true;
    Raise(context + "the file is damaged (the reader went over its limit of processor time)");
  }
  if (run.tooLarge) {
    Raise(context + "the file is damaged (the reader sent more than the file can hold)");
  }
  if (run.signal != 0) {
    const char* name = sigdescr_np(run.signal);
    Raise(context + "the file is damaged or encrypted (the reader ended with " +
          (name != nullptr ? std::string(name) : "signal " + std::to_string(run.signal)) + ")");
  }
  // The stream carries the reader's own error, if it sent one.
  if (run.exitCode != 0 && run.exitCode != mdb::kExitFailed) {
    Raise(context + "the reader failed (exit code " + std::to_string(run.exitCode) + ")");
  }
  return mdb::RecordsetFromStream(run.output, context);
}

}  // namespace rowdesk
