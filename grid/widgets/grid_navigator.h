// GridNavigator: the navigator bar of a grid, a row of glyph buttons that
// sits at the bottom-left of the grid beside its horizontal scroll bar. It
// moves the focused row through the records and runs the record commands of
// the grid's shown view. Which buttons are usable is decided by the plain
// rules of navigator_buttons.h from the grid's current facts; what a button
// does is RunNavigatorAction's (navigator_action.h); pressing and holding is
// NavigatorPress, the hints NavigatorHints. This widget draws the buttons
// (normal, hot, pressed and disabled looks), owns the hint window, and
// forwards the presses. Errors of an action propagate to the application's
// error report.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "grid/navigator_action.h"
#include "grid/navigator_buttons.h"
#include "grid/navigator_hints.h"
#include "grid/navigator_press.h"
#include "grid/timer_source.h"

class QLabel;

namespace rowdesk {

class GridTableView;

class GridNavigator final : public QWidget,
                            private NavigatorPress::Surface,
                            private NavigatorHints::Surface {
  Q_OBJECT

 public:
  // Button sizes in logical pixels: the glyph with a margin around it.
  static constexpr int kButtonWidth = 21;
  static constexpr int kMinButtonHeight = 17;
  // How far below the pointer's hot spot the hint window's top edge goes.
  static constexpr int kHintOffsetY = 20;

  // `grid`: the grid widget, the bar's parent, whose enabled state the
  // buttons follow; `commands`: the grid's commands the buttons run.
  GridNavigator(QWidget& grid, NavigatorCommands& commands,
                TimerSource& timers = MessageLoopTimers());
  ~GridNavigator() override;

  // Runs the press and hint timing on other timers (tests move a clock by hand).
  void SetTimerSource(TimerSource& timers);
  // How long a hint stays up, in ms (the application's hint hide pause).
  void SetHintHidePause(int ms) { hints_->SetHidePause(ms); }
  int HintHidePause() const { return hints_->HidePause(); }

  // --- What the bar shows ---
  // A shown button's rectangle; empty for a hidden button.
  QRect ButtonRect(NavigatorButtonKind kind) const;
  // The shown button at a point, if any.
  std::optional<NavigatorButtonKind> ButtonAt(const QPoint& point) const;
  // The facts of the grid that the enabled rules read, as they are now.
  NavigatorFacts Facts() const;
  // Whether a shown button can be used now (hidden buttons never can).
  bool ButtonEnabled(NavigatorButtonKind kind) const;
  // The button drawn hot (under the mouse) and the one held down.
  std::optional<NavigatorButtonKind> HotButton() const { return hot_; }
  std::optional<NavigatorButtonKind> PressedButton() const { return press_->Pressed(); }
  // The hint window while a hint shows, else null.
  QLabel* HintWindow() const;

  // Works the enabled states out again and repaints when one changed.
  void UpdateButtons();
  // Runs a button's standard action now (as a click does), whether or not
  // it is usable; errors propagate. The enabled states are worked out again
  // afterwards.
  void RunAction(NavigatorButtonKind kind);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // NavigatorPress::Surface
  bool LeftButtonDown() const override;
  bool PointerOver(NavigatorButtonKind kind) const override;
  bool Usable(NavigatorButtonKind kind) const override;
  void Run(NavigatorButtonKind kind) override;
  void PressedChanged() override;
  // NavigatorHints::Surface
  bool HintsWanted() const override;
  bool HintAllowed() const override;
  bool MouseButtonHeld() const override;
  std::string HintText(NavigatorButtonKind kind) const override;
  void ShowHint(const std::string& text) override;
  void HideHint() override;

  // The view whose records the buttons move through, or null.
  GridTableView* view() const;
  const GridNavigatorButtons* buttons() const;
  bool shown(NavigatorButtonKind kind) const;
  bool enabledWith(NavigatorButtonKind kind, const NavigatorFacts& facts) const;
  // Works out every button's enabled state into drawnEnabled_; returns
  // whether one changed.
  bool readEnabledStates();
  void setHot(std::optional<NavigatorButtonKind> hot);
  void paintButton(QPainter& painter, NavigatorButtonKind kind, const QRect& rect);

  QWidget& gridWidget_;
  NavigatorCommands& commands_;
  std::unique_ptr<NavigatorPress> press_;
  std::unique_ptr<NavigatorHints> hints_;
  std::optional<NavigatorButtonKind> hot_;
  // Where the mouse was last seen, in this widget's coordinates.
  QPoint pointer_;
  // The enabled states as last drawn.
  std::array<bool, kNavigatorButtonCount> drawnEnabled_{};
  // A top-level tool tip window, made when first shown.
  QPointer<QLabel> hintWindow_;
};

}  // namespace rowdesk
