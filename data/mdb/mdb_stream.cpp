/*
 * Parses the reader's byte stream of a table into a Recordset, a table description or a list of
 * table names. StreamParser keeps the fed bytes in one buffer and reads its unparsed tail through
 * a StreamReader. It parses the header once into a Table of per-column decodes, fixed sizes and
 * ListReaders. Each later ParseRow reads one row record and appends every column's value through
 * AppendValue, or through a ListReader for a list column. A reader that may be followed by more
 * bytes throws Incomplete when it runs short, so the parser leaves consumed_ unmoved and retries
 * the whole header or row after the next Feed.
 */
#include "data/mdb/mdb_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "data/attachments.h"
#include "data/exception.h"
#include "data/mdb/mdb_values.h"
#include "data/mdb/mdb_wire.h"

namespace rowdesk::mdb {

namespace {

// Every failure in this file leaves through here as a ProviderError built from the given text.
[[noreturn]] void Raise(const std::string& text) {
  throw ProviderError(ProviderErrorText(text, 0));
}

// ---------------------------------------------------------------------------
// Reading the stream

class StreamReader {
 public:
  // More bytes may follow `stream` unless it is `complete`: reading past
  // its end then throws Incomplete instead of raising an error.
  struct Incomplete {};
  // context_ is kept by reference, so the string passed must outlive the reader; each reader here
  // lives within one call whose context is a parameter or a member.
  StreamReader(std::string_view stream, const std::string& context, bool complete = true)
      : rest_(stream), context_(context), complete_(complete) {}

  std::uint8_t U8() {
    Need(1);
    const auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  // memcpy reads the four bytes in the host's byte order without needing aligned storage.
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
  // A length-prefixed field: a 4-byte count, then that many bytes, returned as a view into the
  // underlying buffer, valid only until that buffer changes.
  std::string_view Sized() { return Bytes(U32()); }
  bool AtEnd() const { return rest_.empty(); }
  std::size_t Left() const { return rest_.size(); }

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
  // Runs before every read, so no read goes past rest_: a reader that may get more bytes unwinds
  // to its caller through Incomplete, a complete one reports a stream cut short.
  void Need(std::size_t size) const {
    if (rest_.size() >= size) return;
    if (!complete_) throw Incomplete{};
    Malformed("cut short");
  }

  std::string_view rest_;
  const std::string& context_;
  bool complete_;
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

// A column that ColumnInfoFor maps to ftUnknown reads as Null whatever its stored type. Text and
// Memo are single-byte code-page text in kVersion3 files and Unicode text otherwise; for example,
// kMemo in a kVersion3 file gives kCodePageText.
Decode DecodeFor(const StoredColumn& stored, const ColumnInfo& column, std::uint32_t version) {
  if (column.type == FieldType::ftUnknown) return Decode::kNone;
  switch (stored.type) {
    case kBoolean:
      return Decode::kBoolean;
    case kByte:
      return Decode::kByte;
    case kInteger:
      return Decode::kInteger;
    case kLongInteger:
      return Decode::kLongInteger;
    case kCurrency:
      return Decode::kCurrency;
    case kSingle:
      return Decode::kSingle;
    case kDouble:
      return Decode::kDouble;
    case kDateTime:
      return Decode::kDateTime;
    case kBinary:
    case kOle:
      return Decode::kBytes;
    case kText:
    case kMemo:
      return version == kVersion3 ? Decode::kCodePageText : Decode::kUnicodeText;
    case kReplicationId:
      return Decode::kGuid;
    case kDecimal:
      return Decode::kDecimal;
    case kBigInt:
      return Decode::kBigInt;
    case kDateTimeExtended:
      return Decode::kPlainText;
    case kMultiValue:
      return Decode::kMultiValue;
    case kAttachment:
      return Decode::kAttachment;
    case kVersionHistory:
      return Decode::kVersionHistory;
    default:
      return Decode::kNone;
  }
}

// The stored size of a fixed-size value, 0 for values of any size.
std::size_t FixedSize(Decode decode) {
  // ParseRow and ItemText require a value to have exactly this many bytes before AppendValue runs,
  // so bytes[0] and Load never read past the view; kinds returning 0 are not checked.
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

// Copies sizeof(T) bytes in host order with no length check; the caller must have checked the
// size, as FixedSize does for every kind that reaches here.
template <class T>
T Load(std::string_view bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// Appends one stored value to its column.
void AppendValue(ValueColumn& target, Decode decode, const ColumnInfo& column,
                 std::string_view bytes, std::uint32_t codePage) {
  // For the fixed-size kinds, bytes must already have their FixedSize length, because the cases
  // index and Load without checking.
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
      target.AppendDecimal(CurrencyFromUnits(Load<std::int64_t>(bytes)));
      return;
    case Decode::kSingle:
      target.AppendReal(DoubleFromSingle(Load<float>(bytes)));
      return;
    case Decode::kDouble:
      target.AppendReal(Load<double>(bytes));
      return;
    // The stored value is a count of days whose fraction is the time of day; in range it becomes
    // microseconds from DateTimeFromDays.
    case Decode::kDateTime: {
      const double days = Load<double>(bytes);
      if (const auto value = DateTimeFromDays(days)) {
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
      target.AppendText(TextFromUnicode(bytes));
      return;
    case Decode::kCodePageText:
      target.AppendText(TextFromCodePage(bytes, codePage));
      return;
    case Decode::kGuid:
      target.AppendText(GuidText(bytes));
      return;
    // The value arrives as text. In an integer column it becomes an int only when rescaling to 0
    // decimals is exact, for example 42.00 gives 42; a value such as 42.5 fails the check and
    // falls through to the exact text below.
    case Decode::kDecimal: {
      const std::optional<Decimal> parsed = Decimal::Parse(bytes);
      if (parsed && column.type == FieldType::ftInteger) {
        if (const auto whole = parsed->Rescaled(0); whole && Compare(*whole, *parsed) == 0) {
          target.AppendInt(whole->units);
          return;
        }
      } else if (parsed) {
        // Any other column takes the value at its declared scale when that is exact: 1.5 in a
        // scale-2 column becomes 1.50, while 1.505 there would lose a digit and is kept as parsed.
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
    // Every NUL byte is dropped, then the rest is decoded as code page 1252, whatever the file's
    // own code page is.
    case Decode::kPlainText: {
      std::string text;
      for (const char c : bytes) {
        if (c != '\0') text += c;
      }
      target.AppendText(TextFromCodePage(text, 1252));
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
  // The initializers depend on the member order below: itemInfo_ comes before itemDecode_ and
  // scratch_, which are built from it. scratch_ is a column reused by ItemText, so items go
  // through the same AppendValue path as whole columns.
  ListReader(Decode decode, const StoredColumn& item, std::uint32_t version, std::uint32_t codePage)
      : decode_(decode),
        itemInfo_(ColumnInfoFor(item, version)),
        itemDecode_(DecodeFor(item, itemInfo_, version)),
        codePage_(codePage),
        scratch_(ValueKindOf(itemInfo_), itemInfo_.scale) {}

  // Attachments and version histories come as pairs of entries (name and data, time and text),
  // while multiple values come one entry each. An odd count in a paired list is malformed; for
  // example, 5 entries for an attachment column raise.
  template <class Reader>
  Value Read(Reader& in, std::uint32_t count) {
    const std::size_t arity = decode_ == Decode::kMultiValue ? 1 : 2;
    if (count % arity != 0) in.Malformed("malformed (a list of the wrong length)");
    // The entries are views into the stream, valid while the caller's buffer stays unchanged,
    // which holds for the length of one ParseRow.
    std::vector<std::optional<std::string_view>> values;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t tag = in.U8();
      if (tag == kError) in.Sent();
      if (tag == kNull) {
        values.emplace_back();
      } else if (tag == kBytes) {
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
  // An item whose kind has no decoder, or whose length is wrong for a fixed-size kind, shows as
  // "?" instead of failing the row. Clearing scratch_ first makes Get(0) the item just appended.
  std::string ItemText(std::string_view bytes) {
    const std::size_t fixed = FixedSize(itemDecode_);
    if (itemDecode_ == Decode::kNone || (fixed != 0 && bytes.size() != fixed)) return "?";
    scratch_.Clear();
    AppendValue(scratch_, itemDecode_, itemInfo_, bytes, codePage_);
    return ToText(scratch_.Get(0));
  }

  // Null entries leave no empty slot: the entries "a", null, "b" give "a, b".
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
    // Steps over whole pairs; Read has already rejected an odd count.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      Attachment file;
      if (values[i]) file.name = TextFromUnicode(*values[i]);
      if (values[i + 1]) {
        std::optional<Bytes> data = AttachmentData(*values[i + 1]);
        if (!data) in.Damaged("the data of the attached file '" + file.name + "' cannot be read");
        file.data = std::move(*data);
      }
      files.push_back(std::move(file));
    }
    return Value{PackAttachments(files)};
  }

  // Each pair becomes "stamp: text", or the text alone when the time is null, not 8 bytes long or
  // out of range. Such entries take the smallest int64 as their key and sort first. stable_sort
  // keeps equal times in stream order, so the times t2, none, t1 come out as none, t1, t2.
  Value Versions(const std::vector<std::optional<std::string_view>>& values) {
    std::vector<std::pair<std::int64_t, std::string>> versions;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      std::int64_t when = std::numeric_limits<std::int64_t>::min();
      std::string stamp;
      if (values[i] && values[i]->size() == 8) {
        if (const auto moment = DateTimeFromDays(Load<double>(*values[i]))) {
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

  // The list column's own kind, which picks Files, Versions or Joined.
  Decode decode_;
  ColumnInfo itemInfo_;
  Decode itemDecode_;
  std::uint32_t codePage_;
  ValueColumn scratch_;
};

}  // namespace

// The parsing state: what the header said.
struct StreamParser::Table {
  std::uint32_t version = 0;
  std::uint32_t codePage = 0;
  // decodes, fixedSizes and lists each hold one entry per column in header order; lists[c] is null
  // for a column of single values.
  std::vector<Decode> decodes;
  std::vector<std::size_t> fixedSizes;
  std::vector<std::unique_ptr<ListReader>> lists;
};

StreamParser::StreamParser(std::string context) : context_(std::move(context)) {}
StreamParser::~StreamParser() = default;

// The parsed prefix is dropped only after more than 1 MiB has been parsed and it is over half the
// buffer, so erasing stays rare. consumed_ is reset with it because it indexes buffer_. A view
// from Unparsed() is stale after Feed, as erasing or appending can move buffer_'s bytes.
void StreamParser::Feed(std::string_view bytes) {
  // What was parsed goes once it is most of the buffer.
  if (consumed_ > (std::size_t{1} << 20) && consumed_ > buffer_.size() / 2) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes);
}

// Calling this again after success returns true at once. consumed_, columns_, stored_ and table_
// change only once the whole header has been read, so an Incomplete part way through leaves the
// parser as it was for a retry.
bool StreamParser::ParseHeader() {
  if (table_) return true;
  StreamReader in(std::string_view(buffer_).substr(consumed_), context_, closed_);
  try {
    // The magic comes only at the start of the stream; a retry after Incomplete checks it again
    // because consumed_ is still 0.
    if (consumed_ == 0) {
      const std::string_view magic = in.Bytes(kMagic.size());
      if (magic != kMagic) in.Malformed("not a table");
    }
    // An error may come in place of any record (the header included) and
    // of any value.
    const std::uint8_t first = in.U8();
    if (first == kError) in.Sent();
    if (first != kHeader) in.Malformed("malformed (no header)");
    auto table = std::make_unique<Table>();
    table->version = in.U32();
    table->codePage = in.U32();
    rowsHint_ = in.U32();
    const std::uint32_t columnCount = in.U32();
    // The count is bounded before anything is reserved, so a bad count cannot cause a huge
    // allocation.
    if (columnCount > 4096) in.Malformed("not a table (too many columns)");
    std::vector<ColumnInfo> columns;
    std::vector<StoredColumn> stored;
    columns.reserve(columnCount);
    stored.reserve(columnCount);
    // Sized up front so that lists[c] lines up with column c; it stays null for columns that are
    // not complex.
    table->lists.resize(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) {
      StoredColumn column;
      column.name = std::string(in.Sized());
      column.type = in.I32();
      column.size = in.I32();
      column.precision = in.I32();
      column.scale = in.I32();
      column.flags = in.U8();
      columns.push_back(ColumnInfoFor(column, table->version));
      stored.push_back(column);
      table->decodes.push_back(DecodeFor(column, columns.back(), table->version));
      table->fixedSizes.push_back(FixedSize(table->decodes.back()));
      // A complex column carries a description of its items after its own. An attachment column
      // has none, so its item keeps StoredColumn's defaults.
      if (IsComplex(column.type)) {
        StoredColumn item;
        if (column.type != kAttachment) {
          item.type = in.I32();
          item.size = in.I32();
          item.precision = in.I32();
          item.scale = in.I32();
        }
        table->lists[c] = std::make_unique<ListReader>(table->decodes.back(), item, table->version,
                                                       table->codePage);
      }
    }
    // The reader started at the old consumed_, so the buffer size minus what it has left is the
    // new offset from the start of buffer_.
    consumed_ = buffer_.size() - in.Left();
    columns_ = std::move(columns);
    stored_ = std::move(stored);
    table_ = std::move(table);
    return true;
  } catch (const StreamReader::Incomplete&) {
    return false;
  }
}

std::uint32_t StreamParser::FormatVersion() const { return table_ ? table_->version : 0; }

// A row record holds one tagged value per column, in header order. At kEnd, the count that follows
// must equal the rows returned so far: after 3 rows, kEnd 3 ends cleanly and kEnd 2 is
// inconsistent.
StreamParser::Step StreamParser::ParseRow(Recordset& into) {
  if (!table_ && !ParseHeader()) return Step::kMore;
  StreamReader in(std::string_view(buffer_).substr(consumed_), context_, closed_);
  try {
    const std::uint8_t record = in.U8();
    if (record == kEnd) {
      if (in.U32() != rows_) in.Malformed("inconsistent (row count)");
      consumed_ = buffer_.size() - in.Left();
      return Step::kEnd;
    }
    if (record == kError) in.Sent();
    if (record != kRow) in.Malformed("malformed (unknown record)");
    // into must have exactly the columns of Columns(), because info[c] and MutableColumn(c) are
    // indexed by header position.
    const std::vector<ColumnInfo>& info = into.Columns();
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      ValueColumn& target = into.MutableColumn(c);
      const std::uint8_t tag = in.U8();
      if (tag == kError) in.Sent();
      if (tag == kNull) {
        target.AppendNull();
        continue;
      }
      // lists[c] fixes the shape: a column with a ListReader accepts only kList, and any other
      // column accepts only kBytes or kValueText.
      ListReader* list = table_->lists[c].get();
      if (tag == kList) {
        if (list == nullptr) in.Malformed("malformed (a list in a column of single values)");
        target.Append(list->Read(in, in.U32()));
        continue;
      }
      if (tag != kBytes && tag != kValueText) in.Malformed("malformed (unknown value)");
      if (list != nullptr) in.Malformed("malformed (a single value in a column of lists)");
      const std::string_view bytes = in.Sized();
      const Decode decode = table_->decodes[c];
      // kValueText is used by decimal columns and by no others. A kBytes value in a kDecimal
      // column, or a kValueText value in a kDouble column, is malformed. kNone columns accept
      // either, since AppendValue stores Null for them.
      if (decode != Decode::kNone && (tag == kValueText) != (decode == Decode::kDecimal)) {
        in.Malformed("malformed (a value of the wrong kind)");
      }
      const std::size_t fixed = table_->fixedSizes[c];
      // A Double value of 4 bytes, for example, raises "has 4 bytes instead of 8" and names the
      // column.
      if (fixed != 0 && bytes.size() != fixed) {
        Raise(context_ + "the file is damaged: a value of column '" + info[c].name + "' has " +
              std::to_string(bytes.size()) + " bytes instead of " + std::to_string(fixed));
      }
      AppendValue(target, decode, info[c], bytes, table_->codePage);
    }
  } catch (const StreamReader::Incomplete&) {
    // The columns appended so far are rolled back. consumed_ has not moved, so the whole row is
    // parsed again after more bytes arrive.
    into.DiscardUnfinishedRow();
    return Step::kMore;
  } catch (...) {
    into.DiscardUnfinishedRow();
    throw;
  }
  // Only a complete row is committed, counted for the check at kEnd, and marked as parsed.
  into.FinishRow();
  ++rows_;
  consumed_ = buffer_.size() - in.Left();
  return Step::kRow;
}

std::unique_ptr<Recordset> RecordsetFromStream(std::string_view stream,
                                               const std::string& context) {
  // The parser is closed before parsing, so a short stream raises instead of returning kMore. That
  // is why ParseHeader's result can be ignored and why the loop ends only at kEnd or by an
  // exception.
  StreamParser parser(context);
  parser.Feed(stream);
  parser.Close();
  parser.ParseHeader();
  auto recordset = std::make_unique<Recordset>(parser.Columns());
  while (parser.ParseRow(*recordset) == StreamParser::Step::kRow) {
  }
  return recordset;
}

// A Yes/No column, an auto-number and the primary key's columns always
// hold a value; a column the file requires to is not nullable either. Every column is read-only, as
// the file is only read.
TableDescription DescriptionFromStream(std::string_view stream, const std::string& context) {
  // After the header comes a description record instead of rows: one facts byte per column,
  // followed by a sized default when kFactDefault is set; then the key's column indexes, then the
  // references, then kEnd with the reference count. A plain reader over Unparsed() raises on any
  // shortness.
  StreamParser parser(context);
  parser.Feed(stream);
  parser.Close();
  parser.ParseHeader();
  const std::vector<ColumnInfo>& columns = parser.Columns();
  const std::vector<StoredColumn>& stored = parser.StoredColumns();
  StreamReader in(parser.Unparsed(), context);
  const std::uint8_t record = in.U8();
  if (record == kError) in.Sent();
  if (record != kDescription) in.Malformed("malformed (no description)");

  TableDescription description;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const std::uint8_t facts = in.U8();
    DescribedColumn column;
    column.name = columns[c].name;
    column.declaredType = StoredTypeName(stored[c], parser.FormatVersion());
    column.fieldType = columns[c].type;
    column.generated = (stored[c].flags & kColumnCalculated) != 0;
    column.autoIncrement = (stored[c].flags & (kColumnAutoNumber | kColumnAutoGuid)) != 0;
    // A Yes/No column counts as nullable only when it is calculated and not required.
    column.nullable = (facts & kFactRequired) == 0 && !column.autoIncrement &&
                      !(stored[c].type == kBoolean && !column.generated);
    column.readOnly = !columns[c].updatable;
    if ((facts & kFactDefault) != 0) column.defaultValue = std::string(in.Sized());
    description.columns.push_back(std::move(column));
  }
  const std::uint32_t keyColumns = in.U32();
  // A key longer than the column list is rejected before the loop, and each index is checked
  // because it indexes both columns and description.columns.
  if (keyColumns > columns.size()) in.Malformed("inconsistent (key)");
  for (std::uint32_t k = 0; k < keyColumns; ++k) {
    const std::uint32_t column = in.U32();
    if (column >= columns.size()) in.Malformed("inconsistent (key)");
    description.primaryKey.push_back(columns[column].name);
    description.columns[column].nullable = false;  // a key's columns always hold a value
  }
  const std::uint32_t references = in.U32();
  // Each reference holds its name, the referenced table, then pairs made of a local column name
  // and the referenced column name.
  for (std::uint32_t r = 0; r < references; ++r) {
    TableReference reference;
    reference.name = std::string(in.Sized());
    reference.referencedTable = std::string(in.Sized());
    const std::uint32_t pairs = in.U32();
    for (std::uint32_t p = 0; p < pairs; ++p) {
      reference.columns.emplace_back(in.Sized());
      reference.referencedColumns.emplace_back(in.Sized());
    }
    description.references.push_back(std::move(reference));
  }
  const std::uint8_t end = in.U8();
  if (end == kError) in.Sent();
  // The stream must close with kEnd followed by the number of references, which must match the
  // number read.
  if (end != kEnd || in.U32() != references) in.Malformed("inconsistent (reference count)");
  description.estimatedRows = parser.RowsHint();
  return description;
}

// A --tables stream is the magic, then one kTable record with a sized name per table, then kEnd
// with the count; two names must be followed by kEnd 2.
std::vector<std::string> TableNamesFromStream(std::string_view stream, const std::string& context) {
  StreamReader in(stream, context);
  if (in.Bytes(kMagic.size()) != kMagic) in.Malformed("not a list of tables");
  std::vector<std::string> names;
  for (;;) {
    const std::uint8_t record = in.U8();
    if (record == kEnd) break;
    if (record == kError) in.Sent();
    if (record != kTable) in.Malformed("malformed (unknown record)");
    names.emplace_back(in.Sized());
  }
  if (in.U32() != names.size()) in.Malformed("inconsistent (table count)");
  return names;
}

}  // namespace rowdesk::mdb
