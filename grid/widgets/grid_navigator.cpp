/*
 * Draws a grid's navigator buttons and lays them out in a fixed left-to-right order, skipping
 * hidden buttons. It feeds mouse events to NavigatorPress and NavigatorHints, which time presses
 * and hints and call back through the Surface methods here. Each mouse event first stores
 * pointer_, which those callbacks read for hit tests and for placing the hint. The enabled states
 * are worked out from one Facts snapshot into drawnEnabled_. UpdateButtons repaints only when a
 * state has changed, and paintEvent refreshes the states before it draws.
 */
#include "grid/widgets/grid_navigator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "grid/grid_table_view.h"
#include "grid/navigator_action.h"
#include "grid/widgets/navigator_glyphs.h"

namespace rowdesk {

// The grid is the parent, so Qt destroys the bar along with the grid. SetTimerSource is what first
// creates press_ and hints_.
GridNavigator::GridNavigator(QWidget& grid, NavigatorCommands& commands, TimerSource& timers)
    : QWidget(&grid), gridWidget_(grid), commands_(commands) {
  // The grid keeps the input focus while its buttons are clicked.
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  SetTimerSource(timers);
}

GridNavigator::~GridNavigator() {
  // The hint window is a top-level window of its own; it goes with the bar.
  delete hintWindow_.data();
}

void GridNavigator::SetTimerSource(TimerSource& timers) {
  // When the timers are replaced, the hide pause carries over to the new hints object, and any
  // hint that shows now is hidden first. On the first call there is no hints object yet, so the
  // default pause applies.
  const int hidePause = hints_ ? hints_->HidePause() : NavigatorHints::kDefaultHidePauseMs;
  if (hints_) hints_->Hide();
  // Explicit references to the private base classes, which the helper objects use to call back
  // into this widget.
  NavigatorPress::Surface& pressSurface = *this;
  NavigatorHints::Surface& hintSurface = *this;
  // Assigning to the unique_ptrs destroys the earlier press and hints objects.
  press_ = std::make_unique<NavigatorPress>(pressSurface, timers);
  hints_ = std::make_unique<NavigatorHints>(hintSurface, timers);
  hints_->SetHidePause(hidePause);
}

GridTableView* GridNavigator::view() const { return commands_.ShownView(); }

const GridNavigatorButtons* GridNavigator::buttons() const {
  const GridTableView* shownView = view();
  return shownView != nullptr ? &shownView->Navigator().buttons : nullptr;
}

bool GridNavigator::shown(NavigatorButtonKind kind) const {
  const GridNavigatorButtons* set = buttons();
  // Without a view, every button shows except Append.
  return set != nullptr ? set->Button(kind).visible : kind != NavigatorButtonKind::nbAppend;
}

// --- Layout ---

QSize GridNavigator::sizeHint() const {
  int count = 0;
  // Each shown button adds 1, because a bool converts to 0 or 1.
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) count += shown(NavigatorButtonAt(i));
  // At least as high as a horizontal scroll bar.
  const int height =
      std::max(kMinButtonHeight, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  // For example, 10 shown buttons give a width of 210.
  return {count * kButtonWidth, height};
}

QRect GridNavigator::ButtonRect(NavigatorButtonKind kind) const {
  if (!shown(kind)) return {};
  int left = 0;
  // A button's left edge is 21 times the number of shown buttons before it, so if the second
  // button is hidden, the third starts at 21.
  for (std::size_t i = 0; i < IndexOf(kind); ++i) {
    if (shown(NavigatorButtonAt(i))) left += kButtonWidth;
  }
  // Left to right in every layout direction: the arrows keep their meaning.
  return QRect(left, 0, kButtonWidth, height());
}

std::optional<NavigatorButtonKind> GridNavigator::ButtonAt(const QPoint& point) const {
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const NavigatorButtonKind kind = NavigatorButtonAt(i);
    // A hidden button has an empty rect, which contains no point, so only shown buttons can match.
    if (ButtonRect(kind).contains(point)) return kind;
  }
  return std::nullopt;
}

// --- Enabled states ---

NavigatorFacts GridNavigator::Facts() const {
  return NavigatorFactsOf(view(), gridWidget_.isEnabled());
}

bool GridNavigator::ButtonEnabled(NavigatorButtonKind kind) const {
  return enabledWith(kind, Facts());
}

bool GridNavigator::enabledWith(NavigatorButtonKind kind, const NavigatorFacts& facts) const {
  if (!shown(kind)) return false;
  const GridNavigatorButtons* set = buttons();
  // With a view, the button's own settings go through NavigatorButtonUsable; without one, only the
  // plain rule is checked.
  return set != nullptr ? NavigatorButtonUsable(*set, kind, facts)
                        : NavigatorRuleHolds(kind, facts);
}

bool GridNavigator::readEnabledStates() {
  // The facts are taken once, so every button is judged against the same state.
  const NavigatorFacts facts = Facts();
  bool changed = false;
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const bool enabled = enabledWith(NavigatorButtonAt(i), facts);
    // Each state is stored whether or not it changed, so drawnEnabled_ always ends up complete.
    changed = changed || enabled != drawnEnabled_[i];
    drawnEnabled_[i] = enabled;
  }
  return changed;
}

void GridNavigator::UpdateButtons() {
  if (readEnabledStates()) update();
}

// --- Actions ---

void GridNavigator::RunAction(NavigatorButtonKind kind) {
  // Whatever happens, the buttons show the state the action left.
  struct UpdateAfter {
    GridNavigator& bar;
    // The destructor also runs when the action throws, so the buttons still refresh while the
    // error propagates.
    ~UpdateAfter() { bar.UpdateButtons(); }
  } updateAfter{*this};
  RunNavigatorAction(kind, commands_);
}

// --- Mouse ---

void GridNavigator::mousePressEvent(QMouseEvent* event) {
  // The pointer is stored first, because PointerOver and the hint placement read it during the
  // calls below.
  pointer_ = event->position().toPoint();
  // Every press, with any mouse button, reaches the hints. Only a left press over a shown button
  // starts a button press.
  hints_->MousePressed();
  if (event->button() == Qt::LeftButton) {
    if (const auto kind = ButtonAt(pointer_)) press_->Press(*kind);
  }
  // The event is accepted so it does not pass on to the grid.
  event->accept();
}

// Qt delivers a fast second click as a double click, so without this forwarding the second click
// of a quick pair would be lost.
void GridNavigator::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is one more press.
  mousePressEvent(event);
}

void GridNavigator::mouseReleaseEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  // A release with the left button goes to press_ wherever the pointer is; whether the pointer is
  // over the button is read through PointerOver.
  if (event->button() == Qt::LeftButton) press_->Release();
  event->accept();
}

void GridNavigator::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  // Moves can arrive with the pointer outside the widget, so the hot button and the hints count
  // only points inside it.
  const bool inside = rect().contains(pointer_);
  const std::optional<NavigatorButtonKind> over = inside ? ButtonAt(pointer_) : std::nullopt;
  setHot(over);
  if (inside) {
    hints_->MouseOver(over);
  } else {
    hints_->MouseLeft();
  }
  // The pressed look depends on whether the pointer is over the held button, so that button
  // repaints as the pointer moves on or off it.
  if (press_->Pressed()) update(ButtonRect(*press_->Pressed()));
  event->accept();
}

void GridNavigator::leaveEvent(QEvent* event) {
  setHot(std::nullopt);
  hints_->MouseLeft();
  QWidget::leaveEvent(event);
}

void GridNavigator::hideEvent(QHideEvent* event) {
  // Hiding drops the press in progress and any hint, and clears the hot button, so the bar holds
  // no mouse state while it is hidden.
  press_->Abandon();
  hints_->MouseLeft();
  setHot(std::nullopt);
  QWidget::hideEvent(event);
}

void GridNavigator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Facts reads the grid's enabled state, and the bar, as a child of the grid, gets its own
  // EnabledChange when the grid's state changes.
  if (event->type() == QEvent::EnabledChange) UpdateButtons();
}

void GridNavigator::setHot(std::optional<NavigatorButtonKind> hot) {
  // Both the old and the new hot button repaint; nothing repaints when the hot button stays the
  // same.
  if (hot == hot_) return;
  if (hot_) update(ButtonRect(*hot_));
  hot_ = hot;
  if (hot_) update(ButtonRect(*hot_));
}

// --- Press surface ---

bool GridNavigator::LeftButtonDown() const {
  // Reads the live button state rather than the state of an event.
  return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
}

bool GridNavigator::PointerOver(NavigatorButtonKind kind) const {
  return ButtonRect(kind).contains(pointer_);
}

// Works the state out now, not from the drawn cache, so a press never acts on a stale state.
bool GridNavigator::Usable(NavigatorButtonKind kind) const { return ButtonEnabled(kind); }

void GridNavigator::Run(NavigatorButtonKind kind) { RunAction(kind); }

void GridNavigator::PressedChanged() { update(); }

// --- Hint surface ---

bool GridNavigator::HintsWanted() const {
  const GridTableView* shownView = view();
  return shownView != nullptr && shownView->OptionsBehavior().navigatorHints;
}

bool GridNavigator::HintAllowed() const {
  // A hint shows only while the application is active and the top-level window under the pointer
  // is this bar's own window, so a window covering the bar gets no hint.
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
  const QWidget* top = window();
  return top->isVisible() && QApplication::topLevelAt(mapToGlobal(pointer_)) == top;
}

bool GridNavigator::MouseButtonHeld() const {
  return QGuiApplication::mouseButtons() != Qt::NoButton;
}

std::string GridNavigator::HintText(NavigatorButtonKind kind) const {
  const GridNavigatorButtons* set = buttons();
  return set != nullptr ? set->HintText(kind) : std::string(StandardNavigatorHint(kind));
}

void GridNavigator::ShowHint(const std::string& text) {
  // The window is made on the first hint and reused after that.
  if (hintWindow_ == nullptr) {
    // A tool tip window: never activated, never takes the focus.
    hintWindow_ = new QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
    hintWindow_->setObjectName(QStringLiteral("navigatorHint"));
    hintWindow_->setForegroundRole(QPalette::ToolTipText);
    hintWindow_->setBackgroundRole(QPalette::ToolTipBase);
    hintWindow_->setPalette(QPalette(QPalette::ToolTipText, QPalette::ToolTipBase));
    hintWindow_->setAutoFillBackground(true);
    hintWindow_->setFrameStyle(QFrame::Box | QFrame::Plain);
    hintWindow_->setMargin(2);
    hintWindow_->setTextFormat(Qt::PlainText);
  }
  // The font and the size are set again on each show, so the hint follows the bar's font and the
  // new text; the size is read below to place the window.
  hintWindow_->setFont(font());
  hintWindow_->setText(QString::fromStdString(text));
  hintWindow_->adjustSize();
  // Just below the pointer, kept on its screen.
  const QPoint at = mapToGlobal(pointer_);
  QPoint place(at.x(), at.y() + kHintOffsetY);
  // When no screen is under the pointer, the window is placed without keeping it on a screen.
  if (const QScreen* screen = QGuiApplication::screenAt(at); screen != nullptr) {
    const QRect area = screen->availableGeometry();
    const QSize size = hintWindow_->size();
    // With area.right() 1919, x 1850 and width 120, the window moves left to x 1799.
    if (place.x() + size.width() > area.right()) place.setX(area.right() - size.width());
    // When the window would run past the bottom, it flips to just above the pointer, with a gap of
    // 2 pixels.
    if (place.y() + size.height() > area.bottom()) place.setY(at.y() - size.height() - 2);
    // The left and top edges are clamped last, so a hint wider or taller than the screen still
    // starts at the screen's left and top edges.
    place.setX(std::max(place.x(), area.left()));
    place.setY(std::max(place.y(), area.top()));
  }
  hintWindow_->move(place);
  hintWindow_->show();
}

void GridNavigator::HideHint() {
  if (hintWindow_ != nullptr) hintWindow_->hide();
}

QLabel* GridNavigator::HintWindow() const {
  // Null both before the first hint and while the window is hidden.
  return hintWindow_ != nullptr && hintWindow_->isVisible() ? hintWindow_.data() : nullptr;
}

// --- Painting ---

void GridNavigator::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  // The states are refreshed before drawing, so the painted looks are current even when
  // UpdateButtons was not called. Its return value does not matter here, because a paint is
  // already under way.
  readEnabledStates();
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const NavigatorButtonKind kind = NavigatorButtonAt(i);
    const QRect box = ButtonRect(kind);
    // A hidden button has an empty rect and is not drawn.
    if (!box.isEmpty()) paintButton(painter, kind, box);
  }
}

void GridNavigator::paintButton(QPainter& painter, NavigatorButtonKind kind, const QRect& rect) {
  const bool enabled = drawnEnabled_[IndexOf(kind)];
  // The pressed look shows only while the pointer is over the held button, so sliding off it shows
  // the button as normal.
  const bool pressed = enabled && press_->Pressed() == kind && PointerOver(kind);
  // No button is drawn hot while any button is held.
  const bool hot = enabled && !pressed && hot_ == kind && !press_->Pressed();
  const QPalette& colors = palette();

  if (pressed || hot) {
    painter.fillRect(rect,
                     pressed ? colors.color(QPalette::Midlight) : colors.color(QPalette::Light));
    // A raised frame when hot, a sunken one when pressed: one-pixel strips
    // filled inside the button, which stay inside it at every scale.
    const QColor topLeft = colors.color(pressed ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = colors.color(pressed ? QPalette::Light : QPalette::Dark);
    // QRect's bottom() and right() are the last pixels inside the rect, so all four strips stay
    // within the button.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
  }

  // Centres the glyph. Integer division puts any odd pixel to the right and below.
  QPointF origin(rect.left() + (rect.width() - kNavigatorGlyphSize) / 2,
                 rect.top() + (rect.height() - kNavigatorGlyphSize) / 2);
  // A pressed glyph moves 1 pixel down and right, together with the sunken frame.
  if (pressed) origin += QPointF(1, 1);
  if (enabled) {
    PaintNavigatorGlyph(painter, kind, origin,
                        colors.color(QPalette::Active, QPalette::ButtonText));
  } else {
    // The disabled look: a grey glyph over a light shadow one pixel down and right.
    PaintNavigatorGlyph(painter, kind, origin + QPointF(1, 1), colors.color(QPalette::Light));
    // The grey glyph is drawn after the shadow, so it lies on top of it.
    PaintNavigatorGlyph(painter, kind, origin, colors.color(QPalette::Disabled, QPalette::Mid));
  }
}

}  // namespace rowdesk
