// NavigatorHints: when the navigator bar shows a button's hint. A hint
// shows at once when the mouse comes onto a button (disabled ones too) and
// hides when a mouse button is pressed, when the mouse leaves the bar, when
// a mouse button is found held (checked every kHeldCheckMs), or after the
// hide pause. A hint the hide pause hid does not come back for the same
// button until the mouse has been over another button, has left the bar,
// or a mouse button was pressed. Plain C++: the widget answers the
// questions of the Surface and owns the hint window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "grid/navigator_buttons.h"
#include "grid/timer_source.h"

namespace rowdesk {

class NavigatorHints {
 public:
  static constexpr int kHeldCheckMs = 100;
  static constexpr int kDefaultHidePauseMs = 2500;

  class Surface {
   public:
    virtual ~Surface() = default;
    // Whether the view shows navigator hints at all.
    virtual bool HintsWanted() const = 0;
    // Whether a hint may show now: the application is active and the bar's
    // window is visible and under the pointer.
    virtual bool HintAllowed() const = 0;
    virtual bool MouseButtonHeld() const = 0;
    // The text of a button's hint; empty for none.
    virtual std::string HintText(NavigatorButtonKind kind) const = 0;
    // Shows the hint window just below the pointer, or hides it.
    virtual void ShowHint(const std::string& text) = 0;
    virtual void HideHint() = 0;
  };

  NavigatorHints(Surface& surface, TimerSource& timers);

  // How long a hint stays up, in ms (0 or less: until something else hides it).
  void SetHidePause(int ms) { hidePauseMs_ = ms; }
  int HidePause() const { return hidePauseMs_; }
  // The button whose hint shows, if any.
  std::optional<NavigatorButtonKind> Shown() const { return shown_; }

  // The mouse moved inside the bar, over a button or over no button.
  void MouseOver(std::optional<NavigatorButtonKind> button);
  void MousePressed();
  void MouseLeft();
  // Hides the hint at once (the bar is hidden or goes away).
  void Hide();

 private:
  void TryShow(NavigatorButtonKind kind);
  void HidePauseOver();
  void CheckHeld();

  Surface& surface_;
  std::unique_ptr<Timer> hideTimer_;
  std::unique_ptr<Timer> heldTimer_;
  int hidePauseMs_ = kDefaultHidePauseMs;
  // The button under the mouse when it last moved in the bar.
  std::optional<NavigatorButtonKind> hovered_;
  // Invariant: both timers run exactly while a hint shows (the hide timer
  // only with a positive hide pause).
  std::optional<NavigatorButtonKind> shown_;
  // The hide pause hid the hovered button's hint: it stays hidden.
  bool spent_ = false;
};

}  // namespace rowdesk
