/*
 * Keeps NavigatorPress's pressed button and repeat timer in step. Press starts a hold, Release and
 * Abandon end it through End, and the timer calls Repeat, which re-arms itself while the hold
 * lasts.
 */
#include "grid/navigator_press.h"

namespace rowdesk {

NavigatorPress::NavigatorPress(Surface& surface, TimerSource& timers)
    : surface_(surface), timer_(timers.MakeTimer([this] { Repeat(); })) {}

bool NavigatorPress::Press(NavigatorButtonKind kind) {
  // Ending any earlier press first keeps one button pressed at a time.
  End();
  if (!surface_.Usable(kind)) return false;
  pressed_ = kind;
  timer_->Start(kFirstRepeatMs);
  surface_.PressedChanged();
  return true;
}

void NavigatorPress::Release() {
  if (!pressed_) return;
  const NavigatorButtonKind kind = *pressed_;
  End();
  if (surface_.PointerOver(kind) && surface_.Usable(kind)) surface_.Run(kind);
}

void NavigatorPress::Abandon() { End(); }

void NavigatorPress::End() {
  timer_->Stop();
  if (!pressed_) return;
  pressed_.reset();
  surface_.PressedChanged();
}

void NavigatorPress::Repeat() {
  if (!pressed_) return;
  if (!surface_.LeftButtonDown()) {
    // The release went elsewhere (another window took it): no action.
    End();
    return;
  }
  // Re-armed for every held button, not only Prior and Next, so a release that went elsewhere is
  // still noticed.
  timer_->Start(kRepeatMs);
  const NavigatorButtonKind kind = *pressed_;
  const bool repeats =
      kind == NavigatorButtonKind::nbPrior || kind == NavigatorButtonKind::nbNext;
  if (!repeats || !surface_.PointerOver(kind) || !surface_.Usable(kind)) return;
  try {
    surface_.Run(kind);
  } catch (...) {
    End();
    throw;
  }
}

}  // namespace rowdesk
