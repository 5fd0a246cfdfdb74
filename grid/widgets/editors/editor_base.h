// EditorBase: what every cell editor shares. It owns the editor's root
// widget, routes the keys the grid handles (Enter, Escape, Up, Down, ...) to
// KeyForHost from every widget of the editor that can take the focus, keeps
// the change gate that asks BeforeChange, and draws the error mark.
#pragma once

#include <QLocale>
#include <QPointer>

class QLineEdit;
#include <memory>

#include "grid/widgets/cell_editor.h"
#include "grid/widgets/editors/change_gate.h"

namespace rowdesk {

class EditorBase : public CellEditor {
 public:
  EditorBase(const Field& field, const QLocale& locale);
  // Deletes the widgets at once, or later when the editor is destroyed from
  // inside one of its own callbacks (their event is still being handled).
  ~EditorBase() override;
  EditorBase(const EditorBase&) = delete;
  EditorBase& operator=(const EditorBase&) = delete;

  QWidget* Widget() override { return root_; }
  void SetErrorMark(bool error) override;
  bool ErrorMark() const override { return errorMark_; }
  void SetReadOnlyLook(bool readOnly) override;
  bool ReadOnlyLook() const override { return readOnlyLook_; }

  // Whether a key is one the grid handles while an editor is open: Enter and
  // Shift+Enter, Escape, Up, Down, PageUp, PageDown, Insert, Ctrl+Delete,
  // Tab and Shift+Tab.
  static bool IsHostKey(const QKeyEvent& event);

 protected:
  const Field& EditedField() const { return field_; }
  const QLocale& Locale() const { return locale_; }
  ChangeGate& Gate() const { return *gate_; }
  const std::shared_ptr<ChangeGate>& SharedGate() const { return gate_; }

  // Takes the editor's root widget and, from every widget in it that can
  // take the focus, offers the grid's keys to KeyForHost. Derived
  // constructors call it once their widgets exist; `content` and `save`
  // tell the gate what the content is (see ChangeGate).
  void Install(QWidget* root, ChangeGate::ContentText content, ChangeGate::SaveContent save);
  // Install for an editor that is one line box: its content is the box's
  // text, and what the gate saves puts back the text, the caret and the
  // selection (with the caret at the end it was at).
  void InstallLineBox(QLineEdit* box);
  // Hands a copy of `event` to `widget`'s own handling, past the key
  // routing (the grid has already decided about the first key).
  static void Deliver(QWidget* widget, const QKeyEvent& event);

 private:
  // Offers the grid's keys from `widget` when it can take the focus.
  void WatchKeys(QWidget* widget);
  // Gives the root widget the background of its marks: the error colour
  // over the read-only look over the inherited palette.
  void applyLook();

  const Field& field_;
  QLocale locale_;
  std::shared_ptr<ChangeGate> gate_;
  QPointer<QWidget> root_;
  bool errorMark_ = false;
  bool readOnlyLook_ = false;
};

}  // namespace rowdesk
