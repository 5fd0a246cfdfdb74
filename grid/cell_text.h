// What a cell shows for a stored value: its text, its check mark and its
// alignment. Plain functions of the value, the field (or the editor kind
// the field takes) and the locale: no view, no data set and no widget, so
// that the same value always shows the same text and the rules can be
// checked, and fuzzed, on their own.
#pragma once

#include <QLocale>
#include <QString>
#include <cstddef>
#include <optional>

#include "data/value.h"
#include "grid/editor_kind.h"

namespace rowdesk {

class Field;

// The most bytes of a text or binary value that a cell or a list entry
// shows: more than any cell is wide, and little enough that a value of
// 50 MB paints as fast as a short one.
inline constexpr std::size_t kCellShownBytes = 4096;

// How many bytes of a field's values its cells and list entries read:
// kCellShownBytes, except attached files, which are read whole since their
// names are spread over the value.
std::size_t CellShownBytes(const Field& field);

// The display text of a value of a field: integers plain, other numbers and
// dates in the locale (no digit grouping), currency with two decimals, memo
// its first line, binary data "(BLOB)", attached files their names joined
// by ", " (nothing for no files; "(BLOB)" for bytes that are not packed
// files). Null shows nothing.
QString CellDisplayText(const Value& value, const Field& field, const QLocale& locale);
// The same for a field whose editor is of `kind`, its values attached files
// or not.
QString CellDisplayText(const Value& value, EditorKind kind, bool attachments,
                        const QLocale& locale);

// Whether a check box shows a value checked: a truth value as it is, an
// integer checked unless 0; nullopt for Null or any other value (the box is
// drawn greyed).
std::optional<bool> CellCheckState(const Value& value);

// The alignment of a field's text in its cells, vertically centred; left
// without a field.
Qt::Alignment CellTextAlignment(const Field* field);

}  // namespace rowdesk
