/*
 * Holds a column's shape and display settings, and forwards every value read or write to its
 * DataSet by the field's index. Its values therefore always come from the data set's current
 * record, or from its edit buffer while a record is being entered. The field keeps no value of its
 * own.
 */
#include "data/field.h"

#include "data/dataset.h"

namespace rowdesk {

Field::Field(DataSet* dataSet, int index, std::string fieldName, FieldType dataType, int size)
    : dataSet_(dataSet),
      index_(index),
      fieldName_(std::move(fieldName)),
      dataType_(dataType),
      size_(size),
      readOnly_(dataType == FieldType::ftAutoInc) {}

const std::string& Field::DisplayName() const {
  return displayLabel_.empty() ? fieldName_ : displayLabel_;
}

int Field::DisplayWidth() const {
  if (displayWidth_ > 0) return displayWidth_;
  switch (dataType_) {
    case FieldType::ftString:
    case FieldType::ftWideString:
    case FieldType::ftFixedChar:
    case FieldType::ftFixedWideChar:
    // Text and GUID columns default to their declared size in characters.
    case FieldType::ftGuid: return size_;
    case FieldType::ftLargeint: return 15;
    case FieldType::ftBoolean: return 5;  // the longer of "True" and "False"
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: return 18;
    case FieldType::ftDate:
    case FieldType::ftTime: return 10;
    case FieldType::ftBCD:
    // One more than the precision, so a precision of 8 gives 9; an unset precision gives 10.
    case FieldType::ftFMTBcd: return precision_ > 0 ? precision_ + 1 : 10;
    default: return 10;
  }
}

Alignment Field::Alignment() const {
  // Chosen from the type alone, so taCenter is never returned here.
  return IsNumericType(dataType_) ? Alignment::taRightJustify : Alignment::taLeftJustify;
}

Value Field::GetValue() const { return dataSet_->FieldValue(index_); }

Value Field::GetValuePrefix(std::size_t maxBytes) const {
  return dataSet_->FieldValuePrefix(index_, maxBytes);
}

void Field::SetValue(const Value& value) { dataSet_->SetFieldValue(index_, value); }

// Qualified so that the free IsNull on the value is called rather than this member.
bool Field::IsNull() const { return rowdesk::IsNull(GetValue()); }

std::string Field::DisplayText() const { return ToText(GetValue()); }

// Both checks must pass: a field that is not read-only still cannot change while the data set
// cannot be modified.
bool Field::CanModify() const { return !readOnly_ && dataSet_->CanModify(); }

}  // namespace rowdesk
