// NavigatorPress: pressing and holding a navigator button. A left press on a
// usable button marks it pressed and starts the repeat timer; the release
// runs the button's action when the pointer is still over it and it is
// still usable. While the button is held, Prior and Next repeat: first
// kFirstRepeatMs after the press, then every kRepeatMs. Plain C++: the
// widget answers the questions of the Surface and draws the pressed look.
#pragma once

#include <memory>
#include <optional>

#include "grid/navigator_buttons.h"
#include "grid/timer_source.h"

namespace rowdesk {

class NavigatorPress {
 public:
  static constexpr int kFirstRepeatMs = 400;
  static constexpr int kRepeatMs = 100;

  // What the press needs to know of the bar, and what it asks the bar to do.
  class Surface {
   public:
    virtual ~Surface() = default;
    virtual bool LeftButtonDown() const = 0;
    virtual bool PointerOver(NavigatorButtonKind kind) const = 0;
    virtual bool Usable(NavigatorButtonKind kind) const = 0;
    // Runs a button's action; errors propagate.
    virtual void Run(NavigatorButtonKind kind) = 0;
    // The pressed button changed: draw it again.
    virtual void PressedChanged() = 0;
  };

  NavigatorPress(Surface& surface, TimerSource& timers);

  // The button held down, if any.
  std::optional<NavigatorButtonKind> Pressed() const { return pressed_; }
  // A left press on a button: a usable button becomes the pressed one.
  // Returns whether it did.
  bool Press(NavigatorButtonKind kind);
  // The left button was released: the press ends, then the pressed button's
  // action runs when the pointer is over it and it is still usable. Errors
  // of the action propagate, the press having ended.
  void Release();
  // Ends a press without running anything (the bar is going away or hidden).
  void Abandon();

 private:
  // The repeat timer fired while the button is held.
  void Repeat();
  void End();

  Surface& surface_;
  std::unique_ptr<Timer> timer_;
  // Invariant: the timer runs exactly while a button is pressed.
  std::optional<NavigatorButtonKind> pressed_;
};

}  // namespace rowdesk
