// ChangeGate: asks a cell editor's BeforeChange before the first change of
// its content, whatever makes the change, and takes a refused change back
// before anyone can see it. It also carries the editor's host-key offer, so
// that both callbacks into the grid go through one place that knows whether
// the editor is still alive and whether a callback is running.
//
// A gate outlives its editor when the editor is destroyed from inside one of
// its own callbacks (the grid closing the editor on Enter): the editor then
// detaches the gate and its widgets are deleted later; a detached gate lets
// every event through unasked and offers no key.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QEvent;
class QKeyEvent;

namespace rowdesk {

class CellEditor;

class ChangeGate : public std::enable_shared_from_this<ChangeGate> {
 public:
  // What the gate needs of its editor's widgets: the content as a comparable
  // text (two equal texts mean the same content) and a way to save the
  // content with its caret, returned as the function that puts it back.
  using ContentText = std::function<QString()>;
  using SaveContent = std::function<std::function<void()>()>;

  ChangeGate(CellEditor& editor, ContentText content, SaveContent save);

  // Forgets the editor: afterwards nothing is asked or offered.
  void Detach();
  bool Attached() const { return editor_ != nullptr; }

  // Whether BeforeChange has allowed changes since the last Reset.
  bool Granted() const { return granted_; }
  // Called when the editor shows a new value: the next change asks again,
  // and the content as it is now is what an unasked change returns to.
  void Reset();
  // Before a change the editor is about to make itself (a check box toggled,
  // a blob loaded): true when it may go ahead. Asks BeforeChange at most once
  // until Reset; without a BeforeChange every change is allowed.
  bool Allow();

  // Lets a widget handle an input event that may change its content
  // (`handle` runs the widget's own handling and returns its result). When
  // the change would be the first one, the event is tried, the content is
  // put back, BeforeChange decides, and only an allowed event is handled
  // again for real; a refused event is consumed. Caret moves and other
  // events that leave the content alone keep their effect and ask nothing.
  bool Run(QEvent* event, const std::function<bool()>& handle);
  // For content changes that arrive without an input event the gate saw (a
  // context-menu action, a date picked in the calendar): when unasked, the
  // change is taken back, BeforeChange decides, and an allowed change is put
  // in place again. Call it from the widget's change signal.
  void ChangedUnasked();
  // Runs a change the editor makes itself (showing a value, leaving or
  // entering its empty state on the gate's behalf): nothing is asked and the
  // change signals it raises are not taken for the user's changes.
  void Unasked(const std::function<void()>& change);
  // True while the gate itself is changing the content (a trial run, a
  // restore, an Unasked change).
  bool Busy() const { return busy_ > 0; }

  // Offers a key to the editor's KeyForHost; true when the host took it.
  // A key the host declined and the widget ignored travels on to the
  // widget's parent; when that is one of the editor's widgets too, the key
  // is not offered a second time.
  bool OfferKey(QKeyEvent* event);
  // The declined key's press is over (its release came): a later press,
  // even one delivered in the same memory, is offered again.
  void ForgetDeclinedKey() { declined_ = {}; }
  // How many callbacks into the grid are running now: an editor destroyed
  // while one is running must not delete its widgets at once.
  int CallbackDepth() const { return depth_; }

  // Which events can change a widget's content: keys, input-method text,
  // drops, and the middle-button release that pastes the selection.
  static bool MayChange(const QEvent& event);

 private:
  CellEditor* editor_;
  ContentText content_;
  SaveContent save_;
  std::function<void()> restoreShown_;  // puts back the content Reset saw
  bool granted_ = false;
  int asking_ = 0;  // BeforeChange is running
  int busy_ = 0;
  int depth_ = 0;
  // The key press the host declined last, as far as it can be told apart.
  struct DeclinedKey {
    const QKeyEvent* event = nullptr;
    int key = 0;
    int modifiers = 0;
    quint64 timestamp = 0;
    bool operator==(const DeclinedKey&) const = default;
  } declined_;
};

// A Qt widget whose input events pass a change gate before the widget's own
// handling. The gate is shared: the widget may outlive the editor.
template <class Base>
class GatedWidget : public Base {
 public:
  using Base::Base;
  void SetGate(std::shared_ptr<ChangeGate> gate) { gate_ = std::move(gate); }
  ChangeGate* Gate() const { return gate_.get(); }
  const std::shared_ptr<ChangeGate>& SharedGate() const { return gate_; }

 protected:
  bool event(QEvent* event) override {
    if (!gate_ || !ChangeGate::MayChange(*event)) return Base::event(event);
    const std::shared_ptr<ChangeGate> gate = gate_;  // kept alive while it runs
    return gate->Run(event, [this, event] { return Base::event(event); });
  }

 private:
  std::shared_ptr<ChangeGate> gate_;
};

}  // namespace rowdesk
