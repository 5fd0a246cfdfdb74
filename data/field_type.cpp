#include "data/field_type.h"

namespace rowdesk {

std::string_view FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::ftUnknown: return "ftUnknown";
    case FieldType::ftString: return "ftString";
    case FieldType::ftSmallint: return "ftSmallint";
    case FieldType::ftInteger: return "ftInteger";
    case FieldType::ftWord: return "ftWord";
    case FieldType::ftBoolean: return "ftBoolean";
    case FieldType::ftFloat: return "ftFloat";
    case FieldType::ftCurrency: return "ftCurrency";
    case FieldType::ftBCD: return "ftBCD";
    case FieldType::ftDate: return "ftDate";
    case FieldType::ftTime: return "ftTime";
    case FieldType::ftDateTime: return "ftDateTime";
    case FieldType::ftBytes: return "ftBytes";
    case FieldType::ftVarBytes: return "ftVarBytes";
    case FieldType::ftAutoInc: return "ftAutoInc";
    case FieldType::ftBlob: return "ftBlob";
    case FieldType::ftMemo: return "ftMemo";
    case FieldType::ftGraphic: return "ftGraphic";
    case FieldType::ftFmtMemo: return "ftFmtMemo";
    case FieldType::ftParadoxOle: return "ftParadoxOle";
    case FieldType::ftDBaseOle: return "ftDBaseOle";
    case FieldType::ftTypedBinary: return "ftTypedBinary";
    case FieldType::ftFixedChar: return "ftFixedChar";
    case FieldType::ftWideString: return "ftWideString";
    case FieldType::ftLargeint: return "ftLargeint";
    case FieldType::ftVariant: return "ftVariant";
    case FieldType::ftInterface: return "ftInterface";
    case FieldType::ftIDispatch: return "ftIDispatch";
    case FieldType::ftGuid: return "ftGuid";
    case FieldType::ftTimeStamp: return "ftTimeStamp";
    case FieldType::ftFMTBcd: return "ftFMTBcd";
    case FieldType::ftFixedWideChar: return "ftFixedWideChar";
    case FieldType::ftWideMemo: return "ftWideMemo";
    case FieldType::ftOraClob: return "ftOraClob";
    case FieldType::ftDataSet: return "ftDataSet";
  }
  return "ftUnknown";
}

bool IsNumericType(FieldType type) {
  switch (type) {
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
    case FieldType::ftFMTBcd: return true;
    default: return false;
  }
}

bool IsStringType(FieldType type) {
  switch (type) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftFixedWideChar:
    case FieldType::ftGuid: return true;
    default: return false;
  }
}

}  // namespace rowdesk
