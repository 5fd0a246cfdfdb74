/*
 * Drives one hint window from mouse events and two timers. MouseOver shows a button's hint through
 * the Surface; Hide, the hide timer or the held-button check take it down again.
 */
#include "grid/navigator_hints.h"

namespace rowdesk {

NavigatorHints::NavigatorHints(Surface& surface, TimerSource& timers)
    : surface_(surface),
      hideTimer_(timers.MakeTimer([this] { HidePauseOver(); })),
      heldTimer_(timers.MakeTimer([this] { CheckHeld(); })) {}

void NavigatorHints::MouseOver(std::optional<NavigatorButtonKind> button) {
  // Reaching a different button clears spent_, so that button's hint may show again.
  if (button != hovered_) {
    hovered_ = button;
    spent_ = false;
    Hide();
  }
  if (!button || shown_ == button || spent_) return;
  TryShow(*button);
}

void NavigatorHints::MousePressed() {
  Hide();
  spent_ = false;
}

void NavigatorHints::MouseLeft() {
  Hide();
  hovered_.reset();
  spent_ = false;
}

void NavigatorHints::Hide() {
  hideTimer_->Stop();
  heldTimer_->Stop();
  if (!shown_) return;
  shown_.reset();
  surface_.HideHint();
}

void NavigatorHints::TryShow(NavigatorButtonKind kind) {
  if (!surface_.HintsWanted() || !surface_.HintAllowed() || surface_.MouseButtonHeld()) return;
  const std::string text = surface_.HintText(kind);
  if (text.empty()) return;
  shown_ = kind;
  surface_.ShowHint(text);
  // A zero or negative pause starts no hide timer, so only the other events hide the hint.
  if (hidePauseMs_ > 0) hideTimer_->Start(hidePauseMs_);
  heldTimer_->Start(kHeldCheckMs);
}

void NavigatorHints::HidePauseOver() {
  Hide();
  spent_ = true;
}

void NavigatorHints::CheckHeld() {
  if (surface_.MouseButtonHeld()) Hide();
}

}  // namespace rowdesk
