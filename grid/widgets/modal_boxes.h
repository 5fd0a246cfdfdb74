// ModalBoxes: the modal boxes and dialogs the grid runs — the delete
// confirmation box and the filter dialogs — and the count of those open now.
// Invariant: the count is the number of boxes of this grid whose event loop
// is running; the grid's focus rules read it, since a box takes the input
// focus only for as long as it is open.
#pragma once

#include <cassert>
#include <functional>

class QDialog;
class QString;
class QWidget;

namespace rowdesk {

class ModalBoxes {
 public:
  // Runs a dialog and returns its result code (see Grid::DialogRunner).
  using DialogRunner = std::function<int(QDialog&)>;

  // `parent`: the grid widget, over which the boxes open.
  explicit ModalBoxes(QWidget& parent) : parent_(parent) {}

  // Replaces how dialogs are run; an empty runner runs QDialog::exec.
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
  // Runs a dialog application-modal and returns its result code.
  int RunDialog(QDialog& dialog);
  // Asks with the delete confirmation box ("Confirm", "Delete record?", OK
  // and Cancel); true after OK only.
  bool ConfirmDelete();
  // Tells the user something with an information box and its OK button.
  void Tell(const QString& caption, const QString& text);
  // Whether a box or dialog of the grid is open now.
  bool AnyOpen() const { return open_ > 0; }

  // Counts a box or dialog that the grid shows by other means (a progress
  // dialog) for as long as the scope lives.
  class OpenScope {
   public:
    explicit OpenScope(int& count) : count_(count) { ++count_; }
    ~OpenScope() {
      assert(count_ > 0);
      --count_;
    }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;

   private:
    int& count_;
  };
  [[nodiscard]] OpenScope Opened() { return OpenScope(open_); }

 private:
  QWidget& parent_;
  int open_ = 0;
  DialogRunner dialogRunner_;
};

}  // namespace rowdesk
