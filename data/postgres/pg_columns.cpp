#include "data/postgres/pg_columns.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/exception.h"

namespace rowdesk::pg {

namespace {

// Type oids, fixed by PostgreSQL for its built-in types.
enum : std::uint32_t {
  kBool = 16,
  kBytea = 17,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kJson = 114,
  kXml = 142,
  kCidr = 650,
  kFloat4 = 700,
  kFloat8 = 701,
  kMacaddr8 = 774,
  kMoney = 790,
  kMacaddr = 829,
  kInet = 869,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestamptz = 1184,
  kInterval = 1186,
  kTimetz = 1266,
  kBit = 1560,
  kVarbit = 1562,
  kNumeric = 1700,
  kUuid = 2950,
  kJsonb = 3802,
};

// Built-in types read as text that the server reads back from that text.
constexpr std::array kWritableAsText{kJson,     kXml,    kCidr, kMacaddr8, kMacaddr, kInet,
                                     kInterval, kTimetz, kBit,  kVarbit,   kJsonb};

constexpr int kDefaultTextSize = 255;
constexpr int kUuidSize = 36;
constexpr int kMostExactDigits = 18;  // what a Decimal holds
// Days and microseconds between 1970-01-01 and 2000-01-01, PostgreSQL's epoch.
constexpr std::int64_t kEpochDays = 10957;
constexpr std::int64_t kEpochMicros = kEpochDays * 86'400'000'000LL;

// A text column of `size` characters shown; `maxLength` the most it holds.
void SetText(ColumnInfo& info, FieldType type, int size, int maxLength) {
  info.type = type;
  info.size = size;
  info.maxLength = maxLength;
}

// The characters of varchar(n) and char(n): n, or 0 without one.
int DeclaredLength(int typeModifier) { return typeModifier > 4 ? typeModifier - 4 : 0; }

void SetNumeric(ColumnInfo& info, int typeModifier) {
  int precision = 0;
  int scale = 0;
  if (typeModifier >= 4) {
    precision = ((typeModifier - 4) >> 16) & 0xffff;
    scale = (typeModifier - 4) & 0x7ff;
    // PostgreSQL 15 allows a negative scale (rounding to tens, hundreds):
    // the values are whole numbers.
    if (scale > 1000) scale = 0;
  }
  info.precision = precision;
  info.scale = scale;
  info.type = (precision == 0 || precision > kMostExactDigits || scale > 4) ? FieldType::ftFMTBcd
                                                                            : FieldType::ftBCD;
}

// The bytes of a binary cell of a fixed size; 0 for cells of any size.
std::size_t FixedSize(CellFormat format) {
  switch (format) {
    case CellFormat::Bool:
      return 1;
    case CellFormat::Int2:
      return 2;
    case CellFormat::Int4:
    case CellFormat::Oid:
    case CellFormat::Float4:
    case CellFormat::Date:
      return 4;
    case CellFormat::Int8:
    case CellFormat::Float8:
    case CellFormat::Time:
    case CellFormat::Timestamp:
      return 8;
    case CellFormat::Bytes:
    case CellFormat::Text:
    case CellFormat::DecimalText:
      return 0;
  }
  return 0;
}

std::string AsText(const std::string& quotedName) { return quotedName + "::text"; }

}  // namespace

MappedColumn MapColumn(const CatalogColumn& column, const std::string& quotedName) {
  MappedColumn mapped;
  ColumnInfo& info = mapped.info;
  info.name = column.name;
  mapped.selectSql = quotedName;
  switch (column.type) {
    case kInt2:
      info.type = FieldType::ftSmallint;
      mapped.format = CellFormat::Int2;
      break;
    case kInt4:
      info.type = FieldType::ftInteger;
      mapped.format = CellFormat::Int4;
      break;
    case kInt8:
      info.type = FieldType::ftLargeint;
      mapped.format = CellFormat::Int8;
      break;
    case kOid:
      info.type = FieldType::ftLargeint;
      mapped.format = CellFormat::Oid;
      break;
    case kFloat4:
      info.type = FieldType::ftFloat;
      mapped.format = CellFormat::Float4;
      break;
    case kFloat8:
      info.type = FieldType::ftFloat;
      mapped.format = CellFormat::Float8;
      break;
    case kBool:
      info.type = FieldType::ftBoolean;
      mapped.format = CellFormat::Bool;
      break;
    case kNumeric:
      SetNumeric(info, column.typeModifier);
      mapped.format = CellFormat::DecimalText;
      mapped.selectSql = AsText(quotedName);
      break;
    case kMoney:
      // The server's own text of money carries the currency sign and group
      // separators of its locale; as numeric it is exact and plain.
      info.type = FieldType::ftBCD;
      info.precision = 19;
      info.scale = 2;
      info.currency = true;
      mapped.format = CellFormat::DecimalText;
      mapped.selectSql = quotedName + "::numeric::text";
      break;
    case kDate:
      info.type = FieldType::ftDate;
      mapped.format = CellFormat::Date;
      break;
    case kTime:
      info.type = FieldType::ftTime;
      mapped.format = CellFormat::Time;
      break;
    case kTimestamp:
      info.type = FieldType::ftDateTime;
      mapped.format = CellFormat::Timestamp;
      break;
    case kTimestamptz:
      // Shown as the date and time it is in the session's time zone; a
      // value written back is read in that zone too.
      info.type = FieldType::ftDateTime;
      mapped.format = CellFormat::Timestamp;
      mapped.selectSql = "(" + quotedName + " AT TIME ZONE current_setting('TimeZone'))";
      break;
    case kBytea:
      info.type = FieldType::ftBlob;
      mapped.format = CellFormat::Bytes;
      break;
    case kText:
      SetText(info, FieldType::ftWideString, kDefaultTextSize, 0);
      break;
    case kVarchar: {
      const int length = DeclaredLength(column.typeModifier);
      SetText(info, FieldType::ftWideString, length > 0 ? length : kDefaultTextSize, length);
      break;
    }
    case kBpchar: {
      const int length = DeclaredLength(column.typeModifier);
      if (length > 0) {
        SetText(info, FieldType::ftFixedWideChar, length, length);
      } else {
        SetText(info, FieldType::ftWideString, kDefaultTextSize, 0);
      }
      break;
    }
    case kName:
      SetText(info, FieldType::ftWideString, 63, 63);
      break;
    case kUuid:
      SetText(info, FieldType::ftGuid, kUuidSize, 0);
      mapped.selectSql = AsText(quotedName);
      break;
    default: {
      SetText(info, FieldType::ftWideString, kDefaultTextSize, 0);
      mapped.selectSql = AsText(quotedName);
      bool writable = column.typeKind == 'e' || column.category == 'A' || column.category == 'S';
      for (std::uint32_t type : kWritableAsText) writable = writable || type == column.type;
      info.updatable = writable;
      break;
    }
  }
  if (column.generated || column.identityAlways || !column.writable) info.updatable = false;
  // Numbered by the server: read back after an insert, never written.
  if (column.identityAlways || column.serial) {
    info.autoIncrement = true;
    info.updatable = false;
    if (info.type == FieldType::ftInteger || info.type == FieldType::ftLargeint ||
        info.type == FieldType::ftSmallint) {
      info.type = FieldType::ftAutoInc;
    }
  }
  return mapped;
}

void AppendCell(CellFormat format, const char* data, int length, ValueColumn& column) {
  if (length < 0) {
    column.AppendNull();
    return;
  }
  const auto size = static_cast<std::size_t>(length);
  if (const std::size_t fixed = FixedSize(format); fixed != 0 && size != fixed) {
    throw ProviderError("The server sent a value of " + std::to_string(size) +
                        " bytes where one of " + std::to_string(fixed) + " was expected");
  }
  switch (format) {
    case CellFormat::Int2:
      column.AppendInt(static_cast<std::int16_t>(ReadBigEndian16(data)));
      return;
    case CellFormat::Int4:
      column.AppendInt(static_cast<std::int32_t>(ReadBigEndian32(data)));
      return;
    case CellFormat::Int8:
      column.AppendInt(static_cast<std::int64_t>(ReadBigEndian64(data)));
      return;
    case CellFormat::Oid:
      column.AppendInt(static_cast<std::int64_t>(ReadBigEndian32(data)));
      return;
    case CellFormat::Float4: {
      const std::uint32_t bits = ReadBigEndian32(data);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      column.AppendReal(value);
      return;
    }
    case CellFormat::Float8: {
      const std::uint64_t bits = ReadBigEndian64(data);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      column.AppendReal(value);
      return;
    }
    case CellFormat::Bool:
      column.Append(Value{data[0] != 0});
      return;
    case CellFormat::Date: {
      const auto days = static_cast<std::int32_t>(ReadBigEndian32(data));
      if (days == std::numeric_limits<std::int32_t>::max()) {
        column.Append(Value{std::string("infinity")});
      } else if (days == std::numeric_limits<std::int32_t>::min()) {
        column.Append(Value{std::string("-infinity")});
      } else {
        column.AppendInt(days + kEpochDays);
      }
      return;
    }
    case CellFormat::Time:
      column.AppendInt(static_cast<std::int64_t>(ReadBigEndian64(data)));
      return;
    case CellFormat::Timestamp: {
      const auto micros = static_cast<std::int64_t>(ReadBigEndian64(data));
      if (micros == std::numeric_limits<std::int64_t>::max()) {
        column.Append(Value{std::string("infinity")});
      } else if (micros == std::numeric_limits<std::int64_t>::min()) {
        column.Append(Value{std::string("-infinity")});
      } else {
        column.AppendInt(micros + kEpochMicros);
      }
      return;
    }
    case CellFormat::Bytes:
      column.Append(Value{Bytes(data, data + size)});
      return;
    case CellFormat::Text:
      column.AppendText(std::string_view(data, size));
      return;
    case CellFormat::DecimalText: {
      const std::string_view text(data, size);
      if (column.Kind() == ValueKind::Decimal) {
        if (std::optional<Decimal> number = Decimal::Parse(text)) {
          column.AppendDecimal(*number);
          return;
        }
      }
      // NaN, infinities, more digits than a Decimal holds: the text as it is.
      column.Append(Value{std::string(text)});
      return;
    }
  }
}

namespace {

// Years before 1 are written with BC, as PostgreSQL reads them.
std::string DateText(const Date& date, bool& beforeChrist) {
  int year = 0;
  int month = 0;
  int day = 0;
  date.ToYmd(year, month, day);
  beforeChrist = year <= 0;
  if (beforeChrist) year = 1 - year;
  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", year, month, day);
  return buffer.data();
}

std::string DoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

}  // namespace

std::optional<std::string> ParameterText(const Value& value) {
  struct Visitor {
    std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
    std::optional<std::string> operator()(bool v) const { return v ? "true" : "false"; }
    std::optional<std::string> operator()(std::int64_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(double v) const { return DoubleText(v); }
    std::optional<std::string> operator()(const Decimal& v) const { return v.ToString(); }
    // libpq ends a parameter at its first NUL: rather than write part of
    // the text, it is refused.
    std::optional<std::string> operator()(const std::string& v) const {
      if (v.find('\0') != std::string::npos) {
        throw ConvertError("PostgreSQL text cannot hold a NUL character");
      }
      return v;
    }
    std::optional<std::string> operator()(const Date& v) const {
      bool beforeChrist = false;
      std::string text = DateText(v, beforeChrist);
      if (beforeChrist) text += " BC";
      return text;
    }
    std::optional<std::string> operator()(const Time& v) const { return v.ToString(); }
    std::optional<std::string> operator()(const DateTime& v) const {
      bool beforeChrist = false;
      std::string text = DateText(v.DatePart(), beforeChrist);
      text += ' ';
      text += v.TimePart().ToString();
      if (beforeChrist) text += " BC";
      return text;
    }
    std::optional<std::string> operator()(const Bytes& v) const {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string text = "\\x";
      text.reserve(2 + 2 * v.size());
      for (std::uint8_t byte : v) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
      return text;
    }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace rowdesk::pg
