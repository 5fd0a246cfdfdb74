// Texts fitted to the room they are shown in, so that a cut never changes
// what a text says: a number that does not fit is marked as cut (or hidden
// behind "#"), never shortened into another number, and a sentence is cut
// only between words. Pure functions: the width of a text is asked of a
// measure the caller gives (a widget's font metrics), so the rules run
// without a display.
#pragma once

#include <QString>
#include <QStringView>
#include <functional>

namespace rowdesk {

// The width of a text as it is drawn, in the unit of the available width
// (pixels of the font it is drawn in). Widths are taken to grow with the text.
using TextWidth = std::function<int(const QString&)>;

// The mark a cut text ends with: "…" (U+2026).
inline constexpr char16_t kCutMark = u'\u2026';

// The text a number's cell shows in `available` units, as the number's
// whole text reads (`text`, with `decimalPoint` the locale's; a "." counts
// as the point when the text holds no `decimalPoint`):
// - the whole text when it fits;
// - else, when its integer part (with its sign) fits, that part, the point,
//   as many digits of the fraction as fit and "…", with an exponent kept at
//   the end ("12345.67…", "1.23…e+20");
// - else "#" repeated as often as it fits, at least once.
// A text without a point (an integer) either fits or becomes "#".
QString FitNumberText(const QString& text, QStringView decimalPoint, const TextWidth& width,
                      int available);

// A one-line text in `available` units: the whole text when it fits; else
// its longest beginning that ends where a line may break (between words,
// or between ideographs) and fits with "…" after it, blanks and the
// punctuation ",;:." before the mark dropped; "…" alone when not even the
// first word fits. Never ends inside a word.
QString ElideAtWord(const QString& text, const TextWidth& width, int available);

}  // namespace rowdesk
