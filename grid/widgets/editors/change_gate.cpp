/*
 * Asks the editor's BeforeChange once per shown value before a user change takes effect, and
 * remembers a grant until Reset. Run lets an event's handler try the change, compares the content
 * text, rolls the change back, asks, and then repeats the handler only when allowed.
 * ChangedUnasked does the same for a change made without an event, by restoring the shown value.
 * The counters busy_ and asking_ keep restores and nested asks from asking again, and Detach cuts
 * every link to the editor.
 */
#include "grid/widgets/editors/change_gate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "grid/widgets/cell_editor.h"

namespace rowdesk {

namespace {

// Raises a counter for the lifetime of a scope, also when it is left by an
// exception (BeforeChange and KeyForHost may raise).
class Raised {
 public:
  explicit Raised(int& counter) : counter_(counter) { ++counter_; }
  ~Raised() { --counter_; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  int& counter_;
};

}  // namespace

ChangeGate::ChangeGate(CellEditor& editor, ContentText content, SaveContent save)
    : editor_(&editor), content_(std::move(content)), save_(std::move(save)) {}

void ChangeGate::Detach() {
  editor_ = nullptr;
  content_ = nullptr;
  save_ = nullptr;
  restoreShown_ = nullptr;
}

void ChangeGate::Reset() {
  granted_ = false;
  // restoreShown_ is a closure that brings back the value just shown; ChangedUnasked uses it.
  if (editor_ != nullptr) restoreShown_ = save_();
}

bool ChangeGate::Allow() {
  if (granted_) return true;
  if (editor_ == nullptr || asking_ > 0) return false;  // no second change while one is asked
  if (!editor_->BeforeChange) {
    granted_ = true;
    return true;
  }
  // self keeps the gate alive even if BeforeChange drops the last other reference to it.
  const std::shared_ptr<ChangeGate> self = shared_from_this();
  bool allowed = false;
  {
    Raised depth(depth_);
    Raised asking(asking_);
    allowed = editor_->BeforeChange();
  }
  // BeforeChange may have shown a new value (Reset) or closed the editor.
  if (editor_ == nullptr) return false;
  if (allowed) granted_ = true;
  return allowed;
}

bool ChangeGate::Run(QEvent* event, const std::function<bool()>& handle) {
  // An event passes straight through when a grant is held, a trial or restore is running, or the
  // gate is detached.
  if (granted_ || busy_ > 0 || editor_ == nullptr) return handle();
  const std::shared_ptr<ChangeGate> self = shared_from_this();
  const QString before = content_();
  const std::function<void()> restore = save_();
  const bool accepted = event->isAccepted();
  bool handled = false;
  {
    Raised trial(busy_);
    handled = handle();
  }
  // A handler that changed nothing is never asked about.
  if (editor_ == nullptr || content_() == before) return handled;
  {
    Raised restoring(busy_);
    // The rollback runs under busy_, so its own change does not ask again.
    restore();
  }
  if (!Allow()) {
    event->accept();  // refused: the key or drop is spent, the content stays
    return true;
  }
  // The event's accepted flag is restored, so the second handle sees the event as it first
  // arrived.
  event->setAccepted(accepted);
  return handle();
}

void ChangeGate::ChangedUnasked() {
  if (granted_ || busy_ > 0 || asking_ > 0 || editor_ == nullptr || !restoreShown_) return;
  const std::shared_ptr<ChangeGate> self = shared_from_this();
  // The closure captures the new state before the shown value is restored, so it can be applied
  // again once allowed.
  const std::function<void()> changed = save_();
  {
    Raised restoring(busy_);
    restoreShown_();
  }
  if (!Allow()) return;
  Raised reapplying(busy_);
  changed();
}

void ChangeGate::Unasked(const std::function<void()>& change) {
  Raised quiet(busy_);
  change();
}

bool ChangeGate::OfferKey(QKeyEvent* event) {
  if (editor_ == nullptr || !editor_->KeyForHost) return false;
  const DeclinedKey offered{event, event->key(), static_cast<int>(event->modifiers()),
                            event->timestamp()};
  // An event declined once (same pointer, key, modifiers and timestamp) is not offered again.
  if (offered == declined_) return false;
  const std::shared_ptr<ChangeGate> self = shared_from_this();
  bool taken = false;
  {
    Raised depth(depth_);
    taken = editor_->KeyForHost(event);
  }
  declined_ = taken ? DeclinedKey{} : offered;
  return taken;
}

bool ChangeGate::MayChange(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::Drop:
      return true;
    case QEvent::MouseButtonRelease:
      // Among mouse releases, only the middle button counts, since a middle-button release can
      // paste the selection.
      return static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton;
    default:
      return false;
  }
}

}  // namespace rowdesk
