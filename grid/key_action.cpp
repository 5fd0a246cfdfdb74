/*
 * Translates one key press into a KeyAction, first by a switch over the key and then, for keys the
 * switch leaves open, by the text the key types. A printable character without a lone Ctrl or Alt
 * opens the editor with itself. The result depends only on the arguments, so the caller passes the
 * editor's current state with each press.
 */
#include "grid/key_action.h"

#include <QChar>

namespace rowdesk {

KeyAction KeyActionFor(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                       bool editorOpen) {
  // Masking the keypad flag lets a keypad key match its twin: keypad Enter arrives as Enter plus
  // KeypadModifier, and after this line `none` holds for it.
  modifiers &= ~Qt::KeypadModifier;
  const bool none = modifiers == Qt::NoModifier;
  const bool control = modifiers == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Shift+Enter acts as plain Enter; Ctrl+Enter or Alt+Enter gives kaNone.
      if (none || modifiers == Qt::ShiftModifier) {
        return editorOpen ? KeyAction::kaCloseEditor : KeyAction::kaOpenEditor;
      }
      return KeyAction::kaNone;
    case Qt::Key_F2:
      return none && !editorOpen ? KeyAction::kaOpenEditor : KeyAction::kaNone;
    case Qt::Key_Escape:
      if (!none) return KeyAction::kaNone;
      return editorOpen ? KeyAction::kaDiscardEditor : KeyAction::kaCancelRecord;
    case Qt::Key_Up:
      return none ? KeyAction::kaPriorRow : KeyAction::kaNone;
    case Qt::Key_Down:
      return none ? KeyAction::kaNextRow : KeyAction::kaNone;
    case Qt::Key_PageUp:
      return none ? KeyAction::kaPriorPage : KeyAction::kaNone;
    case Qt::Key_PageDown:
      return none ? KeyAction::kaNextPage : KeyAction::kaNone;
    case Qt::Key_Left:
      return none && !editorOpen ? KeyAction::kaPriorColumn : KeyAction::kaNone;
    case Qt::Key_Right:
      return none && !editorOpen ? KeyAction::kaNextColumn : KeyAction::kaNone;
    case Qt::Key_Home:
      if (editorOpen) return KeyAction::kaNone;
      if (control) return KeyAction::kaFirstRow;
      return none ? KeyAction::kaFirstColumn : KeyAction::kaNone;
    case Qt::Key_End:
      if (editorOpen) return KeyAction::kaNone;
      if (control) return KeyAction::kaLastRow;
      return none ? KeyAction::kaLastColumn : KeyAction::kaNone;
    case Qt::Key_Insert:
      return none ? KeyAction::kaInsertRecord : KeyAction::kaNone;
    case Qt::Key_Delete:
      // Ctrl+Delete deletes the record even while editing; plain Delete does so only with the
      // editor closed, and otherwise is left to the editor.
      if (control || (none && !editorOpen)) return KeyAction::kaDeleteRecord;
      return KeyAction::kaNone;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab never moves between cells; while editing it does nothing at all.
      return editorOpen ? KeyAction::kaIgnore : KeyAction::kaNone;
    case Qt::Key_Backspace:
      return !editorOpen && (none || modifiers == Qt::ShiftModifier)
                 ? KeyAction::kaOpenEditorWithKey
                 : KeyAction::kaNone;
    case Qt::Key_V:
    case Qt::Key_X:
      // V or X with any modifiers other than Ctrl alone falls through to the typed-text test
      // below.
      if (control) return editorOpen ? KeyAction::kaNone : KeyAction::kaOpenEditorWithKey;
      break;
    default:
      break;
  }
  if (editorOpen || text.isEmpty()) return KeyAction::kaNone;
  // A key that produces a character opens the editor; Ctrl or Alt alone turn
  // a key into a command (both together are how some layouts type characters).
  const bool command =
      modifiers.testFlag(Qt::ControlModifier) != modifiers.testFlag(Qt::AltModifier);
  const QChar first = text.front();
  // A first character in the control category, such as a carriage return, never opens the editor.
  if (command || first.category() == QChar::Other_Control) return KeyAction::kaNone;
  return KeyAction::kaOpenEditorWithKey;
}

bool ChangesRecords(KeyAction action) {
  return action == KeyAction::kaOpenEditorWithKey || action == KeyAction::kaInsertRecord ||
         action == KeyAction::kaDeleteRecord;
}

}  // namespace rowdesk
