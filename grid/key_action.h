// The grid's keys: what a key press asks the view to do, with or without a
// cell editor open. A plain mapping from a key, its modifiers and the text
// it types to an action; the widgets carry the action out, and the view
// decides whether it is allowed (GridTableView::CheckChangeAllowed).
#pragma once

#include <QString>
#include <Qt>

namespace rowdesk {

// What a key does in the view, with or without a cell editor open.
enum class KeyAction {
  kaNone,               // not the view's: the editor (or the widget) handles it
  kaIgnore,             // consumed, nothing happens (Tab while editing)
  kaOpenEditorWithKey,  // open the editor and hand it the key as its first input
  kaOpenEditor,         // open the editor with the field's value
  kaCloseEditor,        // close the editor, its value written into the record
  kaDiscardEditor,      // close the editor, a changed value thrown away
  kaCancelRecord,       // cancel the pending change of the record
  kaPriorRow,
  kaNextRow,
  kaPriorPage,
  kaNextPage,
  kaFirstRow,
  kaLastRow,
  kaPriorColumn,
  kaNextColumn,
  kaFirstColumn,
  kaLastColumn,
  kaInsertRecord,
  kaDeleteRecord,  // after the confirmation
};

// The action of a key press. `text` is the text the key produces;
// `editorOpen` whether a cell editor is open in the view. The keypad
// modifier makes no difference: a keypad key means what its twin means.
KeyAction KeyActionFor(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                       bool editorOpen);

// Whether a key action asks to change the table's records: a key that opens
// the editor with itself as the first input (a character, Backspace,
// Ctrl+V, Ctrl+X), Insert (a new record), Delete and Ctrl+Delete (deleting
// the focused record).
bool ChangesRecords(KeyAction action);

}  // namespace rowdesk
