// BlobEditor: the editor of binary fields. The cell shows "(BLOB)" (empty
// for Null) and a button that opens BlobPopup, where the data can be seen,
// loaded from a file, saved to a file and cleared; OK takes the pop-up's
// data. In the cell, F4, Alt+Down and Space open the pop-up, Delete and
// Backspace make the value Null, Ctrl+C copies the bytes, Ctrl+X cuts them
// and Ctrl+V pastes (the clipboard's raw bytes, else its picture for
// ImageEditor, else its text as UTF-8). Typed characters do nothing.
//
// No bytes is Null: clearing, or loading an empty file, gives Null. Values
// are Bytes; a field that keeps text (ftFmtMemo) gets the bytes as text.
//
// A field of attached files (Field::Attachments) shows the files' names in
// the cell, and its pop-up lists the files (see BlobPopup).
#pragma once

#include <optional>

#include "grid/widgets/editors/blob_popup.h"
#include "grid/widgets/editors/editor_base.h"

namespace rowdesk {

class BlobCell;

class BlobEditor : public EditorBase {
 public:
  BlobEditor(const Field& field, const QLocale& locale);

  QWidget* FocusWidget() override;
  void SetValue(const Value& value) override;
  // Backspace clears; Ctrl+V pastes; Ctrl+X cuts; other keys do nothing.
  void SendFirstKey(QKeyEvent* event) override;
  Value EditValue() const override;
  bool Modified() const override;

  // Replaces the file dialog (a non-native QFileDialog) that Load and Save
  // ask for a file name.
  void SetFileChooser(FileChooser chooser);
  // Opens the pop-up without waiting for it (it is modal to the window).
  void OpenPopup();
  // The open pop-up, or nullptr.
  BlobPopup* Popup() const;

 protected:
  // `picture`: the data is a picture (ImageEditor).
  BlobEditor(const Field& field, const QLocale& locale, bool picture);

 private:
  BlobCell* cell_;
  std::optional<Bytes> shown_;
  bool textValue_;
};

}  // namespace rowdesk
