// Field: one column of an open data set, with its type, size, flags and the
// value of the current record.
#pragma once

#include <string>

#include "data/field_type.h"
#include "data/value.h"

namespace rowdesk {

class DataSet;

enum class Alignment { taLeftJustify, taRightJustify, taCenter };

class Field {
 public:
  Field(DataSet* dataSet, int index, std::string fieldName, FieldType dataType, int size);

  DataSet* GetDataSet() const { return dataSet_; }
  int Index() const { return index_; }
  const std::string& FieldName() const { return fieldName_; }
  FieldType DataType() const { return dataType_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  int Scale() const { return scale_; }
  bool Currency() const { return currency_; }
  // The values are attached files, packed by PackAttachments.
  bool Attachments() const { return attachments_; }
  bool ReadOnly() const { return readOnly_; }
  bool AutoIncrement() const { return dataType_ == FieldType::ftAutoInc; }
  bool Lookup() const { return false; }

  void SetPrecision(int precision, int scale) { precision_ = precision; scale_ = scale; }
  void SetCurrency(bool currency) { currency_ = currency; }
  void SetAttachments(bool attachments) { attachments_ = attachments; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  const std::string& DisplayLabel() const { return displayLabel_; }
  void SetDisplayLabel(std::string label) { displayLabel_ = std::move(label); }
  // DisplayLabel when set, else FieldName.
  const std::string& DisplayName() const;
  // Width in characters: the set width, or the type's default.
  int DisplayWidth() const;
  void SetDisplayWidth(int width) { displayWidth_ = width; }
  // Numbers right, everything else left, unless set.
  rowdesk::Alignment Alignment() const;

  // The value of the data set's current record (or of the record being
  // edited). Null when there is no current record.
  Value GetValue() const;
  // As GetValue, with text and bytes cut to their first `maxBytes` bytes
  // and the rest never copied (DataSet::FieldValuePrefix).
  Value GetValuePrefix(std::size_t maxBytes) const;
  bool IsNull() const;
  // Assigns a value to the record being edited or inserted (see
  // DataSet::SetFieldValue for what is refused).
  void SetValue(const Value& value);
  // Locale-free display text of the current value.
  std::string DisplayText() const;
  // Whether the field may be changed: the data set can be modified and the
  // field is not read-only.
  bool CanModify() const;

 private:
  DataSet* dataSet_;
  int index_;
  std::string fieldName_;
  FieldType dataType_;
  int size_;
  int precision_ = 0;
  int scale_ = 0;
  bool currency_ = false;
  bool attachments_ = false;
  bool readOnly_ = false;
  std::string displayLabel_;
  int displayWidth_ = 0;
};

}  // namespace rowdesk
