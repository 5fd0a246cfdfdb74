// GridColumn: one column of a grid table view, bound by name to a field of
// the view's data set. The column refers to the field; it never owns it.
// The view that lists the column hears of its going through
// GridColumn::Host.
#pragma once

#include <string>
#include <string_view>

#include "data/component.h"

namespace rowdesk {

class DataSet;
class Field;

enum class SortOrder { soNone, soAscending, soDescending };

// The per-column switches of what the user may do with the column.
struct GridColumnOptions {
  bool editing = true;
  bool filtering = true;
  bool focusing = true;
  bool incSearch = true;
  bool grouping = true;
  bool horzSizing = true;
  bool moving = true;
  bool showCaption = true;
  bool sorting = true;
};

class GridColumn : public Component {
 public:
  // The view that lists a column: told when the column is destroyed (it is
  // to forget the column, not to touch it), and asked to let the column go
  // when another view takes it.
  class Host {
   public:
    virtual void ColumnDestroyed(GridColumn* column) = 0;
    virtual void ReleaseColumn(GridColumn* column) = 0;

   protected:
    ~Host() = default;
  };

  // Widths in pixels at 96 dots per inch.
  static constexpr int kDefaultMinWidth = 20;
  static constexpr int kUnboundWidth = 64;
  static constexpr int kTextPadding = 4;  // 2 pixels on each side of the text

  GridColumn() = default;
  ~GridColumn() override;
  std::string_view ClassName() const override { return "GridColumn"; }

  // DataBinding.FieldName: the name of the field the column shows.
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string name) { fieldName_ = std::move(name); }

  // Binds the column to the first field of the data set whose name matches
  // FieldName without regard to case; leaves it unbound (no error) when no
  // field matches or the data set is closed. Returns whether it is bound.
  bool Bind(const DataSet* dataSet);
  // Forgets the field (before the data set's fields go away).
  void Unbind() { field_ = nullptr; }
  // The bound field, or null while the column is unbound.
  Field* BoundField() const { return field_; }

  // The caption the header shows: Caption when assigned; else the bound
  // field's display name; else FieldName.
  std::string DisplayCaption() const;
  bool CaptionAssigned() const { return captionAssigned_; }
  void SetCaption(std::string caption);

  // The width set on the column (0 when none is set).
  bool WidthAssigned() const { return assignedWidth_ > 0; }
  int AssignedWidth() const { return assignedWidth_; }
  void SetWidth(int width) { assignedWidth_ = width > 0 ? width : 0; }
  // The column's width in pixels given the width of the character "0" in the
  // cell font: the assigned width if any, else the default for the bound
  // field (or kUnboundWidth), never below MinWidth.
  int Width(int zeroCharWidth) const;
  // The width a column without an assigned width takes, before MinWidth:
  // zeroCharWidth * DisplayWidth + kTextPadding with a field, else kUnboundWidth.
  static int DefaultWidth(const Field* field, int zeroCharWidth);

  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int width) { minWidth_ = width < 0 ? 0 : width; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  const GridColumnOptions& Options() const { return options_; }
  GridColumnOptions& Options() { return options_; }

  // Sorting and grouping state; kept for the rows' order, unused while the
  // view shows the table's order.
  rowdesk::SortOrder SortOrder() const { return sortOrder_; }
  void SetSortOrder(rowdesk::SortOrder order) { sortOrder_ = order; }
  int SortIndex() const { return sortIndex_; }
  void SetSortIndex(int index) { sortIndex_ = index; }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index) { groupIndex_ = index; }

  // The view that lists the column: set by the view when it takes the
  // column, cleared when it lets it go; null for a column of no view.
  Host* ColumnHost() const { return host_; }
  void SetColumnHost(Host* host) { host_ = host; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;

 private:
  std::string fieldName_;
  Field* field_ = nullptr;
  std::string caption_;
  bool captionAssigned_ = false;
  int assignedWidth_ = 0;
  int minWidth_ = kDefaultMinWidth;
  bool visible_ = true;
  GridColumnOptions options_;
  rowdesk::SortOrder sortOrder_ = rowdesk::SortOrder::soNone;
  int sortIndex_ = -1;
  int groupIndex_ = -1;
  Host* host_ = nullptr;
};

}  // namespace rowdesk
