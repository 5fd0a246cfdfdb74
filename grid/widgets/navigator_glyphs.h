// The glyphs of the navigator's buttons, drawn as shapes on an 11 x 11 grid
// of logical pixels (pixels at 96 dpi), so that they stay sharp at every
// screen scale instead of being stretched from a bitmap.
#pragma once

#include <QColor>
#include <QPointF>

#include "grid/navigator_buttons.h"

class QPainter;

namespace rowdesk {

inline constexpr int kNavigatorGlyphSize = 11;

// Draws a button's glyph in `color` with its top-left corner at `origin`.
void PaintNavigatorGlyph(QPainter& painter, NavigatorButtonKind kind, QPointF origin,
                         const QColor& color);

}  // namespace rowdesk
