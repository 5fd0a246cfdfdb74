// Numbers as the cell editors show and read them. Shown: in the locale's
// decimal point and minus sign, never grouped, decimals with every digit of
// their scale, so that the text reads back as the same value. Read: the
// locale's decimal point, minus and plus signs and digit grouping (a group
// separator must stand between groups of three digits, so "1.5" in a locale
// that groups with "." is refused rather than read as 15), ASCII digits and
// signs always, an exponent for floating-point and decimal fields.
#pragma once

#include <QLocale>
#include <QString>

#include "data/value.h"

namespace rowdesk {

class Field;

// Whether the editors read the field's values as numbers: the integer,
// floating-point and exact decimal field types.
bool IsNumberField(const Field& field);

// The editing text of a number. `currency`: a decimal or floating-point
// amount shows at least two decimals (and still every digit it has).
QString NumberEditText(const Value& value, const QLocale& locale, bool currency);

// Reads `text` as a value of the number field's type: an integer type as
// std::int64_t within the type's range (ftSmallint 16 bit, ftWord unsigned
// 16 bit, ftInteger and ftAutoInc 32 bit, ftLargeint 64 bit), ftFloat as
// double, the decimal types (ftBCD, ftFMTBcd, ftCurrency) as an exact
// Decimal rounded half away from zero to the field's Scale() when the field
// declares a precision. Blank text gives Null. `currency` also accepts the
// locale's currency symbol around the number. Raises ConvertError naming the
// text: "'abc' is not a valid integer value" (or "floating point" or "BCD"),
// "'70000' is out of range (-32768 to 32767)", "'1e999' is out of range".
Value ParseNumberText(const QString& text, const Field& field, const QLocale& locale,
                      bool currency = false);

}  // namespace rowdesk
