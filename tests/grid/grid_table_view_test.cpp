// The table view: its settings, what its cells and indicator show, and its
// default editor per field.
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include "data/attachments.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "tests/grid/memory_dataset.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using testing::LiveMemoryDataSet;
using testing::MemoryDataSet;

// Builds a column description from a name, a type, sizes and a currency flag; the remaining flags
// get fixed values, and FilesColumn changes two of them by name where it needs others.
ColumnInfo Column(std::string name, FieldType type, int size = 0, int precision = 0, int scale = 0,
                  bool currency = false) {
  return {std::move(name), type, size, precision, scale, true, false, currency, false};
}

// A read-only column of attached files, as a database's attachment column reads.
ColumnInfo FilesColumn(std::string name) {
  ColumnInfo column = Column(std::move(name), FieldType::ftBlob);
  // Not updatable and flagged as attachments: the view then reads the blob as a packed list of
  // files and shows their names, where a plain blob column shows "(BLOB)".
  column.updatable = false;
  column.attachments = true;
  return column;
}

// Checks the defaults a freshly built view has before any description sets them; the view has no
// columns yet.
TEST(GridTableView, StartsWithTheViewDefaults) {
  GridTableView view;
  const GridOptionsView& o = view.OptionsView();
  EXPECT_TRUE(o.header);
  EXPECT_TRUE(o.groupByBox);
  EXPECT_FALSE(o.indicator);
  EXPECT_EQ(o.indicatorWidth, 12);
  EXPECT_FALSE(o.footer);
  EXPECT_EQ(o.gridLines, GridLines::glBoth);
  EXPECT_FALSE(o.columnAutoWidth);
  EXPECT_EQ(o.scrollBars, ScrollBars::ssBoth);
  EXPECT_EQ(o.dataRowHeight, 0);
  EXPECT_EQ(o.headerHeight, 0);
  EXPECT_TRUE(o.focusRect);
  EXPECT_TRUE(view.OptionsSelection().cellSelect);
  EXPECT_FALSE(view.OptionsSelection().multiSelect);
  EXPECT_TRUE(view.OptionsSelection().invertSelect);
  EXPECT_FALSE(view.OptionsSelection().hideSelection);
  EXPECT_FALSE(view.OptionsBehavior().incSearch);
  EXPECT_TRUE(view.OptionsBehavior().columnHeaderHints);
  EXPECT_FALSE(view.OptionsBehavior().cellHints);
  // With no column attached there is nothing to focus, so the focused column is -1; once columns
  // are attached it becomes 0.
  EXPECT_EQ(view.FocusedColumn(), -1);
}

// Settings arrive as dotted paths with typed values, as a stored description supplies them;
// references name another object by path.
TEST(GridTableView, ReadsTheSettingsOfItsDescription) {
  GridTableView view;
  DataSource source;
  view.SetProperty("OptionsView.Indicator", true);
  view.SetProperty("Navigator.Visible", true);
  view.SetProperty("OptionsBehavior.NavigatorHints", true);
  view.SetProperty("OptionsView.GridLines", Identifier{"glHorizontal"});
  view.SetReference("DataController.DataSource", &source);
  EXPECT_TRUE(view.OptionsView().indicator);
  EXPECT_TRUE(view.Navigator().visible);
  EXPECT_TRUE(view.OptionsBehavior().navigatorHints);
  EXPECT_EQ(view.OptionsView().gridLines, GridLines::glHorizontal);
  EXPECT_EQ(view.DataController().GetDataSource(), &source);

  // Each failure throws ReadError: an unknown option name, an integer where a boolean is expected,
  // an identifier outside the grid-lines enumeration, a referenced object of the wrong kind, and
  // an unknown reference path.
  EXPECT_THROW(view.SetProperty("OptionsView.Sparkles", true), ReadError);
  EXPECT_THROW(view.SetProperty("OptionsView.Indicator", std::int64_t{1}), ReadError);
  EXPECT_THROW(view.SetProperty("OptionsView.GridLines", Identifier{"glDiagonal"}), ReadError);
  GridLevel notASource;
  EXPECT_THROW(view.SetReference("DataController.DataSource", &notASource), ReadError);
  EXPECT_THROW(view.SetReference("DataController.Elsewhere", &source), ReadError);
}

TEST(GridLevel, RefersToItsViewAndForgetsItWhenTheViewGoes) {
  GridLevel level;
  auto view = std::make_unique<GridTableView>();
  level.SetReference("GridView", view.get());
  EXPECT_EQ(level.GridView(), view.get());
  DataSource source;
  EXPECT_THROW(level.SetReference("GridView", &source), ReadError);
  // The level accepts no Caption property, so setting one fails like any unknown path.
  EXPECT_THROW(level.SetProperty("Caption", std::string("x")), ReadError);
  // Destroying the view must clear the level's pointer; otherwise GridView would hand back a
  // dangling pointer.
  view.reset();
  EXPECT_EQ(level.GridView(), nullptr);
}

// A view over a data set of the village columns, opened.
struct OpenView {
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridTableView view;

  // Columns are attached before the data source is bound, and the table is opened last, so each
  // test starts with bound columns and rows that can be read straight away.
  OpenView(std::vector<ColumnInfo> infos, std::vector<std::vector<Value>> rows) {
    data = std::make_unique<LiveMemoryDataSet>(infos, std::move(rows));
    source.SetDataSet(data.get());
    for (const ColumnInfo& info : infos) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(info.name);
      view.AttachChild(columns.back().get());
    }
    view.SetReference("DataController.DataSource", &source);
    // The C locale keeps number text such as "20" independent of the machine's regional settings.
    view.SetLocale(QLocale::c());
    data->Open();
  }
};

// Only the row of the table's current record gets a mark; its kind follows the table's state:
// arrow while browsing, edit or insert marks otherwise.
TEST(GridTableView, MarksOnlyTheFocusedRowsIndicatorAfterTheTablesState) {
  OpenView v({Column("ID", FieldType::ftInteger)},
             {{Value{std::int64_t{1}}}, {Value{std::int64_t{2}}}, {Value{std::int64_t{3}}}});
  // Moves from record 0 to record 1, so row 1 is the focused row.
  v.data->MoveBy(1);
  EXPECT_EQ(v.view.RowIndicator(0), IndicatorKind::ikNone);
  EXPECT_EQ(v.view.RowIndicator(1), IndicatorKind::ikArrow);
  EXPECT_EQ(v.view.RowIndicator(2), IndicatorKind::ikNone);
  v.data->EnterState(DataSetState::dsEdit);
  EXPECT_EQ(v.view.RowIndicator(1), IndicatorKind::ikEdit);
  EXPECT_EQ(v.view.RowIndicator(2), IndicatorKind::ikNone);
  v.data->EnterState(DataSetState::dsInsert);
  EXPECT_EQ(v.view.RowIndicator(1), IndicatorKind::ikInsert);
  v.data->EnterState(DataSetState::dsBrowse);
  EXPECT_EQ(v.view.RowIndicator(1), IndicatorKind::ikArrow);
  // Row -1 is no row at all and gets no mark.
  EXPECT_EQ(v.view.RowIndicator(-1), IndicatorKind::ikNone);
}

// With no records, row 0 does not exist and is not focused, so neither it nor -1 gets a mark.
TEST(GridTableView, AnEmptyTableShowsNoIndicatorMark) {
  OpenView v({Column("ID", FieldType::ftInteger)}, {});
  EXPECT_EQ(v.view.RowIndicator(0), IndicatorKind::ikNone);
  EXPECT_EQ(v.view.RowIndicator(-1), IndicatorKind::ikNone);
  EXPECT_STREQ(GridTableView::kNoDataText, "<No data to display>");
  EXPECT_STREQ(GridTableView::kGroupByBoxText, "Drag a column header here to group by that column");
}

// One parameter case: a field type, whether the field is a currency field, and the editor kind
// expected for it.
struct EditorCase {
  FieldType type;
  bool currency;
  EditorKind expected;
};

class DefaultEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(DefaultEditor, FollowsTheRegistryOrder) {
  const EditorCase& c = GetParam();
  // Size 10, precision 10 and scale 2 give every type a valid shape; only the type and the
  // currency flag vary between cases.
  MemoryDataSet data({Column("F", c.type, 10, 10, 2, c.currency)}, {});
  data.Open();
  EXPECT_EQ(DefaultEditorKind(data.Fields()[0].get()), c.expected)
      << FieldTypeName(c.type) << (c.currency ? " currency" : "");
}

// The currency flag picks the currency editor only for the numeric types; a currency string field
// keeps the text editor, as its last case shows.
INSTANTIATE_TEST_SUITE_P(
    Types, DefaultEditor,
    ::testing::Values(EditorCase{FieldType::ftBoolean, false, EditorKind::CheckBoxEditor},
                      EditorCase{FieldType::ftDate, false, EditorKind::DateEditor},
                      EditorCase{FieldType::ftDateTime, false, EditorKind::DateEditor},
                      EditorCase{FieldType::ftTimeStamp, false, EditorKind::DateEditor},
                      EditorCase{FieldType::ftTime, false, EditorKind::TimeEditor},
                      EditorCase{FieldType::ftMemo, false, EditorKind::MemoEditor},
                      EditorCase{FieldType::ftWideMemo, false, EditorKind::MemoEditor},
                      EditorCase{FieldType::ftGraphic, false, EditorKind::ImageEditor},
                      EditorCase{FieldType::ftBlob, false, EditorKind::BlobEditor},
                      EditorCase{FieldType::ftVarBytes, false, EditorKind::BlobEditor},
                      EditorCase{FieldType::ftBytes, false, EditorKind::BlobEditor},
                      EditorCase{FieldType::ftWideString, false, EditorKind::MaskEditor},
                      EditorCase{FieldType::ftInteger, false, EditorKind::MaskEditor},
                      EditorCase{FieldType::ftFloat, false, EditorKind::MaskEditor},
                      EditorCase{FieldType::ftBCD, false, EditorKind::MaskEditor},
                      EditorCase{FieldType::ftGuid, false, EditorKind::MaskEditor},
                      EditorCase{FieldType::ftBCD, true, EditorKind::CurrencyEditor},
                      EditorCase{FieldType::ftFloat, true, EditorKind::CurrencyEditor},
                      EditorCase{FieldType::ftInteger, true, EditorKind::CurrencyEditor},
                      EditorCase{FieldType::ftWideString, true, EditorKind::MaskEditor}));

// With no field the default is the plain text editor, the same kind an unbound column gets.
TEST(DefaultEditor, IsTheTextEditorWithoutAField) {
  EXPECT_EQ(DefaultEditorKind(nullptr), EditorKind::MaskEditor);
}

// The names of attached files are spread over the value, behind each file's
// bytes: cells, group rows and the filter drop-down read such a value whole.
TEST(GridTableView, AttachedFilesOfAnySizeShowAllTheirNames) {
  // The first file is three times the bytes a cell shows, so its name and the second file's lie
  // beyond that limit; a view reading only the value's beginning would miss both.
  const Bytes big(3 * GridTableView::kShownValueBytes, std::uint8_t{0x5A});
  const Value packed{PackAttachments({{"first.bin", big}, {"second.txt", Bytes{1}}})};
  const Value one{PackAttachments({{"only.png", Bytes{7}}})};
  // The third record holds an empty packed list, whose cell text is the empty string.
  OpenView v({FilesColumn("Files")}, {{packed}, {one}, {Value{PackAttachments({})}}});
  EXPECT_EQ(v.view.CellText(0, 0), "first.bin, second.txt");
  EXPECT_EQ(v.view.CellText(1, 0), "only.png");
  EXPECT_EQ(v.view.CellText(2, 0), "");

  QStringList listed;
  for (const auto& entry : v.view.ColumnFilterValues(0)) listed.push_back(entry.text);
  // Sorted because the order of filter entries is not what is checked, only their set.
  listed.sort();
  // The empty list is an entry too: it filters the records without files.
  EXPECT_EQ(listed, (QStringList{"", "first.bin, second.txt", "only.png"}));

  // Grouping interleaves group rows with data rows, so the loop below picks out the group rows by
  // their kind.
  v.view.GroupByColumn(0, 0);
  QStringList groups;
  for (int row = 0; row < v.view.DataController().RowCount(); ++row) {
    if (v.view.DataController().KindOfRow(row) == RowKind::Group) {
      groups.push_back(v.view.GroupValueText(row));
    }
  }
  groups.sort();
  EXPECT_EQ(groups, (QStringList{"", "first.bin, second.txt", "only.png"}));
}

// Cells read the stored value of their row's record; a Null string shows as empty text and a Null
// boolean as no check state at all.
TEST(GridTableView, CellsShowTheStoredRecordOfTheirRowAlignedAsTheirField) {
  OpenView v({Column("ID", FieldType::ftInteger), Column("Name", FieldType::ftWideString, 20),
              Column("Done", FieldType::ftBoolean)},
             {{Value{std::int64_t{10}}, Value{std::string("a")}, Value{true}},
              {Value{std::int64_t{20}}, Value{}, Value{false}},
              {Value{std::int64_t{30}}, Value{std::string("c")}, Value{}}});
  EXPECT_EQ(v.view.CellText(1, 0), "20");
  EXPECT_EQ(v.view.CellText(1, 1), "");
  EXPECT_EQ(v.view.CellText(2, 1), "c");
  // Row 3 lies past the three records, and an out-of-range row reads as an empty cell rather than
  // failing.
  EXPECT_EQ(v.view.CellText(3, 0), "");  // no such row
  // The integer column is right-aligned and the string column left-aligned, both vertically
  // centred.
  EXPECT_EQ(v.view.CellAlignment(0), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(v.view.CellAlignment(1), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(v.view.ColumnEditorKind(2), EditorKind::CheckBoxEditor);
  EXPECT_EQ(v.view.CellChecked(0, 2), std::optional<bool>(true));
  EXPECT_EQ(v.view.CellChecked(1, 2), std::optional<bool>(false));
  EXPECT_EQ(v.view.CellChecked(2, 2), std::nullopt);
}

// A cell shows the beginning of a value of any size and never copies the
// rest; the whole value is still there for an editor, and for filtering.
TEST(GridTableView, ACellOfAnySizeShowsItsBeginning) {
  // 8 MB each: a name of three-byte characters, a memo, and binary data.
  const std::string village = "村";
  std::string name;
  // Each character takes three bytes in UTF-8, so 8 * 1024 * 1024 / 3 characters fill just under 8
  // MB.
  for (int i = 0; i < 8 * 1024 * 1024 / 3; ++i) name += village;
  const std::string memo = "first line\n" + std::string(8 * 1024 * 1024, 'm');
  const Bytes bytes(8 * 1024 * 1024, std::uint8_t{0xAB});
  OpenView v({Column("Name", FieldType::ftWideString, 0), Column("Memo", FieldType::ftWideMemo),
              Column("Data", FieldType::ftBlob)},
             {{Value{name}, Value{memo}, Value{bytes}},
              {Value{std::string("短")}, Value{std::string("m")}, Value{Bytes{1}}}});
  const QString shown = v.view.CellText(0, 0);
  // Whole characters only, as many as fit the bytes a cell shows.
  EXPECT_EQ(static_cast<std::size_t>(shown.toUtf8().size()),
            GridTableView::kShownValueBytes / 3 * 3);
  EXPECT_EQ(shown, QString::fromUtf8(village).repeated(shown.size()));
  // A memo cell shows its first line only.
  EXPECT_EQ(v.view.CellText(0, 1), "first line");
  EXPECT_EQ(v.view.CellText(0, 2), "(BLOB)");
  EXPECT_EQ(v.view.CellText(1, 0), QString::fromUtf8("短"));
  // The value itself comes whole.
  EXPECT_TRUE(v.view.DataController().RowValue(0, 0) == Value{name});
  EXPECT_TRUE(v.view.DataController().RowValue(0, 2) == Value{bytes});
  // The filter drop-down lists the beginning and filters by the whole value.
  const auto entries = v.view.ColumnFilterValues(0);
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    // Each drop-down entry is shortened to the shown byte limit, like a cell.
    EXPECT_LE(static_cast<std::size_t>(entry.text.toUtf8().size()),
              GridTableView::kShownValueBytes);
  }
  // Filtering by the full 8 MB value leaves only the record that holds it, so the comparison uses
  // the whole value, not its shortened text.
  v.view.SetColumnFilterValues(0, {Value{name}});
  EXPECT_EQ(v.view.DataController().RowCount(), 1);
  EXPECT_TRUE(v.view.DataController().RowValue(0, 0) == Value{name});
  // A group row of such a value shows its beginning too.
  v.view.GroupByColumn(0, 0);
  ASSERT_EQ(v.view.DataController().KindOfRow(0), RowKind::Group);
  EXPECT_EQ(v.view.GroupValueText(0), shown);
}

// A column whose field name the data set lacks stays unbound and degrades to empty text, without
// affecting the bound columns.
TEST(GridTableView, AnUnboundColumnShowsEmptyCellsLeftAligned) {
  OpenView v({Column("ID", FieldType::ftInteger)}, {{Value{std::int64_t{1}}}});
  GridColumn missing;
  missing.SetFieldName("期末");
  v.view.AttachChild(&missing);
  EXPECT_EQ(missing.BoundField(), nullptr);
  // With no field, the caption falls back to the column's field name.
  EXPECT_EQ(missing.DisplayCaption(), "期末");
  EXPECT_EQ(v.view.CellText(0, 1), "");
  EXPECT_EQ(v.view.CellAlignment(1), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(v.view.ColumnEditorKind(1), EditorKind::MaskEditor);
  EXPECT_EQ(v.view.CellText(0, 0), "1");
  // `missing` is declared after the view and is destroyed before it, so it is removed first to
  // leave the view no pointer to a destroyed column.
  v.view.RemoveColumn(&missing);
}

// Focus steps skip invisible columns and stop at either end rather than wrapping around.
TEST(GridTableView, MovesTheFocusedColumnAcrossVisibleColumnsOnly) {
  GridTableView view;
  GridColumn a, b, c, d;
  for (GridColumn* column : {&a, &b, &c, &d}) view.AttachChild(column);
  c.SetVisible(false);
  // Attaching columns gives the view a focused column, the first one.
  EXPECT_EQ(view.FocusedColumn(), 0);
  view.FocusNextColumn();
  EXPECT_EQ(view.FocusedColumn(), 1);
  view.FocusNextColumn();
  EXPECT_EQ(view.FocusedColumn(), 3);
  view.FocusNextColumn();
  // Already on the last visible column, moving next leaves the focus where it is.
  EXPECT_EQ(view.FocusedColumn(), 3);
  view.FocusPriorColumn();
  EXPECT_EQ(view.FocusedColumn(), 1);
  view.FocusLastColumn();
  EXPECT_EQ(view.FocusedColumn(), 3);
  view.FocusFirstColumn();
  EXPECT_EQ(view.FocusedColumn(), 0);
  // Column 2 is hidden, so setting the focus on it changes nothing.
  view.SetFocusedColumn(2);  // invisible: ignored
  EXPECT_EQ(view.FocusedColumn(), 0);
}

}  // namespace
}  // namespace rowdesk
