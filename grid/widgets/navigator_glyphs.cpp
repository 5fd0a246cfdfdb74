/*
 * Paints each navigator button's glyph from filled polygons, filled rectangles and stroked paths
 * in glyph coordinates. PaintNavigatorGlyph saves the painter, moves its origin to the glyph's
 * corner, turns antialiasing off and sets no pen with a solid brush in the colour, then picks the
 * shapes by kind. The fill helpers draw with that brush. Stroke switches to a pen for the check,
 * the cross and the arc, and restores the painter afterwards. The final restore returns the
 * caller's pen, brush, hints and transform.
 */
#include "grid/widgets/navigator_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <initializer_list>

namespace rowdesk {

namespace {

// The shapes are written in glyph coordinates (0..11 both ways) and placed
// by the painter's translation. Straight-edged shapes are filled without
// antialiasing, which keeps their edges on whole pixels at every scale;
// strokes with slopes and curves are antialiased.
void Fill(QPainter& painter, std::initializer_list<QPointF> points) {
  // drawPolygon closes the shape from the last point back to the first, so callers list only the
  // corners.
  painter.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// A triangle pointing left (apexX < baseX) or right (apexX > baseX), its
// base spanning the glyph's rows 1..10.
void Arrow(QPainter& painter, double apexX, double baseX) {
  // The apex sits at 5.5, the middle of rows 1..10. For example, nbFirst's Arrow(4, 9) puts the
  // base on x = 9 from y = 1 to 10 and the tip at (4, 5.5), pointing left.
  Fill(painter, {{baseX, 1.0}, {baseX, 10.0}, {apexX, 5.5}});
}

void Bar(QPainter& painter, double left, double right) {
  // The height of 9 from y = 1 matches the arrows' base, so a bar and an arrow line up top and
  // bottom.
  painter.drawRect(QRectF(left, 1.0, right - left, 9.0));
}

void Stroke(QPainter& painter, const QColor& color, double width, const QPainterPath& path) {
  // The save and restore keep the stroke's pen and empty brush from leaking into any Fill that
  // follows, such as the refresh arrowhead.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.drawPath(path);
  painter.restore();
}

void Ribbon(QPainter& painter, double left, double right) {
  const double middle = (left + right) / 2;
  // Five corners make a bookmark ribbon: the top edge, both sides down to row 10, and a notch
  // rising to y = 7 in the middle. For example, Ribbon(3, 8) notches at x = 5.5.
  Fill(painter, {{left, 1.0}, {right, 1.0}, {right, 10.0}, {middle, 7.0}, {left, 10.0}});
}

}  // namespace

void PaintNavigatorGlyph(QPainter& painter, NavigatorButtonKind kind, QPointF origin,
                         const QColor& color) {
  using enum NavigatorButtonKind;
  painter.save();
  painter.translate(origin);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // With no pen, a drawRect or polygon covers exactly its shape, with no outline added around it.
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  switch (kind) {
    case nbFirst:
      Bar(painter, 2.0, 3.5);
      Arrow(painter, 4.0, 9.0);
      break;
    case nbPriorPage:
      // Two left arrows side by side: the first reaches from 5.5 to 1, and the second's tip
      // touches the first's base at 5.5.
      Arrow(painter, 1.0, 5.5);
      Arrow(painter, 5.5, 10.0);
      break;
    case nbPrior:
      Arrow(painter, 3.0, 8.0);
      break;
    case nbNext:
      Arrow(painter, 8.0, 3.0);
      break;
    case nbNextPage:
      Arrow(painter, 5.5, 1.0);
      Arrow(painter, 10.0, 5.5);
      break;
    case nbLast:
      Arrow(painter, 7.0, 2.0);
      Bar(painter, 7.5, 9.0);
      break;
    case nbInsert:
      // A plus sign: a 9 x 2 bar and a 2 x 9 bar, both centred on 5.5.
      painter.drawRect(QRectF(1.0, 4.5, 9.0, 2.0));
      painter.drawRect(QRectF(4.5, 1.0, 2.0, 9.0));
      break;
    case nbAppend:
      // A smaller plus made of 7-unit bars in the upper left, with a line along the bottom from y
      // = 9 to 10.5.
      painter.drawRect(QRectF(1.0, 3.5, 7.0, 2.0));
      painter.drawRect(QRectF(3.5, 1.0, 2.0, 7.0));
      painter.drawRect(QRectF(1.0, 9.0, 9.0, 1.5));
      break;
    case nbDelete:
      painter.drawRect(QRectF(1.0, 4.5, 9.0, 2.0));
      break;
    case nbEdit:
      Fill(painter, {{1.0, 8.0}, {10.0, 8.0}, {5.5, 3.0}});
      break;
    case nbPost: {
      QPainterPath check;
      check.moveTo(1.5, 5.5);
      check.lineTo(4.0, 8.5);
      check.lineTo(9.5, 2.5);
      Stroke(painter, color, 2.0, check);
      break;
    }
    case nbCancel: {
      QPainterPath cross;
      cross.moveTo(2.5, 2.5);
      cross.lineTo(8.5, 8.5);
      cross.moveTo(8.5, 2.5);
      cross.lineTo(2.5, 8.5);
      Stroke(painter, color, 2.0, cross);
      break;
    }
    case nbRefresh: {
      // Most of a circle, with an arrowhead where it ends at the top right.
      QPainterPath arc;
      // Qt counts angles counter-clockwise from three o'clock. The path starts at 60° on the
      // circle centred on 5.5, without a line, and sweeps 270° to 330°, leaving the quarter on the
      // right open.
      arc.arcMoveTo(QRectF(1.75, 1.75, 7.5, 7.5), 60);
      arc.arcTo(QRectF(1.75, 1.75, 7.5, 7.5), 60, 270);
      Stroke(painter, color, 1.5, arc);
      painter.save();
      // The arrowhead's slanted edge is antialiased like the arc it joins. Its own save and
      // restore set the hint back to off.
      painter.setRenderHint(QPainter::Antialiasing, true);
      Fill(painter, {{6.0, 0.5}, {10.5, 0.5}, {10.5, 5.0}});
      painter.restore();
      break;
    }
    case nbSaveBookmark:
      Ribbon(painter, 3.0, 8.0);
      break;
    case nbGotoBookmark:
      Ribbon(painter, 1.0, 5.0);
      // A narrower ribbon at the left, with a triangle to its right pointing right, its tip at x =
      // 10.
      Fill(painter, {{6.5, 2.5}, {6.5, 8.5}, {10.0, 5.5}});
      break;
    case nbFilter:
      // A funnel: the top edge spans the glyph, the sides narrow to a stem between x = 4.5 and
      // 6.5, and the stem's bottom slants from row 10 on the right to row 9 on the left.
      Fill(painter, {{1.0, 1.0}, {10.0, 1.0}, {6.5, 5.0}, {6.5, 10.0}, {4.5, 9.0}, {4.5, 5.0}});
      break;
  }
  painter.restore();
}

}  // namespace rowdesk
