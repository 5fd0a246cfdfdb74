// The field types a table's columns map onto.
#pragma once

#include <string_view>

namespace rowdesk {

enum class FieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraClob,
  ftDataSet,
};

std::string_view FieldTypeName(FieldType type);

// Whether values of the type are numbers (right-aligned, Currency flag applies).
bool IsNumericType(FieldType type);
// Whether values of the type are text of a defined size.
bool IsStringType(FieldType type);

}  // namespace rowdesk
