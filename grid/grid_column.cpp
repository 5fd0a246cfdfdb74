/*
 * Implements a grid column's binding to a field of a data set, its caption and width rules, and
 * the setting of its properties by name. DisplayCaption and Width fall back to the bound field
 * when nothing is assigned, so their results depend on what the last call to Bind found.
 * SetProperty routes each recognised property name to its setter and passes any other name to
 * UnknownProperty.
 */
#include "grid/grid_column.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/field.h"

namespace rowdesk {

GridColumn::~GridColumn() {
  // The view keeps a list of its columns; a column that goes first leaves it.
  if (host_ != nullptr) host_->ColumnDestroyed(this);
}

bool GridColumn::Bind(const DataSet* dataSet) {
  // Cleared first, so that a failed bind never leaves a field from an earlier data set in place.
  field_ = nullptr;
  if (dataSet != nullptr && dataSet->Active()) field_ = dataSet->FindField(fieldName_);
  return field_ != nullptr;
}

std::string GridColumn::DisplayCaption() const {
  if (captionAssigned_) return caption_;
  if (field_ != nullptr) return field_->DisplayName();
  return fieldName_;
}

void GridColumn::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  captionAssigned_ = true;
}

int GridColumn::DefaultWidth(const Field* field, int zeroCharWidth) {
  if (field == nullptr) return kUnboundWidth;
  return zeroCharWidth * field->DisplayWidth() + kTextPadding;
}

int GridColumn::Width(int zeroCharWidth) const {
  // For example, a "0" that is 7 pixels wide and a field of display width 10 give 7*10+4 = 74. An
  // assigned width of 10 with the default MinWidth gives 20.
  const int width = WidthAssigned() ? assignedWidth_ : DefaultWidth(field_, zeroCharWidth);
  return std::max(width, minWidth_);
}

void GridColumn::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "DataBinding.FieldName") {
    SetFieldName(StringOf(property, value));
  } else if (property == "Caption") {
    SetCaption(StringOf(property, value));
  } else if (property == "Width") {
    // SetWidth stores a zero or negative width as 0, which clears the assigned width so that Width
    // falls back to the default.
    SetWidth(static_cast<int>(IntegerOf(property, value)));
  } else if (property == "MinWidth") {
    SetMinWidth(static_cast<int>(IntegerOf(property, value)));
  } else if (property == "Visible") {
    SetVisible(BoolOf(property, value));
  } else if (property == "SortIndex") {
    SetSortIndex(static_cast<int>(IntegerOf(property, value)));
  } else if (property == "GroupIndex") {
    SetGroupIndex(static_cast<int>(IntegerOf(property, value)));
  } else if (property == "SortOrder") {
    SetSortOrder(
        EnumeratorOf<rowdesk::SortOrder>(property, value,
                                         {{"soNone", rowdesk::SortOrder::soNone},
                                          {"soAscending", rowdesk::SortOrder::soAscending},
                                          {"soDescending", rowdesk::SortOrder::soDescending}}));
  } else if (property.starts_with("Options.")) {
    // Removes the 8 characters of "Options." to leave the option's own name, such as "Editing".
    const std::string_view option = property.substr(8);
    bool* flag = nullptr;
    if (option == "Editing") flag = &options_.editing;
    if (option == "Filtering") flag = &options_.filtering;
    if (option == "Focusing") flag = &options_.focusing;
    if (option == "IncSearch") flag = &options_.incSearch;
    if (option == "Grouping") flag = &options_.grouping;
    if (option == "HorzSizing") flag = &options_.horzSizing;
    if (option == "Moving") flag = &options_.moving;
    if (option == "ShowCaption") flag = &options_.showCaption;
    if (option == "Sorting") flag = &options_.sorting;
    if (flag == nullptr) UnknownProperty(property);
    *flag = BoolOf(property, value);
  } else {
    UnknownProperty(property);
  }
}

}  // namespace rowdesk
