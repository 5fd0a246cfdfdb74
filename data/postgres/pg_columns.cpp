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
    case CellFormat::ZonedTimestamp:  // its first field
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
      // value written back is read in that zone too. The instant comes as it
      // is, with the zone's offset at it, and is moved here: the server's own
      // move (AT TIME ZONE) fails for the instants whose local time lies past
      // the last timestamp.
      info.type = FieldType::ftDateTime;
      mapped.format = CellFormat::ZonedTimestamp;
      mapped.selectSql = quotedName + ", date_part('timezone', " + quotedName + ")::int4";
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

namespace {

[[noreturn]] void RaiseOutOfRange(const char* what) {
  throw ProviderError(std::string("The server sent ") + what + " out of any range it holds");
}

// A moment of `micros` since 2000-01-01 00:00 as PostgreSQL writes it (ISO
// DateStyle): "294276-12-31 23:59:59.999999", a fraction without its
// trailing zeros, then the zone's offset ("+05:30", "-04:56:02") when
// `offsetSeconds` is given, and " BC" last for a year before Christ.
std::string ServerMomentText(std::int64_t micros, std::optional<int> offsetSeconds) {
  constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
  std::int64_t day = micros / kMicrosPerDay;
  std::int64_t ofDay = micros % kMicrosPerDay;
  if (ofDay < 0) {
    ofDay += kMicrosPerDay;
    --day;
  }
  // Any int64 of microseconds is some 107 million days: a Date holds the day.
  std::string text = Date{static_cast<std::int32_t>(day + kEpochDays)}.ToString();
  const bool beforeChrist = text.ends_with(" BC");
  if (beforeChrist) text.resize(text.size() - 3);
  text += ' ';
  text += Time{ofDay}.ToString();
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
  }
  if (offsetSeconds) {
    const int offset = *offsetSeconds;
    const int magnitude = offset < 0 ? -offset : offset;
    std::array<char, 32> buffer{};
    int written = std::snprintf(buffer.data(), buffer.size(), "%c%02d", offset < 0 ? '-' : '+',
                                magnitude / 3600);
    if (magnitude % 3600 != 0) {
      written += std::snprintf(buffer.data() + written, buffer.size() - written, ":%02d",
                               magnitude / 60 % 60);
    }
    if (magnitude % 60 != 0) {
      std::snprintf(buffer.data() + written, buffer.size() - written, ":%02d", magnitude % 60);
    }
    text += buffer.data();
  }
  if (beforeChrist) text += " BC";
  return text;
}

// Appends a moment of `micros` since 2000-01-01 00:00 as a DateTime, or, past
// what a DateTime holds (the last thirty years before 294277), as the
// server's text of it, with the zone's offset when there is one.
void AppendMoment(std::int64_t micros, std::optional<int> offsetSeconds, ValueColumn& column) {
  std::int64_t since1970 = 0;
  if (__builtin_add_overflow(micros, kEpochMicros, &since1970)) {
    column.Append(Value{ServerMomentText(micros, offsetSeconds)});
  } else {
    column.AppendInt(since1970);
  }
}

// Appends infinity or -infinity as text; false for a finite moment.
bool AppendInfinity(std::int64_t micros, ValueColumn& column) {
  if (micros == std::numeric_limits<std::int64_t>::max()) {
    column.Append(Value{std::string("infinity")});
  } else if (micros == std::numeric_limits<std::int64_t>::min()) {
    column.Append(Value{std::string("-infinity")});
  } else {
    return false;
  }
  return true;
}

}  // namespace

void AppendCell(CellFormat format, const Cell* cells, ValueColumn& column) {
  const char* data = cells[0].data;
  const int length = cells[0].length;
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
        // PostgreSQL's last date (5874897-12-31) is day 2,145,042,905 from 1970.
        const std::int64_t since1970 = days + kEpochDays;
        if (since1970 > std::numeric_limits<std::int32_t>::max()) RaiseOutOfRange("a date");
        column.AppendInt(since1970);
      }
      return;
    }
    case CellFormat::Time:
      column.AppendInt(static_cast<std::int64_t>(ReadBigEndian64(data)));
      return;
    case CellFormat::Timestamp: {
      const auto micros = static_cast<std::int64_t>(ReadBigEndian64(data));
      if (!AppendInfinity(micros, column)) AppendMoment(micros, std::nullopt, column);
      return;
    }
    case CellFormat::ZonedTimestamp: {
      const auto instant = static_cast<std::int64_t>(ReadBigEndian64(data));
      if (AppendInfinity(instant, column)) return;
      const Cell& offsetCell = cells[1];
      if (offsetCell.length != 4) {
        throw ProviderError("The server sent no time zone offset for a timestamp with time zone");
      }
      const auto offset = static_cast<std::int32_t>(ReadBigEndian32(offsetCell.data));
      // No zone is a day from UTC; PostgreSQL's timestamps end days before
      // the int64's end.
      constexpr std::int32_t kSecondsPerDay = 86'400;
      std::int64_t local = 0;
      if (offset <= -kSecondsPerDay || offset >= kSecondsPerDay ||
          __builtin_add_overflow(instant, std::int64_t{offset} * 1'000'000, &local)) {
        RaiseOutOfRange("a timestamp with time zone");
      }
      AppendMoment(local, offset, column);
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
    // Years before 1 end in " BC", as PostgreSQL reads them.
    std::optional<std::string> operator()(const Date& v) const { return v.ToString(); }
    std::optional<std::string> operator()(const Time& v) const { return v.ToString(); }
    std::optional<std::string> operator()(const DateTime& v) const { return v.ToString(); }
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
