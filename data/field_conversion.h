// Field conversion: a value given to a field (text a user typed or pasted,
// a number, a date) turned into the value the field stores, by what the
// field is alone. Pure functions: no data set, no database, no locale; the
// same value given to the same kind of field always converts the same way.
// DataSet::SetFieldValue converts every value it is given through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "data/field_type.h"
#include "data/value.h"
#include "data/value_column.h"

namespace rowdesk {

// What a conversion knows of the field a value is for.
struct FieldShape {
  std::string_view name;                  // the field's name, for errors
  FieldType type = FieldType::ftUnknown;  // an integer's range; whether text has a limit
  ValueKind kind = ValueKind::Text;       // what the field stores
  int scale = 0;                          // a decimal's places; 0: as given
  int maxLength = 0;                      // the most characters text holds; 0: no limit
};

// `value` as a field of `field`'s shape stores it; Null stays Null. Raises
// ConvertError for a value the field cannot take: text that does not read
// as the field's kind, an integer out of the type's range, text with a NUL
// character or longer than maxLength characters (text is never shortened).
// `stored` is the field's value in the database for the record being
// edited (Null for a new one): text equal to it is taken back as it is, so
// that a value that was already too long stays readable and can be left
// unchanged.
Value ConvertForField(const FieldShape& field, const Value& value, const Value& stored = Value{});

// An integer written in decimal digits, with a sign ('+' or '-') and spaces
// around it allowed; nullopt for anything else or out of 64 bits.
std::optional<std::int64_t> IntegerOfText(std::string_view text);
// "true" or "1", "false" or "0", in any case of letters; nullopt for
// anything else.
std::optional<bool> BoolOfText(std::string_view text);
// The inclusive range an integer field's type can hold.
std::pair<std::int64_t, std::int64_t> IntegerRange(FieldType type);
// The number of characters (Unicode code points) in UTF-8 text.
std::size_t CodePointCount(std::string_view text);

}  // namespace rowdesk
