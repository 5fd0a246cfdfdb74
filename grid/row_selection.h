// RowSelection: the rows the user has selected, kept as the set of their
// stored records, so that a selection follows its records wherever sorting
// or grouping puts their rows. Group rows and the new row stand for no
// stored record and are never selected. The set is a bitmap over the record
// indexes (one bit per record up to the highest selected one): selecting a
// range of millions of rows costs a pass over those rows (in the table's
// order a fill of whole words) and a few megabytes at most, never a node per
// row. Beside the set it keeps the anchor, the row a run of Shift moves
// started from, by its record where it has one.
//
// The class knows nothing of the focus or the edit cycle: the caller moves
// the focus first and changes the selection only once the move succeeded,
// so a refused move leaves the selection as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rowdesk {

class RowSelection {
 public:
  // The rows the selection is read through (the view's rows as they are now).
  class Rows {
   public:
    virtual ~Rows() = default;
    virtual int Count() const = 0;
    // The stored record of a row, or -1 for a group row and the new row.
    virtual int RecordOfRow(int row) const = 0;
    // The row of a stored record, or -1 when it has none.
    virtual int RowOfRecord(int record) const = 0;
    // Whether row r stands for record r, for every row (the table's order,
    // no new row): ranges are then filled a word at a time.
    virtual bool InRecordOrder() const = 0;
  };

  // Where a run of Shift moves starts: a row's record, or, for a row
  // without one (a group row, the new row), the row itself. Both -1: none.
  struct Anchor {
    int record = -1;
    int row = -1;
    bool Set() const { return record >= 0 || row >= 0; }
  };

  // --- What is selected ---
  bool Empty() const;
  // The number of selected records (whether or not they have a row now).
  std::size_t Count() const;
  bool Contains(int record) const;
  // Whether a row is selected: it stands for a selected record.
  bool RowSelected(const Rows& rows, int row) const;
  // The anchor as kept, and the row it is at now (-1 when there is none or
  // its record has no row).
  const Anchor& GetAnchor() const { return anchor_; }
  int AnchorRow(const Rows& rows) const;
  // The anchor a row would make.
  static Anchor AnchorAt(const Rows& rows, int row);

  // --- Changes ---
  // Selects nothing and forgets the anchor.
  void Clear();
  // Selects the row alone (nothing for a row without a record) and makes it
  // the anchor.
  void SelectOnly(const Rows& rows, int row);
  // Selects the row when it is not selected and the other way round, and
  // makes it the anchor. A row without a record changes nothing but the anchor.
  void Toggle(const Rows& rows, int row);
  // Selects the rows from the anchor to `row`, both included, rows without
  // a record left out: in place of the selection, or added to it when
  // `add`. Without an anchor, `start` becomes the anchor first (the row the
  // run starts from, taken before the focus moved). The anchor stays.
  void SelectRange(const Rows& rows, const Anchor& start, int row, bool add);

  // --- Records added and removed one at a time ---
  // A record was stored at index `record`: the records from there on move
  // up one; the new one is not selected.
  void FollowInsertedRecord(int record);
  // The record at `record` was removed: it leaves the selection (and the
  // anchor, when it was the anchor), and the records after it move down one.
  void FollowErasedRecord(int record);

  // The bytes the bitmap holds.
  std::size_t MemoryBytes() const { return words_.capacity() * sizeof(std::uint64_t); }

 private:
  // Sets or clears the bits of records [first, last].
  void setRecordRange(int first, int last, bool selected);
  void setRecord(int record, bool selected);
  // Drops the zero words at the end.
  void trim();

  // Bit r of word r / 64 is set when record r is selected; records past the
  // end are not. Invariant: the last word, if any, is not zero.
  std::vector<std::uint64_t> words_;
  Anchor anchor_;
};

}  // namespace rowdesk
